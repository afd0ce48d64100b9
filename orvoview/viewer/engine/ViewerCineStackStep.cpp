// Stack stepping: the stack tool's wheel and drag, the linked neighbour
// cells, and the move buttons that step every cell.
#include <algorithm>
#include <cmath>

#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

// Bit flags for the cell edges, so a corner is a sum: top left is 1 + 2 = 3.
constexpr int32_t kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8;

}  // namespace

// One step per 5 pixels of travel, rounded: 12 pixels up gives 2.4 and so 2, and 3 pixels gives
// 0.6 and so 1. Screen y grows downwards, so an upward drag is positive, and a positive d moves
// towards the start of the list.
int32_t ViewerCine::DragDistance(int32_t previousY, int32_t currentY) {
    const int32_t travel = previousY - currentY;
    if (std::abs(travel) <= 2) return 0;
    const int32_t d = orvo::forms::RoundHalfEven(double(travel) / 5.0);
    return d ? d : (travel > 0 ? 1 : -1);
}

// Moves one cell d images back, or forward when d is negative, and tells whether the target
// differs from the present image. With bRefresh false nothing is redrawn, so StepAllStacks can use
// it to ask whether a step is possible.
bool ViewerCine::StepCellStack(int32_t Index, int32_t d, bool bRefresh) {
    ICell* cell = state_.Cell(Index);
    if (!cell || !cell->IsImage()) return false;
    const int32_t p = CellPosition(*cell);
    if (!p) return false;
    const clsImages& images = *state_.mImage;
    // Subtracted in 64 bits so an extreme d cannot overflow, then held inside the list: from image
    // 3, d = 5 gives 1.
    int32_t t = std::clamp<int64_t>(int64_t(p) - d, 1, images.Count());
    if (Scope() != 0) {  // not All: a cell stays in its series
        const clsImage &from = *images.Item(p), &to = *images.Item(t);
        // Series numbers may repeat between exams, so with several exams loaded the exam must
        // match too.
        if (to.SeriesNumber != from.SeriesNumber || (state_.mMultiExam && to.ExamID != from.ExamID)) {
            // A step out of the series is replaced by a lookup within it, one for each direction.
            // If that finds nothing, the cell stays where it is.
            t = d > 0 ? images.GetIndexForSeries(from.SeriesNumber, from.ExamID)
                      : images.GetIndexForSeriesRev(from.SeriesNumber, from.ExamID);
            if (t < 1) t = p;
        }
    }
    if (bRefresh) view_.RefreshImage(t, Index);
    return t != p;
}

// Steps the neighbours of cell Index, not the cell itself, except in the synchronised case, which
// steps every cell. The mouse pointer's shape picks the case, and the edge flags pick the side.
void ViewerCine::DragStack(int32_t Index, int32_t d) {
    ICell* cell = state_.Cell(Index);
    if (!cell) return;
    const int32_t c = Index >= 0 && size_t(Index) < state_.mCellEdges.size() ? state_.mCellEdges[size_t(Index)][1] : 0;
    const int32_t X = state_.mViewNumX;
    auto step = [&](int32_t n) {
        // Drops neighbours numbered outside the grid, such as cell 0 or one below the last row.
        if (n >= 1 && n <= int32_t(state_.mViewNumX) * state_.mViewNumY) StepCellStack(n, d, true);
    };
    switch (cell->MousePointer()) {
    case plkMPStackLeftRight: step(c & kEdgeLeft ? Index - 1 : Index + 1); break;
    case plkMPStackUpDown: step(c & kEdgeTop ? Index - X : Index + X); break;
    // At a corner the three other cells that meet there are stepped: for the top left of cell 5 in
    // a 3 x 3 grid these are 4, 1 and 2.
    case plkMPStackAll:
        if (c & kEdgeLeft) {
            step(Index - 1);
            if (c & kEdgeTop) step(Index - X - 1);
            else if (c & kEdgeBottom) step(Index + X - 1);
        } else if (c & kEdgeRight) {
            step(Index + 1);
            if (c & kEdgeTop) step(Index - X + 1);
            else if (c & kEdgeBottom) step(Index + X + 1);
        }
        if (c & kEdgeTop) step(Index - X);
        if (c & kEdgeBottom) step(Index + X);
        break;
    case plkMPStackAllSync: MoveStackImageAll(Index, d); break;
    default: break;
    }
}

