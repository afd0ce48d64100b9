// Per-image display state: the window, LUT and drawing objects of a cell
// kept in its image's record, per image, per series or for all images, and
// only for images of the bit count they were made on.
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

void ViewerDisplay::StoreCellOverlay(int32_t cellIndex) {
    // Both are questions: the cheap one first (most cells hold no unsaved drawing).
    ICell* cell = state_.Cell(cellIndex);
    if (!cell || !cell->Dirty() || !cell->IsImage()) return;
    clsImage& record = RecordOf(*cell);
    // The dirty mark is cleared last, so if SaveObjects raises, the cell still counts as unsaved
    // and a later call tries again.
    record.Overlay = cell->SaveObjects();
    record.DirtyOverlay = true;
    cell->SetDirty(false);
}

// With the Selected option, unless all is set, the arguments are ignored and the active cell's own
// window is stored. Otherwise every record is visited, and StoreImageWidthCenter still drops those
// of another bit count, even when all images share.
void ViewerDisplay::StoreSeriesWidthCenter(int32_t series, int32_t width, int32_t center, int32_t bitCount, bool all) {
    const int32_t option = Option();
    if (!all && option == kSelected) return StoreActiveCellWidthCenter();
    clsImages& images = *state_.mImage;
    for (int32_t k = 1; k <= images.Count(); ++k) {
        const clsImage& record = *images.Item(k);
        if (option == kAll || all || (record.BitCount == bitCount && record.SeriesNumber == series))
            StoreImageWidthCenter(k, width, center, bitCount);
    }
}

void ViewerDisplay::StoreActiveCellWidthCenter() {
    ICell* cell = ImageCell(state_.mActiveCell);
    if (!cell) return;
    // The cell's float window is rounded with halves to even, so 400.5 becomes 400 and 401.5
    // becomes 402.
    StoreImageWidthCenter(CellPosition(*cell), orvo::forms::RoundHalfEven(cell->WindowWidth()),
                          orvo::forms::RoundHalfEven(cell->WindowCenter()), cell->ImageBitCount());
}

void ViewerDisplay::StoreImageWidthCenter(int32_t index, int32_t width, int32_t center, int32_t bitCount) {
    clsImage& record = *state_.mImage->Item(index);
    if (record.BitCount != bitCount) return;  // a window of another bit depth means nothing here
    // An unchanged window returns before the flag is set, so storing the same values again does
    // not mark the record as changed.
    if (record.TempWW == width && record.TempWC == center) return;
    record.TempWW = width;
    record.TempWC = center;
    record.DirtyWidthCenter = true;
}

void ViewerDisplay::ResetSeriesWidthCenter(int32_t series, bool all) {
    const int32_t option = Option();
    ICell* active = ImageCell(state_.mActiveCell);
    // This test lets the Selected branch below dereference active without a check of its own. The
    // All option and an explicit all need no active image cell.
    if (option != kAll && !active && !all) return;
    if (!all && option == kSelected) return ResetImageWidthCenter(CellPosition(*active));
    clsImages& images = *state_.mImage;
    for (int32_t k = 1; k <= images.Count(); ++k)
        if (option == kAll || all || (option == kSeries && images.Item(k)->SeriesNumber == series))
            ResetImageWidthCenter(k);
}

// Only the record goes back to its WindowWidth and WindowCenter; a cell showing the image is not
// redrawn here.
void ViewerDisplay::ResetImageWidthCenter(int32_t index) {
    clsImage& record = *state_.mImage->Item(index);
    record.TempWW = record.WindowWidth;
    record.TempWC = record.WindowCenter;
    record.DirtyWidthCenter = false;
}

void ViewerDisplay::StoreSeriesLut(int32_t series, int32_t type, float parameter, int32_t bitCount) {
    const int32_t option = Option();
    if (option == kSelected) {
        // Without an image in the active cell, the Selected option stores nothing.
        if (ICell* cell = ImageCell(state_.mActiveCell)) StoreImageLut(CellPosition(*cell), type, parameter, bitCount);
        return;
    }
    clsImages& images = *state_.mImage;
    for (int32_t k = 1; k <= images.Count(); ++k)
        if (option == kAll || images.Item(k)->SeriesNumber == series) StoreImageLut(k, type, parameter, bitCount);
}

// As with the window, a record of another bit count keeps what it has.
void ViewerDisplay::StoreImageLut(int32_t index, int32_t type, float parameter, int32_t bitCount) {
    clsImage& record = *state_.mImage->Item(index);
    if (record.BitCount != bitCount) return;
    record.LutType = type;
    record.LutParameter = parameter;
}

}  // namespace orvoview::viewer
