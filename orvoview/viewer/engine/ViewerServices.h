// Services the cell engine takes from the program rather than from a
// control: the millisecond clock, text measuring, the open viewer windows,
// the text table, the user's number format and the localizer lines.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

using orvo::forms::String;

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t Milliseconds() = 0;  // since start; wraps after 49.7 days
};

// The windows' clock: cine is paced by it.
class SteadyClock final : public IClock {
public:
    uint32_t Milliseconds() override;
};

class ITextMeasure {
public:
    virtual ~ITextMeasure() = default;
    virtual int32_t TextWidth(const String& text) = 0;  // pixels in the form's font
};

// The open viewer windows (the Forms walk) and calls into them by member name.
class IViewerRegistry {
public:
    virtual ~IViewerRegistry() = default;
    struct Window {
        void* id = nullptr;
        String tag;
        class frmView* view = nullptr;  // Display: the window itself, for typed calls (the broadcast)
    };
    virtual std::vector<Window> OpenViewers() = 0;
    // Raises the runtime's error when the member is missing or fails.
    virtual void CallByName(void* window, const String& member, const std::vector<String>& args) = 0;
};

class ITexts {
public:
    virtual ~ITexts() = default;
    virtual String Text(int32_t id) = 0;
};

// The user's number settings: decimal separator of the general number form.
class ILocale {
public:
    virtual ~ILocale() = default;
    virtual char16_t DecimalSeparator() = 0;
};

// The localizer-lines object as the cells use it.
class IScout {
public:
    virtual ~IScout() = default;
    virtual bool ShowLocalizer(int32_t position, int32_t chosen, int32_t& count) = 0;
    virtual void Clear() = 0;
    virtual bool DisplayAllLines() = 0;
    virtual void SetDisplayAllLines(bool all) = 0;
    // Localizer lines: menu items, reference lines on cells, window of the localizer image.
    virtual int32_t TagIndex() = 0;                 // localizer shown; 0 when none
    virtual int32_t LocalizerIndex(int32_t n) = 0;  // entry n (from 0) of the active image's localizers
    // Draws on v the line where image forslice cuts image withslice; False (no line) when the calculator refuses.
    virtual bool GetIntersectionLine(int32_t forslice, class ICell& v, int32_t withslice) = 0;
    virtual void UpdateLW(float width, float center) = 0;
    virtual bool IfImageLocalizer(int32_t imageID) = 0;  // never fails

    // Localizer lines: whether image forslice may cut image withslice (False: no
    // line for sure), so a cell is asked about its image only where a line may go.
    // The answer may be kept for the GetIntersectionLine of the same pair next.
    virtual bool MayCross(int32_t forslice, int32_t withslice) {
        (void)forslice, (void)withslice;
        return true;
    }
};

}  // namespace orvoview::viewer
