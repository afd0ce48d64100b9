/*
 * Sizes a message window from its measured label and counts seconds down to its closing. Start
 * must succeed before Tick has any effect, and Caption can be read after each tick.
 */
#include "orvoview/controls/MessageSizing.h"

#include <algorithm>
#include <cmath>

#include "orvoview/controls/OutlookLayout.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview {

MessageSize SizeMessage(double labelLeft, double labelTop, double autoWidth, double autoHeight, int lines,
                        double letterHeight, double buttonHeight) {
    MessageSize s;
    s.labelWidth = autoWidth;
    s.labelHeight = autoHeight;
    // A text exactly 7000 wide stays unwrapped and keeps its automatic height.
    if (autoWidth > kMessageWrapWidth) {
        s.wrapped = true;
        s.labelWidth = kMessageWrapWidth;
        s.labelHeight = letterHeight * std::max(lines, 1);
    }
    // A wrapped label at left 600 gives 600 + 7000 + 660 = 8260; short texts stop at 4200.
    s.windowWidth = std::max(4200, RoundHalfEven(labelLeft + s.labelWidth + 660));
    s.windowHeight = std::max(1800, RoundHalfEven(labelTop + s.labelHeight + buttonHeight + 780));
    return s;
}

bool MessageCountdown::Start(int32_t seconds, const String& caption) {
    if (seconds <= 0) return false;
    seconds_ = seconds;
    elapsed_ = 0;
    saved_ = caption;
    running_ = true;
    return true;
}

bool MessageCountdown::Tick() {
    if (!running_) return false;
    ++elapsed_;
    // After Start(3) two ticks return false and the third returns true.
    if (elapsed_ < seconds_) return false;
    running_ = false;
    return true;
}

String MessageCountdown::Caption() const {
    return saved_ + u"  [" + orvo::forms::CStr(long(seconds_ - elapsed_)) + u"]";
}

}  // namespace orvoview
