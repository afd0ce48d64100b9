/*
 * Turns surface and thumbnail sizes into a grid, cell rectangles and scroll rows, using nothing
 * but the arguments. The grid's columns and rows feed the cell placing and the scroll functions.
 * Rows from RowAfterRegrid are not limited to the list; PlanAlbumScroll does that.
 */
#include "orvoview/controls/VAlbumLayout.h"

#include <algorithm>

namespace orvoview {

namespace {
// A plain int cast would round negatives towards zero: -1.5 must give -2, while -2.0 stays -2.
int Floor(double v) { return v < 0 ? -int(-v + 0.999999999) : int(v); }
}  // namespace

AlbumGrid AlbumGridFor(const AlbumGeometry& g, int tw, int th) {
    const int b = g.BorderStyle == 0 ? 2 : 0;
    const int stepX = g.TDistance + tw, stepY = g.TDistance + th;
    // With width 800, bar 17, border allowance 2, gap 7 and tw 98, 781 / 105 gives 7 columns.
    int x = stepX > 0 ? Floor(double(g.ScaleWidth - g.ScrollBarWidth - b) / stepX) : 1;
    int y = stepY > 0 ? Floor(double(g.ScaleHeight) / stepY) : 1;
    AlbumGrid grid;
    grid.cols = int16_t(std::clamp<int>(x, 1, INT16_MAX));
    grid.rows = int16_t(std::clamp<int>(y, 1, INT16_MAX));
    return grid;
}

AlbumRect AlbumCellRect(const AlbumGeometry& g, int cols, int n) {
    const int r = (n - 1) / std::max(1, cols), c = (n - 1) % std::max(1, cols);
    int t0 = g.PrintPreview ? g.TopBegin : g.TBegin;
    if (t0 == 0) t0 = g.TDistance;
    int l0 = g.TBegin == 0 ? g.TDistance : g.TBegin;
    AlbumRect rc;
    rc.top = std::max(4, t0) + (g.TDistance + g.THeight) * r;
    rc.left = std::max(4, l0) + (g.TDistance + g.TWidth) * c;
    rc.width = g.TWidth;
    rc.height = g.THeight;
    return rc;
}

int16_t ClampThumbSize(int32_t v) { return int16_t(std::clamp<int32_t>(v, 8, 512)); }

AlbumScrollPlan PlanAlbumScroll(int32_t count, int cols, int rows, long p) {
    AlbumScrollPlan plan;
    if (cols <= 0) return plan;
    // Rounded up: 10 images in 4 columns need 3 rows, so with 2 rows visible maxRow is 1 and a
    // wanted row 5 becomes 1.
    const long rowsNeeded = (long(count) + cols - 1) / cols;
    const long maxRow = rowsNeeded - rows;
    if (long(cols) * rows < count) {
        plan.enabled = true;
        plan.largeChange = rows;
        plan.value = std::max(0L, std::min(p, maxRow));
        plan.max = maxRow;
    }
    return plan;
}

long RowAfterRegrid(long value, int oldCols, int newCols) {
    // Row 6 of 4 columns starts at image 25; with 5 columns the result is row 4, images 21 to 25,
    // so that image stays in the first row.
    return newCols > 0 ? Floor(double(value) * oldCols / newCols) : 0;
}

long AlbumScrollRowFor(int32_t n, int32_t f, long value, int cols, int rows) {
    if (cols <= 0) return -1;
    if (n < f) {
        long c = (long(f) - n + cols - 1) / cols;  // smallest c with n >= f - cols*c
        return value - std::max(1L, c);
    }
    const long e = long(f) + long(cols) * rows;
    if (n < e) return -1;
    // With f 9, 4 columns and 2 rows, e is 17; image 22 gives c = 2, and the page then starts at
    // 17.
    const long c = (long(n) - e) / cols + 1;  // smallest c with n < e + cols*c
    return value + c;
}

long AlbumShowFocusValue(int32_t focus, int32_t f, long value, int cols, int rows) {
    const long v = AlbumScrollRowFor(focus, f, value, cols, rows);
    return v < 0 ? value : v;
}

AlbumFittedGrid FitAlbumGrid(int scaleWidth, int scaleHeight, int scrollWidth, int tDistance, int rows, int cols) {
    AlbumFittedGrid fit;
    const int o = 5;
    rows = std::max(1, rows);
    cols = std::max(1, cols);
    fit.tw = (scaleWidth - 2 * o - scrollWidth) / cols - tDistance;
    fit.th = (scaleHeight - 2 * o) / rows - tDistance;
    // The bar's width counts as spare here, so the grid is centred on the whole surface; origins
    // never drop below 5.
    const int spareX = scaleWidth - (tDistance + fit.tw) * cols;
    const int spareY = scaleHeight - (tDistance + fit.th) * rows;
    if (fit.tBegin < spareX / 2) fit.tBegin = spareX / 2;
    if (fit.topBegin < spareY / 2) fit.topBegin = spareY / 2;
    return fit;
}

}  // namespace orvoview
