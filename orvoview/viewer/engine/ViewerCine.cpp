/*
 * Plays image stacks, multi-frame images and videos from one timer and one slider. A Timer1_Timer
 * tick picks the next position and hands it to StepSlider, which moves the slider and calls
 * Slider1_Scroll, where the image or frame is shown. The user's slider moves reach the same
 * Slider1_Scroll through the change and scroll events, which inTick_ silences during a tick. For a
 * stack the timer's interval is the frame time; a multi-frame image ticks at a fixed interval and
 * clsRealTimePlay picks the frame, counting from what StartCine set. state_.mCinePos carries the
 * position, from 1, between ticks.
 */
#include "orvoview/viewer/engine/ViewerCine.h"

#include <algorithm>
#include <cmath>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/FrameDecode.h"
#include "orvoview/viewer/engine/RateCombo.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using orvo::forms::CStr;
using orvo::forms::RuntimeError;

namespace {

constexpr int32_t kTextImage = 1341;
constexpr uint32_t kDispException = 0x80020009u;  // an exception reported by a called control
constexpr int32_t kCaptionInterval = 200;         // faster stack cine skips the series caption

// Holds the album's redraws for its lifetime.
class AlbumRepaintHold {
public:
    explicit AlbumRepaintHold(IAlbum* album) : album_(album) {
        if (album_) album_->HoldRepaint(true);
    }
    ~AlbumRepaintHold() {
        // An exception leaving a destructor would end the program, so the release runs inside
        // Trap.
        if (album_) orvo::forms::Trap([&] { album_->HoldRepaint(false); });
    }
    AlbumRepaintHold(const AlbumRepaintHold&) = delete;
    AlbumRepaintHold& operator=(const AlbumRepaintHold&) = delete;

private:
    IAlbum* album_;
};

}  // namespace

ViewerCine::ViewerCine(frmView& view, ViewerState& state)
    : view_(view), state_(state), cRealTime(std::make_unique<clsRealTimePlay>(state.parts_.clock)) {}

ViewerCine::~ViewerCine() = default;

ICell* ViewerCine::ActiveCell() const { return state_.Cell(state_.mActiveCell); }

// A cell's tag holds the position of its image, counted from 1; 0 stands for an empty tag or a
// position outside the present image list.
int32_t ViewerCine::CellPosition(ICell& cell) const {
    const String tag = cell.Tag();
    if (tag.empty()) return 0;
    const double p = orvo::forms::Val(tag);
    // The range is tested on the double, before the conversion to an integer could overflow.
    return p >= 1 && p <= state_.mImage->Count() ? int32_t(p) : 0;
}

int32_t ViewerCine::Scope() const {
    if (state_.parts_.optAll) return state_.parts_.optAll->Selected();
    return state_.cView ? state_.cView->Selection : 2;  // the stored choice while no option buttons exist
}

bool ViewerCine::InSameSeries(int32_t a, int32_t b) const {
    const clsImages& images = *state_.mImage;
    if (a < 1 || b < 1 || a > images.Count() || b > images.Count()) return false;
    const clsImage &x = *images.Item(a), &y = *images.Item(b);
    // The series number alone is not enough: two exams may use the same one.
    return x.SeriesNumber == y.SeriesNumber && x.ExamID == y.ExamID;
}

int32_t ViewerCine::GetSpeedMS(const clsImage& cImage, ICell& View, int32_t DefaultSpeed) {
    return clsRealTimePlay::GetSpeedMS(cImage, View, DefaultSpeed);
}

// ---- The frame-rate list.

void ViewerCine::SetRateCombo(float FPS, bool bNotify) {
    ICombo* combo = state_.parts_.rate;
    if (!combo) return;
    const char16_t separator = state_.parts_.locale ? state_.parts_.locale->DecimalSeparator() : u'.';
    // Selecting an entry can run cmbRate_Click, which returns at once while this flag is set. It
    // is cleared on the error path too, or the user's later choices would be ignored.
    if (!bNotify) mRateQuiet = true;
    try {
        SelectRate(*combo, double(FPS), separator);  // a refused rate changes nothing
    } catch (...) {
        mRateQuiet = false;
        throw;
    }
    mRateQuiet = false;
}