// Multi-frame images step through the slider, whose change handler shows the frame. Otherwise the
// linked neighbours step by d first, and then the grid moves to the new position.
void ViewerCine::WheelStep(int32_t Index, int32_t d) {
    if (state_.mCinePos == 0) state_.mCinePos = 1;
    int64_t t = std::max<int64_t>(int64_t(state_.mCinePos) - d, 1);
    if (state_.mMultiFrame) {
        ICell* first = state_.Cell(1);
        const int32_t shown = first ? CellPosition(*first) : 0;
        if (!shown) return;
        t = std::min<int64_t>(t, std::max(state_.mImage->Item(shown)->NOF, 1));
        if (state_.parts_.slider) state_.parts_.slider->SetValue(int32_t(t));
        return;
    }
    const clsImages& images = *state_.mImage;
    if (images.Count() < 1) return;
    t = std::min<int64_t>(t, images.Count());
    // The cine position may lie beyond the present list, so it is clamped before it is used to
    // look up a record.
    const int32_t from = std::clamp(state_.mCinePos, 1, images.Count());
    if (Scope() != 0) {  // not All: a cell stays in its series
        const clsImage &a = *images.Item(from), &b = *images.Item(int32_t(t));
        if (b.SeriesNumber != a.SeriesNumber || (state_.mMultiExam && b.ExamID != a.ExamID)) {
            t = d > 0 ? images.GetIndexForSeries(a.SeriesNumber, a.ExamID)
                      : images.GetIndexForSeriesRev(a.SeriesNumber, a.ExamID);
            if (t < 1) t = from;
        }
    }
    DragStack(Index, d);
    view_.Grid().MoveImage(int32_t(t), 1, 0, 0, 0);
}

void ViewerCine::MoveStackImageAll(int32_t Index, int32_t d) {
    // With d = 0 the button index gives the direction: button 1 steps back, button 0 forward.
    const int32_t s = d != 0 ? d : (Index != 0 ? 1 : -1);
    const int32_t cells = int32_t(state_.mViewNumX) * state_.mViewNumY;
    for (int32_t n = 1; n <= cells; ++n) StepCellStack(n, s, true);
    // Moves nothing further; it only sets the move buttons for the positions just reached.
    StepAllStacks(s > 0 ? 1 : 0);
    view_.ShowSeriesCaption(state_.mActiveCell);
    view_.SyncAlbumToCells();
    ICell* active = ActiveCell();
    const int32_t shown = active ? CellPosition(*active) : 0;
    if (!shown) return;
    if (ISlider* slider = state_.parts_.slider) {
        // Marks the change as made by code while SetValue fires the handler. It is cleared on the
        // error path too, or later moves by the user would still carry the mark.
        state_.mSliderByCode = true;
        try {
            slider->SetValue(shown);
        } catch (...) {
            state_.mSliderByCode = false;
            throw;
        }
        state_.mSliderByCode = false;
    }
    if (IAlbum* album = state_.parts_.album) {
        album->SelectOneImage(shown);
        album->ShowFocus();
        album->Refresh();
    }
}

// Tries a further step in the same direction, b nonzero meaning back, without showing it.
void ViewerCine::StepAllStacks(int32_t b) {
    const int32_t s = b != 0 ? 1 : -1;
    const int32_t cells = int32_t(state_.mViewNumX) * state_.mViewNumY;
    bool moved = false;
    for (int32_t n = 1; n <= cells; ++n) moved = StepCellStack(n, s, false) || moved;
    IButtonArray* buttons = state_.parts_.moveButtons;
    if (!buttons) return;
    // The opposite button is always enabled after a step. The button of this direction stays
    // enabled only if some cell can still move: with every cell on image 1, a step back disables
    // button 1.
    buttons->SetEnabled(b != 0 ? 0 : 1, true);
    buttons->SetEnabled(b != 0 ? 1 : 0, moved);
}

}  // namespace orvoview::viewer
