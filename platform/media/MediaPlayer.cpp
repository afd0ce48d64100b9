/*
 * Plays a media file on the GUI thread against a wall clock: while playing, the position is
 * basePosition plus the time on the clock, scaled by the rate. A 10 ms timer calls Tick, which
 * decodes into a short queue of pictures, puts up the newest one due, hands sound to the audio
 * device and ends play once the media is used up. The public methods change the shared State
 * between ticks. Because an event handler may destroy the player or open another file, Finish and
 * the posted calls check an alive flag or an open counter.
 */
#include "platform/media/MediaPlayer.h"
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QImage>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include "platform/media/MediaDecoder.h"
#include "platform/win32/qtapp.h"

namespace orvo::media {
namespace {

constexpr int kTickMs = 10;
constexpr size_t kPicturesAhead = 4;    // decoded ahead so that sound stays fed
constexpr int kMaxDecodesPerTick = 64;  // a slow machine drops pictures, never freezes
constexpr int kErrorFail = int(0x80004005);
// A tick later than this (the GUI thread was busy) holds the clock back rather
// than dropping more: a stalled machine still shows the clip move.
constexpr double kMaxLateSeconds = 0.25;

int ButtonOf(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int ShiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// Row 2 of a 320 wide picture starts at byte 2 * 320 * 4 = 2560. RGB32 lies in little-endian
// memory as B, G, R and an unused byte, so the rows copy unchanged. An empty size or a failed
// allocation gives a null image.
QImage ToImage(const VideoPicture& p) {
    QImage image(p.width, p.height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < p.height; ++y)
        std::memcpy(image.scanLine(y), p.bgrx.data() + size_t(y) * size_t(p.width) * 4, size_t(p.width) * 4);
    return image;
}

}  // namespace

// The picture surface: black, with the current picture at the size the
// display size asks for, shrunk (aspect kept) when the widget is smaller.
class PresentationWidget final : public QWidget {
public:
    explicit PresentationWidget(MediaPlayerEvents* owner) : owner_(owner) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }
    void Detach() { owner_ = nullptr; }
    QImage picture;
    int displaySize = mpDefaultSize;
    unsigned serial = 0;  // of the picture; a new one for every picture put up
    bool played = false;  // the picture was put up by playing, not by a seek
    unsigned paintedSerial = 0;
    long playedPainted = 0;  // played pictures painted since Play

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    MediaPlayerEvents* owner_;
    bool pressed_ = false;
};

struct MediaPlayer::State {
    MediaPlayerEvents events;
    QObject context;  // owns the timer and the posted calls; they die with the player
    // Parented to context but declared after it, so it is destroyed first and leaves the parent's
    // child list; the other way round, context would try to delete a member.
    QTimer timer;
    QPointer<PresentationWidget> widget;
    std::unique_ptr<MediaDecoder> decoder;
    std::string fileName;
    std::deque<VideoPicture> ahead;  // decoded, not yet shown
    bool ended = false;              // the decoder has nothing more
    double shownTime = -1;
    QElapsedTimer clock;
    double basePosition = 0;  // media time when the clock started, or the still position
    double rate = 1.0;
    int playState = mpClosed;  // until a file is open
    int readyState = mpReadyStateUninitialized;
    int displayMode = mpTime;
    int displaySize = mpDefaultSize;
    bool autoStart = true;
    bool autoRewind = true;
    // Kept apart from autoStart so that a Play, Pause or Stop made before the ready event cancels
    // the automatic start of this file without changing the setting.
    bool pendingAutoStart = false;
    // Raised by each SetFileName. A posted call remembers the value it was made with and does
    // nothing when the two differ, so events of a replaced file are dropped.
    unsigned openGeneration = 0;
    int errorCode = 0;
    std::string errorDescription;
    // Sound.
    std::unique_ptr<QAudioSink> sink;
    QIODevice* sinkIo = nullptr;
    QByteArray sound;  // decoded, not yet taken by the device
    int bytesPerFrame = 0;
    // Code that must go on after a handler holds a copy of this pointer: the bool outlives State
    // and reads false once the destructor has begun.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    State() {
        timer.setParent(&context);
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(kTickMs);
        QObject::connect(&timer, &QTimer::timeout, &context, [this] { Tick(); });
    }

    ~State() {
        *alive = false;
        timer.stop();
        StopSound();
        if (widget) {
            // Later, not now: the player may be going away inside its picture's
            // own event (a double click that closes the window holding it).
            widget->Detach();
            widget->hide();
            widget->deleteLater();
        }
    }

