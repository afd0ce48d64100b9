/*
 * Connects the viewer's service interfaces to the program's tooltip, texts, screen, message boxes
 * and menus, and builds the localizer lines and the magnifier. Most methods just forward;
 * FormMenus also keeps its own record of menu states. ViewerObjects owns the wrappers around the
 * imaging controls and hands out raw pointers to them, so it must outlive the objects it makes.
 */
#include "orvoview/viewer/form/ViewerWindowServices.h"

#include "orvoview/controls/frmToolTip.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/form/ViewerMagnifier.h"
#include "orvoview/viewer/form/clsScoutLines.h"
#include "orvoview/viewer/form/clsScoutView.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/Screen.h"

namespace orvoview::viewer {

using namespace orvo::forms;

void TipWindow::Show(const String& text, float l, float t) {
    // An empty text opens nothing and leaves a tip already showing as it is.
    if (!text.empty()) Default<frmToolTip>().ShowMe(text, l, t);
}
bool TipWindow::Shown() { return Default<frmToolTip>().Loaded() && Default<frmToolTip>().Visible(); }
void TipWindow::Unload() {
    if (Default<frmToolTip>().Loaded()) Default<frmToolTip>().Unload();
}

String ProgramTexts::Text(int32_t id) { return GetTextById(id); }

float ScreenMetrics::TwipsPerPixelX() { return Screen().TwipsPerPixelX(); }
float ScreenMetrics::TwipsPerPixelY() { return Screen().TwipsPerPixelY(); }
float ScreenMetrics::WidthTwips() { return Screen().Width(); }
float ScreenMetrics::HeightTwips() { return Screen().Height(); }

void ProgramMessages::ShowMessageBox(const String& text, const String& caption) {
    // Qualified because the plain name would find this method and call itself.
    orvoview::ShowMessageBox(text, caption);
}
void ProgramMessages::ShowError(long, const String&) { orvoview::ShowError(u""); }

void FormMenus::Popup(const String& menu, float x, float y) {
    Menu* m = dynamic_cast<Menu*>(f_.Find(menu));
    if (!m) return;
    // Both coordinates must be negative to mean the mouse: (-1, -1) does, while (-1, 40) is passed
    // on as a point.
    if (x < 0 && y < 0) f_.PopupMenu(*m, vbPopupMenuRightButton);
    else f_.PopupMenu(*m, vbPopupMenuRightButton, x, y);
}

// The state is recorded even when the form has no such item. Checked and Enabled read this record
// and not the form, so a mark put directly on the Menu is not seen there.
void FormMenus::SetChecked(const String& m, int32_t i, bool on) {
    state_[{m, i}].checked = on;
    if (Menu* item = FormItem(m, i)) item->Checked(on);
}

void FormMenus::SetEnabled(const String& m, int32_t i, bool on) {
    state_[{m, i}].enabled = on;
    if (Menu* item = FormItem(m, i)) item->Enabled(on);
}

void FormMenus::SetVisible(const String& m, int32_t i, bool on) {
    state_[{m, i}].visible = on;
    if (Menu* item = FormItem(m, i)) item->Visible(on);
}

Menu* FormMenus::FormItem(const String& m, int32_t i) { return dynamic_cast<Menu*>(f_.Find(m, i)); }

ViewerObjects::ViewerObjects(frmViewer& f, ITexts& texts) : f_(f), texts_(texts), menu_(f, u"mnuMagGlass") {}
// Defined here because the header only declares OleScoutView, and unique_ptr needs the whole type
// to delete it.
ViewerObjects::~ViewerObjects() = default;

// Each call replaces view_, which the lines object made before still points to, so that one must
// no longer be in use.
std::unique_ptr<IScoutLines> ViewerObjects::MakeScout() {
    view_ = std::make_unique<OleScoutView>(f_.Get<OleControl>(u"Localizer"));
    return std::make_unique<clsScoutLines>(
        [this](bool whole) {
            clsImages* exam = f_.Commands().ExamImages();
            // The whole exam is used when asked for and present; otherwise the viewer's own
            // images.
            return whole && exam ? exam : &f_.Commands().Images();
        },
        view_.get());
}

std::unique_ptr<IMagnifier> ViewerObjects::MakeMagnifier() {
    if (!glass_) glass_ = std::make_unique<GlassControl>(f_.Get<OleControl>(u"MagnGlass"));
    ViewerMagnifierParts p;
    p.glass = &glass_->control;
    p.cell = [this](int32_t i) -> IMagnifierControl* {
        auto* c = dynamic_cast<OleControl*>(f_.Find(u"VImage1", i));
        if (!c) return nullptr;
        // A wrapper is kept per cell and reused while the form's control is the same object. If
        // cell 3 was unloaded and loaded again as a new control, the addresses differ and the
        // wrapper is rebuilt.
        std::unique_ptr<GlassControl>& slot = cells_[i];
        if (!slot || &slot->cell.Control() != c) slot = std::make_unique<GlassControl>(*c);
        return &slot->control;
    };
    p.menu = &menu_;
    p.check = [this](int32_t item, bool on) {
        if (auto* m = dynamic_cast<Menu*>(f_.Find(u"mnuMagGlass", item))) m->Checked(on);
    };
    p.texts = &texts_;
    p.twipsPerPixelX = Screen().TwipsPerPixelX();
    p.twipsPerPixelY = Screen().TwipsPerPixelY();
    return std::make_unique<ViewerMagnifier>(std::move(p));
}

}  // namespace orvoview::viewer
