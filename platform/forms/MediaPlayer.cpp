/*
 * Wraps a media engine as a control: properties and commands are passed to the engine, and its
 * callbacks are raised as the control's events. The engine draws into its own widget, which sits
 * in a plain box made by CreateWidget and is stretched to fill it. Properties can be reached by
 * method, by name or by numeric id, and the id route also stores values it does not recognise.
 * With AutoSize on, the control takes the size the engine prefers whenever the file, display size
 * or ready state changes.
 */
#include "platform/forms/MediaPlayer.h"

#include <QWidget>

#include "platform/com/comerror.h"
#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/media/MediaPlayer.h"

namespace orvo::forms {

// The callbacks capture this, which holds because the engine is owned here and is destroyed first.
MediaPlayer::MediaPlayer() : engine_(std::make_unique<media::MediaPlayer>()) {
    media::MediaPlayerEvents& e = engine_->Events();
    e.readyStateChange = [this](int state) {
        // Sized before the event, so a handler sees the control already fitted to the video.
        FitToVideo();
        ReadyStateChange(state);
    };
    e.playStateChange = [this](int from, int to) { PlayStateChange(from, to); };
    e.endOfStream = [this](int result) { EndOfStream(result); };
    // The callback's arguments are dropped; handlers can read ErrorCode and ErrorDescription
    // instead.
    e.error = [this](int, const std::string&) { Error(); };
    BackColor(vbBlack);
}

// The engine (and its picture widget) goes before the control's own widget.
MediaPlayer::~MediaPlayer() { engine_.reset(); }

void MediaPlayer::FileName(const String& name) {
    // The name is kept as given for reading back, while the engine receives it as UTF-8.
    fileName_ = name;
    engine_->SetFileName(ToUtf8(name));
    FitToVideo();
}

// The engine reports success as a bool; callers get S_OK or E_FAIL.
HRESULT MediaPlayer::Play() { return engine_->Play() ? S_OK : E_FAIL; }
void MediaPlayer::Pause() { engine_->Pause(); }
void MediaPlayer::Stop() { engine_->Stop(); }
double MediaPlayer::CurrentPosition() const { return engine_->CurrentPosition(); }
void MediaPlayer::CurrentPosition(double seconds) { engine_->SetCurrentPosition(seconds); }
double MediaPlayer::Duration() const { return engine_->Duration(); }
int MediaPlayer::DisplayMode() const { return engine_->DisplayModeValue(); }
void MediaPlayer::DisplayMode(int mode) { engine_->SetDisplayMode(mode); }
double MediaPlayer::Rate() const { return engine_->Rate(); }

void MediaPlayer::Rate(double rate) {
    // Written as a negated test so that NaN is refused along with zero and negative rates.
    if (!(rate > 0)) RaiseControlError(errInvalidPropertyValue, Name());
    engine_->SetRate(rate);
}

int MediaPlayer::PlayState() const { return engine_->PlayStateValue(); }
int MediaPlayer::ReadyState() const { return engine_->ReadyStateValue(); }
int MediaPlayer::DisplaySize() const { return engine_->DisplaySizeValue(); }

void MediaPlayer::DisplaySize(int size) {
    engine_->SetDisplaySize(size);
    FitToVideo();
}

void MediaPlayer::AutoSize(bool on) {
    autoSize_ = on;
    FitToVideo();
}

bool MediaPlayer::AutoStart() const { return engine_->AutoStart(); }
void MediaPlayer::AutoStart(bool on) { engine_->SetAutoStart(on); }
bool MediaPlayer::AutoRewind() const { return engine_->AutoRewind(); }
void MediaPlayer::AutoRewind(bool on) { engine_->SetAutoRewind(on); }
long MediaPlayer::ImageSourceWidth() const { return engine_->ImageSourceWidth(); }
long MediaPlayer::ImageSourceHeight() const { return engine_->ImageSourceHeight(); }
long MediaPlayer::ErrorCode() const { return engine_->ErrorCode(); }
String MediaPlayer::ErrorDescription() const { return FromUtf8(engine_->ErrorDescription()); }

// Keeps the top left corner and changes only the size, converting the engine's pixels to twips. A
// width or height of 0 leaves the control as it is, so an unknown video size cannot collapse it.
void MediaPlayer::FitToVideo() {
    if (!autoSize_ || !Widget()) return;
    int w = 0, h = 0;
    engine_->PreferredSize(&w, &h);
    if (w > 0 && h > 0) SetTwips(LeftTwips(), TopTwips(), PixelsToTwipsX(w), PixelsToTwipsY(h));
}

// The engine's widget becomes a child of the box, so it moves and hides with the control; Resized
// gives it its size.
QWidget* MediaPlayer::CreateWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    engine_->Widget()->setParent(box);
    engine_->Widget()->show();
    return box;
}

