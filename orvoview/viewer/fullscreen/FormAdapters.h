// What the viewer and full-screen forms hand to their engines for a form
// timer and slider, and the numeric arguments of a hosted control's events.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "orvoview/viewer/engine/ViewerControls.h"
#include "orvoview/viewer/engine/ViewerServices.h"
#include "platform/com/variant.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"

namespace orvoview::viewer {

// Event arguments arrive reversed; i is the declared position. 0 when absent or not a number.
inline double EventArg(const DISPPARAMS& p, UINT i) {
    if (i >= p.cArgs) return 0;
    orvo::com::Variant d;
    if (FAILED(VariantChangeType(d.Put(), &p.rgvarg[p.cArgs - 1 - i], 0, VT_R8))) return 0;
    return d.dblVal;
}
inline int32_t EventArgL(const DISPPARAMS& p, UINT i) { return int32_t(std::lrint(EventArg(p, i))); }

class FormTimer : public ITimer {
public:
    explicit FormTimer(orvo::forms::Timer& t) : t_(t) {}
    bool Enabled() override { return t_.Enabled(); }
    void SetEnabled(bool on) override { t_.Enabled(on); }
    int32_t Interval() override { return int32_t(t_.Interval()); }
    void SetInterval(int32_t ms) override { t_.Interval(ms); }

private:
    orvo::forms::Timer& t_;
};

class FormSlider : public ISlider {
public:
    explicit FormSlider(orvo::forms::Slider& s) : s_(s) {}
    int32_t Value() override { return int32_t(s_.Value()); }
    void SetValue(int32_t v) override { s_.Value(std::clamp<long>(v, s_.Min(), s_.Max())); }
    int32_t Max() override { return int32_t(s_.Max()); }
    void SetMax(int32_t v) override { s_.Max(std::max(v, 1)); }
    bool Enabled() override { return s_.Enabled(); }
    void SetEnabled(bool on) override { s_.Enabled(on); }

private:
    orvo::forms::Slider& s_;
};

}  // namespace orvoview::viewer
