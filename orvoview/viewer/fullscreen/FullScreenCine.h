// Cine of a multi-frame image on the full-screen form: a 10 ms tick asks the
// real-time clock which frame belongs to the time elapsed since play, moves
// the frame slider there, and the slider shows the frame from the frame
// cache, decoding it on first use. A slow decode skips frames; it never slows
// the movie down. A frame that cannot be decoded stays blank and cine goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "orvoview/viewer/engine/IImageDecoder.h"
#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/clsCacheColl.h"
#include "orvoview/viewer/engine/clsRealTimePlay.h"

namespace orvoview::viewer {

struct FullScreenCineParts {
    ICell* image = nullptr;            // the shown control; it holds the file's attributes
    IImageDecoder* decoder = nullptr;  // holds the multi-frame file, decodes single frames
    clsCacheColl* cache = nullptr;     // one entry per frame
    ISlider* slider = nullptr;         // 1..frames; SetValue runs the host's change handler
    ITimer* timer = nullptr;
    IClock* clock = nullptr;
};

class FullScreenCine {
public:
    static constexpr int32_t kDefaultFrameMs = 40;
    static constexpr int32_t kTickMs = 10;

    explicit FullScreenCine(const FullScreenCineParts& parts);

    // A multi-frame image is shown: the cache gets one empty entry per frame
    // and the bar becomes visible. record stays the caller's while shown.
    void Begin(const clsImage& record, int32_t frames);
    // Another kind of image or the form's close: stop, hide the bar, free the frames.
    void End();

    // Index 0 with a non-zero Value plays from the frame shown; anything else stops.
    void SetPlayState(int32_t index, int32_t value);
    void FireTimer();
    // The slider's change and scroll handler. False when the frame could not be shown.
    bool ShowSliderFrame();
    // Moves the slider within its range, stopping cine first.
    void SetSliderValue(int32_t v);
    // The form's key preview for Left/Right/Up/Down/Home/End while the bar shows:
    // stops cine, moves the slider; keyCode becomes 0 when consumed.
    void NavigationKey(int32_t& keyCode);

    bool Playing() const;
    // True while the tick moves the slider: a change or scroll then is none of the user's.
    bool Stepping() const { return stepping_; }
    bool NavigationVisible() const { return navigation_; }
    int32_t Frame() const { return mFrame; }
    int32_t Frames() const { return frames_; }
    int32_t FrameTimeMs() const { return pacer_.OneFrameTime; }

    // The stop button: the host broadcasts the stop to every full-screen form;
    // without a host the stop applies here only.
    std::function<void()> pressStop;
    // After a frame is shown (the overlay text's frame items follow it).
    std::function<void(int32_t frame)> frameShown;

private:
    void Stop();
    bool DecodeInto(int32_t n);

    FullScreenCineParts p_;
    clsRealTimePlay pacer_;
    const clsImage* record_ = nullptr;
    int32_t frames_ = 0;
    int32_t mFrame = 1;
    bool navigation_ = false;
    bool stepping_ = false;
    std::set<int32_t> failed_;  // frames that did not decode during this showing
};

}  // namespace orvoview::viewer
