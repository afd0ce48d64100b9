// View actions across cells: an action applied to a source cell, then to
// every cell of the window that the sharing option reaches.
#include <algorithm>
#include <cmath>

#include "orvoview/viewer/engine/FlagScope.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

int32_t RoundHalfEven(double v) { return int32_t(std::nearbyint(v)); }

bool Contains(const std::vector<int32_t>& done, int32_t cell) {
    return std::find(done.begin(), done.end(), cell) != done.end();
}

}  // namespace

// The amount counts only for the unsharp mask. The result goes to the cache at the end, where
// other cells with the same image can pick it up.
void ViewerGrid::ApplyFilter(int32_t cell, int32_t filter, int32_t amount) {
    ICell& c = *state_.Cell(cell);
    if (filter == plkUnsharpMask) {
        c.SetSharpness(0);
        c.FilterSharpen(plkUnsharpMask, amount, 0);
    } else {
        c.Filter(filter);
    }
    view_.StoreCellImageInCache(cell, false);
}

// One ActionToAll call: its arguments, the sharing option's reach from the
// source cell, and a step per action.
struct ViewerGrid::CellAction {
    // The meaning of x and Y depends on the action: they are the pan position for zoom and pan,
    // width and center for the window, and filter and amount for the filter. Tool, LUT and
    // transform use x alone.
    CellAction(ViewerGrid& grid, int32_t Action, int32_t Index, int32_t x, int32_t Y, double Value, int32_t SerNum,
               float sngValue);

    // Whether the sharing option reaches a cell (every cell while loading when loadingCounts).
    bool matches(ICell& cell, bool loadingCounts) const {
        // With option 1 no cell matches, so the action stays with the source unless the window is
        // loading and the step lets that count.
        if (loadingCounts && v.mLoading) return true;
        return option == 0 || (option == 2 && grid.CellSeries(cell) == reference);
    }
    // The cells of the walk: never the source, only cells that hold an image.
    template <class Step>
    void walk(bool needTag, Step&& step) const {
        // needTag also leaves out cells whose image has no record, since their tag is empty.
        for (int32_t i = 1; i <= n; ++i) {
            if (i == Index) continue;
            ICell* cell = v.Cell(i);
            if (!cell || !cell->IsImage()) continue;
            if (needTag && cell->Tag().empty()) continue;
            step(i, *cell);
        }
    }

    void Zoom();
    void Stretch();
    void Pan();
    void WidthCenter();
    void Filter();
    void Tool();
    void LineStyle();
    void StoreOverlays();
    void Measures();
    void TopText();
    void ZoomCaption();
    void LabelerText();
    void Lut();
    void Transform();

    ViewerGrid& grid;
    // Members are initialised in the order declared here. widens reads option, while panOutside
    // and source read v, so neither may move above the member it depends on.
    ViewerState& v;
    const int32_t Action, Index, x, Y;
    const double Value;
    const int32_t SerNum;
    const float sngValue;
    const int32_t n;
    const int32_t option;
    const bool widens;
    const bool panOutside;
    ICell* const source;
    frmView& view;
    int32_t reference;  // the series option 2 shares with
};

ViewerGrid::CellAction::CellAction(ViewerGrid& grid, int32_t Action, int32_t Index, int32_t x, int32_t Y, double Value,
                                   int32_t SerNum, float sngValue)
    : grid(grid),
      v(grid.state_),
      Action(Action),
      Index(Index),
      x(x),
      Y(Y),
      Value(Value),
      SerNum(SerNum),
      sngValue(sngValue),
      n(grid.CellCount()),
      option(grid.Option()),
      widens(option == 0 || option == 2),
      panOutside(v.cView && v.cView->Protocol().PanOutside),
      source(Index > 0 ? v.Cell(Index) : nullptr),
      view(grid.view_),
      reference(SerNum) {
    // A filter is shared with the series of the active cell, whatever SerNum says, and reference
    // becomes 0 when that cell holds no image.
    if (Action == vaFilter) {
        ICell* active = v.Cell(v.mActiveCell);
        reference = active && active->IsImage() ? grid.CellSeries(*active) : 0;
    }
}

// Stretch is switched off before the zoom is set. While loading, every tagged image cell follows,
// whatever the sharing option.
void ViewerGrid::CellAction::Zoom() {
    if (v.mVideo) return;
    FlagScope byCode(v.mZoomByCode);
    auto zoom = [&](ICell& c) {
        c.SetStretch(false);
        c.SetZoom(float(Value));
        if (!panOutside) c.Pan(x, Y);
    };
    if (source) zoom(*source);
    if (widens || v.mLoading)
        walk(true, [&](int32_t, ICell& c) {
            if (matches(c, true)) zoom(c);
        });
}

void ViewerGrid::CellAction::Stretch() {
    FlagScope byCode(v.mZoomByCode);
    if (source) source->SetStretch(true);
    if (widens || v.mLoading)
        walk(true, [&](int32_t, ICell& c) {
            if (matches(c, true)) c.SetStretch(true);
        });
}

