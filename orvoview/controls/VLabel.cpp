/*
 * Wraps a single child Label and draws an edge around it. The child is made in ApplyLook, once the
 * control has a widget, and the text properties, events and stored settings all pass through it.
 * Those accessors use label_ without a check, so they may be called only after CreateParts has
 * succeeded; resizing and painting also work before that.
 */
#include "orvoview/controls/VLabel.h"

#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/controls/VPanel.h"
#include "platform/win32/wingdi.h"

namespace orvoview {

using namespace orvo::forms;

VLabel::VLabel() { ScaleMode(vbPixels); }

void VLabel::ApplyLook() {
    UserControl::ApplyLook();
    CreateParts();
}

void VLabel::CreateParts() {
    // Makes repeated ApplyLook calls harmless: the parts are created once, and not before there is
    // a widget to hold them.
    if (label_ || !Widget()) return;
    label_ = &AddControl<Label>(u"Label1", -1, 30, 30, 1000, 300);
    label_->BackStyle(0);
    label_->Caption(u"VLabel");
    // Taken before any stored font is read; UserControl_WriteProperties compares against it to
    // tell a changed font from the design one.
    designFont_ = label_->Font();
    label_->Click += [this] { Click(); };
    label_->DblClick += [this] { DblClick(); };
    label_->MouseDown += [this](int16_t b, int16_t s, float x, float y) { MouseDown(b, s, x, y); };
    // Replaces the creation size above with one that follows the control's present size.
    UserControl_Resize();
}

void VLabel::UserControl_ReadProperties(const PropertyBag& bag) {
    Control::BackColor(OLE_COLOR(bag.ReadProperty(u"BackColor", long(vbButtonFace)).AsLong()));
    border_ = int32_t(bag.ReadProperty(u"Border", 2).AsLong());
    label_->Caption(bag.ReadProperty(u"Caption", u"VLabel").AsString());
    label_->Alignment(int(bag.ReadProperty(u"Alignment", 0).AsLong()));
    label_->Font(FontFromProperty(bag.ReadProperty(u"Font", String()).AsString(), label_->Font()));
    label_->ForeColor(OLE_COLOR(bag.ReadProperty(u"ForeColor", long(vbButtonText)).AsLong()));
}

void VLabel::UserControl_WriteProperties(PropertyBag& bag) {
    bag.WriteProperty(u"BackColor", long(Control::BackColor()), long(vbButtonFace));
    bag.WriteProperty(u"Border", long(border_), 2);
    bag.WriteProperty(u"Caption", label_->Caption(), u"VLabel");
    bag.WriteProperty(u"Alignment", long(label_->Alignment()), 0);
    bag.WriteProperty(u"Font", FontToProperty(label_->Font()), FontToProperty(designFont_));
    bag.WriteProperty(u"ForeColor", long(label_->ForeColor()), long(vbButtonText));
}

void VLabel::BackColor(OLE_COLOR color) {
    Control::BackColor(color);
    PropertyChanged(u"BackColor");
    Refresh();
}

void VLabel::Border(int32_t border) {
    border_ = border;
    PropertyChanged(u"Border");
    Refresh();
}

void VLabel::Caption(const String& caption) {
    label_->Caption(caption);
    PropertyChanged(u"Caption");
}

void VLabel::Alignment(int16_t alignment) {
    label_->Alignment(alignment);
    PropertyChanged(u"Alignment");
}

void VLabel::Font(const StdFont& font) {
    label_->Font(font);
    PropertyChanged(u"Font");
}

void VLabel::ForeColor(OLE_COLOR color) {
    label_->ForeColor(color);
    PropertyChanged(u"ForeColor");
}

void VLabel::UserControl_Resize() {
    // A 100 x 20 control gives a 96 x 17 text area: 2 pixels free at the left, top and right, 1 at
    // the bottom. The limits stop the size going negative in a very small control.
    if (label_) label_->Move(2, 2, std::max(0.0f, ScaleWidth() - 4), std::max(0.0f, ScaleHeight() - 3));
}

void VLabel::UserControl_Paint() {
    if (border_ == 0) return;
    RECT r{0, 0, RoundHalfEven(ScaleWidth()), RoundHalfEven(ScaleHeight())};
    // Border is passed on unchanged as DrawEdge's edge flags, so 2, the default, is
    // BDR_SUNKENOUTER.
    DrawEdge(hDC(), &r, UINT(border_), BF_RECT);
}

}  // namespace orvoview
