// The side bar's hover and press feedback: which button holds the mouse
// capture, which one shows the frame, and when a click counts. Only a left
// release inside the pressed button clicks; the frame then stays until the
// 100 ms feedback timer ticks.
#pragma once

#include <cstdint>

namespace orvoview {

// What the machine asks of the bar.
class OutlookButtons {
public:
    virtual ~OutlookButtons() = default;
    virtual void Capture(int index) = 0;
    virtual void ReleaseCapture() = 0;
    virtual void DrawFrame(int index) = 0;   // the feedback frame on the face
    virtual void ClearFrame(int index) = 0;  // the plain face again
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
    virtual void Click(int16_t& index) = 0;
    virtual double ButtonWidth(int index) = 0;  // pixels
    virtual double ButtonHeight(int index) = 0;
};

class OutlookMouse {
public:
    explicit OutlookMouse(OutlookButtons& buttons) : b_(buttons) {}

    void MouseDown(int index, int16_t button, double x, double y);
    void MouseMove(int index, double x, double y);
    void MouseUp(int index, int16_t button, double x, double y);
    void TimerTick();

    int16_t HotButton() const { return hot_; }
    void HotButton(int16_t index);
    bool IsPointInButton(int index, double x, double y) const;

    bool pressed = false, otherButton = false, captured = false, wasOutside = false;

private:
    void Frame(int index);
    OutlookButtons& b_;
    int16_t hot_ = 0;
};

}  // namespace orvoview
