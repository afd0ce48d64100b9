/*
 * Lays out the viewer's cells as a grid of columns and rows, decides which image each one shows
 * and places them on the form. RefreshXY brings the toolbar into line, asks FirstImageForLayout
 * where to start and hands over to SetCellGrid, which loads, fills, clears and hides cells.
 * ArrangeCells then computes the tiles in rects_, from which the focus frame is drawn. A cell is
 * tied to its image record by its tag, which holds the record's index in mImage as text. mViewNumX
 * and mViewNumY keep the old layout until SetCellGrid has gone through the cells, so what runs
 * before that point still sees the old grid.
 */
#include "orvoview/viewer/engine/ViewerGrid.h"

#include <algorithm>

#include "orvoview/core/clsMonitors.h"
#include "orvoview/viewer/engine/CalibrationUnits.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using orvo::forms::CStr;

namespace {

struct Preset {
    int32_t x, y, button;
};
// The six layout buttons form one option group.
constexpr Preset kPresets[] = {{1, 1, 0}, {1, 2, 1}, {2, 1, 2}, {2, 2, 3}, {2, 3, 51}, {3, 3, 4}};

}  // namespace

// An empty tag gives 0, which is below the first valid index, so callers read it as no record.
int32_t ViewerGrid::TagPosition(ICell& cell) {
    const String tag = cell.Tag();
    return tag.empty() ? 0 : int32_t(orvo::forms::Val(tag));
}

GridControls* ViewerGrid::Controls() const { return state_.parts_.grid; }

void ViewerGrid::Broadcast(const char16_t* key, int32_t index, double value, double value2, double value3) {
    view_.Broadcast(key, index, value, value2, value3);
}

// The option buttons win over the stored Selection; with neither of them, the result is 0, which
// shares with all cells.
int32_t ViewerGrid::Option() const {
    if (state_.parts_.optAll) return state_.parts_.optAll->Selected();
    return state_.cView ? state_.cView->Selection : 0;
}

// The smaller of layout size and loaded cells, so loops up to this count do not run past the cells
// that exist.
int32_t ViewerGrid::CellCount() const {
    return std::min<int32_t>(int32_t(state_.mViewNumX) * state_.mViewNumY, int32_t(state_.parts_.cells.size()));
}

int32_t ViewerGrid::CellSeries(ICell& cell) const {
    const int32_t pos = TagPosition(cell);
    if (pos < 1 || pos > state_.mImage->Count()) return -1;
    return state_.mImage->Item(pos)->SeriesNumber;
}

// Bit 1 stands for a neighbour to the left, 2 above, 4 to the right and 8 below. In a 2x2 grid the
// first cell gets 4 + 8 = 12 and the last 1 + 2 = 3.
int32_t ViewerGrid::NeighbourBits(int32_t column, int32_t row, int32_t x, int32_t y) {
    return (column >= 2 ? 1 : 0) | (row >= 2 ? 2 : 0) | (column < x ? 4 : 0) | (row < y ? 8 : 0);
}

int32_t ViewerGrid::PresetButton(int32_t x, int32_t y) {
    for (const Preset& p : kPresets)
        if (p.x == x && p.y == y) return p.button;
    return -1;
}

int32_t ViewerGrid::CellEdges(int32_t cell) const {
    // mCellEdges does not shrink with the layout, so the test against CellCount hides entries left
    // by a larger grid.
    if (cell < 1 || cell > CellCount() || cell >= int32_t(state_.mCellEdges.size())) return 0;
    return state_.mCellEdges[size_t(cell)][0];
}

PixelRect ViewerGrid::CellRect(int32_t cell) const {
    if (cell < 1 || cell >= int32_t(rects_.size())) return {};
    return rects_[size_t(cell)];
}

void ViewerGrid::ConfigureForMode() {
    FillZoomList();
    // A series switch into video or multi-frame mode: those show one cell.
    ViewerState& v = state_;
    // Nothing is rebuilt while loading, because LoadWindowLayout picks 1x1 for these modes itself.
    if (!v.mLoading && (v.mVideo || v.mMultiFrame) && int32_t(v.mViewNumX) * v.mViewNumY > 1)
        SetCellGrid(1, 1, 0, 0, false);
}

