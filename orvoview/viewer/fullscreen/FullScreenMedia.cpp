/*
 * Turns keys and menu items into player positions, rectangles and sizes, and decides when a
 * requested close may run. The arithmetic is in stateless functions; SendMediaPlayerCode and
 * ToggleMediaPlay apply it or the play state to a visible player. MediaCloseHandshake alone keeps
 * state between calls.
 */
#include "orvoview/viewer/fullscreen/FullScreenMedia.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {
double Whole(double seconds) { return std::nearbyint(seconds); }  // the default rounding: halves to even
}  // namespace

double MediaSeekPosition(int32_t keyCode, double current, double duration) {
    if (!std::isfinite(current)) current = 0;
    if (!std::isfinite(duration) || duration < 0) duration = 0;
    switch (keyCode) {
    // Left at 12.4 s gives 11; at 0.3 s the result would be -1 and is held at 0.
    case 37: return std::max(0.0, Whole(current - 1));
    case 39: return std::min(Whole(duration), Whole(current + 1));
    case 38:
    case 36: return 0;
    case 40:
    case 35: return duration;
    default: return current;
    }
}

MediaRect PlaceMediaRect(bool fit, int32_t sw, int32_t sh, bool albumVisible, int32_t albumWidth, int32_t pw,
                         int32_t ph) {
    const int32_t w = std::max(0, albumVisible ? sw - albumWidth : sw);
    sh = std::max(0, sh);
    if (fit) return {0, 0, w, sh};
    MediaRect r;
    // Centres the player: width 640 in 800 gives left 80. A player 1000 wide would start at -100,
    // so left becomes 0 and the width is cut to 800.
    r.left = std::max(0, orvo::forms::RoundHalfEven((double(w) - pw) / 2));
    r.top = std::max(0, orvo::forms::RoundHalfEven((double(sh) - ph) / 2));
    r.width = std::min(w, pw);
    r.height = std::min(sh, ph);
    return r;
}

MediaDisplaySize ChangeAviSizeValue(int32_t item, int32_t currentDisplaySize) {
    switch (item) {
    case 10: return currentDisplaySize == 4 ? MediaDisplaySize{0, false} : MediaDisplaySize{4, true};
    case 30: return {2, false};
    case 50: return {1, false};
    default: return {0, false};
    }
}

void SendMediaPlayerCode(IFullScreenPlayer& player, int32_t keyCode) {
    if (!player.Visible()) return;
    // Paused before the position is read, so that it does not run on during the seek.
    if (player.PlayState() == 2) player.Pause();
    const double now = player.CurrentPosition();
    const double to = MediaSeekPosition(keyCode, now, player.Duration());
    if (to != now) player.SetCurrentPosition(to);
}

void ToggleMediaPlay(IFullScreenPlayer& player) {
    if (!player.Visible()) return;
    if (player.PlayState() == 2) player.Pause();
    else player.Play();
}

bool MediaCloseHandshake::OpenFailed() {
    // Read before ready_ changes, since a close is held only while ready_ is 0.
    const bool held = ready_ == 0 && closeRequested_;
    ready_ = 1;
    return held;
}

bool MediaCloseHandshake::RequestClose(bool playerVisible) {
    closeRequested_ = true;
    // The request is remembered either way, but waits only for a visible player that is still
    // opening.
    return !(playerVisible && ready_ == 0);
}

bool MediaCloseHandshake::ReadyStateChange(int32_t state) {
    // Leaving 0 on the first ready report means that a repeated one cannot run the held close
    // twice.
    if (state != 4 || ready_ != 0) return false;
    ready_ = -1;
    return closeRequested_;
}

}  // namespace orvoview::viewer
