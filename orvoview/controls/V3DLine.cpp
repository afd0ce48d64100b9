/*
 * Draws a separator from two line controls and fixes the control's thickness. Creation, a property
 * load, an orientation change and a resize all end in ArrangeLines, which recomputes both lines
 * from the current size.
 */
#include "orvoview/controls/V3DLine.h"

namespace orvoview {

using namespace orvo::forms;

void V3DLine::ApplyLook() {
    UserControl::ApplyLook();
    CreateParts();
}

void V3DLine::CreateParts() {
    // Makes the lines once, however often the look is applied; without a window it does nothing,
    // and a later call can still make them.
    if (lines_[0] || !Widget()) return;
    lines_[0] = &AddControl<Line>(u"Line1", 0, 0, 0, 0, 0);
    lines_[0]->BorderColor(vb3DHighlight);
    lines_[1] = &AddControl<Line>(u"Line1", 1, 0, 0, 0, 0);
    lines_[1]->BorderColor(vbButtonShadow);
    ArrangeLines();
}

void V3DLine::UserControl_ReadProperties(const PropertyBag& bag) {
    orientation_ = int32_t(bag.ReadProperty(u"Orientation", 0).AsLong());
    // If the lines do not exist yet this only stores the value, and CreateParts arranges them by
    // it later.
    ArrangeLines();
}

void V3DLine::UserControl_WriteProperties(PropertyBag& bag) {
    bag.WriteProperty(u"Orientation", long(orientation_), 0);
}

void V3DLine::Orientation(int32_t orientation) {
    orientation_ = orientation;
    ArrangeLines();
}

void V3DLine::ArrangeLines() {
    if (arranging_ || !lines_[0]) return;
    arranging_ = true;  // resizing to 30 twips comes back here
    if (orientation_ == 0) {
        // The thickness is set before the length is read, and only when it differs, which spares a
        // needless resize.
        if (HeightTwips() != 30) SetTwips(LeftTwips(), TopTwips(), WidthTwips(), 30);
        const float w = ScaleWidth();
        lines_[0]->X1(0), lines_[0]->Y1(15), lines_[0]->X2(w), lines_[0]->Y2(15);
        lines_[1]->X1(0), lines_[1]->Y1(0), lines_[1]->X2(w), lines_[1]->Y2(0);
    } else {
        if (WidthTwips() != 30) SetTwips(LeftTwips(), TopTwips(), 30, HeightTwips());
        const float h = ScaleHeight();
        lines_[0]->X1(15), lines_[0]->Y1(0), lines_[0]->X2(15), lines_[0]->Y2(h);
        lines_[1]->X1(0), lines_[1]->Y1(0), lines_[1]->X2(0), lines_[1]->Y2(h);
    }
    arranging_ = false;
}

}  // namespace orvoview