void ViewerCine::cmbRate_Click() {
    if (mRateQuiet || !state_.parts_.rate) return;
    const String text = RateComboText(*state_.parts_.rate);
    if (state_.mVideo) {
        // The player takes a factor of the video's own rate: 12.5 chosen for a video of 25 gives
        // 0.5.
        if (state_.mVideoFPS != 0 && !text.empty() && state_.parts_.player)
            state_.parts_.player->SetRate(orvo::forms::Val(text) / state_.mVideoFPS);
        return;
    }
    const int32_t frameTime = OneFrameTime(orvoview::ValLocale(text));
    ITimer* timer = state_.parts_.cineTimer;
    if (!frameTime || !timer) return;
    // The timer rests while its interval changes and restarts only if it was running, so choosing
    // a rate never starts playback.
    const bool running = timer->Enabled();
    timer->SetEnabled(false);
    timer->SetInterval(state_.mMultiFrame ? kTimerFrameTick : frameTime);
    if (running) {
        // Sets the start frame and time anew, so the new rate counts from the frame on the slider
        // and not from where the old rate began.
        if (state_.mMultiFrame) StartCine();
        timer->SetEnabled(true);
    }
}

// Fixes the point from which multi-frame play counts: the slider's frame, the present time, the
// frame time and the number of frames. It does nothing for stacks and videos, so callers need not
// test for them.
void ViewerCine::StartCine() {
    if (!state_.mMultiFrame) return;
    ISlider* slider = state_.parts_.slider;
    clsRealTimePlay& rt = *cRealTime;
    rt.SetClock(state_.parts_.clock);
    rt.StartFrame = slider ? slider->Value() : 1;
    rt.StartTime = rt.Now();
    const int32_t frameTime = state_.parts_.rate ? OneFrameTime(ValLocale(RateComboText(*state_.parts_.rate))) : 0;
    if (frameTime) rt.OneFrameTime = frameTime;  // a list without a rate keeps the last one
    rt.NOF = slider ? std::max(slider->Max(), 1) : 1;
    rt.FirstStep = true;
}

void ViewerCine::ConfigureRateList() {
    ICombo* combo = state_.parts_.rate;
    if (!combo || state_.mVideo) return;
    if (state_.mMultiFrame) {
        for (int32_t i = 0; i < combo->ListCount(); ++i)
            if (combo->List(i) == u"25") return combo->SetListIndex(i);
        return;
    }
    if (state_.mNM && cRealTime->Speed > 0) {
        if (state_.parts_.cineTimer) state_.parts_.cineTimer->SetInterval(kTimerFrameTick);
        // Speed is in milliseconds per frame: 40 gives 1000 / 40 = 25 frames per second.
        SetRateCombo(1000.0f / float(cRealTime->Speed), true);
        return;
    }
    if (state_.cView) SetRateCombo(float(state_.cView->Protocol().FPS), true);
}

// ---- Play, stop and the mode buttons.

void ViewerCine::SetCineMode(int16_t mode) {
    mCineMode = mode;
    // A changed direction has to count from the frame now shown.
    StartCine();
}

bool ViewerCine::Play() {
    ITimer* timer = state_.parts_.cineTimer;
    if (!timer) return false;
    if (state_.mVideo) {
        timer->SetInterval(kTimerVideo);
        if (state_.parts_.player) state_.parts_.player->Play();
        // Slider1_Scroll returns at once for a disabled slider, so during video play the ticks
        // only move the slider.
        if (state_.parts_.slider) state_.parts_.slider->SetEnabled(false);
        timer->SetEnabled(true);
        return true;
    }
    if (state_.mMultiFrame && state_.parts_.slider && !state_.parts_.slider->Enabled()) return false;
    if (ICell* cell = ActiveCell())
        if (const int32_t p = CellPosition(*cell); p && !state_.mMultiFrame) state_.mCinePos = p;
    StartCine();
    timer->SetEnabled(true);
    return true;
}

void ViewerCine::Stop() {
    ITimer* timer = state_.parts_.cineTimer;
    if (timer) timer->SetEnabled(false);
    if (state_.mVideo) {
        if (timer) timer->SetInterval(kTimerVideo);
        if (state_.parts_.player) state_.parts_.player->Stop();
        if (state_.parts_.slider) state_.parts_.slider->SetEnabled(true);
    }
    // Slider1_Scroll leaves out the focus and the level and width while the timer runs, and the
    // series caption too at fast rates, so they are brought up to date here.
    if (state_.parts_.album) state_.parts_.album->ShowFocus();
    view_.Display().ShowLevelWidth();
    int16_t index = 0;
    view_.Display().SetProperty(u"filtermeasure", index, 0.0);
    view_.ShowSeriesCaption(state_.mActiveCell);
}

// ---- The tick.

