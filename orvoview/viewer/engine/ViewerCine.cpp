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
        if (album_) orvo::forms::Trap([&] { album_->HoldRepaint(false); });
    }
    AlbumRepaintHold(const AlbumRepaintHold&) = delete;
    AlbumRepaintHold& operator=(const AlbumRepaintHold&) = delete;

private:
    IAlbum* album_;
};

}  // namespace

ViewerCine::ViewerCine(frmView& view) : view_(view), cRealTime(std::make_unique<clsRealTimePlay>(view.parts_.clock)) {}

ViewerCine::~ViewerCine() = default;

ICell* ViewerCine::ActiveCell() const { return view_.Cell(view_.mActiveCell); }

int32_t ViewerCine::CellPosition(ICell& cell) const {
    const String tag = cell.Tag();
    if (tag.empty()) return 0;
    const double p = orvo::forms::Val(tag);
    return p >= 1 && p <= view_.mImage->Count() ? int32_t(p) : 0;
}

int32_t ViewerCine::Scope() const {
    if (view_.parts_.optAll) return view_.parts_.optAll->Selected();
    return view_.cView ? view_.cView->Selection : 2;  // the stored choice while no option buttons exist
}

bool ViewerCine::InSameSeries(int32_t a, int32_t b) const {
    const clsImages& images = *view_.mImage;
    if (a < 1 || b < 1 || a > images.Count() || b > images.Count()) return false;
    const clsImage &x = *images.Item(a), &y = *images.Item(b);
    return x.SeriesNumber == y.SeriesNumber && x.ExamID == y.ExamID;
}

int32_t ViewerCine::GetSpeedMS(const clsImage& cImage, ICell& View, int32_t DefaultSpeed) {
    return clsRealTimePlay::GetSpeedMS(cImage, View, DefaultSpeed);
}

// ---- The frame-rate list.

void ViewerCine::SetRateCombo(float FPS, bool bNotify) {
    ICombo* combo = view_.parts_.rate;
    if (!combo) return;
    const char16_t separator = view_.parts_.locale ? view_.parts_.locale->DecimalSeparator() : u'.';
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
    if (mRateQuiet || !view_.parts_.rate) return;
    const String text = RateComboText(*view_.parts_.rate);
    if (view_.mVideo) {
        if (view_.mVideoFPS != 0 && !text.empty() && view_.parts_.player)
            view_.parts_.player->SetRate(orvo::forms::Val(text) / view_.mVideoFPS);
        return;
    }
    const int32_t frameTime = OneFrameTime(orvoview::ValLocale(text));
    ITimer* timer = view_.parts_.cineTimer;
    if (!frameTime || !timer) return;
    const bool running = timer->Enabled();
    timer->SetEnabled(false);
    timer->SetInterval(view_.mMultiFrame ? kTimerFrameTick : frameTime);
    if (running) {
        if (view_.mMultiFrame) StartCine();
        timer->SetEnabled(true);
    }
}

void ViewerCine::StartCine() {
    if (!view_.mMultiFrame) return;
    ISlider* slider = view_.parts_.slider;
    clsRealTimePlay& rt = *cRealTime;
    rt.SetClock(view_.parts_.clock);
    rt.StartFrame = slider ? slider->Value() : 1;
    rt.StartTime = rt.Now();
    const int32_t frameTime = view_.parts_.rate ? OneFrameTime(ValLocale(RateComboText(*view_.parts_.rate))) : 0;
    if (frameTime) rt.OneFrameTime = frameTime;  // a list without a rate keeps the last one
    rt.NOF = slider ? std::max(slider->Max(), 1) : 1;
    rt.FirstStep = true;
}

void ViewerCine::ConfigureRateList() {
    ICombo* combo = view_.parts_.rate;
    if (!combo || view_.mVideo) return;
    if (view_.mMultiFrame) {
        for (int32_t i = 0; i < combo->ListCount(); ++i)
            if (combo->List(i) == u"25") return combo->SetListIndex(i);
        return;
    }
    if (view_.mNM && cRealTime->Speed > 0) {
        if (view_.parts_.cineTimer) view_.parts_.cineTimer->SetInterval(kTimerFrameTick);
        SetRateCombo(1000.0f / float(cRealTime->Speed), true);
        return;
    }
    if (view_.cView) SetRateCombo(float(view_.cView->Protocol().FPS), true);
}

