// The viewer window's other controls as the cell engine sees them. Each is
// the least the engine calls; the form glue adapts the forms runtime's
// controls, tests use fakes. Indexes and positions count as the form's do.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

using orvo::forms::String;

// The image or series album (thumbnails of image records).
class IAlbum {
public:
    virtual ~IAlbum() = default;
    virtual void SetFocus(int32_t position) = 0;
    virtual void MarkShown(const std::vector<int32_t>& positions) = 0;
    virtual void Refresh() = 0;

    // Cine, stack stepping and nuclear-medicine frames.
    virtual void SelectOneImage(int32_t index) = 0;  // an index beyond the list is ignored
    virtual void ShowFocus() = 0;

    // Stack step: the album's redraws while held become one at the release (calls nest).
    virtual void HoldRepaint(bool) {}
};

// The window/level bar beside the cells.
class IGrayBar {
public:
    virtual ~IGrayBar() = default;
    virtual void SetLevelWidth(float width, float center) = 0;
    // Display: the bar's range, and its window (events off unless bSendEvent).
    virtual void SetMinMax(int32_t nMin, int32_t nMax) = 0;
    virtual void SetWidthCenter(float width, float center, bool notcountx1x2, bool bSendEvent) = 0;
};

class ISlider {
public:
    virtual ~ISlider() = default;
    virtual int32_t Value() = 0;
    virtual void SetValue(int32_t value) = 0;  // fires the slider's change handler
    virtual int32_t Max() = 0;
    virtual void SetMax(int32_t value) = 0;
    virtual bool Enabled() = 0;
    virtual void SetEnabled(bool on) = 0;
};

// A drop-down list (zoom, frame rate).
class ICombo {
public:
    virtual ~ICombo() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const String& text) = 0;
    virtual int32_t ListCount() = 0;
    virtual String List(int32_t index) = 0;
    virtual int32_t ListIndex() = 0;
    virtual void SetListIndex(int32_t index) = 0;  // fires Click
    // Grid: the zoom list drops its added entry.
    virtual void RemoveItem(int32_t index) = 0;
};

// The toolbar: pressing a button from code runs its click handler.
class IToolbar {
public:
    virtual ~IToolbar() = default;
    virtual bool Value(int32_t button) = 0;
    virtual void SetValue(int32_t button, bool down) = 0;
    virtual void SetEnabled(int32_t button, bool on) = 0;
    virtual void SetVisible(bool visible) = 0;
};

// The toolbar buttons the engine and the form look at or press, by index.
enum ToolbarButton : int32_t {
    kButtonPan = 5,
    kButtonSelect = 16,
    kButtonCalibration = 20,
    kButtonPlay = 39,
    kButtonStack = 40,
    kButtonRoi = 45,
    kButtonLabeler = 46,
    kButtonTopText = 48,
    kButtonReferenceLine = 63,
};

// The sharing option buttons OptAll(0..2).
class IOptionGroup {
public:
    virtual ~IOptionGroup() = default;
    virtual int32_t Selected() = 0;
    virtual void Select(int32_t index) = 0;  // fires Click
};

// A menu control array (mnuSeries, mnuXY ...): items load on demand.
class IMenuArray {
public:
    virtual ~IMenuArray() = default;
    virtual int32_t Count() = 0;  // loaded items, index 0 included
    virtual void Load(int32_t index) = 0;
    virtual void Unload(int32_t index) = 0;
    virtual void SetCaption(int32_t index, const String& caption) = 0;
    virtual String Caption(int32_t index) = 0;
    virtual void SetTag(int32_t index, const String& tag) = 0;
    virtual String Tag(int32_t index) = 0;
    virtual void SetVisible(int32_t index, bool visible) = 0;
};

// The media player: a checked local file only (see VideoPath.h).
class IMediaPlayer {
public:
    virtual ~IMediaPlayer() = default;
    virtual bool Open(const String& localPath) = 0;
    virtual int32_t PlayState() = 0;  // 2 while playing
    virtual double DurationSeconds() = 0;
    virtual double DurationFrames() = 0;
    virtual double CurrentPosition() = 0;
    virtual void SetCurrentPosition(double seconds) = 0;
    virtual void SetRate(double rate) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void SetDisplaySize(int32_t size) = 0;
    virtual String Tag() = 0;
    virtual void SetTag(const String& tag) = 0;
};

class ITimer {
public:
    virtual ~ITimer() = default;
    virtual bool Enabled() = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual int32_t Interval() = 0;
    virtual void SetInterval(int32_t ms) = 0;
};

// Cine and stack stepping.
// A command-button array (cmdMove(0) forward, cmdMove(1) back).
class IButtonArray {
public:
    virtual ~IButtonArray() = default;
    virtual bool Enabled(int32_t index) = 0;
    virtual void SetEnabled(int32_t index, bool on) = 0;
};

// Display: a caption the window reads and rewrites (pbMain(30), the window/level caption).
class ICaption {
public:
    virtual ~ICaption() = default;
    virtual String Caption() = 0;
    virtual void SetCaption(const String& caption) = 0;
};

}  // namespace orvoview::viewer