void ViewerGrid::LoadWindowLayout() {
    ViewerState& v = state_;
    view_.ConfigureForMode();
    int32_t x = 1, y = 1;
    if (!v.mVideo && !v.mMultiFrame) {
        x = std::max<int32_t>(1, v.cView->Protocol().x);
        y = std::max<int32_t>(1, v.cView->Protocol().Y);
        if (x * y > kMaxCells) x = y = 1;  // a stored layout beyond the tables opens as 1x1
    }
    // The focused image is remembered before mFocus moves to the first image of its page. While
    // loading, SetCellGrid looks for the cell that shows mKeepImage and makes it the active one.
    v.mKeepImage = v.mFocus;
    if (x * y > 1) v.mFocus = LastPageFirstIndex(v.mFocus, int16_t(x), int16_t(y));
    Form_Resize();  // filling the monitor raises the first resize
    RefreshXY(x, y, 0, true);
}

void ViewerGrid::RefreshXY(int32_t x, int32_t Y, int32_t OnAllFirst, bool bApplyXMLProtocol,
                           int32_t /*FirstImageIndex: no caller passes one*/) {
    // A handler set off by SetValue below may ask for a layout again; that inner call ends here
    // and the outer one does the work.
    if (inRefreshXY_) return;
    // The per-cell tables and the tiles hold 1 to 100 cells: anything else keeps the layout.
    if (x < 1 || Y < 1 || int64_t(x) * Y > kMaxCells)
        orvo::forms::Raise(orvo::forms::errInvalidPropertyValue, u"frmView", u"A layout holds 1 to 100 cells");
    ViewerState& v = state_;
    if (IToolbar* bar = v.parts_.toolbar) {
        const int32_t button = PresetButton(x, Y);
        if (button >= 0) {
            if (!bar->Value(button)) {
                inRefreshXY_ = true;
                try {
                    bar->SetValue(button, true);
                } catch (...) {
                    // The flag must also fall when SetValue raises, or every later call would
                    // return at once and the layout could no longer change.
                    inRefreshXY_ = false;
                    throw;
                }
                inRefreshXY_ = false;
            }
        } else {
            // A layout without a button of its own, such as 4x4, releases all six, so none of them
            // claims to be current.
            for (const Preset& p : kPresets) bar->SetValue(p.button, false);
        }
    }
    if (!v.mLoading) v.mLayoutChanged = true;
    // A first image of 0 tells SetCellGrid that no starting image was chosen. It is used for video
    // and during loading, where the start comes from mFocus.
    const int32_t first = !v.mVideo && !v.mLoading ? FirstImageForLayout(x, Y) : 0;
    SetCellGrid(x, Y, first, OnAllFirst, bApplyXMLProtocol);
    if (!v.mVideo) {
        ICell* c1 = v.Cell(1);
        // Runs after SetCellGrid because the tool step looks at what each cell now holds: cells
        // with an image take cell 1's tool and empty ones take none.
        ActionToAll(vaTool, 0, c1 ? c1->ActiveTool() : plkToolNone, 0, 0, 0, 0);
        Broadcast(u"filtermeasure", 0, 0);
        if (Controls() && Controls()->form) Controls()->form->Refresh();
    }
    if (v.parts_.album) v.parts_.album->Refresh();
    // A protocol's pan alignment (PanOutside) is never set here: there is nothing to align.
}

// Picks the image for cell 1 so that the page is full where possible. With 10 images and a 2x2
// grid, a start at 6 is kept since 4 + 6 - 1 = 9, while a start at 9 would reach 12 and becomes 10
// - 4 + 1 = 7. If the grid holds all images it returns 1 and leaves mKeepImage alone; otherwise it
// also sets mKeepImage to the active cell's image.
int32_t ViewerGrid::FirstImageForLayout(int32_t x, int32_t y) {
    ViewerState& v = state_;
    const int32_t n = x * y, count = v.mImage->Count();
    if (n >= count) return 1;
    ICell* active = v.Cell(v.mActiveCell);
    v.mKeepImage = active ? TagPosition(*active) : 0;
    // A growing grid goes on from the image in cell 1; one that shrinks or keeps its size starts
    // at the active cell's image.
    ICell* cell = n > int32_t(v.mViewNumX) * v.mViewNumY ? v.Cell(1) : active;
    const int32_t r = cell ? TagPosition(*cell) : 0;
    if (r >= 1 && n + r - 1 <= count) return r;
    return std::max(1, count - n + 1);
}