int32_t NextStackCinePosition(const clsImages& images, int32_t mode, int32_t pos, bool seriesOn, bool& sweepBack) {
    const int32_t last = images.Count();
    if (last < 1) return 0;
    // The position may come from a longer list, so it is brought into range before Item is called.
    const int32_t p = std::clamp(pos, 1, last);
    auto same = [&](int32_t a, int32_t b) {
        if (a < 1 || b < 1 || a > last || b > last) return false;
        const clsImage &x = *images.Item(a), &y = *images.Item(b);
        return x.SeriesNumber == y.SeriesNumber && x.ExamID == y.ExamID;
    };
    const clsImage& here = *images.Item(p);
    if (!seriesOn) {
        switch (mode) {
        case 0: return p >= last ? 1 : p + 1;
        case 1: return p <= 1 ? last : p - 1;
        default:
            // A single image has no neighbour to turn to. With three images the sweep from 1 goes
            // 2, 3, 2, 1, 2, so the end images are not shown twice in a row.
            if (last < 2) return p;
            if (!sweepBack) {
                if (p < last) return p + 1;
                sweepBack = true;
                return last - 1;
            }
            if (p > 1) return p - 1;
            sweepBack = false;
            return 2;
        }
    }
    switch (mode) {
    case 0:
        if (p < last && same(p, p + 1)) return p + 1;
        // At the end of the series the walk jumps to the index the list gives for that series; a
        // lookup below 1 becomes 1, a valid position.
        return std::max(images.GetIndexForSeries(here.SeriesNumber, here.ExamID), 1);
    case 1:
        if (p > 1 && same(p, p - 1)) return p - 1;
        return std::max(images.GetIndexForSeriesRev(here.SeriesNumber, here.ExamID), 1);
    default:
        // The sweep turns where the neighbour belongs to another series as well as at the ends of
        // the list. For a series at 4 to 6 of 10 images it goes 5, 6, 5, 4, 5; a series of one
        // image stays in place.
        if (!sweepBack) {
            if (p == last) {
                if (last > 1) {
                    sweepBack = true;
                    if (same(p, p - 1)) return p - 1;
                }
                return p;
            }
            if (same(p, p + 1)) return p + 1;
            if (p > 1 && same(p, p - 1)) {
                sweepBack = true;
                return p - 1;
            }
            return p;
        }
        if (p == 1) {
            if (last > 1) {
                sweepBack = false;
                if (same(1, 2)) return 2;
            }
            return p;
        }
        if (same(p, p - 1)) return p - 1;
        if (p < last && same(p, p + 1)) {
            sweepBack = false;
            return p + 1;
        }
        return p;
    }
}

void ViewerCine::StepSlider(int32_t value) {
    // The slider's own change notification would show the position a second time.
    inTick_ = true;
    // The flag is cleared on both ways out; left set, it would make the slider's events ignore the
    // user from then on.
    try {
        if (state_.parts_.slider) state_.parts_.slider->SetValue(value);
    } catch (...) {
        inTick_ = false;
        throw;
    }
    inTick_ = false;
    Slider1_Scroll();
}

void ViewerCine::Timer1_Timer() {
    ISlider* slider = state_.parts_.slider;
    if (state_.mVideo) {
        IMediaPlayer* player = state_.parts_.player;
        if (!player || player->PlayState() != 2 || !slider) return;
        // The slider counts from 1 and the player from 0: a position of 4.2 puts the slider at 5.
        // Slider1_Scroll takes the 1 off again when it sets the player.
        StepSlider(orvo::forms::RoundHalfEven(player->CurrentPosition() + 1));
        return;
    }
    ICell* cell = ActiveCell();
    const int32_t shown = cell ? CellPosition(*cell) : 0;
    if (!shown) return;  // nothing of the view in the active cell
    if (state_.mMultiFrame) {
        const int32_t last = state_.mImage->Item(shown)->NOF;
        clsRealTimePlay& rt = *cRealTime;
        switch (mCineMode) {
        case 0: state_.mCinePos = rt.GetCurrentFrames(1); break;
        case 1: state_.mCinePos = rt.GetCurrentFrames(-1); break;
        default:
            if (last > 1) state_.mCinePos = rt.GetCurrentFramesFB(mSweepBack ? -1 : 1, mSweepBack);
        }
        // The frame count used by the player class came from the slider, so the result is held to
        // the count of the image actually shown.
        state_.mCinePos = std::clamp(state_.mCinePos, 1, std::max(last, 1));
    } else {
        const bool seriesOn = Scope() == 2;
        // A position of 0 means none is set yet, so the walk starts from the image in the cell.
        state_.mCinePos = NextStackCinePosition(*state_.mImage, mCineMode, state_.mCinePos ? state_.mCinePos : shown,
                                                seriesOn, mSweepBack);
    }
    StepSlider(state_.mCinePos);
}

