// The media player behind the forms' media player control: FFmpeg decoding
// (MediaDecoder), pictures shown by our own presentation widget, sound through
// Qt Multimedia's audio output only when the system has an audio device.
// Everything runs on the GUI thread; a timer paces the pictures.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "platform/media/MediaStream.h"

class QWidget;

namespace orvo::media {

enum PlayState { mpStopped = 0, mpPaused = 1, mpPlaying = 2, mpWaiting = 3, mpClosed = 6 };
enum ReadyState {
    mpReadyStateUninitialized = 0,
    mpReadyStateLoading = 1,
    mpReadyStateInteractive = 3,
    mpReadyStateComplete = 4
};
enum DisplaySize { mpDefaultSize = 0, mpHalfSize = 1, mpDoubleSize = 2, mpFullScreen = 3, mpFitToSize = 4 };
// What Duration and the frame position count in.
enum DisplayMode { mpTime = 0, mpFrames = 1 };

// Callbacks run on the GUI thread; a callback may call back into the player.
struct MediaPlayerEvents {
    std::function<void(int state)> readyStateChange;
    std::function<void(int oldState, int newState)> playStateChange;
    std::function<void(int result)> endOfStream;
    std::function<void(int code, const std::string& description)> error;
    // Mouse over the picture: button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt;
    // x and y in pixels of the presentation widget.
    std::function<void(int button, int shift, int x, int y)> mouseDown, mouseUp, mouseMove;
    std::function<void()> click, dblClick;
};

class MediaPlayer {
public:
    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    MediaPlayerEvents& Events();
    // The presentation surface. The player deletes it (from the event loop) unless a parent widget did first.
    QWidget* Widget();

    // Opens the media at once (so Duration is right after the call); ready and
    // error events follow from the event loop. "" closes. False on failure.
    bool SetFileName(const std::string& name);
    const std::string& FileName() const;

    bool Play();  // false (the caller's E_FAIL) when nothing playable is open
    void Pause();
    void Stop();  // stops and rewinds to the start

    double CurrentPosition() const;  // seconds
    void SetCurrentPosition(double seconds);
    // Seconds, or frames when DisplayMode is mpFrames.
    double Duration() const;
    double DurationSeconds() const;
    long FrameCount() const;
    double FrameRate() const;
    int DisplayModeValue() const;
    void SetDisplayMode(int mode);

    double Rate() const;
    void SetRate(double rate);  // > 0; sound plays only at the normal rate
    int PlayStateValue() const;
    int ReadyStateValue() const;
    bool AutoStart() const;
    void SetAutoStart(bool on);
    bool AutoRewind() const;
    void SetAutoRewind(bool on);

    int ImageSourceWidth() const;
    int ImageSourceHeight() const;
    int DisplaySizeValue() const;
    void SetDisplaySize(int size);
    // The widget size DisplaySize asks for (0 x 0 for fit and without video).
    void PreferredSize(int* width, int* height) const;

    // Pictures that playing put up and that were painted, since the last Play
    // (the picture on show at the start not counted): how far a clip visibly moved.
    long PlayedPicturesPainted() const;

    bool HasAudio() const;
    bool AudioActive() const;  // an output device takes the sound now
    int ErrorCode() const;
    const std::string& ErrorDescription() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace orvo::media
