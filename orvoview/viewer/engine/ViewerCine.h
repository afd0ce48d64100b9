// Cine and stack stepping in the viewer: stacks, multi-frame images, videos and nuclear-medicine frames.
// The form glue calls the handlers (Timer1, Slider1, cmbRate, the play and
// mode buttons, the stack tool's wheel and drag); frmView's hooks delegate here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kivra/KIVRALibConstants.h"
#include "orvoview/viewer/engine/clsRealTimePlay.h"

namespace orvoview {
class clsImages;
}

namespace orvoview::viewer {

class frmView;
struct ViewerState;

// The cine timer's interval, ms: multi-frame pacing by the clock, and while a
// video plays (its position shown on the slider).
inline constexpr int32_t kTimerFrameTick = 10;
inline constexpr int32_t kTimerVideo = 200;

// The next stack cine position (Series off: whole list; on: inside the
// series of pos). Sweeping may flip sweepBack. Positions 1..images.Count().
int32_t NextStackCinePosition(const clsImages& images, int32_t mode, int32_t pos, bool seriesOn, bool& sweepBack);

class ViewerCine {
public:
    ViewerCine(frmView& view, ViewerState& state);
    ~ViewerCine();
    ViewerCine(const ViewerCine&) = delete;
    ViewerCine& operator=(const ViewerCine&) = delete;

    // Cine.
    void Timer1_Timer();
    void Slider1_Scroll();
    void Slider1_Change();  // the slider's change notification (runs Scroll)
    // The slider's Scroll event. A value set by code raises Change and then
    // Scroll: the Scroll shows nothing its Change has not, so it is skipped.
    void Slider1_ScrollEvent();
    void Slider1_GotFocus() { mSliderFocus = true; }
    void Slider1_LostFocus() { mSliderFocus = false; }
    void cmbRate_Click();
    void SetRateCombo(float FPS, bool bNotify);
    void StartCine();
    // The rate list for the window's mode, as the mode set-up selects it:
    // multi-frame "25"; a nuclear-medicine file its own frame time; else the protocol's rate.
    void ConfigureRateList();
    // Toolbar: mode buttons (0 loop, 1 reverse, 2 sweep) and play/stop.
    void SetCineMode(int16_t mode);
    bool Play();  // False when nothing can play (multi-frame with the slider disabled)
    void Stop();
    bool InSameSeries(int32_t a, int32_t b) const;
    int32_t GetSpeedMS(const clsImage& cImage, ICell& View, int32_t DefaultSpeed);
    clsRealTimePlay& RealTime() { return *cRealTime; }

    int16_t mCineMode = 0;
    bool mSweepBack = false;
    bool mSliderFocus = false;

    // Stack stepping.
    void WheelStep(int32_t Index, int32_t d);
    void DragStack(int32_t Index, int32_t d);
    bool StepCellStack(int32_t Index, int32_t d, bool bRefresh);
    void StepAllStacks(int32_t b);
    void MoveStackImageAll(int32_t Index, int32_t d);
    // d of a drag of the stack tool: 0 when the travel is 2 pixels or less.
    static int32_t DragDistance(int32_t previousY, int32_t currentY);

    // Nuclear-medicine frames.
    void ExpandNMFrames(int32_t p);
    void LoadNMFrames();
    void ShowNMSeries(int32_t p);

private:
    ICell* ActiveCell() const;
    int32_t CellPosition(ICell& cell) const;  // the cell's image index; 0 when none
    int32_t Scope() const;                    // the sharing option: 0 All, 1 Selected, 2 Series
    bool ShowFrame(ICell& cell, int32_t n);
    void StepSlider(int32_t value);
    void LoadNMImageFrames(bool grouped);

    frmView& view_;
    ViewerState& state_;
    std::unique_ptr<clsRealTimePlay> cRealTime;
    bool mRateQuiet = false;
    bool inTick_ = false;
    std::optional<int32_t> changeShown_;  // the value a Change just showed, until the next Scroll
    std::set<int32_t> failedFrames_;      // frames of failedFile_ whose decoding failed (logged once)
    String failedFile_;
};

}  // namespace orvoview::viewer
