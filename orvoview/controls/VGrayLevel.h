// The window/level bar: the value range across the bar, the window between a
// red (low) and a blue (high) edge over a grey ramp; dragging an edge or the
// window reports the new window through NewWindow. The arithmetic lives in
// GrayLevelWindow; this control paints it and feeds it the mouse.
#pragma once

#include <optional>

#include "orvoview/controls/GrayLevelWindow.h"
#include "platform/forms/UserControl.h"

namespace orvoview {

using orvo::forms::OLE_COLOR;
using orvo::forms::String;

class VGrayLevel : public orvo::forms::UserControl {
public:
    VGrayLevel();
    String TypeName() const override { return u"VGrayLevel"; }

    int32_t WindowWidth() const;  // rounded half to even
    void WindowWidth(int32_t v);
    int32_t WindowCenter() const;
    void WindowCenter(int32_t v);
    int32_t Low() const { return w_.Low; }
    void Low(int32_t v);
    int32_t High() const { return w_.High; }
    void High(int32_t v);
    int32_t WindowMin() const { return w_.WindowMin; }
    void WindowMin(int32_t v);
    int32_t WindowMax() const { return w_.WindowMax; }
    void WindowMax(int32_t v);
    int32_t Border() const { return w_.Border; }
    void Border(int32_t v);
    void BackColor(OLE_COLOR color) override;
    using Control::BackColor;
    OLE_COLOR BorderColor() const { return borderColor_; }
    void BorderColor(OLE_COLOR color);
    bool Enabled() const { return w_.Enabled; }
    void Enabled(bool enabled) override;
    // By name, as a host sets them (a colour scheme): the bar's own beside the base's.
    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

    void SetLowHigh(int32_t nLow, int32_t nHigh, bool notcountx1x2 = false, bool SendEvent = true);
    void SetMinMax(int32_t nMin, int32_t nMax) { w_.SetMinMax(nMin, nMax); }
    void SetWidthCenter(float nWindowWidth, float nWindowCenter, bool notcountx1x2 = false, bool bSendEvent = true);

    // NewWindow(nWindowWidth, nWindowCenter); Click and DblClick are the base's events.
    orvo::forms::Event<float&, float&> NewWindow;

    // The state behind the bar (edges, inner area, drag flags), for inspection.
    const GrayLevelWindow& State() const { return w_; }

protected:
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(const orvo::forms::PropertyBag& bag) override;
    void UserControl_WriteProperties(orvo::forms::PropertyBag& bag) override;
    void UserControl_Resize() override { w_.CalcInnerArea(); }
    void UserControl_Paint() override { PaintBar(); }
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_MouseDown(int16_t button, int16_t shift, float x, float y) override;
    void UserControl_MouseMove(int16_t button, int16_t shift, float x, float y) override;
    void UserControl_MouseUp(int16_t button, int16_t shift, float x, float y) override;

private:
    void PaintBar();
    void RepaintIfMoved();
    GrayLevelWindow w_;
    OLE_COLOR borderColor_ = 0;
    // What the last paint drew from: the viewer sets the same window at every step.
    struct Drawn {
        int x1 = 0, x2 = 0, inset = 0, innerRight = 0, width = 0, height = 0;
        bool operator==(const Drawn&) const = default;
    };
    Drawn DrawnNow() const;
    std::optional<Drawn> drawn_;
};

}  // namespace orvoview
