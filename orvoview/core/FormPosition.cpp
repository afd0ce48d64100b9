/*
 * Carries a form's state and rectangle between FormGeometry and the user's settings. Loading and
 * saving build the section name the same way, so both need the same application and suffix to
 * meet.
 */
#include "orvoview/core/FormPosition.h"

#include "platform/forms/Screen.h"
#include "platform/win32/winuser.h"

namespace orvoview {

// "frmMain" with suffix "2" gives "Forms\Main2". The length test keeps substr from starting past
// the end of a shorter name, which then adds nothing to the section.
String FormPositionSection(const String& formName, const String& suffix) {
    return u"Forms\\" + (formName.size() > 3 ? formName.substr(3) : String()) + suffix;
}

void LoadFormPosition(FormGeometry& form, int defaultWindowState, const String& application, bool positionOnly,
                      const String& suffix) {
    const String section = FormPositionSection(form.Name(), suffix);
    auto read = [&](const char16_t* key, double def) {
        const SettingValue v = GetSettingCU(section, key, def, application);
        // A value of the wrong kind keeps what the form has.
        return std::holds_alternative<String>(v) ? def : SettingToDouble(v);
    };
    form.SetWindowState(int(read(u"WindowState", defaultWindowState)));
    form.SetLeft(read(u"Left", form.Left()));
    form.SetTop(read(u"Top", form.Top()));
    if (positionOnly) return;
    form.SetWidth(read(u"Width", form.Width()));
    form.SetHeight(read(u"Height", form.Height()));
}

void SaveFormPosition(const FormGeometry& form, const String& application, bool fromPlacement, const String& suffix) {
    const String section = FormPositionSection(form.Name(), suffix);
    auto save = [&](const char16_t* key, double value) { SaveSettingCU(section, key, value, application); };
    if (fromPlacement) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        // The rectangle comes in pixels: left 100 and right 900 at 15 twips per pixel are saved as
        // Left 1500 and Width 12000. If the call fails, the stored rectangle stays and only the
        // state is written.
        if (GetWindowPlacement(form.hWnd(), &placement)) {
            const double tx = orvo::forms::Screen().TwipsPerPixelX(), ty = orvo::forms::Screen().TwipsPerPixelY();
            const RECT& r = placement.rcNormalPosition;
            save(u"Left", r.left * tx);
            save(u"Top", r.top * ty);
            save(u"Width", (r.right - r.left) * tx);
            save(u"Height", (r.bottom - r.top) * ty);
        }
        save(u"WindowState", 0);
        return;
    }
    // A maximised form skips this, so the normal rectangle saved earlier survives beside the new
    // state.
    if (form.WindowState() == 0) {
        save(u"Left", form.Left());
        save(u"Top", form.Top());
        save(u"Width", form.Width());
        save(u"Height", form.Height());
    }
    if (form.WindowState() != 1) save(u"WindowState", form.WindowState());
}

}  // namespace orvoview