    double Duration() const { return decoder ? decoder->Duration() : 0; }

    // Base 3 s, 2 s on the clock and rate 1.5 give 6 s. The clamp to a known duration makes the
    // position reach it exactly, which the end test in Tick relies on.
    double Position() const {
        if (playState != mpPlaying) return basePosition;
        const double t = basePosition + double(clock.nsecsElapsed()) / 1e9 * rate;
        const double d = Duration();
        return d > 0 ? std::min(t, d) : t;
    }

    // The new state is stored before the handler runs, so a handler that asks sees it. Setting the
    // same state again raises no event.
    void SetPlayState(int state) {
        const int old = playState;
        if (old == state) return;
        playState = state;
        // A copy: the handler may replace the callbacks or end the player.
        if (auto handler = events.playStateChange) handler(old, state);
    }

    // The new serial lets paintEvent tell a new picture from a repaint of the same one. update()
    // just queues the paint, so of two pictures shown before it runs, the second is painted and
    // counted.
    void Show(VideoPicture& p, bool played = false) {
        shownTime = p.time;
        if (widget) {
            widget->picture = ToImage(p);
            ++widget->serial;
            widget->played = played;
            widget->update();
        }
    }

    // Decodes until the queue of pictures is full or the media ends; sound
    // goes to the device queue on the way.
    void Fill(int* budget) {
        const bool withSound = sink != nullptr;
        // The budget counts calls to Next, sound chunks included, and is shared by the Fill calls
        // of one tick. A full queue stops the loop before the budget is touched.
        while (!ended && ahead.size() < kPicturesAhead && (*budget)-- > 0) {
            VideoPicture picture;
            AudioChunk chunk;
            const MediaDecoder::Item item = decoder->Next(&picture, &chunk, withSound);
            if (item == MediaDecoder::Picture) {
                ahead.push_back(std::move(picture));
            } else if (item == MediaDecoder::Sound) {
                sound.append(reinterpret_cast<const char*>(chunk.samples.data()),
                             qsizetype(chunk.samples.size() * sizeof(int16_t)));
            } else {
                ended = true;
            }
        }
    }

    void FeedSound() {
        if (!sink || !sinkIo || sound.isEmpty()) return;
        // The device is offered whole sample frames, so that a left sample is not cut off from its
        // right one: with 4 bytes per frame and 1023 free, 1020. What it does not take stays
        // queued for the next tick.
        qsizetype room = sink->bytesFree();
        if (bytesPerFrame > 0) room -= room % bytesPerFrame;
        if (room <= 0) return;
        const qint64 written = sinkIo->write(sound.constData(), std::min(room, sound.size()));
        if (written > 0) sound.remove(0, qsizetype(written));
    }

