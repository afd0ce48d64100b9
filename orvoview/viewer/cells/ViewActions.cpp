// View actions across cells: an action applied to a source cell, then to
// every cell of the window that the sharing option reaches.
#include <algorithm>
#include <cmath>

#include "orvoview/viewer/cells/FlagScope.h"
#include "orvoview/viewer/cells/ViewerGrid.h"
#include "orvoview/viewer/cells/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

// Button index and filter index passed as they stand to the toolbar and to the control's filter
// calls.
constexpr int32_t kButtonTopText = 48;
constexpr int32_t kUnsharpMask = 16;

// Ties go to the even neighbour in the default rounding mode: 112.5 gives 112 and 113.5 gives 114.
// The result must fit in 32 bits.
int32_t RoundHalfEven(double v) { return int32_t(std::nearbyint(v)); }

bool Contains(const std::vector<int32_t>& done, int32_t cell) {
    return std::find(done.begin(), done.end(), cell) != done.end();
}

}  // namespace

// The cell must exist. amount counts only for the unsharp mask; the other filters take none. The
// cache is written last, so that its entry holds the filtered pixels.
void ViewerGrid::ApplyFilter(int32_t cell, int32_t filter, int32_t amount) {
    ICell& c = *view_.Cell(cell);
    if (filter == kUnsharpMask) {
        c.SetSharpness(0);
        c.FilterSharpen(kUnsharpMask, amount, 0);
    } else {
        c.Filter(filter);
    }
    StoreCellImageInCache(cell);
}

