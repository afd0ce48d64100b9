/*
 * Shows and plays the frames of one image, with the slider's value as the current frame. Begin
 * sizes the cache and sets navigation_, without which ticks, keys and showing do nothing; End
 * reverses both. A tick, a key or SetSliderValue just moves the slider, and the host's change
 * handler then calls ShowSliderFrame, which decodes if needed and lends the bitmap to the control.
 */
#include "orvoview/viewer/fullscreen/FullScreenCine.h"

#include <algorithm>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/FlagScope.h"
#include "orvoview/viewer/engine/FrameDecode.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

constexpr uint32_t kDispException = 0x80020009u;  // the control reported its own failure

}  // namespace

FullScreenCine::FullScreenCine(const FullScreenCineParts& parts) : p_(parts), pacer_(parts.clock) {}

void FullScreenCine::Begin(const clsImage& record, int32_t frames) {
    Stop();
    record_ = &record;
    frames_ = std::max(frames, 1);
    failed_.clear();
    if (p_.cache) {
        // The control may still be showing a bitmap lent by the cache, so the loan is taken back
        // before the entries are cleared.
        if (p_.image) p_.cache->ReturnLoan(*p_.image);
        if (p_.cache->Count()) p_.cache->Clear();
        p_.cache->AddMultiFrame(frames_);
    }
    navigation_ = true;
    mFrame = 1;
    if (p_.slider) {
        p_.slider->SetMax(frames_);
        p_.slider->SetEnabled(true);
    }
}

void FullScreenCine::End() {
    Stop();
    navigation_ = false;
    if (p_.cache) {
        if (p_.image) p_.cache->ReturnLoan(*p_.image);
        if (p_.cache->Count()) p_.cache->Clear();
    }
    record_ = nullptr;
    frames_ = 0;
    failed_.clear();
}

bool FullScreenCine::Playing() const { return p_.timer && p_.timer->Enabled(); }

void FullScreenCine::Stop() {
    if (p_.timer) p_.timer->SetEnabled(false);
}

void FullScreenCine::SetPlayState(int32_t index, int32_t value) {
    // Stopping first also makes a second play start afresh, with a new start time and frame.
    Stop();
    if (index != 0 || value == 0 || !p_.timer) return;
    pacer_.OneFrameTime =
        record_ && p_.image ? clsRealTimePlay::GetSpeedMS(*record_, *p_.image, kDefaultFrameMs) : kDefaultFrameMs;
    // The upper bound is kept at 1 or more because std::clamp needs low <= high, and frames_ is 0
    // after End.
    pacer_.StartFrame = p_.slider ? std::clamp(p_.slider->Value(), 1, std::max(frames_, 1)) : mFrame;
    pacer_.StartTime = pacer_.Now();
    pacer_.NOF = std::max(frames_, 1);
    pacer_.FirstStep = false;
    p_.timer->SetInterval(kTickMs);
    p_.timer->SetEnabled(true);
}

void FullScreenCine::FireTimer() {
    if (!navigation_ || frames_ < 2) return;
    mFrame = pacer_.GetCurrentFrames(1);
    if (p_.slider) {
        // With 40 ms frames and a 10 ms tick, about four ticks fall within one frame; those that
        // find the slider already there do nothing.
        if (p_.slider->Value() != mFrame) {
            const FlagScope stepping(stepping_);  // the slider's events are the tick's, not the user's
            p_.slider->SetValue(mFrame);          // its change handler shows the frame
        }
    } else {
        // Without a slider there is no change handler to show the frame, so it is shown from
        // mFrame directly.
        ShowSliderFrame();
    }
}

bool FullScreenCine::DecodeInto(int32_t n) {
    if (!p_.decoder) return false;
    // The control's own failure it has shown already; a missing image is only blank.
    const auto report = [n](const orvo::forms::RuntimeError* e) {
        if (e && uint32_t(e->Number()) != kDispException)
            LogError(u"frmFullScreen.Slider1_Scroll", e->Number(),
                     u"frame " + orvo::forms::CStr(long(n)) + u": " + e->Description());
    };
    return DecodeFrameIntoCache(p_.decoder->View(), *p_.cache, n, failed_, report);
}

bool FullScreenCine::ShowSliderFrame() {
    if (!navigation_ || !p_.cache || !p_.image) return false;
    const int32_t n = p_.slider ? p_.slider->Value() : mFrame;
    // Rejects a position without a cache entry, such as 0, before Item is called.
    if (n < 1 || n > p_.cache->Count()) return false;
    // Set before decoding, so Frame() follows the slider even when the frame turns out blank.
    mFrame = n;
    try {
        if (!p_.cache->Item(n).hBitmap && !DecodeInto(n)) {
            // Taking the loan back keeps the previous frame's picture from standing in for this
            // one.
            p_.cache->ReturnLoan(*p_.image);  // the frame stays blank
            return false;
        }
        p_.cache->LendFrame(*p_.image, n);
    } catch (const orvo::forms::RuntimeError& e) {
        if (uint32_t(e.Number()) != kDispException)
            LogError(u"frmFullScreen.Slider1_Scroll", e.Number(), e.Description());
        return false;
    }
    if (frameShown) frameShown(n);
    return true;
}

void FullScreenCine::SetSliderValue(int32_t v) {
    if (!p_.slider) return;
    // Cine must stop before the move, or the next tick would pull the slider back to the clock's
    // frame. SetPlayState(1, 1) merely stops, since only index 0 plays.
    if (Playing()) pressStop ? pressStop() : SetPlayState(1, 1);
    p_.slider->SetValue(std::clamp(v, 1, std::max(p_.slider->Max(), 1)));
}

void FullScreenCine::NavigationKey(int32_t& keyCode) {
    if (!navigation_ || !p_.slider) return;
    int32_t v = p_.slider->Value();
    const int32_t max = std::max(p_.slider->Max(), 1);
    switch (keyCode) {
    case 37: v = std::max(1, v - 1); break;
    case 39: v = std::min(max, v + 1); break;
    case 38:
    case 36: v = 1; break;
    case 40:
    case 35: v = max; break;
    // Other keys leave before cine is stopped and keep their code for the form.
    default: return;
    }
    if (Playing()) pressStop ? pressStop() : SetPlayState(1, 1);
    // Consumed even if the position stays the same, as with Left on frame 1.
    keyCode = 0;
    p_.slider->SetValue(v);
}

}  // namespace orvoview::viewer
