/*
 * Fills and reads the viewer's frame-rate list and converts between rates, their texts and
 * milliseconds per frame. SelectRate leans on OneFrameTime to refuse a rate before it touches the
 * list.
 */
#include "orvoview/viewer/engine/RateCombo.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

void FillRateCombo(ICombo& combo) {
    for (const char16_t* rate : {u"30", u"25", u"12.5", u"10", u"6.25", u"5", u"2", u"1", u"0.5", u"0.1"})
        combo.AddItem(rate);
}

int32_t OneFrameTime(double fps) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(fps >= kMinRate) || !std::isfinite(fps)) return 0;
    // Without the lower bound, 3000 frames per second would round to 0, which means refused.
    return std::max(orvo::forms::RoundHalfEven(1000.0 / fps), 1);
}

String RateText(double fps, char16_t decimalSeparator) {
    // Format's "##0.0": halves of the tenth round away from zero.
    const long long tenths = std::llround(std::fabs(fps) * 10.0);
    String text = orvo::forms::CStr(long(tenths / 10));
    text += decimalSeparator;
    text += char16_t(u'0' + tenths % 10);
    return fps < 0 ? u"-" + text : text;
}

String RateComboText(ICombo& combo) {
    const int32_t i = combo.ListIndex();
    return i >= 0 && i < combo.ListCount() ? combo.List(i) : String();
}

bool SelectRate(ICombo& combo, double fps, char16_t decimalSeparator) {
    if (!OneFrameTime(fps)) return false;
    for (int32_t i = 0; i < combo.ListCount(); ++i) {
        if (std::fabs(orvo::forms::Val(combo.List(i)) - fps) < 0.001) {
            combo.SetListIndex(i);
            return true;
        }
    }
    // The added entry sits at index 10, after the fixed ten; removing it first keeps the list at
    // eleven entries at most.
    if (combo.ListCount() > kRateListFixed) combo.RemoveItem(kRateListFixed);
    combo.AddItem(RateText(fps, decimalSeparator));
    combo.SetListIndex(combo.ListCount() - 1);
    return true;
}

}  // namespace orvoview::viewer
