// What the viewer window's commands ask of the program around its controls:
// the tooltip window, the text table, the screen, the message boxes, the
// popup menus, and the localizer lines and magnifying glass on the window's
// own imaging controls.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/ViewerServices.h"
#include "orvoview/viewer/fullscreen/MagnifierOleControl.h"
#include "orvoview/viewer/form/ViewerMenusForm.h"
#include "orvoview/viewer/form/ViewerToolbarSeams.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

namespace orvoview::viewer {

class frmViewer;
class OleScoutView;

class TipWindow : public IToolTipWindow {
public:
    void Show(const String& text, float l, float t) override;
    bool Shown() override;
    void Unload() override;
};

class ProgramTexts : public ITexts {
public:
    String Text(int32_t id) override;
};

class ScreenMetrics : public IScreenMetrics {
public:
    float TwipsPerPixelX() override;
    float TwipsPerPixelY() override;
    float WidthTwips() override;
    float HeightTwips() override;
};

class ProgramMessages : public IMessages {
public:
    void ShowMessageBox(const String& text, const String& caption) override;
    void ShowError(long, const String&) override;
};

// Menus are the menu part's; the states are kept for it, a popup of a menu the form lacks shows nothing.
class FormMenus : public IPopupMenus {
public:
    explicit FormMenus(orvo::forms::Form& f) : f_(f) {}
    // A point left of and above the window (the callers' -1, -1) means at the mouse.
    void Popup(const String& menu, float x, float y) override;
    // The form's item of that name, when it has one, shows the state too.
    void SetChecked(const String& m, int32_t i, bool on) override;
    bool Checked(const String& m, int32_t i) override { return state_[{m, i}].checked; }
    void SetEnabled(const String& m, int32_t i, bool on) override;
    bool Enabled(const String& m, int32_t i) override { return state_[{m, i}].enabled; }
    void SetVisible(const String& m, int32_t i, bool on) override;

private:
    orvo::forms::Menu* FormItem(const String& m, int32_t i);
    struct Item {
        bool checked = false, enabled = true, visible = true;
    };
    orvo::forms::Form& f_;
    std::map<std::pair<String, int32_t>, Item> state_;
};

// An imaging control of the window as the glass sees it.
struct GlassControl {
    explicit GlassControl(orvo::forms::OleControl& c) : cell(c), control(c, cell) {}
    OleCell cell;
    OleMagnifierControl control;
};

// The window's localizer-lines object draws on its Localizer control; its
// magnifier floats the MagnGlass control over the cell pressed.
class ViewerObjects : public IToolObjects {
public:
    ViewerObjects(frmViewer& f, ITexts& texts);
    ~ViewerObjects() override;
    std::unique_ptr<IScoutLines> MakeScout() override;
    std::unique_ptr<IMagnifier> MakeMagnifier() override;

private:
    frmViewer& f_;
    ITexts& texts_;
    FormMenuArray menu_;
    std::unique_ptr<OleScoutView> view_;
    std::unique_ptr<GlassControl> glass_;
    std::map<int32_t, std::unique_ptr<GlassControl>> cells_;
};

}  // namespace orvoview::viewer
