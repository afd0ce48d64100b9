// The viewer's cell grid: layouts, paging, the zoom selector, the albums and
// view actions across cells. One class over the window's state, its members
// split by concept: ViewerGrid.cpp (layouts, tiles, focus frame),
// ViewerGridPaging.cpp, ViewerGridZoomSelector.cpp, ViewerGridAlbumLayout.cpp (first window layout and
// albums), ViewActions.cpp. Errors are the runtime's (RuntimeError) and go
// to the event handler that started the action.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/viewer/engine/ViewerGridControls.h"

namespace orvoview::viewer {

class frmView;
struct ViewerState;

// ViewAction codes of ActionToAll.
enum ViewAction : int32_t {
    vaZoom = 12,
    vaStretch = 13,
    vaPan = 14,
    vaWidthCenter = 15,
    vaFilter = 16,
    vaTool = 17,
    vaLineColor = 18,
    vaLineWidth = 19,
    vaStoreOverlays = 20,
    vaProbeSettings = 21,
    vaWandPrecision = 22,
    vaTopText = 23,
    vaZoomCaption = 24,
    vaLabelerText = 25,
    vaLut = 26,
    vaTransform = 29
};

class ViewerGrid {
public:
    // The per-cell tables hold this many cells; the layout dialog accepts any number.
    static constexpr int32_t kMaxCells = 100;

    ViewerGrid(frmView& view, ViewerState& state) : view_(view), state_(state) {}
    ViewerGrid(const ViewerGrid&) = delete;
    ViewerGrid& operator=(const ViewerGrid&) = delete;

    // Layouts (x columns by y rows).
    static int32_t NeighbourBits(int32_t column, int32_t row, int32_t x, int32_t y);
    static int32_t PresetButton(int32_t x, int32_t y);  // pbMain index of a preset layout; -1 none
    static int32_t TagPosition(ICell& cell);            // index in mImage of the cell's image; 0 when empty
    // A layout outside 1..100 cells raises error 380 and changes nothing.
    void RefreshXY(int32_t x, int32_t y, int32_t OnAllFirst = 0, bool bApplyXMLProtocol = false,
                   int32_t FirstImageIndex = 0);
    int32_t FirstImageForLayout(int32_t x, int32_t y);
    void SetCellGrid(int32_t x, int32_t y, int32_t FirstImageIndex, int32_t OnAllFirst, bool bApplyXMLProtocol);
    void ArrangeCells();
    void DrawFocusFrame(int32_t index, bool show);
    void SetFocusFrame(int32_t index);
    int32_t CellEdges(int32_t cell) const;   // neighbour bits; 0 outside the grid
    PixelRect CellRect(int32_t cell) const;  // where ArrangeCells put it
    // The layout part of the window's load: the first grid from the protocol.
    void LoadWindowLayout();
    void ConfigureForMode();

    // Paging.
    void cmdMove_Click(int32_t index);
    void CMDMoveImage(int32_t index, int32_t nextImage = 0);
    void MoveImage(int32_t Focus, int32_t Button, int32_t bSeries = 0, int32_t ExamID = 0, int32_t startImage = 0);
    void MoveClick(int32_t Focus, int32_t Button, bool ShowFocus);
    void ShowImagePage(bool bBack, int32_t ImageIndex = 0);
    void ShowSeriesPage(int32_t bSeries, int32_t ExamID, int32_t startImage);
    void ShowImageAndFocus(int32_t Focus, bool bAlbum, bool bForce);
    void ShowImageAndFilter(int32_t Focus, bool bAlbum, bool bForce);
    void UpdateMoveButtons(int32_t FirstImage);

    // The zoom selector.
    void FillZoomList();
    void cmbZoom_Click();

    // The window's first layout and the albums.
    void Form_Resize();
    // After the first layout: the side column, its albums and the localizer follow the form's right edge.
    void PlaceSideColumn();
    void LayoutImageAlbum(int32_t count);
    void LayoutSeriesAlbum(int32_t count, float width);
    // Rows and columns of the series album for a screen height in pixels.
    static void SeriesAlbumShape(int32_t screenHeight, float twipsPerPixelY, int32_t series, int32_t& rows,
                                 int32_t& columns);
    void SyncAlbumToCells();
    bool IsImagesAlbumHidden();
    void VAlbum1_MouseDown(int32_t Focus, int32_t Button, int32_t Shift);
    void VAlbum1_GotFocus();
    void VAlbum2_MouseDown(int32_t Focus, int32_t Button, int32_t Shift);

    // View actions across the cells the sharing option reaches.
    void ActionToAll(int32_t Action, int32_t Index, int32_t x, int32_t Y, double Value, int32_t SerNum, float sngValue);

private:
    struct CellAction;  // one ActionToAll call and its steps (ViewerGridActions.cpp)
    void MoveSideColumn(int32_t panelWidth, int32_t panelHeight);
    GridControls* Controls() const;
    int32_t Option() const;  // 0 All, 1 Selected, 2 Series
    int32_t CellCount() const;
    int32_t CellSeries(ICell& cell) const;  // series of the cell's record; -1 none
    ICell* LoadCell(int32_t n);
    void MoveIntoFirstCell(ICell& dropped);
    void ApplyFilter(int32_t cell, int32_t filter, int32_t amount);
    // The window's broadcast of a key (frmView's hook); most keys carry one value.
    void Broadcast(const char16_t* key, int32_t index, double value, double value2 = 0, double value3 = 0);

    frmView& view_;
    ViewerState& state_;
    std::vector<PixelRect> rects_;  // per cell from 1
    bool inRefreshXY_ = false;
};

}  // namespace orvoview::viewer
