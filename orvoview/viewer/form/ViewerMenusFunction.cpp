// The function menu: reload, copy to the clipboard, conversions, resample,
// crop and embed on the active cell, the replay entry, and the
// reload-with-compression menu.
#include <cmath>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"

namespace orvoview::viewer {

using orvo::forms::CStr;

namespace {

constexpr int32_t kTraceFunction = 9;
constexpr int32_t kTraceResample = 18;

// A separator is added only once the text is non-empty, so an empty first field would leave no
// trace; the callers start with the cell number.
String Joined(std::initializer_list<String> fields) {
    String text;
    for (const String& f : fields) {
        if (!text.empty()) text += char16_t(22);
        text += f;
    }
    return text;
}

// Turns a decimal comma into a point, 350,5 into 350.5, because the recorded action separates its
// arguments with commas.
String Dotted(float v) {
    String s = CStr(double(v));
    for (char16_t& ch : s)
        if (ch == u',') ch = u'.';
    return s;
}

// PutDib takes over the handle whatever happens: it is freed here when the clipboard can't be
// opened or refuses the data, and otherwise belongs to the system.
class Win32Clipboard : public IDibClipboard {
public:
    explicit Win32Clipboard(uintptr_t hwnd) : hwnd_(HWND(hwnd)) {}
    void PutDib(uint32_t hDib) override {
        if (!OpenClipboard(hwnd_)) {
            GlobalFree(HGLOBAL(hDib));
            return;
        }
        // Makes this window the clipboard's owner and drops the former contents; it must come
        // before SetClipboardData.
        EmptyClipboard();
        // After success the system owns the memory, so it may be freed only on failure.
        if (!SetClipboardData(CF_DIB, HANDLE(hDib))) GlobalFree(HGLOBAL(hDib));
        CloseClipboard();
    }

private:
    HWND hwnd_;
};

}  // namespace

std::unique_ptr<IDibClipboard> SystemClipboard(uintptr_t hwnd) { return std::make_unique<Win32Clipboard>(hwnd); }

void ViewerMenus::mnuFunction_Click(int16_t Index) {
    const int32_t cell = view_.ActiveCell();
    // Resample is left out because it is traced under its own code once the dialog has given a
    // size. The trace comes before the image check, so a click on a cell without an image is
    // traced too.
    if (Index != 10 && Index != 11 && Index != 60 && Index != 75)
        Trace(kTraceFunction, Joined({CStr(long(cell)), CStr(long(Index))}));
    ViewerDisplay& display = view_.Display();
    // Handled before the cell is looked up, so it also works when the active cell shows no image.
    if (Index == 11) {
        int16_t idx = int16_t(cell);
        display.SetProperty(u"reloadallimage", idx, 0.0);
        return;
    }
    ICell* c = view_.Cell(cell);
    if (!c || !c->IsImage()) return;
    switch (Index) {
    case 10: {
        // ImageReloaded comes ahead of the reload, so the active recipe may be applied to the
        // image again; without a record the reload still runs.
        if (clsImage* record = RecordOf(*c)) ImageReloaded(record->ID());
        int16_t idx = int16_t(cell);
        if (!orvo::forms::Trap([&] { display.SetProperty(u"reloadallimage", idx, 0.0); })) ShowError(u"Reload");
        return;
    }
    case 15: {
        const uint32_t h = c->GetPreviewDib();
        if (!h) return;
        // The handle is ours until PutDib takes it over; with no clipboard set it has to be freed
        // here.
        if (p_.clipboard) p_.clipboard->PutDib(h);
        else GlobalFree(HGLOBAL(h));
        return;
    }
    case 30:
        if (c->Grayscale()) return;
        // The current window is recorded ahead of the conversion, so the recorded actions set it
        // before the image goes down to 8 bits.
        display.RecordViewAction(
            int16_t(cell), u"View.SetWindowWidthCenter " + Dotted(c->WindowWidth()) + u", " + Dotted(c->WindowCenter()),
            false);
        display.RecordViewAction(int16_t(cell), u"View.Convert 8, True", false);
        Process(
            cell, [](ICell& v) { v.Convert(8, true); }, false, u"Convert");
        return;
    case 40:
        // An image of 24 bits or more needs no conversion, so neither an action nor a processing
        // step is made.
        if (c->ImageBitCount() > 23) return;
        display.RecordViewAction(int16_t(cell), u"View.Convert 24", false);
        Process(
            cell, [](ICell& v) { v.Convert(24, false); }, false, u"Convert");
        return;
    case 60: {
        clsImage* record = RecordOf(*c);
        if (!record || !p_.dialogs || !p_.dialogs->Resample(record->Width, record->Height)) return;
        // On OK the dialog leaves the size in its measurement settings. Those must be the same
        // object Measures() returns here, or the size read is not the one entered. The values are
        // copied so that the recorded action, the trace and the resampling use the same numbers.
        const clsRect& roi = Measures().Roi;
        const int32_t w = roi.Width, h = roi.Height;
        const bool keep = roi.KeepAspect;
        const String flag = keep ? u"True" : u"False";
        display.RecordViewAction(
            int16_t(cell), u"View.Resample " + CStr(long(w)) + u", " + CStr(long(h)) + u", " + flag + u", 2", false);
        Trace(kTraceResample, Joined({CStr(long(cell)), CStr(long(w)), CStr(long(h)), flag, CStr(long(plkBilinear))}));
        Process(
            cell, [&](ICell& v) { v.Resample(w, h, keep, plkBilinear); }, false, u"Resample");
        return;
    }
    case 70:
        display.RecordViewAction(int16_t(cell), u"View.Crop", true);
        Process(
            cell, [](ICell& v) { v.Crop(); }, false, u"Crop");
        return;
    case 90:
        display.RecordViewAction(int16_t(cell), u"View.Embed", false);
        Process(
            cell, [](ICell& v) { v.Embed(); }, true, u"Embed");
        return;
    default: return;
    }
}

// The cell index is ignored: the command runs on whichever cell is active, with the same checks,
// trace and dialogs as a click.
void ViewerMenus::MenuFunction(int16_t, int16_t MnuIndex) { mnuFunction_Click(MnuIndex); }

void ViewerMenus::mnuReloadAll_Click(int16_t) {
    // A new download would first delete the local file, and there is no
    // network to fetch it again: the image stays as it is.
}

}  // namespace orvoview::viewer
