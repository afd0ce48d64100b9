// The window/level bar's arithmetic, apart from any window: a grey-level
// window (width and centre) over a value range mapped onto the bar's inner
// pixel columns, set by its ends or by width and centre, and changed by
// dragging an edge (width about a fixed centre) or the window (centre at a
// fixed width). Every mouse step that moves an edge reports the new window.
#pragma once

#include <cstdint>
#include <functional>

namespace orvoview {

class GrayLevelWindow {
public:
    // The control's width and height in pixels.
    std::function<double()> controlWidth = [] { return 0.0; };
    // Repaint the bar (the end of every set by ends).
    std::function<void()> paint = [] {};
    // The NewWindow event (width, centre by reference).
    std::function<void(float&, float&)> newWindow = [](float&, float&) {};
    // The mouse pointer shape (0 default, 9 west-east sizing).
    std::function<int()> pointer = [] { return 0; };
    std::function<void(int)> setPointer = [](int) {};

    // A new bar: the 256 grey levels of an 8-bit image, all of them in the window.
    static constexpr int32_t kDefaultLevels = 256;
    static constexpr int32_t kDefaultBorder = 2, kDefaultX1 = 10, kDefaultX2 = 20;

    float WindowCenter = kDefaultLevels / 2, WindowWidth = kDefaultLevels;
    int32_t WindowMin = 0, WindowMax = kDefaultLevels;
    int32_t Low = 0, High = kDefaultLevels;
    int32_t Border = kDefaultBorder;
    int32_t X1 = kDefaultX1, X2 = kDefaultX2;
    bool DragLeftEdge = false, DragRightEdge = false, DragWindow = false;
    int32_t DragLastX = 0;
    int32_t Inset = 0, InnerRight = 0, InnerLeft = 0;
    bool Enabled = true;

    void CalcInnerArea();
    void SetLowHigh(int32_t nLow, int32_t nHigh, bool notcountx1x2 = false, bool sendEvent = true);
    void SetMinMax(int32_t nMin, int32_t nMax) { WindowMin = nMin, WindowMax = nMax; }
    void SetWidthCenter(float width, float center, bool notcountx1x2 = false, bool sendEvent = true);

    void MouseDown(int16_t button, double x);
    void MouseMove(double x);
    void MouseUp() { DragLeftEdge = DragRightEdge = DragWindow = false; }

private:
    void EdgesToWindow(int32_t c, int32_t d);
    void Collapse(int32_t& c, int32_t& d) const;
};

}  // namespace orvoview