// ---- The slider.

void ViewerCine::Slider1_Change() {
    if (inTick_) return;
    Slider1_Scroll();
    // Noted only after Slider1_Scroll, which clears the note itself.
    if (state_.parts_.slider) changeShown_ = state_.parts_.slider->Value();
}

void ViewerCine::Slider1_ScrollEvent() {
    if (inTick_) return;  // the tick shows the position itself once the value is set
    // One move can raise both events. If the change event has just shown 7 and the scroll event
    // also finds 7, it is skipped; the note is then cleared, so a later scroll event at 7 shows it
    // again.
    const bool twin = changeShown_ && state_.parts_.slider && state_.parts_.slider->Value() == *changeShown_;
    changeShown_.reset();
    if (!twin) Slider1_Scroll();
}

bool ViewerCine::ShowFrame(ICell& cell, int32_t n) {
    clsCacheColl& cache = *state_.mCache;
    if (n < 1 || n > cache.Count()) return false;
    if (!cache.Item(n).hBitmap) {
        // Decoded once; a frame that fails keeps the cell on the frame it shows.
        const auto report = [n](const RuntimeError* e) {
            LogError(u"frmView.Slider1_Scroll", e ? e->Number() : 0,
                     u"frame " + CStr(long(n)) + u": " + (e ? e->Description() : String(u"no image")));
        };
        if (!DecodeFrameIntoCache(state_.parts_.decoder->View(), cache, n, failedFrames_, report)) return false;
    }
    // The region is read before the frame is swapped and set again after it, so it carries over
    // from frame to frame.
    const RoiRect roi = cell.GetRoi();
    cache.LendFrame(cell, n);
    cell.SetRoi(roi);
    return true;
}

void ViewerCine::Slider1_Scroll() {
    changeShown_.reset();
    // Stays 0 unless a stack image is shown in full below while the timer is off.
    state_.mSliderShown = 0;
    ISlider* slider = state_.parts_.slider;
    if (!slider || !slider->Enabled()) return;
    try {
        const int32_t value = slider->Value();
        state_.mCinePos = value;
        if (ICaption* panel = state_.parts_.positionPanel) {
            const String label = state_.parts_.texts ? state_.parts_.texts->Text(kTextImage) : String(u"Image:");
            panel->SetCaption(u" " + label + CStr(long(value)));
        }
        // When code moves the slider, only the position and its panel follow; no image is loaded.
        if (state_.mSliderByCode) return;
        ITimer* timer = state_.parts_.cineTimer;
        const bool playing = timer && timer->Enabled();
        if (state_.mVideo) {
            if (!playing && state_.parts_.player) state_.parts_.player->SetCurrentPosition(double(value) - 1);
            return;
        }
        if (state_.mMultiFrame) {
            ICell* cell = ActiveCell();
            if (!cell || !cell->IsImage()) return;
            const int32_t shown = CellPosition(*cell);
            const String file = shown ? state_.mImage->Item(shown)->FileName : String();
            // Failed frames are remembered by number, which means something only within one file,
            // so another file starts with an empty list.
            if (file != failedFile_) {
                failedFrames_.clear();
                failedFile_ = file;
            }
            if (ShowFrame(*cell, value) && state_.mShowTopText)
                view_.TopText().UpdateFrameNumber(state_.mActiveCell, value);
            return;
        }
        if (value < 1 || value > state_.mImage->Count()) return;
        {
            // The image's marks, the focus and the scroll each redraw the album: once is enough.
            AlbumRepaintHold hold(state_.parts_.album);
            view_.RefreshImage(value, 0);
            if (IAlbum* album = state_.parts_.album) album->SelectOneImage(value);
            if (!playing) {
                if (mSliderFocus) {
                    int16_t index = 0;
                    view_.Display().SetProperty(u"filtermeasure", index, 0.0);
                }
                if (IAlbum* album = state_.parts_.album) album->ShowFocus();
            }
        }
        if (!playing) {
            view_.Display().ShowLevelWidth();
            view_.ShowSeriesCaption(state_.mActiveCell);
            state_.mSliderShown = value;
        } else if (timer->Interval() >= kCaptionInterval) {
            view_.ShowSeriesCaption(state_.mActiveCell);
        }
    } catch (const RuntimeError& e) {
        // Runtime errors end here, so a failed image does not break the timer or slider event;
        // those a control reports as exceptions are not logged.
        if (uint32_t(e.Number()) != kDispException) LogError(u"frmView.Slider1_Scroll", e.Number(), e.Description());
    }
}

}  // namespace orvoview::viewer
