// Real-time cine pacing: the frame to show now follows the elapsed time on
// the multimedia clock, so slow decoding drops frames instead of slowing the
// movie. Also the frame time of a DICOM multi-frame image. Clock differences
// are unsigned 32-bit, so the clock's wrap after 49.7 days is harmless.
#pragma once

#include <cstdint>

#include "orvoview/records/clsImage.h"
#include "orvoview/viewer/engine/ICell.h"
#include "orvoview/viewer/engine/ViewerServices.h"

namespace orvoview::viewer {

class clsRealTimePlay {
public:
    explicit clsRealTimePlay(IClock* clock = nullptr) : clock_(clock) {}

    int32_t StartFrame = 1;     // frame shown at StartTime
    uint32_t StartTime = 0;     // clock milliseconds when pacing started or last turned
    int32_t NOF = 1;            // number of frames
    int32_t OneFrameTime = 40;  // milliseconds per frame, at least 1
    bool FirstStep = false;
    int32_t Speed = 0;  // frame time of a nuclear-medicine file, ms

    // Loop (+1) or reverse loop (-1): 1..NOF.
    int32_t GetCurrentFrames(int32_t Direction);
    // Sweep: may flip ChangeDir (the caller's sweep-back flag) and restart the clock at an end.
    int32_t GetCurrentFramesFB(int32_t Direction, bool& ChangeDir);

    // Milliseconds per frame of a DICOM multi-frame image loaded in View;
    // DefaultSpeed for anything else and for frame times below 1 ms.
    static int32_t GetSpeedMS(const clsImage& cImage, ICell& View, int32_t DefaultSpeed);

    void SetClock(IClock* clock) { clock_ = clock; }
    uint32_t Now() const { return clock_ ? clock_->Milliseconds() : 0; }

private:
    IClock* clock_;
};

}  // namespace orvoview::viewer
