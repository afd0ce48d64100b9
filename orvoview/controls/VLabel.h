// The framed label: a text inset by 2 pixels inside a DrawEdge frame
// (none when Border is 0). The text's click, double click and mouse down
// reach the host; the margin around it raises nothing.
#pragma once

#include "platform/forms/Label.h"
#include "platform/forms/UserControl.h"

namespace orvoview {

using orvo::forms::OLE_COLOR;
using orvo::forms::String;

class VLabel : public orvo::forms::UserControl {
public:
    VLabel();
    String TypeName() const override { return u"VLabel"; }

    void BackColor(OLE_COLOR color) override;
    using Control::BackColor;
    int32_t Border() const { return border_; }
    void Border(int32_t border);
    const String& Caption() const { return label_->Caption(); }
    void Caption(const String& caption);
    int16_t Alignment() const { return int16_t(label_->Alignment()); }
    void Alignment(int16_t alignment);
    const orvo::forms::StdFont& Font() const { return label_->Font(); }
    void Font(const orvo::forms::StdFont& font) override;
    OLE_COLOR ForeColor() const { return label_->ForeColor(); }
    void ForeColor(OLE_COLOR color) override;

    // Click, DblClick and MouseDown are the base's events, raised from the text.
    orvo::forms::Label& Label1() const { return *label_; }

protected:
    // Constituents need the control's own window, which exists only from here on.
    void ApplyLook() override;
    void CreateParts();
    void UserControl_InitProperties() override { border_ = 2; }
    void UserControl_ReadProperties(const orvo::forms::PropertyBag& bag) override;
    void UserControl_WriteProperties(orvo::forms::PropertyBag& bag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override;

private:
    orvo::forms::Label* label_ = nullptr;
    int32_t border_ = 2;
    orvo::forms::StdFont designFont_;
};

}  // namespace orvoview