void ViewerGrid::CellAction::Pan() {
    // The source is not panned here, only the cells that share with it. Loading does not widen the
    // reach as it does for zoom.
    if (panOutside) return;
    if (widens)
        walk(true, [&](int32_t, ICell& c) {
            if (matches(c, false)) c.Pan(x, Y);
        });
}

void ViewerGrid::CellAction::WidthCenter() {
    int32_t bits;
    if (source && source->IsImage()) {
        const float lutParameter = source->LutParameter();
        const int32_t lutType = source->LutType();
        source->SetWindowWidthCenter(float(x), float(Y));
        source->Refresh();
        view.UpdateCellWindowText(Index);
        bits = source->ImageBitCount();
        view.ShowCaption(float(x), float(Y), lutParameter, lutType);
    } else {
        // Without an image in the source, the bit count to match comes from Value.
        bits = RoundHalfEven(Value);
    }
    if (widens && !v.mLoading)
        walk(false, [&](int32_t i, ICell& c) {
            // A window only makes sense at its own bit depth, so a 12-bit cell is left alone when
            // the source has 8 bits.
            if (matches(c, false) && c.ImageBitCount() == bits) {
                c.SetWindowWidthCenter(float(x), float(Y));
                view.UpdateCellWindowText(i);
            }
        });
    // The records are matched against Value, not bits, so a caller must pass the bit count there
    // even when the source holds an image. This step also runs while loading, when the walk above
    // does not.
    view.StoreSeriesWidthCenter(SerNum, x, Y, RoundHalfEven(Value), false);
}

void ViewerGrid::CellAction::Filter() {
    // An image shown in several cells is processed once; the others take it from the cache.
    std::vector<int32_t> done, images;
    // The cell is entered in done first, so RefreshSameImageCells already finds it listed there.
    auto processed = [&](int32_t i, ICell& c) {
        done.push_back(i);
        if (const int32_t pos = TagPosition(c)) images.push_back(pos);
        view.RefreshSameImageCells(i, done);
    };
    if (source) {
        if (source->ImageBitCount() >= 8 && source->IsImage()) grid.ApplyFilter(Index, x, Y);
        processed(Index, *source);
    }
    if (widens)
        walk(false, [&](int32_t i, ICell& c) {
            if (c.ImageBitCount() < 8 || !matches(c, false) || Contains(done, i)) return;
            // If cells 2 and 5 both show image 7, it is filtered through cell 2 and skipped at
            // cell 5, so the filter is not applied twice. An image without a record has position 0
            // and cannot be compared, so it is handled by itself.
            if (const int32_t pos = TagPosition(c); pos && Contains(images, pos)) return;
            grid.ApplyFilter(i, x, Y);
            processed(i, c);
        });
}

// The sharing option plays no part: all cells change tool together, and empty ones have theirs
// taken away.
void ViewerGrid::CellAction::Tool() {
    for (int32_t i = 1; i <= n; ++i)
        if (ICell* c = v.Cell(i)) c->SetActiveTool(c->IsImage() ? x : plkToolNone);
}

// Line colour or width.
void ViewerGrid::CellAction::LineStyle() {
    for (int32_t i = 1; i <= n; ++i)
        if (ICell* c = v.Cell(i)) Action == vaLineColor ? c->SetForeColor(x) : c->SetLineWidth(x);
    // Colour and width have reached all cells by now, empty ones included; the overlay is shared
    // only when there is a source cell.
    if (Index > 0) view.ShareOverlay(Index, 0);
}

void ViewerGrid::CellAction::StoreOverlays() {
    // Cheap to call for the whole grid, as StoreCellOverlay returns at once for cells without
    // unsaved drawings. SetCellGrid relies on this before it changes the cells.
    for (int32_t i = 1; i <= n; ++i) view.StoreCellOverlay(i);
}

// Probe settings or wand precision, from the measure controls.
void ViewerGrid::CellAction::Measures() {
    // Without grid controls the default measures apply.
    const GridMeasures m = grid.Controls() ? grid.Controls()->measures : GridMeasures{};
    for (int32_t i = 1; i <= n; ++i)
        if (ICell* c = v.Cell(i)) {
            if (Action == vaProbeSettings) c->SetProbe(m.ProbeTool, m.ProbeWidth, m.ProbeHeight);
            else c->SetWandPrecision(m.WandPrecision);
        }
}

void ViewerGrid::CellAction::TopText() {
    v.mShowTopText = Value != 0;
    if (IToolbar* bar = v.parts_.toolbar) {
        const bool down = bar->Value(kButtonTopText);
        // The button is set only when it differs, and after mShowTopText has changed, so a handler
        // it sets off reads the new state and finds the button already right.
        if (v.mShowTopText && !down) bar->SetValue(kButtonTopText, true);
        else if (!v.mShowTopText && down) bar->SetValue(kButtonTopText, false);
    }
    for (int32_t i = 1; i <= n; ++i) {
        ICell* c = v.Cell(i);
        if (!c) continue;
        c->SetShowTopText(v.mShowTopText);
        c->SetCaliperVisible(v.mShowTopText);
        // An empty cell has its texts removed even when the switch is on.
        if (c->IsImage() && v.mShowTopText) {
            view.ShowCellTopText(i);
            view.UpdateCellWindowText(i);
        } else {
            c->RemoveTopTextAll();
        }
    }
}