ICell* ViewerGrid::LoadCell(int32_t n) {
    ViewerState& v = state_;
    if (n <= int32_t(v.parts_.cells.size())) return v.Cell(n);
    if (!Controls() || !Controls()->loadCell)
        orvo::forms::Raise(orvo::forms::errNoControlArrayElement, u"frmView", u"Control array element does not exist");
    // Cells are made in index order without gaps, since v.Cell(n) relies on cell n being the nth
    // one added. A failed load raises before anything is added, so the list gets no null entry.
    while (int32_t(v.parts_.cells.size()) < n) {
        const int32_t index = int32_t(v.parts_.cells.size()) + 1;
        ICell* cell = Controls()->loadCell(index);
        if (!cell)
            orvo::forms::Raise(orvo::forms::errNoControlArrayElement, u"frmView",
                               u"Control array element does not exist");
        v.parts_.cells.push_back(cell);
    }
    return v.Cell(n);
}

void ViewerGrid::SetCellGrid(int32_t x, int32_t y, int32_t FirstImageIndex, int32_t OnAllFirst, bool) {
    if (x < 1 || y < 1 || int64_t(x) * y > kMaxCells)
        orvo::forms::Raise(orvo::forms::errInvalidPropertyValue, u"frmView", u"A layout holds 1 to 100 cells");
    ViewerState& v = state_;
    const int32_t newN = x * y, oldN = int32_t(v.mViewNumX) * v.mViewNumY, count = v.mImage->Count();
    v.mMouseCell = 0;
    // Unsaved drawings go to their records before cells are cleared or given other images, which
    // would lose them. The old grid size is still in force, so all its cells are covered.
    if (!v.mLoading) ActionToAll(vaStoreOverlays, 0, 0, 0, 0, 0, 0);
    // Running to the larger of both layouts also reaches the cells being dropped. From 2x2 to 1x2
    // there are four turns, and cells 3 and 4 are cleared and hidden.
    const int32_t loopMax = std::max(newN, oldN);
    // Read before the loop, because show() overwrites mActiveCell. It is nonzero only when the
    // grid shrinks to one cell and the active cell is not already cell 1.
    const int32_t moveCell = newN == 1 && v.mActiveCell > 1 ? v.mActiveCell : 0;

    // One slot more than there are cells, as cells count from 1 and slot 0 stays unused.
    if (int32_t(v.mCellEdges.size()) < loopMax + 1) v.mCellEdges.resize(size_t(loopMax + 1), {0, 0});
    for (int32_t i = 1; i <= y; ++i)
        for (int32_t j = 1; j <= x; ++j) v.mCellEdges[size_t(j + (i - 1) * x)][0] = NeighbourBits(j, i, x, y);

    // A cell that is to show an image becomes the active cell first: RefreshImage shows in it.
    auto show = [&](int32_t n, int32_t image) {
        v.mActiveCell = int16_t(n);
        view_.RefreshImage(image, 0);
    };
    for (int32_t n = 1; n <= loopMax; ++n) {
        // A new cell takes its look from cell 1, which exists by now because LoadCell fills the
        // list from the start.
        const bool created = n > v.mLoadedCells;
        ICell* cellPtr = LoadCell(n);
        ICell& cell = *cellPtr;
        if (created) {
            ICell& c1 = *v.Cell(1);
            cell.SetWandPrecision(60);
            cell.SetLabelerText(c1.LabelerText());
            if (const double pt = c1.FontSize(); pt > 0) cell.SetFontSize(pt);
            cell.SetZoom(c1.Zoom());
            cell.SetVisible(true);
            cell.SetTag(u"");
            cell.SetTopTextForeColor(c1.TopTextForeColor());
            cell.SetTopTextBackColor(c1.TopTextBackColor());
            v.mLoadedCells = int16_t(n);
        }
        cell.SetPanOutside(v.cView->Protocol().PanOutside);
        if (n <= newN) {
            // Every cell of the layout shows the texts the others show (a cell made or kept
            // hidden since the switch was last set would not): an unlabelled image reads as
            // another kind of image.
            cell.SetShowTopText(v.mShowTopText);
            cell.SetCaliperVisible(v.mShowTopText);
        }

        if (OnAllFirst != 0) {
            // With OnAllFirst 5, cell 3 shows image 3 + 5 - 1 = 7; if there are only 6 images it
            // is cleared instead. This mode fills the whole grid and skips the rules below.
            if (n > newN || n + OnAllFirst - 1 > count) {
                view_.ClearView(n, true);
                if (n > newN) cell.SetVisible(false);
            } else {
                show(n, n + OnAllFirst - 1);
            }
            continue;
        }
        // With a first image of 7 and 10 images, cell 4 gets the last one and cell 5 no longer
        // fits.
        const bool fits = FirstImageIndex != 0 && FirstImageIndex + n - 1 <= count;
        if (newN > oldN) {
            // Cells added by a growing grid are filled or cleared. A cell that was there before is
            // only refilled when a first image was given, and otherwise keeps what it shows.
            if (n > oldN && n <= count) {
                if (v.mLoading && v.mFocus + n - 1 <= count) show(n, v.mFocus + n - 1);
                else if (fits) show(n, FirstImageIndex + n - 1);
                else view_.ClearView(n, true);
            } else if (fits) {
                show(n, FirstImageIndex + n - 1);
            }
        } else if (n > newN) {
            // Cell 1 had its turn earlier in the loop, so the moved image replaces whatever was
            // put there.
            if (moveCell == n && moveCell > 1 && cell.IsImage()) MoveIntoFirstCell(cell);
            else view_.ClearView(n, true);
            cell.SetVisible(false);
        } else if (fits) {
            show(n, FirstImageIndex + n - 1);
            cell.SetActiveTool(v.Cell(1)->ActiveTool());
        }
    }

    // From here CellCount, ArrangeCells and ActionToAll work on the new grid. The active cell
    // starts at 1 and moves only if the kept image is found in another cell.
    v.mViewNumX = int16_t(x);
    v.mViewNumY = int16_t(y);
    v.mActiveCell = 1;
    IAlbum* album = v.parts_.album;
    if (v.mLoading || FirstImageIndex != 0) {
        if (OnAllFirst != 0) v.mKeepImage = OnAllFirst;
        for (int32_t n = 1; n <= newN && v.mKeepImage > 0; ++n) {
            ICell* c = v.Cell(n);
            if (c && TagPosition(*c) == v.mKeepImage && !c->Tag().empty()) {
                v.mActiveCell = int16_t(n);
                c->SetSelectionVisible(true);
                if (album) {
                    album->SelectOneImage(v.mKeepImage);
                    album->ShowFocus();
                }
                break;
            }
        }
    } else if (ICell* c1 = v.Cell(1); c1 && !c1->Tag().empty()) {
        c1->SetSelectionVisible(true);
        if (album) {
            album->SelectOneImage(TagPosition(*c1));
            album->ShowFocus();
        }
    }
    // Needed after the new size is set, so that added cells get the current measure settings; this
    // replaces the wand precision of 60 given on creation.
    ActionToAll(vaProbeSettings, 0, 0, 0, 0, 0, 0);
    ActionToAll(vaWandPrecision, 0, 0, 0, 0, 0, 0);
    if (v.mLoading) Broadcast(u"showtoptext", 0, v.mShowTopText ? -1 : 0);
    ArrangeCells();
    UpdateMoveButtons(v.mLoading ? v.mFocus : FirstImageIndex);
    view_.SyncAlbumToCells();
    view_.ShowLevelWidth();
}

