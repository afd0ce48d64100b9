/*
 * Carries one display change, given as a name and up to two loosely typed values, to a list of
 * full-screen forms. SetFullScreenProperty lowers the name, picks the matching call and makes it
 * on each form in turn, reading the values through FullScreenNumber and FullScreenBool. The
 * overload without a list uses the shared one from FullScreenForms(), which holds plain pointers
 * and owns no form.
 */
#include "orvoview/viewer/fullscreen/FullScreenProperty.h"

#include <cmath>

#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

double FullScreenNumber(const FullScreenValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
    // A NaN or infinite double becomes 0 before callers round it or cast it to float.
    if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d) ? *d : 0;
    if (const String* s = std::get_if<String>(&v)) return orvo::forms::Val(*s);
    return 0;
}

bool FullScreenBool(const FullScreenValue& v) {
    if (const String* s = std::get_if<String>(&v)) {
        const String t = orvo::forms::LCase(orvo::forms::Trim(*s));
        if (t == u"true") return true;
        if (t == u"false") return false;
    }
    // Text other than true or false is judged by its number, so "-1" gives true and "0" gives
    // false; a missing value gives false.
    return FullScreenNumber(v) != 0;
}

std::vector<IFullScreenForm*>& FullScreenForms() {
    static std::vector<IFullScreenForm*> forms;
    return forms;
}

void SetFullScreenProperty(const std::vector<IFullScreenForm*>& forms, IFullScreenForm& sender, const String& prop,
                           const FullScreenValue& value, const FullScreenValue& value2) {
    const String key = orvo::forms::LCase(prop);
    // The sender's preset state is read once: a receiver may be the sender.
    const int32_t senderBits = key == u"widthcenter" ? sender.PresetBitCount() : 0;
    const String senderModality = key == u"widthcenter" ? sender.PresetModality() : String();
    const std::vector<IFullScreenForm*> targets = forms;  // a form may close during the walk
    for (IFullScreenForm* f : targets) {
        if (!f) continue;
        if (key == u"zoom") {
            // Stretch goes off first, so the zoom is set on a cell that no longer fits its image
            // to the window.
            f->Image().SetStretch(false);
            f->Image().SetZoom(float(FullScreenNumber(value)));
        } else if (key == u"stretch") {
            // The flag is up just around the switch, so that zoom changes caused by the switch
            // itself can be ignored.
            f->SetIgnoreZoom(true);
            f->Image().SetStretch(FullScreenBool(value));
            f->SetIgnoreZoom(false);
        } else if (key == u"pan") {
            f->Image().Pan(orvo::forms::RoundHalfEven(FullScreenNumber(value)),
                           orvo::forms::RoundHalfEven(FullScreenNumber(value2)));
        } else if (key == u"timer") {
            f->FireTimer();
        } else if (key == u"playstopmf") {
            f->SetPlayStopMultiFrame(orvo::forms::RoundHalfEven(FullScreenNumber(value)), FullScreenBool(value2));
        } else if (key == u"refreshimage") {
            // Both values are summed before rounding: 3 and 1 ask for image 4, and a missing
            // second value adds 0.
            f->RefreshImage(orvo::forms::RoundHalfEven(FullScreenNumber(value) + FullScreenNumber(value2)));
        } else if (key == u"toolchange") {
            f->Image().SetActiveTool(orvo::forms::RoundHalfEven(FullScreenNumber(value)));
        } else if (key == u"widthcenter") {
            f->SetWindowWidthCenter(float(FullScreenNumber(value)), float(FullScreenNumber(value2)), senderBits,
                                    senderModality);
        } else if (key == u"showtoptext") {
            if (FullScreenBool(value)) f->ShowTopText(true);
            else f->HideTopText();
        } else if (key == u"applycwtoseries") {
            f->ApplyCWToSeries(FullScreenBool(value));
        } else {
            // The key is the same for every form, so an unknown one ends the walk at once.
            return;
        }
    }
}

void SetFullScreenProperty(IFullScreenForm& sender, const String& prop, const FullScreenValue& value,
                           const FullScreenValue& value2) {
    SetFullScreenProperty(FullScreenForms(), sender, prop, value, value2);
}

}  // namespace orvoview::viewer
