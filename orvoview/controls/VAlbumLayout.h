// The album's grid arithmetic, free of controls: how many thumbnails fit,
// where cell n sits, how the scroll bar is set for a list, and which first
// row brings an image onto the page. All values are pixels of the album's
// surface; rows count from 0 (the scroll bar's Value), cells and images from 1.
#pragma once

#include <cstdint>

namespace orvoview {

struct AlbumGeometry {
    int ScaleWidth = 0;
    int ScaleHeight = 0;
    int ScrollBarWidth = 0;  // the bar's current width; 0 when it is moved out of sight
    int BorderStyle = 0;
    int TDistance = 8;
    int TWidth = 98;
    int THeight = 80;
    int TBegin = 0;    // 0 stands for TDistance
    int TopBegin = 0;  // print preview's top origin; 0 stands for TDistance
    bool PrintPreview = false;
};

struct AlbumGrid {
    int16_t cols = 1;
    int16_t rows = 1;
};

struct AlbumRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// GetXY: columns and rows for thumbnails of tw x th, at least 1 each.
AlbumGrid AlbumGridFor(const AlbumGeometry& g, int tw, int th);
// The rectangle of cell n (from 1) in a grid of cols columns.
AlbumRect AlbumCellRect(const AlbumGeometry& g, int cols, int n);
// SetTSize's limits: 8..512.
int16_t ClampThumbSize(int32_t v);

// UpdateScrollBar for a list of count images on a cols x rows grid, wanting first row p.
struct AlbumScrollPlan {
    bool enabled = false;
    long value = 0;
    long max = 0;          // only meaningful while enabled
    long largeChange = 1;  // one page of rows
};
AlbumScrollPlan PlanAlbumScroll(int32_t count, int cols, int rows, long p);
// The first row that keeps the first visible image about where it was after a re-grid.
long RowAfterRegrid(long value, int oldCols, int newCols);
// ScrollRowFor: the row that brings image n onto the page whose first image
// is f at row value; -1 when it is already shown.
long AlbumScrollRowFor(int32_t n, int32_t f, long value, int cols, int rows);
// ShowFocus: the scroll value that shows image focus (value itself when shown).
long AlbumShowFocusValue(int32_t focus, int32_t f, long value, int cols, int rows);

// SetNumberRowsCols: thumbnail size and origins that fit rows x cols and centre the grid.
struct AlbumFittedGrid {
    int tw = 0, th = 0, tBegin = 5, topBegin = 5;
};
AlbumFittedGrid FitAlbumGrid(int scaleWidth, int scaleHeight, int scrollWidth, int tDistance, int rows, int cols);

}  // namespace orvoview