// Index is the source cell, 0 for none. The other arguments change meaning with Action: for
// vaWidthCenter x is the width, Y the center and Value the bit count used when no source image
// supplies one; for vaLut x is the LUT type and sngValue its parameter.
void ViewerGrid::ActionToAll(int32_t Action, int32_t Index, int32_t x, int32_t Y, double Value, int32_t SerNum,
                             float sngValue) {
    frmView& v = view_;
    const int32_t n = CellCount();
    const int32_t option = Option();
    // Option 0 reaches cells of any series, option 2 only those of the reference series; any other
    // value leaves widens false.
    const bool widens = option == 0 || option == 2;
    const bool panOutside = v.cView && v.cView->Protocol().PanOutside;
    ICell* source = Index > 0 ? v.Cell(Index) : nullptr;
    GridSteps& steps = Steps();

    int32_t reference = SerNum;
    if (Action == vaFilter) {
        ICell* active = v.Cell(v.mActiveCell);
        // A filter compares with the active cell's series instead of SerNum; without an image
        // there the reference is 0.
        reference = active && active->IsImage() ? CellSeries(*active) : 0;
    }
    auto matches = [&](ICell& cell, bool loadingCounts) {
        // While the window is loading, zoom and stretch reach cells of any series, whatever the
        // option; the other callers pass false and keep to it.
        if (loadingCounts && v.mLoading) return true;
        return option == 0 || (option == 2 && CellSeries(cell) == reference);
    };
    // The cells of the walk: never the source, only cells that hold an image.
    auto walk = [&](bool needTag, auto&& step) {
        for (int32_t i = 1; i <= n; ++i) {
            if (i == Index) continue;
            ICell* cell = v.Cell(i);
            if (!cell || !cell->IsImage()) continue;
            if (needTag && cell->Tag().empty()) continue;
            step(i, *cell);
        }
    };

    switch (Action) {
    case vaZoom: {
        if (v.mVideo) return;
        // mZoomByCode stays set until all cells and alignPan are done, and an error's exit clears
        // it too.
        FlagScope byCode(v.mZoomByCode);
        auto zoom = [&](ICell& c) {
            c.SetStretch(false);
            c.SetZoom(float(Value));
            // With PanOutside the cells are not panned one by one; alignPan is called once, after
            // all have their new zoom.
            if (!panOutside) c.Pan(x, Y);
        };
        if (source) zoom(*source);
        if (widens || v.mLoading)
            walk(true, [&](int32_t, ICell& c) {
                if (matches(c, true)) zoom(c);
            });
        if (panOutside && steps.alignPan) steps.alignPan(0, float(Value));
        return;
    }
    case vaStretch: {
        FlagScope byCode(v.mZoomByCode);
        if (source) source->SetStretch(true);
        if (widens || v.mLoading)
            walk(true, [&](int32_t, ICell& c) {
                if (matches(c, true)) c.SetStretch(true);
            });
        return;
    }
    case vaPan:
        if (panOutside) return;
        // The source is not touched here; only the other cells are panned.
        if (widens)
            walk(true, [&](int32_t, ICell& c) {
                if (matches(c, false)) c.Pan(x, Y);
            });
        return;
    case vaWidthCenter: {
        int32_t bits;
        if (source && source->IsImage()) {
            // The LUT values are read before the window is set, and the caption pairs them with
            // the new width and center.
            const float lutParameter = source->LutParameter();
            const int32_t lutType = source->LutType();
            source->SetWindowWidthCenter(float(x), float(Y));
            source->Refresh();
            v.UpdateCellWindowText(Index);
            bits = source->ImageBitCount();
            ShowCaption(float(x), float(Y), lutParameter, lutType);
        } else {
            bits = RoundHalfEven(Value);
        }
        if (widens && !v.mLoading)
            walk(false, [&](int32_t i, ICell& c) {
                // A window is passed on only to images of equal bit depth: from a 16-bit source,
                // 400 and 40 reach the other 16-bit cells but no 8-bit one.
                if (matches(c, false) && c.ImageBitCount() == bits) {
                    c.SetWindowWidthCenter(float(x), float(Y));
                    v.UpdateCellWindowText(i);
                }
            });
        // The series values are stored whatever the option, also while loading, when the other
        // cells are skipped.
        StoreSeriesWidthCenter(SerNum, x, Y, RoundHalfEven(Value));
        return;
    }
    case vaFilter: {
        // An image shown in several cells is processed once; the others take it from the cache.
        std::vector<int32_t> done, images;
        auto processed = [&](int32_t i, ICell& c) {
            // The cell joins done before RefreshSameImageCells gets the list. Position 0 names no
            // image and is not recorded.
            done.push_back(i);
            if (const int32_t pos = TagPosition(c)) images.push_back(pos);
            RefreshSameImageCells(i, done);
        };
        if (source) {
            if (source->ImageBitCount() >= 8 && source->IsImage()) ApplyFilter(Index, x, Y);
            processed(Index, *source);
        }
        if (widens)
            walk(false, [&](int32_t i, ICell& c) {
                if (c.ImageBitCount() < 8 || !matches(c, false) || Contains(done, i)) return;
                // With cells 1 and 3 both at position 5, filtering cell 1 records 5 and cell 3 is
                // skipped here. Cells at position 0 cannot be matched this way.
                if (const int32_t pos = TagPosition(c); pos && Contains(images, pos)) return;
                ApplyFilter(i, x, Y);
                processed(i, c);
            });
        return;
    }
    case vaTool:
        // The tool goes to all cells, whatever the sharing option; one without an image gets
        // plkToolNone.
        for (int32_t i = 1; i <= n; ++i)
            if (ICell* c = v.Cell(i)) c->SetActiveTool(c->IsImage() ? x : plkToolNone);
        return;
    case vaLineColor:
    case vaLineWidth:
        for (int32_t i = 1; i <= n; ++i)
            if (ICell* c = v.Cell(i)) Action == vaLineColor ? c->SetForeColor(x) : c->SetLineWidth(x);
        if (Index > 0 && steps.shareOverlay) steps.shareOverlay(Index, 0);
        return;
    case vaStoreOverlays:
        for (int32_t i = 1; i <= n; ++i) StoreCellOverlay(i);
        return;
    case vaProbeSettings:
    case vaWandPrecision: {
        const GridMeasures m = Controls() ? Controls()->measures : GridMeasures{};
        for (int32_t i = 1; i <= n; ++i)
            if (ICell* c = v.Cell(i)) {
                if (Action == vaProbeSettings) c->SetProbe(m.ProbeTool, m.ProbeWidth, m.ProbeHeight);
                else c->SetWandPrecision(m.WandPrecision);
            }
        return;
    }
    case vaTopText: {
        v.mShowTopText = Value != 0;
        if (IToolbar* bar = v.parts_.toolbar) {
            const bool down = bar->Value(kButtonTopText);
            if (v.mShowTopText && !down) bar->SetValue(kButtonTopText, true);
            else if (!v.mShowTopText && down) bar->SetValue(kButtonTopText, false);
        }
        for (int32_t i = 1; i <= n; ++i) {
            ICell* c = v.Cell(i);
            if (!c) continue;
            c->SetShowTopText(v.mShowTopText);
            c->SetCaliperVisible(v.mShowTopText);
            // Cells without an image lose their texts even when texts are switched on.
            if (c->IsImage() && v.mShowTopText) {
                v.ShowCellTopText(i);
                v.UpdateCellWindowText(i);
            } else {
                c->RemoveTopTextAll();
            }
        }
        return;
    }
    case vaZoomCaption: {
        ICombo* zoom = Controls() ? Controls()->zoom : nullptr;
        if (v.mVideo || !zoom) return;
        FlagScope quiet(v.mZoomQuiet);
        const String caption = orvo::forms::CStr(long(RoundHalfEven(Value * 100))) + u"%";
        // A ninth entry is taken as the odd zoom added by an earlier call and removed first, so
        // such entries do not pile up.
        if (zoom->ListCount() == 9) zoom->RemoveItem(8);
        if (Value == 0) {
            zoom->SetListIndex(7);
            return;
        }
        for (int32_t i = 0; i < zoom->ListCount(); ++i)
            if (zoom->List(i) == caption) {
                zoom->SetListIndex(i);
                return;
            }
        // Value 1.125 gives 112.5, rounded to 112%; if no entry reads so, it is appended and
        // selected. After eight entries it lands at index 8, where the next call removes it.
        zoom->AddItem(caption);
        zoom->SetListIndex(zoom->ListCount() - 1);
        return;
    }
    case vaLabelerText: {
        ICell* c1 = v.Cell(1);
        if (!c1) return;
        const String text = c1->LabelerText();
        for (int32_t i = 2; i <= n; ++i)
            if (ICell* c = v.Cell(i); c && c->LabelerText() != text) c->SetLabelerText(text);
        return;
    }
    case vaLut: {
        int32_t bits;
        if (source && source->IsImage()) {
            source->SetLutType(x);
            source->SetLutParameter(sngValue);
            ShowCaption(0, 0, sngValue, x);
            source->Refresh();
            bits = source->ImageBitCount();
        } else {
            bits = RoundHalfEven(Value);
        }
        if (widens && !v.mLoading)
            walk(false, [&](int32_t i, ICell& c) {
                if (!matches(c, false) || c.ImageBitCount() != bits) return;
                c.SetLutType(x);
                c.SetLutParameter(sngValue);
                // The caption also follows the active cell when the walk reaches it rather than
                // the source step.
                if (i == v.mActiveCell) ShowCaption(0, 0, sngValue, x);
            });
        StoreSeriesLut(SerNum, x, sngValue, RoundHalfEven(Value));
        return;
    }
    case vaTransform: {
        std::vector<int32_t> done, images;
        auto transform = [&](int32_t i, ICell& c) {
            if (steps.transformImage) steps.transformImage(x, i, done);
            done.push_back(i);
            if (const int32_t pos = TagPosition(c)) images.push_back(pos);
        };
        if (source && source->IsImage()) transform(Index, *source);
        if (widens)
            walk(true, [&](int32_t i, ICell& c) {
                if (Contains(done, i) || !matches(c, false)) return;
                // An image shown in several cells is transformed through the first one only, known
                // by its position; position 0 never matches.
                if (const int32_t pos = TagPosition(c); pos && Contains(images, pos)) return;
                transform(i, c);
            });
        return;
    }
    default: return;  // 27, 28 and codes outside 12..29 do nothing
    }
}

}  // namespace orvoview::viewer
