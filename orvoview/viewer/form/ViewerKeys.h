// The viewer window's keys: the form sees every key first. Key down: the
// clipboard on drawing objects (Ctrl+C/V/X/A), Space between the selection
// tool and the last tool, Esc closing 100 ms later, Delete, and the page
// keys; key up: the keyboard's media keys on the slider, the pages and play.
#pragma once

#include <functional>

#include "orvoview/viewer/form/ViewerToolbar.h"

namespace orvoview::viewer {

struct KeyParts {
    ViewerToolbar* toolbar = nullptr;
    ISlider* slider = nullptr;
    ITimer* cineTimer = nullptr;
    ITimer* closeTimer = nullptr;              // TimerClose, 100 ms
    std::function<bool(int32_t)> moveEnabled;  // cmdMove(i).Enabled: 0 next, 1 previous
    std::function<void(int32_t)> moveClick;    // the Click handler of cmdMove(i)
};

class ViewerKeys {
public:
    explicit ViewerKeys(KeyParts parts) : p_(std::move(parts)) {}
    // KeyCode 0 afterwards: the key is consumed.
    void KeyDown(int16_t& KeyCode, int16_t Shift);
    void KeyUp(int16_t KeyCode, int16_t Shift);

    int32_t lToggleToolButton = 0;  // the tool button Space returns to

private:
    void Move(int32_t i);
    KeyParts p_;
};

}  // namespace orvoview::viewer