    // Samples go out as decoded, with no resampling or conversion, so sound needs a rate of
    // exactly 1 and a device that takes the decoder's format. Otherwise sink stays null and Fill
    // tells the decoder to skip sound.
    void StartSound() {
        StopSound();
        if (!decoder || !decoder->HasAudio() || rate != 1.0) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;  // no device: the pictures play alone
        QAudioFormat format;
        format.setSampleRate(decoder->AudioRate());
        format.setChannelCount(decoder->AudioChannels());
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) return;
        sink = std::make_unique<QAudioSink>(device, format);
        sinkIo = sink->start();
        if (!sinkIo) {
            sink.reset();
            return;
        }
        bytesPerFrame = format.bytesPerFrame();
    }

    void StopSound() {
        if (sink) sink->stop();
        sink.reset();
        sinkIo = nullptr;
        sound.clear();
    }

    // Positions the decoder so that the picture at 'seconds' is on show.
    // False when the media ran out there without a picture (true when it did not seek).
    bool SeekTo(double seconds) {
        ahead.clear();
        ended = false;
        sound.clear();
        if (!decoder) return true;
        const double d = Duration();
        seconds = std::max(0.0, d > 0 ? std::min(seconds, d) : seconds);
        if (!decoder->Seek(seconds)) return true;
        const double frame = decoder->FrameRate() > 0 ? 1.0 / decoder->FrameRate() : 0;
        // Pictures that end before the wanted time are dropped; the last one
        // starting at or before it is shown.
        int budget = 100000;
        VideoPicture shown;
        bool have = false;
        while (!ended && budget-- > 0) {
            VideoPicture picture;
            AudioChunk chunk;
            const MediaDecoder::Item item = decoder->Next(&picture, &chunk, false);
            if (item == MediaDecoder::Picture) {
                // At 25 pictures a second frame is 0.04, so for 1.00 s the limit is 1.02: the
                // picture at 1.00 is kept and the one at 1.04 goes to the queue for playing on.
                // The slack absorbs rounding in the times. The first picture is accepted whatever
                // its time, so that there is something to show.
                if (have && picture.time > seconds + frame / 2) {
                    ahead.push_back(std::move(picture));
                    break;
                }
                shown = std::move(picture);
                have = true;
            } else if (item != MediaDecoder::Sound) {
                ended = true;
            }
        }
        if (have) Show(shown);
        return have || !ended;
    }

    void Tick() {
        if (playState != mpPlaying || !decoder) return;
        auto guard = alive;
        double now = Position();
        int budget = kMaxDecodesPerTick;
        Fill(&budget);
        const double maxLate = kMaxLateSeconds * rate;
        // If the front picture is due at 2.00 and the clock says 2.60 at rate 1, the lateness of
        // 0.60 is over 0.25 and the clock is set back to 2.25. The limit is in media time, hence
        // the scaling: at rate 2 it is 0.5.
        if (!ahead.empty() && now - ahead.front().time > maxLate) {
            basePosition = ahead.front().time + maxLate;
            clock.start();
            now = Position();
        }
        bool shown = false;
        for (;;) {
            // With now at 1.09 and 1.00, 1.04, 1.08 and 1.12 queued, the first two are dropped,
            // 1.08 is shown and 1.12 waits. Refilling on each round lets a late tick catch up
            // beyond the queued pictures until the budget is spent.
            Fill(&budget);
            if (ahead.empty() || ahead.front().time > now) break;
            // Only the newest due picture is worth drawing.
            if (ahead.size() > 1 && ahead[1].time <= now) {
                ahead.pop_front();
                continue;
            }
            Show(ahead.front(), true);
            ahead.pop_front();
            shown = true;
        }
        FeedSound();
        // With a known duration the last picture stays up until the clock gets there: one at 9.96
        // of 10 s is held until 10. With an unknown one (0), play ends on the next tick that shows
        // nothing.
        const double d = Duration();
        // The last picture gets its paint before the end rewinds it away.
        if (!shown && ended && ahead.empty() && (d <= 0 || now >= d)) Finish(guard);
    }

    // basePosition moves to the end before the state changes, because Position returns it once
    // play has stopped. The stop handler may destroy the player, hence the guard, or start playing
    // again, hence the second look at playState. endOfStream comes after the rewind, so its
    // handler already finds the position at 0.
    void Finish(const std::shared_ptr<bool>& guard) {
        timer.stop();
        StopSound();
        basePosition = Duration();
        SetPlayState(mpStopped);
        if (!*guard) return;
        if (autoRewind && playState == mpStopped) {
            basePosition = 0;
            SeekTo(0);
        }
        if (auto handler = events.endOfStream) handler(0);
    }

    void PostError(int code, const std::string& text) {
        errorCode = code;
        errorDescription = text;
        const unsigned generation = openGeneration;
        QTimer::singleShot(0, &context, [this, generation] {
            if (generation != openGeneration) return;
            if (auto handler = events.error) handler(errorCode, errorDescription);
        });
    }
};

void PresentationWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (picture.isNull()) return;
    if (paintedSerial != serial) {
        paintedSerial = serial;
        if (played) ++playedPainted;
    }
    QSize size = picture.size();
    if (displaySize == mpHalfSize) size = size / 2;
    else if (displaySize == mpDoubleSize) size = size * 2;
    // A 640x480 picture at double size wants 1280x960. In a 1000x700 widget that is too large, so
    // the picture is fitted to 933x700 and centred, with 33 black pixels on the left.
    if (displaySize == mpFitToSize || displaySize == mpFullScreen || size.width() > width() || size.height() > height())
        size = picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
}

void PresentationWidget::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    if (owner_ && owner_->mouseDown)
        owner_->mouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers()), int(e->position().x()),
                          int(e->position().y()));
}

// A click is a left press and a left release, both on the widget. The mouseUp handler may delete
// the widget or detach it, so self and owner_ are tested again. Qt delivers the second press of a
// double click as mouseDoubleClickEvent, which leaves pressed_ false, so its release raises no
// second click.
void PresentationWidget::mouseReleaseEvent(QMouseEvent* e) {
    QPointer<PresentationWidget> self(this);
    if (owner_ && owner_->mouseUp)
        owner_->mouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers()), int(e->position().x()), int(e->position().y()));
    if (self && owner_ && pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) &&
        owner_->click)
        owner_->click();
    if (self) pressed_ = false;
}