void MediaPlayer::Resized() {
    // The box's rect starts at 0, 0, which is what a child's geometry needs.
    if (QWidget* box = Widget()) engine_->Widget()->setGeometry(box->rect());
}

// Ids with a case go through the same setters as ordinary calls, with their checks and resizing.
void MediaPlayer::SetById(long dispid, const forms::Value& v) {
    switch (dispid) {
    case 1026: FileName(v.AsString()); return;
    case 1027: CurrentPosition(v.AsDouble()); return;
    case 1028: Rate(v.AsDouble()); return;
    case 1032: DisplaySize(int(v.AsLong())); return;
    case 32: DisplayMode(int(v.AsLong())); return;
    case -500: AutoSize(v.AsBool()); return;
    // Any other id is kept without effect on the engine, so GetById can return it later.
    default: options_[dispid] = v;
    }
}

// Known ids are answered from the live state. The rest come from options_: an id stored there by
// SetById gives its last value, and one never set raises errNoSuchMember.
forms::Value MediaPlayer::GetById(long dispid) const {
    switch (dispid) {
    case 1026: return fileName_;
    case 1027: return CurrentPosition();
    case 1028: return Rate();
    case 1032: return DisplaySize();
    case 1003: return Duration();
    case 1068: return PlayState();
    case 32: return DisplayMode();
    case -500: return autoSize_;
    case -525: return ReadyState();
    default: {
        auto it = options_.find(dispid);
        // Must come before the dereference, as the iterator is at the end here.
        if (it == options_.end()) Raise(errNoSuchMember, Name());
        return it->second;
    }
    }
}

// Runs a command by id. Only Play can report failure; Pause and Stop return nothing to pass on, so
// they give S_OK.
HRESULT MediaPlayer::InvokeById(long dispid) {
    switch (dispid) {
    case 2001: return Play();
    case 2002: Pause(); return S_OK;
    case 2003: Stop(); return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

// Access by name uses the same setters, but a name not listed goes to Control and never into
// options_.
void MediaPlayer::SetProperty(const String& name, const forms::Value& v) {
    if (SameName(name, u"FileName")) FileName(v.AsString());
    else if (SameName(name, u"CurrentPosition")) CurrentPosition(v.AsDouble());
    else if (SameName(name, u"Rate")) Rate(v.AsDouble());
    else if (SameName(name, u"DisplaySize")) DisplaySize(int(v.AsLong()));
    else if (SameName(name, u"DisplayMode")) DisplayMode(int(v.AsLong()));
    else if (SameName(name, u"AutoSize")) AutoSize(v.AsBool());
    else if (SameName(name, u"AutoStart")) AutoStart(v.AsBool());
    else if (SameName(name, u"AutoRewind")) AutoRewind(v.AsBool());
    else Control::SetProperty(name, v);
}

// Also answers names that SetProperty does not handle here, such as Duration, PlayState and the
// image source size.
forms::Value MediaPlayer::GetProperty(const String& name) const {
    if (SameName(name, u"FileName")) return fileName_;
    if (SameName(name, u"CurrentPosition")) return CurrentPosition();
    if (SameName(name, u"Duration")) return Duration();
    if (SameName(name, u"Rate")) return Rate();
    if (SameName(name, u"PlayState")) return PlayState();
    if (SameName(name, u"ReadyState")) return ReadyState();
    if (SameName(name, u"DisplaySize")) return DisplaySize();
    if (SameName(name, u"DisplayMode")) return DisplayMode();
    if (SameName(name, u"AutoSize")) return autoSize_;
    if (SameName(name, u"AutoStart")) return AutoStart();
    if (SameName(name, u"AutoRewind")) return AutoRewind();
    if (SameName(name, u"ImageSourceWidth")) return ImageSourceWidth();
    if (SameName(name, u"ImageSourceHeight")) return ImageSourceHeight();
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
