// The full-screen forms keep in step through one named-property broadcast:
// every display change is applied to every open full-screen form, the
// sender included. Keys compare in lower case; an unknown key does nothing.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

// A broadcast value: missing, Boolean, number or text.
using FullScreenValue = std::variant<std::monostate, bool, double, String>;
double FullScreenNumber(const FullScreenValue& v);  // True is -1; a text reads as a number
bool FullScreenBool(const FullScreenValue& v);

// What the broadcast reaches of one full-screen form.
class IFullScreenForm {
public:
    virtual ~IFullScreenForm() = default;
    virtual ICell& Image() = 0;  // VImage1
    virtual void SetIgnoreZoom(bool on) = 0;
    virtual void FireTimer() = 0;
    virtual void SetPlayStopMultiFrame(int32_t button, bool down) = 0;
    virtual void RefreshImage(int32_t position) = 0;
    virtual void SetWindowWidthCenter(float width, float center, int32_t bitCount, const String& modality) = 0;
    virtual void ShowTopText(bool on) = 0;
    // "showtoptext" with False: hides the overlay text only (the calipers stay).
    virtual void HideTopText() { Image().SetShowTopText(false); }
    virtual void ApplyCWToSeries(bool on) = 0;
    virtual int32_t PresetBitCount() = 0;
    virtual String PresetModality() = 0;
};

// The open full-screen forms in load order; forms add and remove themselves.
std::vector<IFullScreenForm*>& FullScreenForms();

void SetFullScreenProperty(const std::vector<IFullScreenForm*>& forms, IFullScreenForm& sender, const String& prop,
                           const FullScreenValue& value, const FullScreenValue& value2 = {});
// Over FullScreenForms().
void SetFullScreenProperty(IFullScreenForm& sender, const String& prop, const FullScreenValue& value,
                           const FullScreenValue& value2 = {});

}  // namespace orvoview::viewer