void ViewerGrid::CellAction::ZoomCaption() {
    ICombo* zoom = grid.Controls() ? grid.Controls()->zoom : nullptr;
    if (v.mVideo || !zoom) return;
    FlagScope quiet(v.mZoomQuiet);
    const String caption = orvo::forms::CStr(long(RoundHalfEven(Value * 100))) + u"%";
    // A ninth entry is a zoom added by an earlier call and is removed before the search, so these
    // do not pile up. With eight entries, a value of 0.37 is added as 37% at index 8 and goes
    // again on the next call.
    if (zoom->ListCount() == 9) zoom->RemoveItem(8);
    // A value of 0 is no zoom factor; it selects the entry at index 7.
    if (Value == 0) {
        zoom->SetListIndex(7);
        return;
    }
    for (int32_t i = 0; i < zoom->ListCount(); ++i)
        if (zoom->List(i) == caption) {
            zoom->SetListIndex(i);
            return;
        }
    zoom->AddItem(caption);
    zoom->SetListIndex(zoom->ListCount() - 1);
}

void ViewerGrid::CellAction::LabelerText() {
    ICell* c1 = v.Cell(1);
    if (!c1) return;
    const String text = c1->LabelerText();
    // Cell 1 is the model for the others, and cells that already have its text are not set again.
    for (int32_t i = 2; i <= n; ++i)
        if (ICell* c = v.Cell(i); c && c->LabelerText() != text) c->SetLabelerText(text);
}

void ViewerGrid::CellAction::Lut() {
    int32_t bits;
    if (source && source->IsImage()) {
        source->SetLutType(x);
        source->SetLutParameter(sngValue);
        view.ShowCaption(0, 0, sngValue, x);
        source->Refresh();
        bits = source->ImageBitCount();
    } else {
        bits = RoundHalfEven(Value);
    }
    if (widens && !v.mLoading)
        walk(false, [&](int32_t i, ICell& c) {
            // The same bit count rule as for the window: only cells as deep as the source, or as
            // Value without one, take the LUT.
            if (!matches(c, false) || c.ImageBitCount() != bits) return;
            c.SetLutType(x);
            c.SetLutParameter(sngValue);
            // The caption describes the active cell, so it is updated only when the walk reaches
            // that one.
            if (i == v.mActiveCell) view.ShowCaption(0, 0, sngValue, x);
        });
    // As with the window, the records are matched against Value rather than bits.
    view.StoreSeriesLut(SerNum, x, sngValue, RoundHalfEven(Value));
}

void ViewerGrid::CellAction::Transform() {
    std::vector<int32_t> done, images;
    auto transform = [&](int32_t i, ICell& c) {
        // TransformImage gets the list before this cell is added to it, so done then holds only
        // the cells handled earlier.
        view.TransformImage(x, i, done);
        done.push_back(i);
        if (const int32_t pos = TagPosition(c)) images.push_back(pos);
    };
    if (source && source->IsImage()) transform(Index, *source);
    if (widens)
        walk(true, [&](int32_t i, ICell& c) {
            if (Contains(done, i) || !matches(c, false)) return;
            // An image already handled through another cell is left out, so its transform is not
            // repeated.
            if (const int32_t pos = TagPosition(c); pos && Contains(images, pos)) return;
            transform(i, c);
        });
}

void ViewerGrid::ActionToAll(int32_t Action, int32_t Index, int32_t x, int32_t Y, double Value, int32_t SerNum,
                             float sngValue) {
    // Option, cell count and source are read once here and stay fixed for the whole action, even
    // if a step changes the window's state.
    CellAction a(*this, Action, Index, x, Y, Value, SerNum, sngValue);
    switch (Action) {
    case vaZoom: return a.Zoom();
    case vaStretch: return a.Stretch();
    case vaPan: return a.Pan();
    case vaWidthCenter: return a.WidthCenter();
    case vaFilter: return a.Filter();
    case vaTool: return a.Tool();
    case vaLineColor:
    case vaLineWidth: return a.LineStyle();
    case vaStoreOverlays: return a.StoreOverlays();
    case vaProbeSettings:
    case vaWandPrecision: return a.Measures();
    case vaTopText: return a.TopText();
    case vaZoomCaption: return a.ZoomCaption();
    case vaLabelerText: return a.LabelerText();
    case vaLut: return a.Lut();
    case vaTransform: return a.Transform();
    default: return;  // 27, 28 and codes outside 12..29 do nothing
    }
}

}  // namespace orvoview::viewer