// ---- Play, stop and the mode buttons.

void ViewerCine::SetCineMode(int16_t mode) {
    mCineMode = mode;
    StartCine();
}

bool ViewerCine::Play() {
    ITimer* timer = view_.parts_.cineTimer;
    if (!timer) return false;
    if (view_.mVideo) {
        timer->SetInterval(kTimerVideo);
        if (view_.parts_.player) view_.parts_.player->Play();
        if (view_.parts_.slider) view_.parts_.slider->SetEnabled(false);
        timer->SetEnabled(true);
        return true;
    }
    if (view_.mMultiFrame && view_.parts_.slider && !view_.parts_.slider->Enabled()) return false;
    if (ICell* cell = ActiveCell())
        if (const int32_t p = CellPosition(*cell); p && !view_.mMultiFrame) view_.mCinePos = p;
    StartCine();
    timer->SetEnabled(true);
    return true;
}

void ViewerCine::Stop() {
    ITimer* timer = view_.parts_.cineTimer;
    if (timer) timer->SetEnabled(false);
    if (view_.mVideo) {
        if (timer) timer->SetInterval(kTimerVideo);
        if (view_.parts_.player) view_.parts_.player->Stop();
        if (view_.parts_.slider) view_.parts_.slider->SetEnabled(true);
    }
    if (view_.parts_.album) view_.parts_.album->ShowFocus();
    view_.Display().ShowLevelWidth();
    int16_t index = 0;
    view_.Display().SetProperty(u"filtermeasure", index, 0.0);
    view_.ShowSeriesCaption(view_.mActiveCell);
}

// ---- The tick.

int32_t NextStackCinePosition(const clsImages& images, int32_t mode, int32_t pos, bool seriesOn, bool& sweepBack) {
    const int32_t last = images.Count();
    if (last < 1) return 0;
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
        return std::max(images.GetIndexForSeries(here.SeriesNumber, here.ExamID), 1);
    case 1:
        if (p > 1 && same(p, p - 1)) return p - 1;
        return std::max(images.GetIndexForSeriesRev(here.SeriesNumber, here.ExamID), 1);
    default:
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
    try {
        if (view_.parts_.slider) view_.parts_.slider->SetValue(value);
    } catch (...) {
        inTick_ = false;
        throw;
    }
    inTick_ = false;
    Slider1_Scroll();
}

void ViewerCine::Timer1_Timer() {
    ISlider* slider = view_.parts_.slider;
    if (view_.mVideo) {
        IMediaPlayer* player = view_.parts_.player;
        if (!player || player->PlayState() != 2 || !slider) return;
        StepSlider(orvo::forms::RoundHalfEven(player->CurrentPosition() + 1));
        return;
    }
    ICell* cell = ActiveCell();
    const int32_t shown = cell ? CellPosition(*cell) : 0;
    if (!shown) return;  // nothing of the view in the active cell
    if (view_.mMultiFrame) {
        const int32_t last = view_.mImage->Item(shown)->NOF;
        clsRealTimePlay& rt = *cRealTime;
        switch (mCineMode) {
        case 0: view_.mCinePos = rt.GetCurrentFrames(1); break;
        case 1: view_.mCinePos = rt.GetCurrentFrames(-1); break;
        default:
            if (last > 1) view_.mCinePos = rt.GetCurrentFramesFB(mSweepBack ? -1 : 1, mSweepBack);
        }
        view_.mCinePos = std::clamp(view_.mCinePos, 1, std::max(last, 1));
    } else {
        const bool seriesOn = Scope() == 2;
        view_.mCinePos = NextStackCinePosition(*view_.mImage, mCineMode, view_.mCinePos ? view_.mCinePos : shown,
                                               seriesOn, mSweepBack);
    }
    StepSlider(view_.mCinePos);
}

