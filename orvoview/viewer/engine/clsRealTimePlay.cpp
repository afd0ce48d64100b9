/*
 * Works out the frame due from elapsed clock time instead of counting calls. StartFrame and
 * StartTime must be set before pacing begins; the loop only reads them, while the sweep rewrites
 * both at each turn. GetSpeedMS reads a frame time from the image and uses none of this state.
 */
#include "orvoview/viewer/engine/clsRealTimePlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/forms/core/Conversion.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

constexpr double kFrameTimeVectorTag = 1577061;  // (0018,1065) as group x 65536 + element

double Numeric(const AttrValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const String* t = std::get_if<String>(&v)) return orvo::forms::Val(*t);  // a text that is no number: 0
    return 0;
}

}  // namespace

int32_t clsRealTimePlay::GetCurrentFrames(int32_t Direction) {
    const int64_t n = std::max(NOF, 1);
    const int64_t step = std::max(OneFrameTime, 1);
    const uint32_t elapsed = Now() - StartTime;
    // With 10 frames of 40 ms, 130 ms give k = 3; from frame 3 that is frame 6 forward and,
    // wrapping past 1, frame 10 in reverse.
    const int64_t k = int64_t(elapsed % uint64_t(n * step)) / step;
    const int64_t start = std::clamp<int64_t>(StartFrame, 1, n) - 1;
    const int64_t f = ((start + (Direction < 0 ? -k : k)) % n + n) % n;
    return int32_t(f + 1);
}

int32_t clsRealTimePlay::GetCurrentFramesFB(int32_t Direction, bool& ChangeDir) {
    const int64_t n = std::max(NOF, 1);
    const int64_t step = std::max(OneFrameTime, 1);
    const uint32_t elapsed = Now() - StartTime;
    // The count is 64-bit, so a long pause cannot overflow it before the end checks.
    const int64_t c = int64_t(StartFrame) + int64_t(elapsed / uint64_t(step)) * (Direction < 0 ? -1 : 1);
    // From frame 1 of 10 at 40 ms, c is 11 after 400 ms: the flag flips, frame 10 is returned and
    // counting restarts there.
    if ((!ChangeDir && c < StartFrame) || c > n) {
        ChangeDir = !ChangeDir;
        StartFrame = int32_t(n);
        StartTime = Now();
        return StartFrame;
    }
    if ((ChangeDir && c > StartFrame) || c < 1) {
        ChangeDir = !ChangeDir;
        StartFrame = 1;
        StartTime = Now();
        return 1;
    }
    return int32_t(c);
}

int32_t clsRealTimePlay::GetSpeedMS(const clsImage& cImage, ICell& View, int32_t DefaultSpeed) {
    if (cImage.LargeFT() != kFtDicom || (cImage.CurrentFrame <= 0 && cImage.NOF <= 1)) return DefaultSpeed;
    double v = 0;
    const AttrValue pointer = View.GetAttributeValue(dicomtag::FrameIncrementPointer, 0);
    // The vector holds each frame's delay after the one before, and its first entry is 0 in DICOM,
    // so entry 1 is read.
    if (const double* p = std::get_if<double>(&pointer); p && *p == kFrameTimeVectorTag)
        v = Numeric(View.GetAttributeValue(dicomtag::FrameTimeVector, 1));
    else v = Numeric(View.GetAttributeValue(dicomtag::FrameTime, 0));
    if (!std::isfinite(v)) return DefaultSpeed;
    // 0.04 becomes 40 ms; zero and negative values stay below 1 and fall to the default.
    if (v < 1) v *= 1000;  // a value below 1 is taken as seconds
    if (v < 1) return DefaultSpeed;
    return orvo::forms::RoundHalfEven(std::min(v, double(std::numeric_limits<int32_t>::max())));
}

}  // namespace orvoview::viewer
