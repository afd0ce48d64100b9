// The album's mouse selection, popup menu commands and the events they raise.
#include "orvoview/controls/VAlbumModel.h"

#include <algorithm>

namespace orvoview {

// ---------------------------------------------------------------- mouse and menu

void AlbumModel::CellMouseDown(int cell, int16_t button, int16_t shift) {
    // The tag is the image's number from 1. With no list the count is 0, so no tag passes as valid
    // and the branches guarded by it never touch a null list.
    const int32_t k = TagOf(cell);
    const int32_t count = list_ ? list_->Count() : 0;
    const bool valid = k >= 1 && k <= count;
    switch (AlbumPressKind(shift, AllowMultiSelect)) {
    case AlbumPress::Range:
        if (valid) {
            // The range runs from the old focus to the pressed image in either direction: with
            // Focus 7 and k 3, images 3 to 7 are selected. Images already selected outside it stay
            // so. The focus must move only after the loop, which still needs its old value.
            if (Focus != 0) {
                const int32_t lo = std::max(1, std::min(k, Focus)), hi = std::min(count, std::max(k, Focus));
                for (int32_t i = lo; i <= hi; ++i) list_->Item(i)->Selected = true;
            } else {
                list_->Item(k)->Selected = true;
            }
            SetFocusIndex(k);
            Refresh();
            RaiseSelection(list_->CountSelected());
        }
        break;
    case AlbumPress::Toggle:
        if (valid) {
            clsImage& img = *list_->Item(k);
            img.Selected = !img.Selected;
            SetFocusIndex(k);
            Refresh();
            RaiseSelection(list_->CountSelected());
        }
        break;
    case AlbumPress::Plain:
        // Button 1 clears the selection even on an empty cell. Other buttons leave it alone, so a
        // menu opened by button 2 still finds the selection in place.
        if (button == 1 && list_) {
            list_->SelectImages(0);
            RaiseSelection(0);
        }
        if (valid) {
            SetFocusIndex(k);
            Refresh();
        }
        break;
    }
    // The menu state is rebuilt on every press, whatever the button, and after the focus has
    // moved, so that it describes the image just pressed.
    if (AllowPopupMenu && (!IsAlbumEmpty() || !ReadOnly)) {
        PreparePopupMenu();
        if (button == 2) {
            const int chosen = view_.PopupMenu(menu_);
            // Results from 1000 up belong to the selection commands: 1010 becomes SelectClick(10).
            // Zero runs nothing.
            if (chosen >= 1000) SelectClick(chosen - 1000);
            else if (chosen > 0) MenuClick(chosen);
        }
    }
    if (!IsAlbumEmpty() && valid) MouseDown(Focus, button, shift);
}

void AlbumModel::CellDblClick(int cell) {
    int32_t k = TagOf(cell);
    if (IsAlbumEmpty() || k == 0) return;
    DblClick(k);
}

void AlbumModel::PreparePopupMenu() {
    AlbumMenuInput in;
    in.readOnly = ReadOnly;
    in.allowMultiSelect = AllowMultiSelect;
    in.importImage = pImportImage;
    in.hasImages = !IsAlbumEmpty();
    in.focusSet = Focus != 0;
    // Focus can be set yet lie past the end of the list, so the range is tested before Item is
    // reached.
    const bool focusValid = list_ && Focus >= 1 && Focus <= list_->Count();
    in.focusInReport = focusValid && list_->Item(Focus)->InReport;
    in.focusIsDicom = focusValid && list_->Item(Focus)->LargeFT() == kFtDicom;
    in.showImagesEnabled = showImagesItem_;
    menu_ = PrepareAlbumMenu(in, menu_);
}

void AlbumModel::MenuClick(int index) {
    clsImage* focused = list_ && Focus >= 1 && Focus <= list_->Count() ? list_->Item(Focus).get() : nullptr;
    switch (index) {
    case 40:
        if (focused) view_.CopyImage(*focused);
        break;
    case 62: {
        int32_t c = 9;
        PopupMenuClick(c);
        break;
    }
    case 68: {
        ShowKeyImages = 2;
        int32_t c = 30;
        PopupMenuClick(c);
        break;
    }
    case 78:
        if (focused && Attributes) Attributes->ShowAttributes(*focused);
        break;
    case 80:
        if (list_) view_.ShowImageInfo(*list_, Focus);
        break;
    default: break;
    }
}

void AlbumModel::SelectClick(int index) {
    if (!list_) return;
    switch (index) {
    case 10:
        list_->SelectImages(3);
        RaiseSelection(list_->Count());
        break;
    case 20:
        list_->SelectImages(0);
        RaiseSelection(0);
        break;
    case 30:
        list_->SelectImages(2);
        RaiseSelection(list_->CountSelected());
        break;
    // An unknown command leaves here, without the repaint below.
    default: return;
    }
    Refresh();
    if (Focus > 0 && view_.ImageInfoVisible()) view_.ShowImageInfo(*list_, Focus);
}

}  // namespace orvoview
