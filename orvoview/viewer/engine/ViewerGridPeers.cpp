// The steps of the window's other parts that the grid calls: a step set in
// GridSteps (the form glue, tests) is taken first, else the part itself.
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"

namespace orvoview::viewer {

// A broadcast step replaces the display entirely and gets the full index and all three values. The
// display gets the index cut to 16 bits, and value2 and value3 only with the zoom key, so another
// key that needs them must be added here.
void ViewerGrid::Broadcast(const char16_t* key, int32_t index, double value, double value2, double value3) {
    if (Steps().broadcast) {
        Steps().broadcast(key, index, value, value2, value3);
        return;
    }
    int16_t idx = int16_t(index);
    const String k(key);
    if (k == u"zoom")  // the only key sent with three values
        view_.Display().SetProperty(k, idx, value, value2, value3);
    else view_.Display().SetProperty(k, idx, value);
}

// Either the step or the display runs, never both; the same holds for the methods below.
void ViewerGrid::ShowLevelWidth() {
    if (Steps().showLevelWidth) Steps().showLevelWidth();
    else view_.Display().ShowLevelWidth();
}

void ViewerGrid::StoreCellOverlay(int32_t cell) {
    if (Steps().storeCellOverlay) Steps().storeCellOverlay(cell);
    else view_.Display().StoreCellOverlay(cell);
}

// The closing false is fixed here for both routes, so callers of this method cannot choose it.
void ViewerGrid::StoreSeriesWidthCenter(int32_t serNum, int32_t ww, int32_t wc, int32_t bitCount) {
    if (Steps().storeSeriesWidthCenter) Steps().storeSeriesWidthCenter(serNum, ww, wc, bitCount, false);
    else view_.Display().StoreSeriesWidthCenter(serNum, ww, wc, bitCount, false);
}

void ViewerGrid::StoreSeriesLut(int32_t serNum, int32_t lutType, float lutParameter, int32_t bitCount) {
    if (Steps().storeSeriesLut) Steps().storeSeriesLut(serNum, lutType, lutParameter, bitCount);
    else view_.Display().StoreSeriesLut(serNum, lutType, lutParameter, bitCount);
}

void ViewerGrid::ShowCaption(float ww, float wc, float lutParameter, int32_t lutType) {
    if (Steps().showCaption) Steps().showCaption(ww, wc, lutParameter, lutType);
    else view_.Display().ShowCaption(ww, wc, lutParameter, lutType);
}

// The step receives the cell number whole, while the display takes it as 16 bits.
void ViewerGrid::StoreCellImageInCache(int32_t cell) {
    if (Steps().storeCellImageInCache) Steps().storeCellImageInCache(cell, false);
    else view_.Display().StoreCellImageInCache(int16_t(cell), false);
}

// done is the caller's own list, handed on by reference, so either route works on the same
// entries.
void ViewerGrid::RefreshSameImageCells(int32_t cell, std::vector<int32_t>& done) {
    if (Steps().refreshSameImageCells) Steps().refreshSameImageCells(cell, done);
    else view_.Display().RefreshSameImageCells(int16_t(cell), done);
}

// The part behind this one is the cine, not the display. The second argument is 0 on both routes.
void ViewerGrid::MoveStackImageAll(int32_t index) {
    if (Steps().moveStackImageAll) Steps().moveStackImageAll(index, 0);
    else view_.Cine().MoveStackImageAll(index, 0);
}

}  // namespace orvoview::viewer
