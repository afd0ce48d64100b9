// The display part's common ground and the replay entries: a cell made
// active from outside, its region of interest, a resample, window presets.
#include "orvoview/viewer/engine/ViewerDisplay.h"

#include <algorithm>

#include "orvoview/viewer/engine/ViewerDisplayValues.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

// Keeps the ground shared by the display part's methods and the entries that replay an action on a
// cell from outside. Lookups go from a cell to its tag, from the tag to a record position, and
// from there to the clsImage in the shared ViewerState. ChangeActive moves the selection first and
// then hands an image cell to SliderVal, which brings album, focus frame, caption and slider in
// line. Work on several cells goes through ActionToAll to the grid, and a resample goes through
// ProcessCellImage so that the image cache follows the cell.
ViewerDisplay::ViewerDisplay(frmView& view, ViewerState& state) : view_(view), state_(state) {}

// The option control decides when the window has one; otherwise the current view's Selection does,
// and without a view the scope is the series.
int32_t ViewerDisplay::Option() const {
    if (state_.parts_.optAll) return state_.parts_.optAll->Selected();
    return state_.cView ? state_.cView->Selection : int32_t(kSeries);
}

ICell* ViewerDisplay::ImageCell(int32_t i) const {
    ICell* cell = state_.Cell(i);
    return cell && cell->IsImage() ? cell : nullptr;
}

int32_t ViewerDisplay::CellPosition(ICell& cell) const {
    const String tag = cell.Tag();
    return tag.empty() ? 0 : int32_t(orvo::forms::Val(tag));
}

clsImage& ViewerDisplay::RecordOf(ICell& cell) const { return *state_.mImage->Item(CellPosition(cell)); }

// Upper bound for the 1-based cell loops: a 3 by 2 layout with 4 existing cells gives 4, so no
// loop runs past the cells that exist.
int32_t ViewerDisplay::CellsInUse() const {
    return std::min<int32_t>(int32_t(state_.mViewNumX) * state_.mViewNumY, int32_t(state_.parts_.cells.size()));
}

void ViewerDisplay::ActionToAll(int32_t action, int16_t index, int32_t x, int32_t y, double value, int32_t serNum,
                                float sngValue) {
    view_.Grid().ActionToAll(action, index, x, y, value, serNum, sngValue);
}

// ---- Replay entries ----

void ViewerDisplay::ChangeActive(int16_t Index) {
    if (Index == state_.mActiveCell) return;
    ICell* next = state_.Cell(Index);
    if (!next) orvo::forms::Raise(orvo::forms::errSubscript);  // before anything changes
    if (ICell* current = state_.Cell(state_.mActiveCell)) current->SetSelectionVisible(false);
    state_.mActiveCell = Index;
    next->SetSelectionVisible(true);
    if (next->IsImage()) {
        // SliderVal sets the focus frame itself, so an image cell returns here and the lines below
        // serve cells without an image.
        SliderVal(Index);
        return;
    }
    view_.Grid().SetFocusFrame(state_.mActiveCell);
    if (state_.mHasExtras) view_.ClearScout();
}

void ViewerDisplay::SliderVal(int16_t i) {
    // mActiveCell must already be set, as ChangeActive does; a call for another cell changes
    // nothing.
    if (i != state_.mActiveCell) return;
    ICell* cell = state_.Cell(i);
    if (!cell) orvo::forms::Raise(orvo::forms::errSubscript);
    view_.ShowSeriesCaption(i);
    const int32_t position = CellPosition(*cell);
    if (IAlbum* album = state_.parts_.album) {
        album->SelectOneImage(position);
        album->ShowFocus();
    }
    view_.Grid().SetFocusFrame(state_.mActiveCell);
    ShowLevelWidth();
    // A stretched cell has no fixed zoom to show, so the caption action gets 0.
    ActionToAll(vaZoomCaption, 0, 0, 0, cell->Stretch() ? 0.0 : double(cell->Zoom()), 0, 0);
    if (ISlider* slider = state_.parts_.slider) {
        // The flag is up just while the slider is moved, which marks this change as made by code
        // and not by the user.
        FlagScope byCode(state_.mSliderByCode);
        slider->SetValue(position);
    }
}

void ViewerDisplay::SetRoi(int16_t ImgIndex, const PropertyValue& l, const PropertyValue& t, const PropertyValue& r,
                           const PropertyValue& b) {
    ICell* cell = state_.Cell(ImgIndex);
    if (!cell) orvo::forms::Raise(orvo::forms::errSubscript);
    cell->SetRoi(RoiRect{ToLong(l), ToLong(t), ToLong(r), ToLong(b)});
}

void ViewerDisplay::ImageResize(int16_t ImgIndex, const PropertyValue& w, const PropertyValue& h,
                                const PropertyValue& ka, const PropertyValue& m) {
    // Arguments are converted before ProcessCellImage starts, so a value that cannot be converted
    // raises while the cell and the cache are still untouched.
    const int32_t width = ToLong(w), height = ToLong(h), method = ToLong(m);
    const bool keepAspect = ToBool(ka);
    std::vector<int32_t> done;
    ProcessCellImage(
        ImgIndex, [&](ICell& cell) { cell.Resample(width, height, keepAspect, method); }, false, done);
}

void ViewerDisplay::SetWindow(int32_t i, float WindowWidth, float WindowCenter, const String& ShortCut) {
    if (i < 0) return;  // the table starts at 0: a negative entry cannot exist
    // The table always ends at the entry written last: i = 3 gives entries 0 to 3, and a later i =
    // 1 cuts it back to 0 and 1. Filling in ascending order therefore keeps them all. The three
    // vectors are resized together, since one index reads them all.
    const size_t n = size_t(i) + 1;
    mPresetWidths.resize(n, 0.0f);
    mPresetCenters.resize(n, 0.0f);
    mPresetShortcuts.resize(n);
    mPresetCenters[size_t(i)] = WindowCenter;
    mPresetWidths[size_t(i)] = WindowWidth;
    mPresetShortcuts[size_t(i)] = ShortCut;
}

}  // namespace orvoview::viewer