// The active image of a dropped cell moves into cell 1 with its window, region,
// objects and calibration; its loan moves with it (the old cell returns it, cell 1 borrows it).
void ViewerGrid::MoveIntoFirstCell(ICell& dropped) {
    ViewerState& v = state_;
    ICell& first = *v.Cell(1);
    const int32_t pos = TagPosition(dropped);
    // Window and region are read first, before the image is taken out of the dropped cell.
    const float ww = dropped.WindowWidth(), wc = dropped.WindowCenter();
    const RoiRect roi = dropped.GetRoi();
    clsCacheColl& cache = *v.mCache;

    cache.ReturnLoan(first);
    if (first.IsImage()) first.Clear();
    const int32_t loan = cache.LoanOf(dropped);
    if (loan > 0 && cache.Item(loan).hBitmap) {
        cache.ReturnLoan(dropped);
        cache.Lend(first, loan);
    } else {
        // The cell's own image (a file it loaded, a processed bitmap): the handles move as they are.
        Handle h = 0, a = 0;
        BitInfo bi;
        dropped.DetachImage(h, bi, a, false);
        cache.ReturnLoan(dropped);
        first.AttachImage(h, bi, true, a);
        cache.MarkOwnImage(first);
    }
    first.SetWindowWidthCenter(ww, wc);
    if (pos >= 1 && pos <= v.mImage->Count()) {
        clsImage& record = *v.mImage->Item(pos);
        // Calibration and objects come from the record, not from the dropped cell. SetCellGrid has
        // stored unsaved drawings there beforehand, except while loading.
        const ControlScale scale = ImageCalibration(record);
        first.SetMetricCalibration(scale.x, scale.y, scale.unit);
        first.LoadObjects(record.Overlay);
    }
    first.SetRoi(roi);
    first.SetTag(CStr(long(pos)));
    // The dropped cell gives up its tag so that only cell 1 stands for this image.
    dropped.SetTag(u"");
    v.mCinePos = pos;
}

