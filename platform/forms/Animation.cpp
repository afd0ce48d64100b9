/*
 * Decodes a whole clip into memory as a list of images, then lets a timer step an index through
 * them while the widget paints the image at that index. Both ways of opening build a new Clip,
 * swap it in through Close and finish in Loaded, which connects the clip's timer and may start it.
 * The Clip holds the frames, the play range and the timer together, so dropping it also ends the
 * ticking. Changes of frame or look ask the widget for a repaint, if there is one.
 */
#include "platform/forms/Animation.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/core/Strings.h"
#include "platform/media/MediaDecoder.h"

namespace orvo::forms {
namespace {

// An animation is a short clip; a bigger one is refused rather than held.
constexpr size_t kMaxFrameBytes = 64u << 20;

}  // namespace

// Closing drops all of this at once; the timer is a member, so no tick can come after its frames
// are gone.
struct Animation::Clip {
    std::vector<QImage> frames;
    int interval = 100;  // ms
    // Frames are 0-based with start and end both included. repeat counts the passes left, the
    // running one included; a negative value loops on.
    long current = 0, start = 0, end = 0, repeat = 0;
    bool playing = false;
    QTimer timer;
};

class AnimationWidget final : public QWidget {
public:
    AnimationWidget(Animation* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

protected:
    // The background goes down first, as it shows around a centred frame, through transparent
    // pixels and when no clip is open.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColorOf(owner_->BackColor()));
        const Animation::Clip* clip = owner_->clip_.get();
        if (!clip || clip->frames.empty()) return;
        QImage frame = clip->frames[size_t(std::clamp<long>(clip->current, 0, long(clip->frames.size()) - 1))];
        if (owner_->backStyle_ == 0) {
            // Transparent: the first frame's corner colour is the background.
            const QRgb key = clip->frames.front().pixel(0, 0);
            // The mask keeps pixels that differ from the key opaque and makes those equal to it
            // transparent. A near shade does not match and stays visible.
            QImage mask = frame.createMaskFromColor(key, Qt::MaskOutColor);
            frame = frame.convertToFormat(QImage::Format_ARGB32);
            frame.setAlphaChannel(mask);
        }
        // A frame larger than the widget gets a negative offset and is cropped equally on both
        // sides: widget 100 wide, frame 272, x is -86. Without centring the frame is stretched to
        // the widget.
        const QRect target = owner_->center_ ? QRect((width() - frame.width()) / 2, (height() - frame.height()) / 2,
                                                     frame.width(), frame.height())
                                             : rect();
        p.drawImage(target, frame);
    }

private:
    Animation* owner_;
};

Animation::Animation() = default;
// Defined here because the unique_ptr to Clip needs the complete type to delete it, and the header
// just declares it.
Animation::~Animation() = default;

void Animation::Open(const String& fileName) {
    std::string why;
    auto stream = media::OpenMediaFile(ToUtf8(fileName), &why);
    if (!stream) Raise(errFileNotFound, Name());
    OpenStream(std::move(stream));
}

// The last clip opened from memory, decoded: windows that open the same
// clip each time they show (a progress window) skip the decoder.
namespace {
struct DecodedClip {
    std::vector<uint8_t> bytes;
    std::vector<QImage> frames;  // shared with the clips made from them
    int interval = 100;
};
}  // namespace

// The cached clip is one per thread and shared by the Animation controls on it. It is matched by
// content, not by address, so a caller may reuse its buffer.
void Animation::Open(const uint8_t* data, size_t size) {
    if (!data || !size) RaiseControlError(errInvalidPropertyValue, Name());
    thread_local DecodedClip last;
    if (last.bytes.size() == size && std::equal(data, data + size, last.bytes.begin())) {
        auto clip = std::make_unique<Clip>();
        // QImage shares its pixels, so this copies handles and not the pictures.
        clip->frames = last.frames;
        clip->interval = last.interval;
        Close();
        clip_ = std::move(clip);
        Loaded();
        return;
    }
    OpenStream(media::MemoryMediaStream(std::vector<uint8_t>(data, data + size)));
    // Reached when decoding succeeded, since OpenStream raises otherwise; a bad clip never
    // replaces the cached one.
    last.bytes.assign(data, data + size);
    last.frames = clip_->frames;
    last.interval = clip_->interval;
}

// Decodes everything before touching clip_, so a stream that fails leaves the clip already open in
// place.
void Animation::OpenStream(std::unique_ptr<media::MediaStream> stream) {
    media::MediaDecoder decoder;
    std::string why;
    if (!decoder.Open(std::move(stream), &why) || !decoder.HasVideo())
        RaiseControlError(errInvalidPropertyValue, Name());
    auto clip = std::make_unique<Clip>();
    const double fps = decoder.FrameRate();
    // Rounded to whole milliseconds, at least 10: 15 frames a second gives 67, 200 gives 10. An
    // unknown rate falls back to 100.
    clip->interval = fps > 0 ? std::max(10, int(1000.0 / fps + 0.5)) : 100;
    media::VideoPicture picture;
    media::AudioChunk sound;
    size_t bytes = 0;
    while (decoder.Next(&picture, &sound, false) == media::MediaDecoder::Picture) {
        bytes += picture.bgrx.size();
        // The frames gathered so far are kept when the next one would pass the limit.
        if (bytes > kMaxFrameBytes) break;
        QImage image(picture.bgrx.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGB32);
        // The QImage above only wraps the decoder's buffer, which the next picture reuses, so the
        // frame needs its own copy.
        clip->frames.push_back(image.copy());
    }
    if (clip->frames.empty()) RaiseControlError(errInvalidPropertyValue, Name());
    Close();
    clip_ = std::move(clip);
    Loaded();
}

// Runs once for each new Clip, as the connection belongs to that clip's timer and goes with it.
void Animation::Loaded() {
    QObject::connect(&clip_->timer, &QTimer::timeout, &clip_->timer, [this] {
        Clip& c = *clip_;
        // With repeat 2 over frames 0 to 2 the display runs 0 1 2 0 1 2: the first end lowers
        // repeat to 1 and restarts, the second lowers it to 0 and stops on frame 2.
        if (c.current < c.end) {
            ++c.current;
        } else if (c.repeat < 0 || --c.repeat > 0) {
            c.current = c.start;
        } else {
            c.timer.stop();
            c.playing = false;
        }
        if (Widget()) Widget()->update();
    });
    if (Widget()) Widget()->update();
    if (autoPlay_) Play();
}

// The arguments are checked before any state changes. With 10 frames, start 3 and end -1 play
// frames 3 to 9.
void Animation::Play(long repeat, long start, long end) {
    if (!clip_) Raise(errInvalidCall, Name());
    const long last = long(clip_->frames.size()) - 1;
    if (end < 0) end = last;
    if (start < 0 || start > last || end > last || start > end || repeat == 0 || repeat < -1)
        RaiseControlError(errInvalidPropertyValue, Name());
    clip_->start = start;
    clip_->end = end;
    clip_->current = start;
    clip_->repeat = repeat;
    clip_->playing = true;
    clip_->timer.start(clip_->interval);
    if (Widget()) Widget()->update();
}

// The clip stays open on its current frame; a later Play begins at its start argument and does not
// resume.
void Animation::Stop() {
    if (!clip_) return;
    clip_->timer.stop();
    clip_->playing = false;
}

void Animation::Close() {
    clip_.reset();
    if (Widget()) Widget()->update();
}

bool Animation::IsPlaying() const { return clip_ && clip_->playing; }
long Animation::FrameCount() const { return clip_ ? long(clip_->frames.size()) : 0; }
long Animation::CurrentFrame() const { return clip_ ? clip_->current : 0; }

void Animation::Center(bool on) {
    center_ = on;
    if (Widget()) Widget()->update();
}

// Folded to 0 or 1, so a nonzero style reads back as 1.
void Animation::BackStyle(int style) {
    backStyle_ = style ? 1 : 0;
    if (Widget()) Widget()->update();
}

QWidget* Animation::CreateWidget(QWidget* parent) { return new AnimationWidget(this, parent); }

void Animation::SetProperty(const String& name, const forms::Value& v) {
    if (SameName(name, u"AutoPlay")) AutoPlay(v.AsBool());
    else if (SameName(name, u"Center")) Center(v.AsBool());
    else if (SameName(name, u"BackStyle")) BackStyle(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value Animation::GetProperty(const String& name) const {
    if (SameName(name, u"AutoPlay")) return autoPlay_;
    if (SameName(name, u"Center")) return center_;
    if (SameName(name, u"BackStyle")) return backStyle_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