void PresentationWidget::mouseMoveEvent(QMouseEvent* e) {
    if (owner_ && owner_->mouseMove)
        owner_->mouseMove(ButtonOf(e->buttons()), ShiftOf(e->modifiers()), int(e->position().x()),
                          int(e->position().y()));
}

void PresentationWidget::mouseDoubleClickEvent(QMouseEvent*) {
    if (owner_ && owner_->dblClick) owner_->dblClick();
}

MediaPlayer::MediaPlayer() {
    EnsureGuiApplication();
    d_ = std::make_unique<State>();
}

MediaPlayer::~MediaPlayer() = default;

MediaPlayerEvents& MediaPlayer::Events() { return d_->events; }

QWidget* MediaPlayer::Widget() {
    // Made on first use, and made anew if a parent widget has deleted the old one, which the
    // QPointer notices. The display size is copied because it may have been set before there was a
    // widget.
    if (!d_->widget) {
        d_->widget = new PresentationWidget(&d_->events);
        d_->widget->displaySize = d_->displaySize;
    }
    return d_->widget;
}

bool MediaPlayer::SetFileName(const std::string& name) {
    State& s = *d_;
    // Play stops before the decoder goes, since Tick uses it. A player that is closed stays closed
    // here, so opening its first file does not begin with a stop event.
    s.timer.stop();
    s.StopSound();
    s.SetPlayState(s.playState == mpClosed ? mpClosed : mpStopped);
    s.decoder.reset();
    s.ahead.clear();
    s.ended = false;
    s.basePosition = 0;
    s.shownTime = -1;
    s.pendingAutoStart = false;
    s.errorCode = 0;
    s.errorDescription.clear();
    s.fileName = name;
    ++s.openGeneration;
    if (s.widget) {
        s.widget->picture = QImage();
        s.widget->update();
    }
    if (name.empty()) {
        s.readyState = mpReadyStateUninitialized;
        s.SetPlayState(mpClosed);
        return true;
    }
    s.readyState = mpReadyStateLoading;
    std::string why;
    auto decoder = std::make_unique<MediaDecoder>();
    auto stream = ResolveMediaName(name, &why);
    if (!stream || !decoder->Open(std::move(stream), &why)) {
        s.readyState = mpReadyStateUninitialized;
        s.SetPlayState(mpClosed);
        s.PostError(kErrorFail, why);
        return false;
    }
    s.decoder = std::move(decoder);
    s.SetPlayState(mpStopped);
    // The first picture is on show before playing. A video of which not even
    // that decodes (a file cut short after its headers) does not open.
    if (!s.SeekTo(0) && s.decoder->HasVideo()) {
        s.decoder.reset();
        s.readyState = mpReadyStateUninitialized;
        s.SetPlayState(mpClosed);
        s.PostError(kErrorFail, "no picture of the video can be decoded");
        return false;
    }
    s.pendingAutoStart = s.autoStart;
    const unsigned generation = s.openGeneration;
    // Posted so that the ready event comes after SetFileName has returned. The handler may destroy
    // the player or open another file; the guard is tested first because st no longer exists in
    // the former case.
    QTimer::singleShot(0, &s.context, [this, generation] {
        State& st = *d_;
        if (generation != st.openGeneration) return;
        auto guard = st.alive;
        st.readyState = mpReadyStateComplete;
        if (auto handler = st.events.readyStateChange) handler(mpReadyStateComplete);
        if (*guard && generation == st.openGeneration && st.pendingAutoStart) Play();
    });
    return true;
}

const std::string& MediaPlayer::FileName() const { return d_->fileName; }

bool MediaPlayer::Play() {
    State& s = *d_;
    s.pendingAutoStart = false;
    if (!s.decoder) return false;
    if (s.playState == mpPlaying) return true;
    const double d = s.Duration();
    if (d > 0 && s.basePosition >= d) {
        s.basePosition = 0;  // played to the end without rewinding: start again
        s.SeekTo(0);
    }
    s.StartSound();
    if (s.widget) s.widget->playedPainted = 0;
    // The clock must run before the state turns to playing, because Position reads it from then
    // on. The event comes last, when timer and sound are already set up.
    s.clock.start();
    s.timer.start();
    s.SetPlayState(mpPlaying);
    return true;
}

void MediaPlayer::Pause() {
    State& s = *d_;
    s.pendingAutoStart = false;
    if (s.playState != mpPlaying) return;
    // Taken while the state is still playing; after the change Position would return the old
    // basePosition. Queued pictures stay, so Play goes on without a seek.
    s.basePosition = s.Position();
    s.timer.stop();
    s.StopSound();
    s.SetPlayState(mpPaused);
}

