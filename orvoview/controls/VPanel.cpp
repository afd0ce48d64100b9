/*
 * Draws a framed panel and keeps one label inside it as the caption. The label is made late, from
 * ApplyLook, so label_ is null until then and several accessors fall back to the base control.
 * Caption, font and text colour live in the label itself, while alignment, border and border
 * colour are fields here. A change of alignment or font runs Layout, which places the caption,
 * repaints and raises Resize. A change of the border only repaints.
 */
#include "orvoview/controls/VPanel.h"

#include <array>

#include "orvoview/controls/FrameByName.h"
#include "orvoview/controls/OutlookLayout.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_owner.h"

namespace orvoview {

using namespace orvo::forms;

// All values are pixels. On a panel 200 wide a caption 50 wide goes to 1, to 200 - 50 - 1 = 149,
// or to (200 - 50) / 2 = 75. A caption wider than the panel gives a negative column for cases 1
// and 2, so its start is cut off; case 0 still shows the start.
double PanelCaptionX(int alignment, double scaleWidth, double captionWidth) {
    switch (alignment) {
    case 0: return 1;
    case 1: return RoundHalfEven(scaleWidth - captionWidth - 1);
    case 2: return RoundHalfEven((scaleWidth - captionWidth) / 2);
    default: return 0;
    }
}

// Field order and count are a stored format shared with FontFromProperty, which accepts exactly
// eight parts. Change both together, or fonts already saved come back as the fallback.
String FontToProperty(const StdFont& f) {
    return f.Name + u";" + CStrSingle(f.Size) + u";" + CStr(f.Bold) + u";" + CStr(f.Italic) + u";" + CStr(f.Underline) +
           u";" + CStr(f.Strikethrough) + u";" + CStr(long(f.Weight)) + u";" + CStr(long(f.Charset));
}

// All or nothing: the parts go into a fresh font, so a conversion that fails halfway returns the
// fallback and not a mix of both. An empty text never splits into eight parts, which is how a
// panel saved without a font ends up with the ambient one.
StdFont FontFromProperty(const String& text, const StdFont& fallback) {
    const std::vector<String> parts = Split(text, u";");
    if (parts.size() != 8 || parts[0].empty()) return fallback;
    StdFont f;
    if (!Trap([&] {
            f.Name = parts[0];
            f.Size = float(CDbl(parts[1]));
            f.Bold = CBool(parts[2]);
            f.Italic = CBool(parts[3]);
            f.Underline = CBool(parts[4]);
            f.Strikethrough = CBool(parts[5]);
            f.Weight = CInt(parts[6]);
            f.Charset = CInt(parts[7]);
        }))
        return fallback;
    return f;
}

// PanelCaptionX and the frame rectangle in UserControl_Paint count in pixels, so the scale has to
// be pixels before either is used.
VPanel::VPanel() { ScaleMode(vbPixels); }

void VPanel::ApplyLook() {
    UserControl::ApplyLook();
    CreateParts();
}

void VPanel::CreateParts() {
    // Makes repeated calls harmless: a second ApplyLook keeps the existing label, and a call that
    // comes before the widget exists leaves the work to a later one.
    if (label_ || !Widget()) return;
    label_ = &AddControl<Label>(u"Label1", -1, 0, 0, 600, 195);
    label_->AutoSize(true);
    // Hidden until a caption is given: a panel whose properties never arrive shows no stray text.
    label_->Visible(false);
    // Only the double click on the caption reaches the host.
    label_->DblClick += [this] { DblClick(); };
}

void VPanel::UserControl_InitProperties() {
    border_ = 5;
    // A new panel starts at 0, while a bag without the entry reads as 0x404040. Because 0 differs
    // from that default, UserControl_WriteProperties stores it and it survives reloading.
    borderColor_ = 0;
    alignment_ = 0;
    label_->Caption({});
    label_->Visible(false);
    label_->Font(Ambient().Font);
}

// Sets fields and base properties directly instead of through the panel's own setters, so loading
// announces no PropertyChanged and raises no Resize. The caption is placed by the next Layout.
void VPanel::UserControl_ReadProperties(const PropertyBag& bag) {
    Control::BackColor(OLE_COLOR(bag.ReadProperty(u"BackColor", long(vbButtonFace)).AsLong()));
    UserControl::BackStyle(int(bag.ReadProperty(u"BackStyle", 1).AsLong()));
    borderColor_ = OLE_COLOR(bag.ReadProperty(u"BorderColor", long(0x404040)).AsLong());
    border_ = int32_t(bag.ReadProperty(u"Border", 5).AsLong());
    oleDropMode_ = int16_t(bag.ReadProperty(u"OLEDropMode", 0).AsLong());
    Control::Enabled(bag.ReadProperty(u"Enabled", true).AsBool());
    label_->Caption(bag.ReadProperty(u"Caption", String()).AsString());
    alignment_ = int16_t(bag.ReadProperty(u"Alignment", 0).AsLong());
    label_->Font(FontFromProperty(bag.ReadProperty(u"Font", String()).AsString(), Ambient().Font));
    label_->ForeColor(OLE_COLOR(bag.ReadProperty(u"ForeColor", long(vbButtonText)).AsLong()));
    // The label has a background of its own, so it must follow the panel's colour, which was read
    // first.
    label_->BackColor(Control::BackColor());
    label_->Visible(!label_->Caption().empty());
}

// The last argument is the value that need not be stored, so it must equal the default in
// UserControl_ReadProperties. A Border of 5 is left out and read back as 5; altering one side
// alone would change saved panels.
void VPanel::UserControl_WriteProperties(PropertyBag& bag) {
    bag.WriteProperty(u"BackColor", long(Control::BackColor()), long(vbButtonFace));
    bag.WriteProperty(u"BackStyle", long(UserControl::BackStyle()), 1);
    bag.WriteProperty(u"BorderColor", long(borderColor_), long(0x404040));
    bag.WriteProperty(u"Border", long(border_), 5);
    bag.WriteProperty(u"OLEDropMode", long(oleDropMode_), 0);
    bag.WriteProperty(u"Enabled", Control::Enabled(), true);
    bag.WriteProperty(u"Caption", label_->Caption(), String());
    bag.WriteProperty(u"Alignment", long(alignment_), 0);
    // The ambient font is the default: a panel with the host's font writes none.
    bag.WriteProperty(u"Font", FontToProperty(label_->Font()), FontToProperty(Ambient().Font));
    bag.WriteProperty(u"ForeColor", long(label_->ForeColor()), long(vbButtonText));
}

void VPanel::Alignment(int16_t alignment) {
    alignment_ = alignment;
    PropertyChanged(u"Alignment");
    Layout();
}

void VPanel::BackColor(OLE_COLOR color) {
    Control::BackColor(color);
    if (label_) label_->BackColor(color);
    PropertyChanged(u"BackColor");
    Refresh();
}

void VPanel::BackStyle(int16_t style) {
    UserControl::BackStyle(style);
    PropertyChanged(u"BackStyle");
}

void VPanel::Border(int32_t border) {
    border_ = border;
    PropertyChanged(u"Border");
    Refresh();
}

void VPanel::BorderColor(OLE_COLOR color) {
    borderColor_ = color;
    PropertyChanged(u"BorderColor");
    Refresh();
}

// The panel's own names are tried first and the base sees only what they refuse, so where both
// know a name the panel's version wins. GetProperty keeps the same order.
void VPanel::SetProperty(const String& name, const orvo::forms::Value& value) {
    if (!SetFrameProperty(*this, name, value)) UserControl::SetProperty(name, value);
}

orvo::forms::Value VPanel::GetProperty(const String& name) const {
    if (std::optional<orvo::forms::Value> v = FrameProperty(*this, name)) return *v;
    return UserControl::GetProperty(name);
}

String VPanel::Caption() const { return label_ ? label_->Caption() : String(); }

void VPanel::Caption(const String& caption) {
    const Label& l = *label_;
    // Reads the label afresh at each call. The first snapshot must be taken before the new
    // caption, since AutoSize changes the width at once. If a counter goes from 7 to 8 and both
    // digits are equally wide, all five numbers match and Resize stays quiet.
    const auto placed = [&l] {
        return std::array{l.Visible() ? 1.0 : 0.0, l.LeftTwips(), l.TopTwips(), l.WidthTwips(), l.HeightTwips()};
    };
    const auto before = placed();
    label_->Caption(caption);
    // Must come before PlaceCaption, which skips a hidden label.
    label_->Visible(!caption.empty());
    PropertyChanged(u"Caption");
    // The frame does not depend on the caption, and what the caption uncovers as it
    // moves, shrinks or hides is repainted with that move: no repaint of the whole panel.
    PlaceCaption();
    // A caption that fits where the last one was (a counter's next value) lays nothing out.
    if (placed() != before) Resize();
}

void VPanel::Enabled(bool enabled) {
    Control::Enabled(enabled);
    PropertyChanged(u"Enabled");
}

const StdFont& VPanel::Font() const { return label_ ? label_->Font() : Control::Font(); }

void VPanel::Font(const StdFont& font) {
    // Before the label exists the font goes to the base control, where the getter also looks, and
    // there is nothing to announce or lay out yet.
    if (!label_) return Control::Font(font);
    label_->Font(font);
    PropertyChanged(u"Font");
    Layout();
}

OLE_COLOR VPanel::ForeColor() const { return label_ ? label_->ForeColor() : Control::ForeColor(); }

void VPanel::ForeColor(OLE_COLOR color) {
    if (!label_) return Control::ForeColor(color);
    label_->ForeColor(color);
    PropertyChanged(u"ForeColor");
}

void VPanel::OLEDropMode(int16_t mode) {
    oleDropMode_ = mode;
    PropertyChanged(u"OLEDropMode");
}

// Resize comes last so that a handler finds the caption already in its new place.
void VPanel::Layout() {
    if (!label_) return;
    PlaceCaption();
    Refresh();
    Resize();
}

// Callers make sure label_ exists. Only the column is rounded: a label 13 high on a panel 30 high
// gets a top of 8.5.
void VPanel::PlaceCaption() {
    if (!label_->Visible()) return;
    const double x = PanelCaptionX(alignment_, ScaleWidth(), label_->Width());
    const double y = (ScaleHeight() - label_->Height()) / 2;
    label_->Move(float(x), float(y));
}

void VPanel::UserControl_Paint() {
    HDC dc = hDC();
    const int w = RoundHalfEven(ScaleWidth()), h = RoundHalfEven(ScaleHeight());
    if (border_ != 0) {
        RECT r{0, 0, w, h};
        // The stored number is handed to DrawEdge unchanged as its edge flags, so Border takes the
        // values Windows defines for them.
        DrawEdge(dc, &r, UINT(border_), BF_RECT);
    } else {
        // An OLE_COLOR may name a system colour, while the brush needs an actual RGB value.
        // FrameRect only borrows the brush; the GdiObject owns it until the end of this block.
        GdiObject line(CreateSolidBrush(TranslateColor(borderColor_)));
        RECT r{0, 0, w, h};  // the outline's right and bottom lines lie on the last column and row
        FrameRect(dc, &r, HBRUSH(line.Get()));
    }
}

}  // namespace orvoview
