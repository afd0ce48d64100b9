// The panel: a DrawEdge frame (or a one-pixel line in BorderColor when
// Border is 0) with an optional one-line caption at the left, right or
// centre, centred vertically. It passes the mouse events of its surface and
// every double click on to the host, and raises Resize after each layout.
#pragma once

#include "platform/forms/Label.h"
#include "platform/forms/UserControl.h"

namespace orvoview {

using orvo::forms::OLE_COLOR;
using orvo::forms::String;

// The caption's column on a panel scaleWidth pixels wide: 1 at the left, at
// the right one pixel short of the edge, centred, or 0 for another placement.
double PanelCaptionX(int alignment, double scaleWidth, double captionWidth);

// A font as a persisted property value, and back (a bad text gives fallback).
String FontToProperty(const orvo::forms::StdFont& font);
orvo::forms::StdFont FontFromProperty(const String& text, const orvo::forms::StdFont& fallback);

class VPanel : public orvo::forms::UserControl {
public:
    VPanel();
    String TypeName() const override { return u"VPanel"; }

    int16_t Alignment() const { return alignment_; }
    void Alignment(int16_t alignment);
    void BackColor(OLE_COLOR color) override;
    using Control::BackColor;
    int16_t BackStyle() const { return int16_t(UserControl::BackStyle()); }
    void BackStyle(int16_t style);
    int32_t Border() const { return border_; }
    void Border(int32_t border);
    OLE_COLOR BorderColor() const { return borderColor_; }
    void BorderColor(OLE_COLOR color);
    String Caption() const;
    void Caption(const String& caption);
    void Enabled(bool enabled) override;
    using Control::Enabled;
    void Font(const orvo::forms::StdFont& font) override;
    const orvo::forms::StdFont& Font() const;
    void ForeColor(OLE_COLOR color) override;
    OLE_COLOR ForeColor() const;
    int16_t OLEDropMode() const { return oleDropMode_; }
    void OLEDropMode(int16_t mode);
    // Starts an OLE drag from the panel; the platform has no OLE drag and drop, so nothing follows.
    void OLEDrag() {}

    // By name, as a host sets them (a colour scheme): the panel's own beside the base's.
    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

    // MouseDown/MouseMove/MouseUp/DblClick are the base's events.
    orvo::forms::Event<> Resize;

    orvo::forms::Label& Label1() const { return *label_; }

protected:
    // Constituents need the control's own window, which exists only from here on.
    void ApplyLook() override;
    void CreateParts();
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(const orvo::forms::PropertyBag& bag) override;
    void UserControl_WriteProperties(orvo::forms::PropertyBag& bag) override;
    void UserControl_Resize() override { Layout(); }
    void UserControl_Paint() override;
    void UserControl_DblClick() override { DblClick(); }
    void UserControl_MouseDown(int16_t b, int16_t s, float x, float y) override { MouseDown(b, s, x, y); }
    void UserControl_MouseMove(int16_t b, int16_t s, float x, float y) override { MouseMove(b, s, x, y); }
    void UserControl_MouseUp(int16_t b, int16_t s, float x, float y) override { MouseUp(b, s, x, y); }

private:
    void Layout();
    void PlaceCaption();
    orvo::forms::Label* label_ = nullptr;
    int16_t alignment_ = 0;
    int32_t border_ = 5;
    OLE_COLOR borderColor_ = 0;
    int16_t oleDropMode_ = 0;
};

}  // namespace orvoview
