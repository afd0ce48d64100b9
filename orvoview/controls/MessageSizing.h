// The message box's arithmetic: the window sized from its text (a text wider
// than 7000 twips wraps at 7000), and the countdown that closes the box by
// itself, shown in its caption. Twips throughout.
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

constexpr double kMessageWrapWidth = 7000;

struct MessageSize {
    bool wrapped = false;
    double labelWidth = 0, labelHeight = 0;
    double windowWidth = 0, windowHeight = 0;
};
// autoWidth/autoHeight: the label sized to its text; lines: wrapped lines of
// the text at 7000 twips; letterHeight: the height of "a" in the window's font.
MessageSize SizeMessage(double labelLeft, double labelTop, double autoWidth, double autoHeight, int lines,
                        double letterHeight, double buttonHeight);

class MessageCountdown {
public:
    // False (nothing changes) for seconds <= 0; else the first caption is Caption().
    bool Start(int32_t seconds, const String& caption);
    // One second: true when the box closes now (the timer stops).
    bool Tick();
    bool Running() const { return running_; }
    // saved caption & "  [" & seconds left & "]"
    String Caption() const;

private:
    String saved_;
    int32_t elapsed_ = 0, seconds_ = 0;
    bool running_ = false;
};

}  // namespace orvoview