void MediaPlayer::Stop() {
    State& s = *d_;
    s.pendingAutoStart = false;
    if (!s.decoder) return;
    s.timer.stop();
    s.StopSound();
    s.basePosition = 0;
    s.SeekTo(0);
    s.SetPlayState(mpStopped);
}

double MediaPlayer::CurrentPosition() const { return d_->Position(); }

void MediaPlayer::SetCurrentPosition(double seconds) {
    State& s = *d_;
    if (!s.decoder || !std::isfinite(seconds)) return;
    const double d = s.Duration();
    seconds = std::max(0.0, d > 0 ? std::min(seconds, d) : seconds);
    s.SeekTo(seconds);
    s.basePosition = seconds;
    // StartSound replaces the sink along with the sound of the old place. The clock starts after
    // the seek, so that the time spent decoding does not count as media time.
    if (s.playState == mpPlaying) {
        s.StartSound();
        s.clock.start();
    }
}

double MediaPlayer::Duration() const { return d_->displayMode == mpFrames ? double(FrameCount()) : DurationSeconds(); }

double MediaPlayer::DurationSeconds() const { return d_->Duration(); }
long MediaPlayer::FrameCount() const { return d_->decoder ? long(d_->decoder->FrameCount()) : 0; }
double MediaPlayer::FrameRate() const { return d_->decoder ? d_->decoder->FrameRate() : 0; }
int MediaPlayer::DisplayModeValue() const { return d_->displayMode; }
void MediaPlayer::SetDisplayMode(int mode) { d_->displayMode = mode == mpFrames ? mpFrames : mpTime; }
double MediaPlayer::Rate() const { return d_->rate; }

void MediaPlayer::SetRate(double rate) {
    State& s = *d_;
    // Written as !(rate > 0) so that NaN is refused too.
    if (!(rate > 0) || !std::isfinite(rate) || rate == s.rate) return;
    if (s.playState == mpPlaying) {
        // The time played so far is folded in at the old rate; otherwise 10 s played from the
        // start at rate 1 would jump to 20 on a change to 2.
        s.basePosition = s.Position();
        s.clock.start();
    }
    s.rate = rate;
    if (s.playState == mpPlaying) s.StartSound();  // sound only at the normal rate
}

int MediaPlayer::PlayStateValue() const { return d_->playState; }
int MediaPlayer::ReadyStateValue() const { return d_->readyState; }
bool MediaPlayer::AutoStart() const { return d_->autoStart; }
void MediaPlayer::SetAutoStart(bool on) { d_->autoStart = on; }
bool MediaPlayer::AutoRewind() const { return d_->autoRewind; }
void MediaPlayer::SetAutoRewind(bool on) { d_->autoRewind = on; }
int MediaPlayer::ImageSourceWidth() const { return d_->decoder ? d_->decoder->Width() : 0; }
int MediaPlayer::ImageSourceHeight() const { return d_->decoder ? d_->decoder->Height() : 0; }
int MediaPlayer::DisplaySizeValue() const { return d_->displaySize; }

// A value outside the enum falls back to mpDefaultSize; the check counts on the enum running from
// 0 to 4 without gaps.
void MediaPlayer::SetDisplaySize(int size) {
    if (size < mpDefaultSize || size > mpFitToSize) size = mpDefaultSize;
    d_->displaySize = size;
    if (d_->widget) {
        d_->widget->displaySize = size;
        d_->widget->update();
    }
}

void MediaPlayer::PreferredSize(int* width, int* height) const {
    int w = ImageSourceWidth(), h = ImageSourceHeight();
    switch (d_->displaySize) {
    case mpHalfSize:
        w /= 2;
        h /= 2;
        break;
    case mpDoubleSize:
        w *= 2;
        h *= 2;
        break;
    case mpFitToSize:
    case mpFullScreen: w = h = 0; break;
    default: break;
    }
    *width = w;
    *height = h;
}

long MediaPlayer::PlayedPicturesPainted() const { return d_->widget ? d_->widget->playedPainted : 0; }

bool MediaPlayer::HasAudio() const { return d_->decoder && d_->decoder->HasAudio(); }
// A sink exists from a successful StartSound to the next StopSound, so this is false while paused,
// stopped or at a rate other than 1.
bool MediaPlayer::AudioActive() const { return d_->sink != nullptr; }
int MediaPlayer::ErrorCode() const { return d_->errorCode; }
const std::string& MediaPlayer::ErrorDescription() const { return d_->errorDescription; }

}  // namespace orvo::media
