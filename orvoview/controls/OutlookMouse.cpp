/*
 * Turns mouse events on the bar's buttons into capture, frame and click calls. The first move over
 * a button captures the mouse and frames it, a left press arms the click, and the release settles
 * it. The flags carry this state from one event to the next.
 */
#include "orvoview/controls/OutlookMouse.h"

namespace orvoview {

void OutlookMouse::HotButton(int16_t index) {
    // Only one button is framed at a time, so the former one is cleared first; a negative index
    // means none.
    if (index != hot_ && hot_ >= 0) b_.ClearFrame(hot_);
    hot_ = index;
}

bool OutlookMouse::IsPointInButton(int index, double x, double y) const {
    return x >= 0 && x < b_.ButtonWidth(index) && y >= 0 && y <= b_.ButtonHeight(index) - 1;
}

void OutlookMouse::Frame(int index) {
    HotButton(int16_t(index));
    b_.DrawFrame(index);
}

void OutlookMouse::MouseDown(int index, int16_t button, double, double) {
    if (button != 1) {
        otherButton = true;
        // Another button cancels a left press, so the release that follows gives up the capture
        // without clicking.
        pressed = false;
        return;
    }
    if (!captured) {
        b_.Capture(index);
        captured = true;
    }
    Frame(index);
    pressed = true;
    otherButton = false;
}

void OutlookMouse::MouseMove(int index, double x, double y) {
    const bool inside = IsPointInButton(index, x, y);
    if (pressed) {
        // A press keeps the capture while outside, so coming back is noticed and the frame returns
        // once, not at every move.
        if (!inside) {
            b_.ClearFrame(index);
            wasOutside = true;
        } else if (wasOutside) {
            Frame(index);
            wasOutside = false;
        }
    } else if (captured) {
        if (!inside) {
            b_.ClearFrame(index);
            // Mere hovering lets go on leaving, so that other buttons can receive the mouse.
            b_.ReleaseCapture();
            captured = false;
        }
    } else {
        b_.Capture(index);
        captured = true;
        Frame(index);
    }
}

void OutlookMouse::MouseUp(int index, int16_t, double x, double y) {
    if (pressed) {
        if (IsPointInButton(index, x, y)) {
            Frame(index);
            b_.StartTimer();
            int16_t clicked = int16_t(index);
            // Raised while the button still holds the capture, as hosts expect.
            b_.Click(clicked);
        }
        b_.ReleaseCapture();
        captured = false;
        pressed = false;
    } else if (otherButton) {
        b_.ReleaseCapture();
        captured = false;
        otherButton = false;
    }
}

void OutlookMouse::TimerTick() {
    if (hot_ >= 0) b_.ClearFrame(hot_);
    b_.StopTimer();
}

}  // namespace orvoview
