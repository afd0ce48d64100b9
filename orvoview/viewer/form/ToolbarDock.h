// The viewer's toolbar panel: docking at the top or the bottom of the window
// (a stored left or right docks at the top), the load-time button layout
// (hidden gap closed, "Reload" dropped on small screens, captions cut and
// buttons widened), the position menu, docking by dragging the panel, and
// auto-hide by the pointer's distance from the docked edge. Window
// positions in pixels, positions inside the panel in twips.
#pragma once

#include <functional>
#include <optional>

#include "orvoview/viewer/engine/ViewerServices.h"
#include "orvoview/viewer/form/ViewerToolbar.h"

namespace orvoview::viewer {

struct DockParts {
    IButtons* buttons = nullptr;     // pbMain
    IButtons* separators = nullptr;  // pbSeparator
    IPanel* toolbar = nullptr;       // tools
    IPanel* toolsColor = nullptr;
    IPanel* toolsWidth = nullptr;
    IPanel* sideColumn = nullptr;  // VPanel1(8)
    IPopupMenus* menus = nullptr;
    IToolTipWindow* tooltip = nullptr;
    IScreenMetrics* screen = nullptr;
    ITimer* toolsTimer = nullptr;
    ITextMeasure* measure = nullptr;     // caption width in the window's font, pixels
    std::function<void()> arrangeCells;  // the engine's ArrangeCells
    std::function<Box()> client;         // the window's inner size in pixels
};

class ToolbarDock {
public:
    ToolbarDock(ViewerToolState state, DockParts parts) : s_(state), p_(std::move(parts)) {}

    // iPosition 2 or 4 docks (any other non-zero side docks at the top), 0 hides.
    void SetToolPosition(int16_t iPosition, std::optional<bool> visible = std::nullopt);
    void PlaceToolbarPanels(bool horizontal);
    // After the window's size changed: the docked bar keeps its side and the window's width.
    void FollowWindow();
    void ArrangeToolbarButtons();
    void FitButtonCaption(int32_t index);
    void ShiftToolbarButtons(int32_t reference, IButtons& array, int32_t distanceTwips);
    void ShowToolPositionMenu();
    void mnuToolPosition_Click(int16_t item);
    // The panel dragged to y (window pixels): the side by the screen's half.
    void DragOver(float yPixels);
    void AutoHideToolbar(bool show, int32_t y, bool force);
    // Mouse over the window's own area: the sub-panel timer, then auto-hide.
    void FormMouseMove(float y);

    static bool SmallScreen(float widthPixels, float twipsPerPixelX);
    static String CutCaption(const String& caption, bool small);

private:
    void PlaceToolbar(int16_t iPosition);
    float Tpx() const;
    float Tpy() const;
    ViewerToolState s_;
    DockParts p_;
};

}  // namespace orvoview::viewer
