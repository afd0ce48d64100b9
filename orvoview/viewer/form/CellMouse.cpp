/*
 * Turns the mouse events of a cell into actions on the viewer window, reached through
 * CellMouseWindow. MouseMove remembers the cell under the mouse, and MouseWheel uses it to choose
 * the cell to step. MouseDown sets the anchor of a stack drag, MouseMove steps from that anchor
 * and moves it along, and MouseUp ends the drag. The cell's active tool decides which path a
 * press, move or double click takes. In video mode presses, releases and wheel turns are ignored.
 */
#include "orvoview/viewer/form/CellMouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerControls.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winuser.h"

namespace orvoview::viewer {

using orvo::forms::CStr;
using orvo::forms::RoundHalfEven;

namespace {

constexpr int32_t kTraceActiveCell = 12, kTraceSharpness = 15;

// True only when all the bits are set, so a corner needs both of its neighbours.
bool Has(int32_t F, int32_t bits) { return (F & bits) == bits; }

}  // namespace

// A border zone is 25 pixels deep; in a cell too small for two, left wins over right and top over
// bottom. A corner tries both neighbours, then up/down, then left/right. At (80, 10) in a cell 100
// wide with F 4, rows 6 and 2 fail and row 4 gives the left/right cursor with zone 4.
StackZone StackZoneAt(float x, float y, int32_t width, int32_t height, int32_t F) {
    const bool L = x < 25, R = !L && x > float(width - 25);
    const bool T = y < 25, B = !T && y > float(height - 25);
    struct Row {
        int32_t bits, cursor, zone;
    };
    auto first = [&](std::initializer_list<Row> rows) {
        for (const Row& r : rows)
            if (Has(F, r.bits)) return StackZone{r.cursor, r.zone};
        return StackZone{};
    };
    if (L && T) return first({{3, plkMPStackAll, 3}, {2, plkMPStackUpDown, 2}, {1, plkMPStackLeftRight, 1}});
    if (L && B) return first({{9, plkMPStackAll, 9}, {8, plkMPStackUpDown, 8}, {1, plkMPStackLeftRight, 1}});
    if (L) return first({{1, plkMPStackLeftRight, 1}});
    if (R && T) return first({{6, plkMPStackAll, 6}, {2, plkMPStackUpDown, 2}, {4, plkMPStackLeftRight, 4}});
    if (R && B) return first({{12, plkMPStackAll, 12}, {8, plkMPStackUpDown, 8}, {4, plkMPStackLeftRight, 4}});
    if (R) return first({{4, plkMPStackLeftRight, 4}});
    if (T) return first({{2, plkMPStackUpDown, 2}});
    if (B) return first({{8, plkMPStackUpDown, 8}});
    return {};
}

PixelPoint ImagePixelAt(float x, float y, float zoomEffective, int32_t dibLeft, int32_t dibTop) {
    // A control without an image may report no zoom: its corner is all there is to show.
    if (!(zoomEffective > 0) || !std::isfinite(zoomEffective)) return {dibLeft, dibTop};
    // At zoom 2 with dibLeft 100, x 30 gives 115, and x 5 gives 102 because 2.5 rounds to 2.
    const double px = double(x) / zoomEffective, py = double(y) / zoomEffective;
    // Keeps the rounded value within 32 bits.
    if (std::fabs(px) > 1e9 || std::fabs(py) > 1e9) return {dibLeft, dibTop};
    return {RoundHalfEven(px) + dibLeft, RoundHalfEven(py) + dibTop};
}

void CellMouse::TraceSharpness(int16_t Index, IToolCell& cell) {
    Trace(kTraceSharpness, CStr(long(Index)) + orvo::forms::Chr(22) + CStr(long(cell.Sharpness())));
}

void CellMouse::MouseDown(int16_t Index, int16_t Button, int16_t Shift, float x, float y) {
    if (w_.VideoMode()) return;
    IToolCell* cellPtr = w_.ToolCell(Index);
    if (!cellPtr) return;
    IToolCell& cell = *cellPtr;
    const int32_t tool = cell.ActiveTool();

    if (tool == plkToolMagnifyingGlass && Button == 1) {
        // A running cine gets its play button pressed before the glass takes the cell's image.
        if (w_.CineRunning()) w_.PressButton(kButtonPlay);
        ICellMagnifier& glass = w_.Magnifier();
        glass.InitView(Index, true);
        if (clsImage* record = w_.Record(Index)) glass.LoadView(*record);
        glass.MovePan(x, y, false);
        glass.ShowView();
        // Leaves before the activation below, so using the glass does not change the active cell.
        return;
    }

    if (tool == plkToolStack && Button == 1 && cell.IsImage()) {
        mStackDrag = true;
        mStackDragY = RoundHalfEven(y);
    }

    // After a deactivation even a press on the cell that is already active runs the whole
    // activation again.
    if (Index != w_.ActiveCell() || w_.Deactivated()) {
        w_.SetDeactivated(false);
        Trace(kTraceActiveCell, CStr(long(Index)));
        // Hide before show: when Index is already the active cell, both calls reach the same
        // control and the last one must leave the selection visible.
        if (IToolCell* old = w_.ToolCell(w_.ActiveCell())) old->SetSelectionVisible(false);
        cell.SetSelectionVisible(true);
        w_.SetActiveCell(Index);
        // An empty cell has no image position to pass on, so the album selection, slider and zoom
        // box stay as they are, and this press opens no menu.
        if (!cell.IsImage()) {
            w_.SetFocusFrame();
            if (w_.HasLocalizer()) w_.ScoutClear();
            return;
        }
        // The cell's Tag holds the image position as text; album and slider both take it.
        const int32_t position = int32_t(orvo::forms::Val(cell.Tag()));
        w_.ShowSeriesCaption(Index);
        w_.AlbumSelectOneImage(position);
        w_.AlbumShowFocus();
        w_.SetFocusFrame();
        w_.ShowLevelWidth();
        w_.ShowZoom(cell.Stretch() ? 0.0 : double(cell.Zoom()));
        w_.SetSliderQuietly(position);
    }
    w_.AlbumShowFocus();

    if (Button != 2) return;
    if (tool == plkToolLabeler) {
        const std::vector<int32_t> items = w_.LabelerMenuItems();
        // Clears every check mark first, since the step or label may have changed since the menu
        // was last open. Items 10 and 20 stand for steps -1 and 1, and label index 3 is item 103.
        for (int32_t item : items) w_.SetLabelerChecked(item, false);
        const int32_t step = cell.LabelerStep();
        if (step == -1) w_.SetLabelerChecked(10, true);
        if (step == 1) w_.SetLabelerChecked(20, true);
        if (items.size() > 3) {
            // Only labels that exist have an item; past the last one nothing is checked.
            const int32_t current = 100 + cell.LabelerIndex();
            if (std::find(items.begin(), items.end(), current) != items.end()) w_.SetLabelerChecked(current, true);
        }
        w_.PopupLabelerMenu();
    } else if (tool == plkToolStack || w_.ButtonDown(kButtonStack)) {
        w_.PopupSeriesMenu();
    }
    (void)Shift;
}

void CellMouse::MouseMove(int16_t Index, int16_t Button, int16_t, float x, float y) {
    IToolCell* cellPtr = w_.ToolCell(Index);
    if (!cellPtr) return;
    IToolCell& cell = *cellPtr;
    // The cell's top turns y into a window position. This runs before the video test, so the
    // toolbar follows the mouse in video mode too.
    w_.AutoHideToolbar(RoundHalfEven(double(cell.Top()) + y));
    if (w_.VideoMode()) return;
    const int32_t tool = cell.ActiveTool();
    if (tool == plkToolMagnifyingGlass && Button == 1) {
        if (w_.Magnifier().HasSource()) w_.Magnifier().MovePan(x, y, false);
        return;
    }
    if (tool == plkToolSharpen && Button == 1) TraceSharpness(Index, cell);

    // Kept for MouseWheel, whose event may come in for a different cell.
    mMouseCell = Index;
    w_.UpdateSubPanelTimer();

    const PixelPoint p = ImagePixelAt(x, y, cell.ZoomEffective(), cell.DibLeft(), cell.DibTop());
    w_.SetStatusText(u" x : y = " + CStr(long(p.x)) + u" : " + CStr(long(p.y)));

    if (tool != plkToolStack) {
        // Clears a zone that the stack tool may have left behind.
        w_.SetEdgeZone(Index, 0);
        return;
    }
    if (!cell.IsImage()) return;
    const StackZone z = StackZoneAt(x, y, cell.Width(), cell.Height(), w_.NeighbourBits(Index));
    w_.SetEdgeZone(Index, z.zone);
    cell.SetMousePointer(w_.StackToolAll() ? plkMPStackAllSync : z.cursor);

    // Movement up to 2 pixels is ignored. Moving up 12 pixels gives 2.4, so step 2; 2.4 pixels
    // would round to 0 and is raised to one step in its direction.
    if (Button == 1 && mStackDrag && std::fabs(double(mStackDragY) - y) > 2) {
        const double d = double(mStackDragY) - y;  // positive when the mouse moved up
        int32_t step = RoundHalfEven(d / 5);
        if (step == 0) step = d > 0 ? 1 : -1;
        w_.WheelStep(Index, step);
        // The next move is measured from here, otherwise the same distance would be stepped again.
        mStackDragY = RoundHalfEven(y);
        w_.StepAllStacks(step > 0 ? 1 : 0);
    }
}

// Index and button are not looked at: any release hides the glass and ends the drag.
void CellMouse::MouseUp(int16_t, int16_t, int16_t, float, float) {
    if (w_.VideoMode()) return;
    w_.Magnifier().HideView();
    mStackDrag = false;
    mStackDragY = 0;
}

void CellMouse::MouseWheel(int16_t Index, int16_t Shift, int32_t Delta, float x, float y) {
    if (w_.VideoMode()) return;
    IToolCell* cell = w_.ToolCell(Index);
    if (!cell) return;
    IToolCell* under = mMouseCell >= 1 ? w_.ToolCell(mMouseCell) : nullptr;
    // Either the cell under the mouse or the one receiving the event may have the stack tool.
    const bool stack = (under && under->ActiveTool() == plkToolStack) || cell->ActiveTool() == plkToolStack;
    if (!stack) {
        if (cell->ActiveTool() == plkToolSelection) {
            // With the selection tool, turning the wheel forward clicks 1, previous, and backward
            // 0, next.
            const int32_t button = Delta > 0 ? 1 : 0;
            if (w_.MoveButtonEnabled(button)) w_.ClickMoveButton(button);
        }
        return;
    }
    int16_t target = Index;
    if (under) {
        if (!under->IsImage()) return;
        if (mMouseCell != Index) {
            // A simulated left press makes the cell under the mouse active before it is stepped.
            MouseDown(mMouseCell, 1, Shift, x, y);
            under->SetFocus();
            target = mMouseCell;
        }
    }
    // One notch is 120 units, so a Delta of 240 gives 2 steps and -120 gives -1.
    w_.WheelStep(target, RoundHalfEven(double(Delta) / WHEEL_DELTA));
}

void CellMouse::DblClick(int16_t Index, int16_t Button, int16_t, float, float) {
    IToolCell* cell = w_.ToolCell(Index);
    if (!cell || Button != 1) return;
    const int32_t tool = cell->ActiveTool();
    if (tool == plkToolSharpen) {
        TraceSharpness(Index, *cell);
    } else if (tool == plkToolStack) {
        w_.SetStackToolAll(!w_.StackToolAll());
        // Shows the switch at once; with it off, the next MouseMove picks the zone's cursor again.
        cell->SetMousePointer(w_.StackToolAll() ? plkMPStackAllSync : plkMPDefault);
    }
}

void CellMouse::ContrastChanged(int16_t, float Width, float Center) { w_.SetGrayLevel(Width, Center); }

void CellMouse::PanChanged(int16_t Index, int32_t x, int32_t y) {
    IToolCell* cell = w_.ToolCell(Index);
    if (!cell) return;
    // A visible glass is moved along with the pan, in automatic mode and without a mouse point.
    if (cell->ActiveTool() == plkToolMagnifyingGlass && w_.Magnifier().Visible()) w_.Magnifier().MovePan(0, 0, true);
    cell->Refresh();
    w_.BroadcastPan(Index, x, y);
}

}  // namespace orvoview::viewer
