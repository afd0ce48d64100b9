// The animation control: plays a silent AVI clip (the file-copy animation)
// from a file or from bytes held in memory, centred or stretched, looping as
// asked. With BackStyle 0 (transparent) the colour of the first frame's top
// left pixel shows the control's BackColor instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/forms/Control.h"

namespace orvo::media {
class MediaStream;
}

namespace orvo::forms {

class Animation : public Control {
public:
    Animation();
    ~Animation() override;
    String TypeName() const override { return u"Animation"; }

    // Errors 53 (no such file) and 380 (not a clip we can play).
    void Open(const String& fileName);
    void Open(const uint8_t* data, size_t size);
    // repeat -1 loops until Stop; frames are 0-based, end -1 the last one.
    void Play(long repeat = -1, long start = 0, long end = -1);
    void Stop();
    void Close();
    bool IsPlaying() const;
    long FrameCount() const;
    long CurrentFrame() const;

    bool AutoPlay() const { return autoPlay_; }
    void AutoPlay(bool on) { autoPlay_ = on; }
    bool Center() const { return center_; }
    void Center(bool on);
    int BackStyle() const { return backStyle_; }
    void BackStyle(int style);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class AnimationWidget;
    struct Clip;
    void OpenStream(std::unique_ptr<media::MediaStream> stream);
    void Loaded();
    std::unique_ptr<Clip> clip_;
    bool autoPlay_ = false, center_ = true;
    int backStyle_ = 0;
};

}  // namespace orvo::forms
