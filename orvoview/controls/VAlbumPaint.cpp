/*
 * Draws the album's decoration in two separate ways. Marks go straight to a cell's device context
 * through PaintAlbumMarks, which borrows the context's state and puts it back. Frames and group
 * boundaries are first computed by AlbumFrameStrokes as a list in surface coordinates, then drawn
 * by DrawAlbumStrokes in list order, so a later stroke covers an earlier one. Both passes over the
 * cells share one walk, once for series and once for exams.
 */
#include "orvoview/controls/VAlbumPaint.h"

#include <algorithm>
#include <cmath>

#include "orvoview/core/mdlWinApi.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_owner.h"

namespace orvoview {

namespace {

// A COLORREF keeps red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFFFF00
// is cyan.
constexpr COLORREF kGreen = 0x00FF00, kRed = 0x0000FF, kYellow = 0x00FFFF, kCyan = 0xFFFF00, kWhite = 0xFFFFFF;

COLORREF Rgb(int r, int g, int b) { return COLORREF(r | (g << 8) | (b << 16)); }

// A filled polygon with a black 1-pixel outline; pen, brush and raster op are put back.
void FilledPolygon(HDC dc, const POINT* pts, int n, COLORREF fill) {
    // The selections are declared after the pen and brush and so are destroyed before them; GDI
    // objects should not be deleted while still selected into a context.
    GdiObject pen(CreatePen(PS_SOLID, 1, 0));
    GdiObject brush(CreateSolidBrush(fill));
    SelectedObject usePen(dc, pen.Get());
    SelectedObject useBrush(dc, brush.Get());
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    Polygon(dc, pts, n);
    SetROP2(dc, oldRop);
}

// The square polygon (x, y)-(x + 5, y + 5) with its black outline, drawn as
// the two boxes it covers: the same pixels at a fraction of a polygon's cost,
// and every cell of every page draws one or two.
void DrawSquareMark(HDC dc, COLORREF color, int y, bool topLeft, const AlbumMarkStyle& s) {
    // FillRect leaves out the right and bottom edges, hence the 6 for a 6-pixel box. With a
    // 98-pixel width and tDistance 8, a is 5 and x0 is 88, so the mark covers columns 88 to 93.
    // Below a tDistance of 7 it moves 4 pixels nearer the corner.
    const int W = s.cellWidth, H = s.cellHeight, a = s.tDistance < 7 ? 1 : 5;
    const int x0 = topLeft ? 0 : W - a - 5, y0 = topLeft ? y : H - a - 5;
    const RECT outline{x0, y0, x0 + 6, y0 + 6}, inside{x0 + 1, y0 + 1, x0 + 5, y0 + 5};
    FillRect(dc, &outline, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // The DC's own brush colour: no brush made and deleted for each mark.
    const COLORREF old = SetDCBrushColor(dc, color);
    FillRect(dc, &inside, HBRUSH(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(dc, old);
}

void DrawText(HDC dc, HFONT font, COLORREF color, int x, int y, const String& text) {
    SelectedObject useFont(dc, font);
    const COLORREF oldColor = SetTextColor(dc, color);
    // Transparent mode keeps the picture visible between the glyph strokes.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, x, y, text.c_str(), int(text.size()));
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
}

}  // namespace

HFONT CreateAlbumMarkFont() {
    LOGFONTW lf{};
    // A positive height asks GDI for the height of the character cell, not of the glyphs alone.
    lf.lfHeight = 8;
    const String face = u"MS Sans Serif";
    // The copy stops one short of the array, so the zeroed structure supplies the terminator.
    for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
    // The caller owns the new font and has to delete it.
    return CreateFontIndirectW(&lf);
}

void PaintAlbumMF(HDC dc, int32_t largeFT, bool download, int cellWidth, int cellHeight) {
    if (download) {
        const int w = cellWidth - 1;
        // The download triangle hangs from the top edge near the right corner: for a width of 98
        // its corners are (83, 0), (89, 6) and (95, 0).
        const POINT p[3] = {{w - 14, 0}, {w - 8, 6}, {w - 2, 0}};
        FilledPolygon(dc, p, 3, kCyan);
        return;
    }
    const int h = cellHeight;
    // Here the triangle points right from the left edge, near the bottom. Its base at x = -1 falls
    // just outside the cell, so no black line shows along the edge.
    const POINT p[3] = {{-1, h - 15}, {5, h - 9}, {-1, h - 3}};
    FilledPolygon(dc, p, 3, largeFT == kFtDicom ? kGreen : kYellow);
}

RECT AlbumShowMarkRect(bool showImageNumber, int32_t currentFrame) {
    // The 15 pixels make room for the image number, so this condition has to match the one that
    // draws the number in PaintAlbumMarks.
    const int y = showImageNumber && currentFrame == 0 ? 15 : 0;
    return RECT{0, y, 6, y + 6};
}

bool AlbumMarksWanted(bool doNotPaint, bool formView, bool printPreview, bool albumEmpty, bool cellHasImage) {
    return !(doNotPaint && formView) && !printPreview && !albumEmpty && cellHasImage;
}

void PaintAlbumMarks(HDC dc, const clsImage& image, const AlbumMarkStyle& s) {
    // The mapping is reset so that marks are placed in pixels from the context's own corner.
    // RestoreDC must be reached on every path, so avoid an early return in between.
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    if (image.Compress != 0) DrawSquareMark(dc, image.Compress == 2 ? kGreen : kRed, 0, false, s);
    // The multi-frame and compression marks stand outside the import test and are drawn in import
    // mode too.
    if (image.NOF > 1) PaintAlbumMF(dc, image.LargeFT(), false, s.cellWidth, s.cellHeight);
    if (!s.importImage) {
        if (image.InReport && !s.reportLetter.empty())
            DrawText(dc, s.markFont, kYellow, s.cellWidth - 12, 0, s.reportLetter.substr(0, 1));
        if (s.showImageNumber && image.CurrentFrame == 0)
            DrawText(dc, s.markFont, kYellow, 0, 0, orvo::forms::FromUtf8(std::to_string(image.ImageNumber)));
        if (image.Show && !s.notShowCompression)
            DrawSquareMark(dc, s.grayscale ? Rgb(220, 220, 220) : Rgb(0, 120, 215),
                           AlbumShowMarkRect(s.showImageNumber, image.CurrentFrame).top, true, s);
    }
    RestoreDC(dc, saved);
}

std::vector<AlbumStroke> AlbumCellFrame(OLE_COLOR color, const AlbumRect& r, bool dotted, bool grayscale,
                                        bool allowMultiSelect, int tDistance) {
    const double L = r.left, T = r.top, W = r.width, H = r.height;
    std::vector<AlbumStroke> out;
    // With left 10 and width 98, the dotted pair has its left edges at 7 and 8. The solid 3-pixel
    // frame is centred on 8 and covers 7 to 9, so at a tDistance of 8 or more the dots fall on its
    // outer two pixels.
    if (dotted) {
        out.push_back({L - 3, T - 3, L + W + 2, T + H + 2, true, color, 1, true});
        out.push_back({L - 2, T - 2, L + W + 1, T + H + 1, true, color, 1, true});
    } else if (!grayscale) {
        // In narrow gaps the thick frame is drawn one pixel further in on each side.
        const double h = tDistance < 8 ? 1 : 0;
        out.push_back({L - 2 + h, T - 2 + h, L + W + 1 - h, T + H + 1 - h, true, color, 3, false});
    } else {
        out.push_back({L - 2, T - 2, L + W + 1, T + H + 1, true, color, 1, false});
        out.push_back({L - 1, T - 1, L + W, T + H, true, kWhite, 1, allowMultiSelect});
    }
    return out;
}

namespace {

// DrawGroupBracket: the lines of one boundary at cell n (from 1).
void Bracket(std::vector<AlbumStroke>& out, const AlbumFrameInput& in, int n, OLE_COLOR color, int k, bool closing) {
    const AlbumRect& c1 = in.cells[0];
    const AlbumRect& cn = in.cells[size_t(n - 1)];
    const double d = in.tDistance < 8 ? 1 : 0;
    const double X0 = c1.left - 4 + d, XL = cn.left - 4 + d;
    // The right end is the width of all columns plus half a gap: with tDistance 8, tWidth 98 and
    // numX 4 it is 428.
    const double XE = double(in.tDistance + in.tWidth) * in.numX + in.tDistance / 2.0;
    const double YT = cn.top - 4 + d, YB = cn.top + cn.height + 4 - d;
    auto line = [&](double x1, double y1, double x2, double y2) {
        out.push_back({x1, y1, x2, y2, false, color, 1, false});
    };
    // The closing form is one line under the whole row, used when the next group starts on the
    // following page.
    if (closing) {
        line(X0, YB - k, XE, YB - k);
        return;
    }
    // A group starting mid-row needs a step: a line under the earlier cells, a vertical before
    // cell n, then the top line to the right end. In the first column the top line alone is
    // enough.
    if (XL != X0) {
        line(XL - k, YT - k, XL - k, YB + 1 - k);
        line(X0, YB - k, XL, YB - k);
    }
    line(XL, YT - k, XE, YT - k);
}

// The walk over the cells for series (byExam false) or exam boundaries.
void Boundaries(std::vector<AlbumStroke>& out, const AlbumFrameInput& in, bool byExam, bool withFrames) {
    const clsImages& list = *in.list;
    const int32_t count = list.Count();
    auto key = [&](int32_t i) {
        const clsImage& r = list.Record(i);
        return byExam ? r.ExamID : r.SeriesNumber;
    };
    const OLE_COLOR first =
        byExam ? Rgb(255, 0, 0)
               : (in.grayscale ? OLE_COLOR(ShadeColor(int32_t(in.seriesColor), 45, false)) : Rgb(255, 128, 128));
    const OLE_COLOR second = byExam ? Rgb(160, 0, 0) : in.seriesColor;
    // The inset shifts one of the two colours a pixel up and left, so that they lie side by side.
    // Series and exams shift opposite ones.
    const int firstInset = byExam ? 1 : 0, secondInset = byExam ? 0 : 1;
    const bool walkGroups = byExam ? !in.notShowExam : !in.notShowSeries;
    int32_t prev = 0, firstGroup = 0;
    const int cellCount = int(in.tags.size());
    for (int u = 1; u <= cellCount; ++u) {
        const int32_t i = in.tags[size_t(u - 1)];
        // Empty cells and stale tags are skipped before Record is called, and prev keeps the group
        // of the last valid cell.
        if (i < 1 || i > count) continue;
        const clsImage& r = list.Record(i);
        if (withFrames) {
            const AlbumRect& rc = in.cells[size_t(u - 1)];
            const bool sel = in.allowMultiSelect && r.Selected;
            auto frame = [&](OLE_COLOR c, bool dotted) {
                for (const AlbumStroke& s :
                     AlbumCellFrame(c, rc, dotted, in.grayscale, in.allowMultiSelect, in.tDistance))
                    out.push_back(s);
            };
            if (sel) frame(in.selectionColor, false);
            if (i == in.focus) {
                if (!sel) {
                    // The background colour goes first over the same outline, to cover what was
                    // there before the focus colour is drawn.
                    frame(in.backColor, false);
                    frame(in.focusColor, false);
                } else {
                    frame(in.focusColor, true);
                }
            }
        }
        if (!walkGroups) continue;
        const int32_t s = key(i);
        const int32_t f = in.tags[0];
        // The group of the image just before the page tells whether the first cell continues it.
        // If the page starts at image 13, image 12 is asked, and a series running over from it
        // gets no bracket.
        if (f > 1 && f - 1 <= count) firstGroup = key(f - 1);
        else if (f == 1) firstGroup = key(1);
        if (s != prev && i != 1 && s != firstGroup) {
            Bracket(out, in, u, first, firstInset, false);
            Bracket(out, in, u, second, secondInset, false);
        }
        // Only the last cell looks ahead, since a change inside the page is marked by the cell
        // that starts the new group.
        if (u == cellCount && i < count && key(i + 1) != s) {
            Bracket(out, in, u, first, firstInset, true);
            Bracket(out, in, u, second, secondInset, true);
        }
        prev = s;
    }
}

}  // namespace

std::vector<AlbumStroke> AlbumFrameStrokes(const AlbumFrameInput& in) {
    std::vector<AlbumStroke> out;
    // The helpers read the first cell and tag without a check, so empty lists must stop here.
    // There must also be at least as many cells as tags, as both use the same index.
    if (!in.paintFocus || !in.list || in.list->Count() == 0 || in.cells.empty() || in.tags.empty()) return out;
    Boundaries(out, in, false, true);
    // The exam pass comes second so that its lines cover series lines at the same place. Frames
    // were added by the first pass and are not repeated.
    Boundaries(out, in, true, false);
    return out;
}

void DrawAlbumStrokes(HDC dc, const std::vector<AlbumStroke>& strokes) {
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    for (const AlbumStroke& s : strokes) {
        const COLORREF c = orvo::forms::TranslateColor(s.color);
        GdiObject pen(CreatePen(s.dotted ? PS_DOT : PS_SOLID, s.width, c));
        SelectedObject usePen(dc, pen.Get());
        // Half gaps give fractions, and floor rounds them down on both sides of zero: 108.5
        // becomes 108 and -2.5 becomes -3, where a plain cast would give -2.
        const int x1 = int(std::floor(s.x1)), y1 = int(std::floor(s.y1));
        const int x2 = int(std::floor(s.x2)), y2 = int(std::floor(s.y2));
        if (s.box) {
            SelectedObject noBrush(dc, GetStockObject(NULL_BRUSH));
            // Rectangle leaves out its right and bottom edges, so 1 is added to make both corners
            // part of the outline.
            Rectangle(dc, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
            continue;
        }
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
        SetPixel(dc, x2, y2, c);  // the runtime's lines include their end point
    }
    SetROP2(dc, oldRop);
}

AlbumColors AlbumDefaultColors(bool grayscale) {
    AlbumColors c;
    c.focus = grayscale ? 0 : Rgb(0, 120, 215);
    c.series = grayscale ? 0xFFFFFF : Rgb(255, 192, 192);
    c.selection = grayscale ? Rgb(128, 128, 128) : Rgb(0, 239, 239);
    return c;
}

}  // namespace orvoview