// ---- The slider.

void ViewerCine::Slider1_Change() {
    if (inTick_) return;
    Slider1_Scroll();
    if (view_.parts_.slider) changeShown_ = view_.parts_.slider->Value();
}

void ViewerCine::Slider1_ScrollEvent() {
    if (inTick_) return;  // the tick shows the position itself once the value is set
    const bool twin = changeShown_ && view_.parts_.slider && view_.parts_.slider->Value() == *changeShown_;
    changeShown_.reset();
    if (!twin) Slider1_Scroll();
}

bool ViewerCine::ShowFrame(ICell& cell, int32_t n) {
    clsCacheColl& cache = *view_.mCache;
    if (n < 1 || n > cache.Count()) return false;
    if (!cache.Item(n).hBitmap) {
        // Decoded once; a frame that fails keeps the cell on the frame it shows.
        const auto report = [n](const RuntimeError* e) {
            LogError(u"frmView.Slider1_Scroll", e ? e->Number() : 0,
                     u"frame " + CStr(long(n)) + u": " + (e ? e->Description() : String(u"no image")));
        };
        if (!DecodeFrameIntoCache(view_.parts_.decoder->View(), cache, n, failedFrames_, report)) return false;
    }
    const RoiRect roi = cell.GetRoi();
    cache.LendFrame(cell, n);
    cell.SetRoi(roi);
    return true;
}

void ViewerCine::Slider1_Scroll() {
    changeShown_.reset();
    view_.mSliderShown = 0;
    ISlider* slider = view_.parts_.slider;
    if (!slider || !slider->Enabled()) return;
    try {
        const int32_t value = slider->Value();
        view_.mCinePos = value;
        if (ICaption* panel = view_.parts_.positionPanel) {
            const String label = view_.parts_.texts ? view_.parts_.texts->Text(kTextImage) : String(u"Image:");
            panel->SetCaption(u" " + label + CStr(long(value)));
        }
        if (view_.mSliderByCode) return;
        ITimer* timer = view_.parts_.cineTimer;
        const bool playing = timer && timer->Enabled();
        if (view_.mVideo) {
            if (!playing && view_.parts_.player) view_.parts_.player->SetCurrentPosition(double(value) - 1);
            return;
        }
        if (view_.mMultiFrame) {
            ICell* cell = ActiveCell();
            if (!cell || !cell->IsImage()) return;
            const int32_t shown = CellPosition(*cell);
            const String file = shown ? view_.mImage->Item(shown)->FileName : String();
            if (file != failedFile_) {
                failedFrames_.clear();
                failedFile_ = file;
            }
            if (ShowFrame(*cell, value) && view_.mShowTopText)
                view_.TopText().UpdateFrameNumber(view_.mActiveCell, value);
            return;
        }
        if (value < 1 || value > view_.mImage->Count()) return;
        {
            // The image's marks, the focus and the scroll each redraw the album: once is enough.
            AlbumRepaintHold hold(view_.parts_.album);
            view_.RefreshImage(value, 0);
            if (IAlbum* album = view_.parts_.album) album->SelectOneImage(value);
            if (!playing) {
                if (mSliderFocus) {
                    int16_t index = 0;
                    view_.Display().SetProperty(u"filtermeasure", index, 0.0);
                }
                if (IAlbum* album = view_.parts_.album) album->ShowFocus();
            }
        }
        if (!playing) {
            view_.Display().ShowLevelWidth();
            view_.ShowSeriesCaption(view_.mActiveCell);
            view_.mSliderShown = value;
        } else if (timer->Interval() >= kCaptionInterval) {
            view_.ShowSeriesCaption(view_.mActiveCell);
        }
    } catch (const RuntimeError& e) {
        if (uint32_t(e.Number()) != kDispException) LogError(u"frmView.Slider1_Scroll", e.Number(), e.Description());
    }
}

}  // namespace orvoview::viewer
