// Fakes of the viewer window's other controls: they keep what they are
// given so that tests can read it back.
#pragma once

#include <map>

#include "orvoview/viewer/engine/ViewerControls.h"

namespace orvo_test {

using orvoview::String;

// Stores whatever is written: SetValue does not clamp to max and SetMax leaves value alone, so
// value 7 stays 7 after SetMax(3) and a test sees exactly what the caller wrote.
struct FakeSlider : orvoview::viewer::ISlider {
    int32_t value = 1, max = 10;
    bool enabled = true;
    int32_t Value() override { return value; }
    void SetValue(int32_t v) override { value = v; }
    int32_t Max() override { return max; }
    void SetMax(int32_t v) override { max = v; }
    bool Enabled() override { return enabled; }
    void SetEnabled(bool on) override { enabled = on; }
};

// Only a record of the settings: enabling it starts no clock and raises no tick, so a test must
// drive the tick itself.
struct FakeTimer : orvoview::viewer::ITimer {
    bool enabled = false;
    int32_t interval = 10;
    bool Enabled() override { return enabled; }
    void SetEnabled(bool on) override { enabled = on; }
    int32_t Interval() override { return interval; }
    void SetInterval(int32_t ms) override { interval = ms; }
};

// Button states sit in maps keyed by the button number. Value() reads through operator[], so
// asking for a button that was not set answers false and also adds it to down. A button missing
// from enabled is one the caller left alone.
struct FakeToolbar : orvoview::viewer::IToolbar {
    std::map<int32_t, bool> down, enabled;
    bool visible = true;
    bool Value(int32_t b) override { return down[b]; }
    void SetValue(int32_t b, bool d) override { down[b] = d; }
    void SetEnabled(int32_t b, bool on) override { enabled[b] = on; }
    void SetVisible(bool v) override { visible = v; }
};

struct FakeMenu : orvoview::viewer::IMenuArray {
    struct Item {
        String caption, tag;
        bool visible = false;
    };
    // Item 0 exists from the start, so Count() is 1 before the first Load. Count() is the number
    // of items and not the highest index plus one: after Load(1), Load(2) and Unload(1) it is 2,
    // though index 2 is in use.
    std::map<int32_t, Item> items{{0, {}}};
    int32_t Count() override { return int32_t(items.size()); }
    void Load(int32_t i) override { items[i] = {}; }
    void Unload(int32_t i) override { items.erase(i); }
    // The setters and getters index with operator[], so touching an item that was not loaded
    // creates it and raises Count().
    void SetCaption(int32_t i, const String& c) override { items[i].caption = c; }
    String Caption(int32_t i) override { return items[i].caption; }
    void SetTag(int32_t i, const String& t) override { items[i].tag = t; }
    String Tag(int32_t i) override { return items[i].tag; }
    void SetVisible(int32_t i, bool v) override { items[i].visible = v; }
};

// Only Play and Stop change state by themselves; durations are set by the test. The position
// starts at 5, so a caller's write of 0 can be told from no write.
struct FakePlayer : orvoview::viewer::IMediaPlayer {
    String opened, tag;
    int32_t state = 0;
    double seconds = 0, frames = 0, position = 5, rate = 0;
    bool Open(const String& path) override {
        opened = path;
        return true;
    }
    int32_t PlayState() override { return state; }
    double DurationSeconds() override { return seconds; }
    double DurationFrames() override { return frames; }
    double CurrentPosition() override { return position; }
    void SetCurrentPosition(double s) override { position = s; }
    void SetRate(double r) override { rate = r; }
    void Play() override { state = 2; }
    void Stop() override { state = 0; }
    void SetDisplaySize(int32_t) override {}
    String Tag() override { return tag; }
    void SetTag(const String& t) override { tag = t; }
};

}  // namespace orvo_test
