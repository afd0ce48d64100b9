// The labeler menu: one item per label of the list in the viewer settings,
// the direction and the next label of the active cell's labeler.
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/ViewerToolbarSeams.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

namespace {

// Label k of the list sits at index kFirstLabel + k, so the third label has 102; kFixedItems
// counts the designed items 10, 20 and 50.
constexpr int32_t kUp = 10, kDown = 20, kFirstLabel = 100, kFixedItems = 3;
const String kMenu = u"mnuLabeler";

}  // namespace

void ViewerMenus::LoadLabeler() {
    IMenuArray* menu = p_.labelerMenu;
    if (!menu) return;
    // The loaded labels are worked out from the count, which holds as long as they run without
    // gaps from 100: 5 items mean 2 labels, 100 and 101. They go before the list is read, so an
    // empty list leaves only the fixed items.
    const int32_t loaded = menu->Count() - kFixedItems;
    for (int32_t k = 0; k < loaded; ++k) menu->Unload(kFirstLabel + k);
    const String list = view_.View().LabelerText();
    if (list.empty()) return;
    const std::vector<String> labels = orvo::forms::Split(list, u"\\");
    for (size_t k = 0; k < labels.size(); ++k) {
        const int32_t item = kFirstLabel + int32_t(k);
        menu->Load(item);
        menu->SetCaption(item, labels[k]);
        menu->SetVisible(item, true);
    }
}

void ViewerMenus::LabelerPopupChecks(int32_t cell) {
    ICell* c = view_.Cell(cell);
    IPopupMenus* menus = p_.menus;
    if (!c || !menus) return;
    const int32_t labels = p_.labelerMenu ? p_.labelerMenu->Count() - kFixedItems : 0;
    // All marks are cleared first, since those of the cell opened before would otherwise stay.
    menus->SetChecked(kMenu, kUp, false);
    menus->SetChecked(kMenu, kDown, false);
    for (int32_t k = 0; k < labels; ++k) menus->SetChecked(kMenu, kFirstLabel + k, false);
    const int32_t step = c->LabelerStep();
    if (step == -1) menus->SetChecked(kMenu, kUp, true);
    if (step == 1) menus->SetChecked(kMenu, kDown, true);
    const int32_t index = c->LabelerIndex();
    // An index beyond the loaded labels marks nothing, so SetChecked is not asked for an item that
    // does not exist.
    if (labels > 0 && index >= 0 && index < labels) menus->SetChecked(kMenu, kFirstLabel + index, true);
}

void ViewerMenus::mnuLabeler_Click(int16_t Index) {
    ICell* c = ActiveImageCell();
    if (!c) return;
    // The steps -1 and 1 are the values LabelerPopupChecks reads back for its marks; the separator
    // 50 falls through without effect.
    if (Index == kUp) c->SetLabelerStep(-1);
    else if (Index == kDown) c->SetLabelerStep(1);
    else if (Index >= kFirstLabel) c->SetLabelerIndex(Index - kFirstLabel);
}

}  // namespace orvoview::viewer
