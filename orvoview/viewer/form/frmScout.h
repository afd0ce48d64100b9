// The floating localizer window: a sizeable tool window owned by a viewer
// window, showing the same localizer image and lines as the viewer's small
// localizer control at any size. Esc closes it; a double click flips the
// lines between all lines and the series outline. Its placement is kept per
// monitor of the owning viewer ("Forms\Scout" + monitor number).
#pragma once

#include <functional>
#include <memory>

#include "orvoview/viewer/form/clsScout.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

class frmScout : public orvo::forms::Form {
public:
    frmScout();
    ~frmScout() override;

    // The owning viewer window: its form and its ShowScoutLine.
    struct Owner {
        orvo::forms::Form* form = nullptr;
        std::function<void()> ShowScoutLine;
    };
    // Opens the window unless the scout has no calculator (RunOK False).
    void ShowMe(Owner cView, clsScout& cScout, const String& sMonitor);

    orvo::forms::Ctl<orvo::forms::OleControl> Localizer{this, u"Localizer"};
    clsScout* Scout() const { return mScout; }

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(int16_t& KeyCode, int16_t Shift) override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void LocalizerEvent(DISPID id, DISPPARAMS& params);

    bool mLoaded = false;
    String mMonitor;
    clsScout* mScout = nullptr;
    Owner mOwner;
    std::unique_ptr<OleScoutView> view_;
};

// Item 10 of the localizer menu: a new floating window for the viewer
// unless one is open. The window keeps itself alive while it is loaded.
void OpenScoutWindow(frmScout::Owner owner, clsScout& scout, int32_t monitor);
// The viewer's close: unloads the floating window of that scout, if open.
void CloseScoutWindow(clsScout& scout);

}  // namespace orvoview::viewer
