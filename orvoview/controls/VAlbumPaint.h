// The album's decoration: marks drawn with GDI on a cell's picture (the
// imaging control hands out its device context in its Paint event) and the
// selection and focus frames and the series and exam boundaries in the gaps
// of the album's surface. The frames are worked out as a list of strokes
// first, so their geometry is checked without a screen.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/controls/VAlbumLayout.h"
#include "orvoview/records/clsImages.h"
#include "platform/forms/Colors.h"
#include "platform/win32/wintypes.h"

namespace orvoview {

using orvo::forms::OLE_COLOR;

// ---- marks on a cell ----
struct AlbumMarkStyle {
    int cellWidth = 0;  // of cell 1
    int cellHeight = 0;
    int tDistance = 8;
    bool grayscale = false;
    bool importImage = false;
    bool showImageNumber = false;
    bool notShowCompression = false;
    String reportLetter = u"K";
    HFONT markFont = 0;  // 8 pixels high; 0 leaves the DC's font
};
// Whether a cell's Paint draws marks at all: not with "DoNotPaint" in the
// viewer, not in print preview, not on an empty album or cell.
bool AlbumMarksWanted(bool doNotPaint, bool formView, bool printPreview, bool albumEmpty, bool cellHasImage);
// Everything the cell Paint handler draws for one record.
void PaintAlbumMarks(HDC dc, const clsImage& image, const AlbumMarkStyle& style);
// Where a cell's shown-image square lies, its outline included: below the
// image number when that is drawn.
RECT AlbumShowMarkRect(bool showImageNumber, int32_t currentFrame);
// The multi-frame triangle (PaintMF).
void PaintAlbumMF(HDC dc, int32_t largeFT, bool download, int cellWidth, int cellHeight);
// The album's mark font: 8 pixels, "MS Sans Serif".
HFONT CreateAlbumMarkFont();

// ---- frames and boundaries on the album's surface ----
struct AlbumStroke {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool box = false;  // outline of the rectangle with these corners
    OLE_COLOR color = 0;
    int width = 1;
    bool dotted = false;
    bool operator==(const AlbumStroke&) const = default;
};
struct AlbumFrameInput {
    std::vector<AlbumRect> cells;  // cells 1..mCellCount
    std::vector<int32_t> tags;     // image index per cell, 0 when empty
    const clsImages* list = nullptr;
    int32_t focus = 0;
    bool allowMultiSelect = false;
    bool grayscale = false;
    bool paintFocus = true;
    bool notShowSeries = false;
    bool notShowExam = false;
    int tDistance = 8;
    int tWidth = 98;
    int numX = 1;
    OLE_COLOR focusColor = 0, seriesColor = 0, selectionColor = 0, backColor = 0;
};
std::vector<AlbumStroke> AlbumCellFrame(OLE_COLOR color, const AlbumRect& r, bool dotted, bool grayscale,
                                        bool allowMultiSelect, int tDistance);
std::vector<AlbumStroke> AlbumFrameStrokes(const AlbumFrameInput& in);
// Draws strokes with GDI (system colours resolved); 1-pixel lines include their end points.
void DrawAlbumStrokes(HDC dc, const std::vector<AlbumStroke>& strokes);

// The colours of "AppOptions" and their defaults.
struct AlbumColors {
    OLE_COLOR focus = 0, series = 0, selection = 0;
};
AlbumColors AlbumDefaultColors(bool grayscale);

}  // namespace orvoview
