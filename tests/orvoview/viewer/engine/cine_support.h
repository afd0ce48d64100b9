// Fakes of the cine tests and benchmark: a rate list and a slider that run
// the window's handlers as the form's controls do, and a clock set by hand.
#pragma once

#include <functional>
#include <vector>

#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/ViewerServices.h"
#include "support/FakeViewerControls.h"

namespace cine_test {

using orvoview::String;

// A drop-down list whose selection from code runs its click handler.
struct ListCombo : orvoview::viewer::ICombo {
    std::vector<String> items;
    int32_t index = -1;
    std::function<void()> onClick;
    void Clear() override { items.clear(), index = -1; }
    void AddItem(const String& t) override { items.push_back(t); }
    int32_t ListCount() override { return int32_t(items.size()); }
    String List(int32_t i) override { return items.at(size_t(i)); }
    int32_t ListIndex() override { return index; }
    void SetListIndex(int32_t i) override {
        index = i;
        if (onClick) onClick();
    }
    void RemoveItem(int32_t i) override { items.erase(items.begin() + i); }
};

// A slider whose value change runs the window's change handler.
struct NotifyingSlider : orvo_test::FakeSlider {
    std::function<void()> onChange;
    std::function<void()> onScroll;  // when set, a value set by code raises Scroll after Change, as the slider does
    void SetValue(int32_t v) override {
        const bool changed = v != value;
        value = v;
        if (changed && onChange) onChange();
        if (changed && onScroll) onScroll();
    }
    // The user moves it: Scroll first, then Change unless the thumb is still held.
    void UserMoves(int32_t v, bool dragging) {
        if (v == value) return;
        value = v;
        if (onScroll) onScroll();
        if (!dragging && onChange) onChange();
    }
};

struct HandClock : orvoview::viewer::IClock {
    uint32_t now = 1000;
    uint32_t Milliseconds() override { return now; }
};

}  // namespace cine_test