void ViewerGrid::ArrangeCells() {
    ViewerState& v = state_;
    GridControls* g = Controls();
    if (!g || !g->form) return;
    int32_t toolW = 0, toolH = 0, leftOff = 0, topOff = 0;
    if (v.mToolsVisible && !v.mToolAutoHide && g->tools) {
        const PixelRect t = g->tools->Rect();
        // Positions 1 and 3 take width and 2 and 4 take height. Only 1 and 2 also shift the cells,
        // as the toolbar then lies to the left or above.
        if (v.mToolPosition == 1 || v.mToolPosition == 3) {
            toolW = t.Width;
            if (v.mToolPosition == 1) leftOff = toolW;
        } else if (v.mToolPosition == 2 || v.mToolPosition == 4) {
            toolH = t.Height;
            if (v.mToolPosition == 2) topOff = toolH;
        }
    }
    const int32_t columnW = g->column ? g->column->Rect().Width : 0;
    // With a form 1000 wide, a column of 198, no toolbar and two columns, a cell gets (1000 - 198
    // - 2) / 2 = 400. The second tile then starts at 402 and is 398 wide, which leaves a gap of 2
    // pixels for the focus frame.
    const int32_t cellW = (g->form->ScaleWidth() - columnW - 2 - toolW) / v.mViewNumX;
    const int32_t cellH = (g->form->ScaleHeight() - 2 - toolH) / v.mViewNumY;
    if (int32_t(rects_.size()) < CellCount() + 1) rects_.resize(size_t(CellCount() + 1));
    for (int32_t i = 1; i <= v.mViewNumY; ++i)
        for (int32_t j = 1; j <= v.mViewNumX; ++j) {
            const int32_t n = j + (i - 1) * v.mViewNumX;
            ICell* cell = v.Cell(n);
            if (!cell) continue;
            const PixelRect r{cellW * (j - 1) + 2 + leftOff, cellH * (i - 1) + 2 + topOff, std::max(0, cellW - 2),
                              std::max(0, cellH - 2)};
            rects_[size_t(n)] = r;
            cell->Move(r.Left, r.Top, r.Width, r.Height);
            cell->SetVisible(true);
        }
    DrawFocusFrame(v.mActiveCell, true);
    if (v.mToolsVisible && v.mToolAutoHide && v.parts_.toolbar) v.parts_.toolbar->SetVisible(false);
}

void ViewerGrid::DrawFocusFrame(int32_t index, bool show) {
    GridControls* g = Controls();
    // The four lines are shared by all tiles, so drawing them around one tile takes them away from
    // the last. With show false nothing happens.
    if (!show || !g || index < 1 || index >= int32_t(rects_.size())) return;
    const PixelRect& c = rects_[size_t(index)];
    const int32_t L = c.Left, T = c.Top, W = c.Width, H = c.Height;
    // The lines run in the gap just outside the tile: for one at 2 with width 398, the right line
    // is at 401 and the next tile begins at 402.
    if (g->frame[0]) g->frame[0]->SetEnds(L - 2, T - 1, L + W + 1, T - 1);
    if (g->frame[1]) g->frame[1]->SetEnds(L - 1, T + H + 1, L + W + 1, T + H + 1);
    if (g->frame[2]) g->frame[2]->SetEnds(L - 1, T - 2, L - 1, T + H + 1);
    if (g->frame[3]) g->frame[3]->SetEnds(L + W + 1, T - 1, L + W + 1, T + H + 1);
}

void ViewerGrid::SetFocusFrame(int32_t index) {
    for (int32_t n = 1; n <= CellCount(); ++n) DrawFocusFrame(n, false);
    DrawFocusFrame(index, true);
}

}  // namespace orvoview::viewer
