// The media player control on a form, over the platform's FFmpeg player:
// FileName (a local file, or a name with one of our registered prefixes),
// Play/Pause/Stop, CurrentPosition in seconds, Duration (seconds, or frames
// with DisplayMode 1), Rate, PlayState (2 playing), DisplaySize (0 native,
// 1 half, 2 double, 4 fit) with AutoSize fitting the control to the video.
// ReadyStateChange(4) follows an open from the event loop; a file that will
// not open raises Error and makes Play fail with E_FAIL (the caller's
// message). Mouse events come as on any control.
//
// The members are also reached by their dispatch ids (SetById/GetById/
// InvokeById); display options this player has no use for are kept as set.
#pragma once

#include <map>
#include <memory>

#include "platform/forms/Control.h"

namespace orvo::media {
class MediaPlayer;
}

namespace orvo::forms {

class MediaPlayer : public Control {
public:
    MediaPlayer();
    ~MediaPlayer() override;
    String TypeName() const override { return u"MediaPlayer"; }

    const String& FileName() const { return fileName_; }
    void FileName(const String& name);
    HRESULT Play();
    void Pause();
    void Stop();
    double CurrentPosition() const;
    void CurrentPosition(double seconds);
    double Duration() const;
    int DisplayMode() const;
    void DisplayMode(int mode);
    double Rate() const;
    void Rate(double rate);
    int PlayState() const;
    int ReadyState() const;
    int DisplaySize() const;
    void DisplaySize(int size);
    bool AutoSize() const { return autoSize_; }
    void AutoSize(bool on);
    bool AutoStart() const;
    void AutoStart(bool on);
    bool AutoRewind() const;
    void AutoRewind(bool on);
    long ImageSourceWidth() const;
    long ImageSourceHeight() const;

    Event<int32_t> ReadyStateChange;          // ReadyState
    Event<int32_t, int32_t> PlayStateChange;  // OldState, NewState
    Event<int32_t> EndOfStream;               // Result
    Event<> Error;
    long ErrorCode() const;
    String ErrorDescription() const;

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;
    // By dispatch id: 1026 FileName, 1027 CurrentPosition, 1028 Rate, 1032
    // DisplaySize, 1003 Duration, 1068 PlayState, 32 DisplayMode, -500 AutoSize,
    // -525 ReadyState; methods 2001 Play, 2002 Pause, 2003 Stop.
    void SetById(long dispid, const forms::Value& value);
    forms::Value GetById(long dispid) const;
    HRESULT InvokeById(long dispid);

    // Runtime side: the engine (tests and the program's glue).
    media::MediaPlayer& Engine() { return *engine_; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Resized() override;

private:
    void FitToVideo();
    std::unique_ptr<media::MediaPlayer> engine_;
    String fileName_;
    bool autoSize_ = true;
    std::map<long, forms::Value> options_;
};

}  // namespace orvo::forms
