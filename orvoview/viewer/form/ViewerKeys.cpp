/*
 * Turns key codes into actions on the active cell, the toolbar buttons, the slider and the page
 * buttons. KeyDown takes its cell and buttons from the toolbar and sets the code to 0 for keys it
 * consumes; KeyUp handles the media keys and consumes nothing.
 */
#include "orvoview/viewer/form/ViewerKeys.h"

namespace orvoview::viewer {

namespace {
constexpr int16_t kSelect = 16, kPlay = 39;
}  // namespace

void ViewerKeys::Move(int32_t i) {
    // A page button that is disabled, or whose state cannot be asked, does nothing, so the keys
    // respect the same limits as the mouse.
    if (p_.moveEnabled && p_.moveEnabled(i) && p_.moveClick) p_.moveClick(i);
}

void ViewerKeys::KeyDown(int16_t& KeyCode, int16_t Shift) {
    ViewerToolbar& bar = *p_.toolbar;
    IViewerOps* ops = bar.Parts().ops;
    ICommandCell* cell = ops ? ops->ToolCell(bar.State().mActiveCell) : nullptr;
    // A text being typed owns every key.
    if (cell && cell->ActiveTool() == plkToolText && cell->InTextEditActive()) return;
    if (KeyCode == 0) return;
    // Shift must be exactly 2, so Ctrl together with another modifier does not reach the
    // clipboard.
    if (Shift == 2 && cell) {
        switch (KeyCode) {
        case 'c':
        case 'C': cell->SaveObjectsToClipboard(); break;
        case 'v':
        case 'V': cell->LoadObjectsFromClipboard(); break;
        case 'x':
        case 'X':
            cell->SaveObjectsToClipboard();
            cell->DeleteSelection();
            break;
        case 'a':
        case 'A': cell->SelectAll(); break;
        default: break;
        }
    }
    IButtons* b = bar.Parts().buttons;
    switch (KeyCode) {
    case 32:
        if (bar.mToolButton == kSelect) {
            // With tool 20 active, Space stores 20 and presses 16; the next Space finds 16 active
            // and presses 20 again. If nothing was stored yet, the toolbar's last tool is used.
            if (lToggleToolButton == 0) lToggleToolButton = bar.mLastToolButton;
            if (lToggleToolButton > 0 && b) {
                bar.mPressedButton = int16_t(lToggleToolButton);
                b->SetValue(lToggleToolButton, true);
            }
        } else if (b) {
            lToggleToolButton = bar.mToolButton;
            bar.mPressedButton = kSelect;
            b->SetValue(kSelect, true);
        }
        break;
    case 27:
        if (p_.closeTimer) p_.closeTimer->SetEnabled(true);
        break;
    case 46:
        if (cell) cell->DeleteSelection();
        // Consumed even when there is no cell to delete from.
        KeyCode = 0;
        break;
    case 33:
        Move(1);
        KeyCode = 0;
        break;
    case 34:
        Move(0);
        KeyCode = 0;
        break;
    default: break;  // Insert, F9, F12 and the rest: nothing
    }
}

void ViewerKeys::KeyUp(int16_t KeyCode, int16_t) {
    IButtons* b = p_.toolbar ? p_.toolbar->Parts().buttons : nullptr;
    ISlider* s = p_.slider;
    switch (KeyCode) {
    case 174:
        // The slider stays within 1 to Max: at either end the key has no effect.
        if (s && s->Value() > 1) s->SetValue(s->Value() - 1);
        break;
    case 175:
        if (s && s->Value() < s->Max()) s->SetValue(s->Value() + 1);
        break;
    case 176: Move(0); break;
    case 177: Move(1); break;
    case 178:
        // Code 178 presses play only while the cine timer runs, so it cannot start a stopped cine;
        // 179 has no such condition.
        if (b && b->Enabled(kPlay) && p_.cineTimer && p_.cineTimer->Enabled()) b->SetValue(kPlay, true);
        break;
    case 179:
        if (b && b->Enabled(kPlay)) b->SetValue(kPlay, true);
        break;
    default: break;
    }
}

}  // namespace orvoview::viewer
