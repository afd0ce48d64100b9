// The full-screen media player's arithmetic and its close handshake: seeking
// by key (whole seconds, never past the ends), placement in the image area
// beside the album, display sizes, and a close asked for while the player
// is still opening its file, which the ready report (or a failed open) completes.
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

// New position in seconds for a key (37 Left, 39 Right, 38/36 start, 40/35 end); current for any other.
double MediaSeekPosition(int32_t keyCode, double current, double duration);

struct MediaRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};
// sw, sh: the form's inner size; album width counts only when visible; pw, ph the player's size.
MediaRect PlaceMediaRect(bool fit, int32_t sw, int32_t sh, bool albumVisible, int32_t albumWidth, int32_t pw,
                         int32_t ph);

struct MediaDisplaySize {
    int32_t size = 0;  // 0 default, 1 half, 2 double, 4 fit
    bool fit = false;
};
// A display-size menu item (10 toggles fit, 30 double, 40 default, 50 half).
MediaDisplaySize ChangeAviSizeValue(int32_t item, int32_t currentDisplaySize);

// What seeking uses of the full-screen player.
class IFullScreenPlayer {
public:
    virtual ~IFullScreenPlayer() = default;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool visible) = 0;
    // A checked name (FullScreenVideoSource.h); False when the player refused it. "" closes.
    virtual bool SetFileName(const orvo::forms::String& name) = 0;
    virtual int32_t PlayState() = 0;  // 2 while playing
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual double CurrentPosition() = 0;  // seconds
    virtual void SetCurrentPosition(double seconds) = 0;
    virtual double Duration() = 0;  // seconds
    // Why the last name was refused ("" when it was not).
    virtual orvo::forms::String ErrorDescription() { return {}; }
};
// Seeking leaves the video paused; nothing while the player is hidden.
void SendMediaPlayerCode(IFullScreenPlayer& player, int32_t keyCode);
// Space: pause while playing, else play.
void ToggleMediaPlay(IFullScreenPlayer& player);

class MediaCloseHandshake {
public:
    void Reset() { ready_ = 1, closeRequested_ = false; }  // a new opening of the form
    void BeginOpen() { ready_ = 0; }                       // the file name goes to the player
    void OpenReturned() {
        if (ready_ == 0) ready_ = 1;
    }
    // The player refused the file: nothing is held back. True: a held close runs now.
    bool OpenFailed();
    // Esc and double clicks. True: close now; False: held until the player is ready.
    bool RequestClose(bool playerVisible);
    // The player's ready-state report. True: a held close runs now.
    bool ReadyStateChange(int32_t state);
    int32_t Ready() const { return ready_; }
    bool CloseRequested() const { return closeRequested_; }

private:
    int32_t ready_ = 1;  // 0 opening, 1 handed over, -1 reported ready
    bool closeRequested_ = false;
};

}  // namespace orvoview::viewer
