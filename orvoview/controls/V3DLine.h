// The etched separator: a dark line at the top (or left) edge and a light
// one 15 twips below (or to the right of) it; the control keeps itself
// 30 twips high (or wide).
#pragma once

#include "platform/forms/Line.h"
#include "platform/forms/UserControl.h"

namespace orvoview {

class V3DLine : public orvo::forms::UserControl {
public:
    V3DLine() = default;
    orvo::forms::String TypeName() const override { return u"V3DLine"; }

    int32_t Orientation() const { return orientation_; }  // 0 horizontal, else vertical
    void Orientation(int32_t orientation);

    orvo::forms::Line& Line1(int index) const { return *lines_[index ? 1 : 0]; }

protected:
    // Constituents need the control's own window, which exists only from here on.
    void ApplyLook() override;
    void CreateParts();
    void UserControl_InitProperties() override { orientation_ = 0; }
    void UserControl_ReadProperties(const orvo::forms::PropertyBag& bag) override;
    void UserControl_WriteProperties(orvo::forms::PropertyBag& bag) override;
    void UserControl_Resize() override { ArrangeLines(); }

private:
    void ArrangeLines();
    orvo::forms::Line* lines_[2] = {nullptr, nullptr};
    int32_t orientation_ = 0;
    bool arranging_ = false;
};

}  // namespace orvoview
