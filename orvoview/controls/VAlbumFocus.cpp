// The album's focus, its reaction to a new or changed list, and the stored
// selection of one exam.
#include "orvoview/controls/VAlbumModel.h"

#include <algorithm>

#include "orvoview/core/mdlDatabaseClassInterface.h"

namespace orvoview {

using orvo::forms::Trap;

// ---------------------------------------------------------------- focus and reload

void AlbumModel::SetFocusIndex(int32_t n) {
    Focus = n;
    const bool valid = n > 0 && list_ && n <= list_->Count();
    bool changed = true;
    // Identity decides, not position: the same image found at another index, say 3 becoming 4
    // after an insertion, raises no CurrentChange. A zero lastFocusID_ or an index outside the
    // list does raise it.
    if (lastFocusID_ > 0 && valid) changed = list_->Item(n)->ID() != lastFocusID_;
    if (changed) {
        int32_t arg = n;
        CurrentChange(arg);
    }
    if (Focus <= 0 || !valid) {
        lastFocusID_ = 0;
        return;
    }
    FollowImageInfo();
    // A CurrentChange handler may have moved Focus meanwhile, so its range is tested again before
    // the ID is read.
    if (Focus >= 1 && Focus <= list_->Count()) lastFocusID_ = list_->Item(Focus)->ID();
}

void AlbumModel::FollowImageInfo() {
    if (list_ && view_.ImageInfoVisible()) view_.ShowImageInfo(*list_, Focus);
}

void AlbumModel::ReloadAlbum() {
    long first = 0;
    if (FocusOnNewImageID != 0) {
        int32_t newFocus = 0;
        if (!IsAlbumEmpty()) {
            int32_t found = 0;
            for (int32_t i = 1; i <= list_->Count() && !found; ++i)
                if (list_->Item(i)->ID() == FocusOnNewImageID) found = i;
            if (found) {
                newFocus = found;
                // A negative row means the image is already on the page; the current row is then
                // kept, as first would otherwise stay 0 and jump to the top.
                const long r = AlbumScrollRowFor(found, FirstShown(), value_, cols_, rows_);
                first = r < 0 ? value_ : r;
            } else {
                newFocus = 1;
            }
        }
        SetFocusIndex(newFocus);
    } else {
        // This has to run before storedFocus_ is tested, since it zeroes that field when the
        // stored selection does not fit this list. If it does fit, the focus is left for
        // StoreSelection(false) to set.
        first = RestoredScrollRow();
        if (storedFocus_ == 0) SetFocusIndex(IsAlbumEmpty() ? 0 : 1);
    }
    UpdateScrollBar(first);
}

long AlbumModel::RestoredScrollRow() {
    if (!IsAlbumEmpty() && storedFocus_ > 0 && list_->Count() >= storedFocus_ &&
        list_->Item(1)->ExamID == storedExamID_)
        return storedScroll_;
    storedScroll_ = storedExamID_ = storedFocus_ = 0;
    return 0;
}

void AlbumModel::RaiseCount() {
    int32_t n = list_ ? list_->Count() : 0;
    CountChange(n);
}

void AlbumModel::RaiseSelection(int32_t n) { SelectionChange(n); }

void AlbumModel::Clear(bool bRefreshImages) {
    if (!list_) return;
    list_->Clear();
    if (bRefreshImages) ReloadAlbum();
    RaiseCount();
}

void AlbumModel::RefreshImagesCollection(int32_t NewImageID) {
    FocusOnNewImageID = NewImageID;
    // Forgetting the last ID makes SetFocusIndex announce the image even when it is the one
    // already focused.
    lastFocusID_ = 0;
    ReloadAlbum();
    // ReloadAlbum skips SetFocusIndex when a stored selection fits, so the event is raised here as
    // well. Focus itself is passed, so a handler can change it.
    CurrentChange(Focus);
    RaiseCount();
    FocusOnNewImageID = 0;
    Refresh();
}

void AlbumModel::DeleteImage() {
    ReloadAlbum();
    RaiseCount();
}

// Has to run before the images are removed, because it reads Focus, the Selected flags and the
// chosen record from the old list. The choice is kept as an ID since indexes shift on removal;
// ReloadAlbum looks that ID up.
void AlbumModel::SetFocusAfterDelete() {
    FocusOnNewImageID = 0;
    if (!list_) return;
    std::vector<bool> selected;
    for (const ImagePtr& img : *list_) selected.push_back(img->Selected);
    const int32_t chosen = ChooseFocusAfterDelete(selected, Focus);
    if (chosen >= 1 && chosen <= list_->Count()) FocusOnNewImageID = list_->Item(chosen)->ID();
}

void AlbumModel::SelectOneImage(int32_t Index) {
    if (!list_ || Index > list_->Count()) return;
    SetFocusIndex(Index);
    Refresh();
}

void AlbumModel::SelectOneImageByID(int32_t ID) {
    if (IsAlbumEmpty()) return;
    for (int32_t i = 1; i <= list_->Count(); ++i)
        if (list_->Item(i)->ID() == ID) return SelectOneImage(i);
}

void AlbumModel::SelectOneImageBySeries(int32_t sID, int32_t eid) {
    if (IsAlbumEmpty()) return;
    for (int32_t i = 1; i <= list_->Count(); ++i) {
        const clsImage& img = *list_->Item(i);
        if (img.SeriesNumber == sID && img.ExamID == eid) return SelectOneImage(i);
    }
}

void AlbumModel::ShowFocus() {
    if (pHidden) return;
    const bool ok = Trap([&] {
        const long v = AlbumShowFocusValue(Focus, FirstShown(), value_, cols_, rows_);
        if (v == value_) return;
        // While the bar is disabled max is 0, so no row beyond 0 passes. The error raised here
        // ends in Trap and is logged below.
        if (v < 0 || v > std::max(0L, scroll_.max)) orvo::forms::Raise(orvo::forms::errInvalidPropertyValue, u"Value");
        scroll_.value = v;
        view_.ApplyScroll(scroll_);
        ScrollChanged(v);
    });
    if (!ok) LogError(u"VAlbum.ShowFocus", 0, {});
}

// Restoring sets the Selected flags and the focus but not the scroll row, which ReloadAlbum takes
// from storedScroll_ when the list is loaded.
void AlbumModel::StoreSelection(bool bStore) {
    if (!list_) return;
    if (bStore) {
        if (list_->Count() == 0) {
            storedScroll_ = storedExamID_ = storedFocus_ = 0;
            return;
        }
        storedScroll_ = value_;
        storedExamID_ = list_->Item(1)->ExamID;
        storedFocus_ = Focus;
        storedIDs_.clear();
        for (const ImagePtr& img : *list_)
            if (img->Selected) storedIDs_.push_back(img->ID());
        return;
    }
    if (storedFocus_ <= 0 || list_->Count() == 0 || list_->Count() < storedFocus_ ||
        list_->Item(1)->ExamID != storedExamID_)
        return;
    for (const ImagePtr& img : *list_)
        img->Selected = std::find(storedIDs_.begin(), storedIDs_.end(), img->ID()) != storedIDs_.end();
    SelectOneImage(std::max(1, storedFocus_));
}

}  // namespace orvoview
