// The album's marks drawn with our GDI into an offscreen cell, sampled by
// pixel; the frames and boundary lines as strokes, then drawn.
#include <gtest/gtest.h>

#include "orvoview/controls/VAlbumPaint.h"
#include "platform/win32/gdi_owner.h"
#include "valbum_support.h"

using namespace album_test;

namespace {

// Checks the album's drawing in two ways. Marks go from PaintAlbumMarks or PaintAlbumMF straight
// into a Cell, a grey bitmap whose pixels are then compared with expected colours. Frames and
// boundaries come from AlbumFrameStrokes as a list of strokes computed from the input Grid builds,
// so those checks count and compare strokes without a surface; one frame is finally drawn through
// DrawAlbumStrokes. A COLORREF holds blue, green and red from high byte to low, so 0x0000FF is
// red.
constexpr COLORREF kBack = 0x404040, kGreen = 0x00FF00, kRed = 0x0000FF, kYellow = 0x00FFFF, kBlack = 0;
constexpr COLORREF kShown = 0xD77800;  // RGB(0, 120, 215)

// A 32-bit offscreen cell filled with a grey.
class Cell {
public:
    Cell(int w, int h) : w_(w), h_(h), dc_(CreateCompatibleDC(0)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A positive height makes the bitmap bottom-up in memory, but GetPixel takes device
        // coordinates, so y = 0 is still the top row.
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bmp_ = GdiObject(CreateDIBSection(dc_.Get(), &bi, DIB_RGB_COLORS, &bits, 0, 0));
        old_ = SelectObject(dc_.Get(), bmp_.Get());
        GdiObject brush(CreateSolidBrush(kBack));
        RECT r{0, 0, w, h};
        FillRect(dc_.Get(), &r, HBRUSH(brush.Get()));
    }
    // The bitmap has to leave the DC first, because GDI does not delete a bitmap that is still
    // selected. Members are then destroyed in reverse order, bmp_ before dc_.
    ~Cell() { SelectObject(dc_.Get(), old_); }
    HDC dc() const { return dc_.Get(); }
    // Outside the bitmap GetPixel returns CLR_INVALID, which the mask turns into white, a colour
    // none of the constants above has.
    COLORREF At(int x, int y) const { return GetPixel(dc_.Get(), x, y) & 0xFFFFFF; }
    // Both corners are inclusive: (0, 0, 97, 79) covers a whole 98 x 80 cell.
    bool AnyIn(int x0, int y0, int x1, int y1, COLORREF c) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (At(x, y) == c) return true;
        return false;
    }
    // Text may be smoothed: a pixel leaning to yellow over the grey.
    bool AnyYellowish(int x0, int y0, int x1, int y1) const {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const COLORREF c = At(x, y);
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                // An even blend of yellow and the 0x40 grey has red and green near 0x9F and blue
                // 0x20, so it passes; the plain grey fails on red.
                if (r > 0x90 && g > 0x90 && b < 0x50) return true;
            }
        return false;
    }

private:
    int w_, h_;
    OwnedDC dc_;
    GdiObject bmp_;
    HGDIOBJ old_ = 0;
};

AlbumMarkStyle Style(int tDistance = 8) {
    AlbumMarkStyle s;
    s.cellWidth = 98;
    s.cellHeight = 80;
    s.tDistance = tDistance;
    return s;
}

TEST(VAlbumPaint, CompressionSquareColourAndCorner) {
    struct Case {
        int16_t compress;
        int tDistance;
        COLORREF fill;
        int corner;  // the square's bottom-right corner is (W - corner, H - corner)
    } cases[] = {{2, 8, kGreen, 5}, {1, 8, kRed, 5}, {2, 6, kGreen, 1}, {-1, 8, kRed, 5}};
    // With corner 5 the square's outline is sampled at (93, 75) and (88, 70) and its fill at (91,
    // 73).
    for (const Case& c : cases) {
        Cell cell(98, 80);
        clsImage img;
        img.Compress = c.compress;
        PaintAlbumMarks(cell.dc(), img, Style(c.tDistance));
        const int cx = 98 - c.corner, cy = 80 - c.corner;
        EXPECT_EQ(cell.At(cx - 2, cy - 2), c.fill) << c.compress << " " << c.tDistance;
        EXPECT_EQ(cell.At(cx, cy), kBlack);
        EXPECT_EQ(cell.At(cx - 5, cy - 5), kBlack);
        // With corner 1 the outline is on the cell's last pixel, (97, 79), and the next one would
        // lie outside the bitmap.
        if (c.corner > 1) {
            EXPECT_EQ(cell.At(cx + 1, cy + 1), kBack);
        }
    }
    Cell none(98, 80);
    clsImage img;
    PaintAlbumMarks(none.dc(), img, Style());
    // An image whose Compress is left at its default gets no square, so no black outline may
    // appear anywhere.
    EXPECT_FALSE(none.AnyIn(0, 0, 97, 79, kBlack));
}

TEST(VAlbumPaint, MultiFrameTriangleColours) {
    for (int ft : {int(kFtDicom), int(kFtAvi)}) {
        Cell cell(98, 80);
        clsImage img;
        img.NOF = 12;
        img.SetLargeFT(ft);
        PaintAlbumMarks(cell.dc(), img, Style());
        EXPECT_EQ(cell.At(1, 80 - 9), ft == kFtDicom ? kGreen : kYellow) << ft;
        EXPECT_EQ(cell.At(20, 80 - 9), kBack);
    }
    Cell one(98, 80);
    clsImage single;
    single.NOF = 1;
    PaintAlbumMarks(one.dc(), single, Style());
    EXPECT_EQ(one.At(1, 80 - 9), kBack);
    Cell dl(98, 80);
    // With the third argument true the mark is cyan and sits near the top right corner, sampled at
    // (89, 2), even for the DICOM type that is green above.
    PaintAlbumMF(dl.dc(), kFtDicom, true, 98, 80);
    EXPECT_EQ(dl.At(97 - 8, 2), 0xFFFF00u);  // cyan
}

TEST(VAlbumPaint, ReportLetterIsYellowExceptInImportMode) {
    HFONT font = CreateAlbumMarkFont();
    for (bool import : {false, true}) {
        Cell cell(98, 80);
        clsImage img;
        img.InReport = true;
        AlbumMarkStyle s = Style();
        s.markFont = font;
        s.importImage = import;
        PaintAlbumMarks(cell.dc(), img, s);
        // The range spans x 86 to 97 and y 0 to 10, the top right corner where the letter is
        // expected.
        EXPECT_EQ(cell.AnyYellowish(98 - 12, 0, 97, 10), !import) << import;
    }
    DeleteObject(font);
}

TEST(VAlbumPaint, ImageNumberMovesTheShownSquareDown) {
    HFONT font = CreateAlbumMarkFont();
    struct Case {
        bool number;
        int32_t frame;
        int squareY;
    } cases[] = {{true, 0, 15}, {false, 0, 0}, {true, 3, 0}};
    for (const Case& c : cases) {
        Cell cell(98, 80);
        clsImage img;
        img.Show = true;
        img.ImageNumber = 47;
        img.CurrentFrame = c.frame;
        AlbumMarkStyle s = Style();
        s.markFont = font;
        s.showImageNumber = c.number;
        PaintAlbumMarks(cell.dc(), img, s);
        EXPECT_EQ(cell.At(2, c.squareY + 2), kShown) << c.number << " " << c.frame;
        EXPECT_EQ(cell.AnyYellowish(0, 0, 20, 9), c.number && c.frame == 0);
    }
    // NotShowCompression hides the shown square.
    Cell cell(98, 80);
    clsImage img;
    img.Show = true;
    AlbumMarkStyle s = Style();
    s.notShowCompression = true;
    PaintAlbumMarks(cell.dc(), img, s);
    EXPECT_EQ(cell.At(2, 2), kBack);
    DeleteObject(font);
}

// The first two flags refuse the marks only together, the third and fourth each do so alone, and
// the last must be true.
TEST(VAlbumPaint, MarksAreSkippedWhereTheyMustNotShow) {
    EXPECT_TRUE(AlbumMarksWanted(false, true, false, false, true));
    EXPECT_TRUE(AlbumMarksWanted(true, false, false, false, true));  // DoNotPaint only in the viewer
    EXPECT_FALSE(AlbumMarksWanted(true, true, false, false, true));
    EXPECT_FALSE(AlbumMarksWanted(false, false, true, false, true));
    EXPECT_FALSE(AlbumMarksWanted(false, false, false, true, true));
    EXPECT_FALSE(AlbumMarksWanted(false, false, false, false, false));
}

// A 3 x 2 grid of 98 x 80 cells with gap 8 and the images it shows.
AlbumFrameInput Grid(const clsImages& list, int first) {
    AlbumFrameInput in;
    AlbumGeometry g;
    for (int n = 1; n <= 6; ++n) {
        in.cells.push_back(AlbumCellRect(g, 3, n));
        // The page runs on from its first image: with first = 4, cell 4 shows image 7. A cell past
        // the end of the list gets tag 0.
        const int i = first + n - 1;
        in.tags.push_back(i <= list.Count() ? i : 0);
    }
    // Only the address is kept, so the caller's list must outlive the returned input.
    in.list = &list;
    in.numX = 3;
    in.seriesColor = 0xC0C0FF;
    in.notShowExam = true;
    return in;
}

// Counts the horizontal line strokes at exactly this height; boxes and vertical lines are left
// out.
int Openings(const std::vector<AlbumStroke>& s, double y) {
    int n = 0;
    for (const AlbumStroke& k : s)
        if (!k.box && k.y1 == y && k.y2 == y) ++n;
    return n;
}

TEST(VAlbumPaint, SeriesBoundaries) {
    auto list = MakeList(12, [](clsImage& img, int i) { img.SeriesNumber = i <= 6 ? 1 : 2; });
    // First page: no opening at cell 1; the full last row closes under itself.
    auto strokes = AlbumFrameStrokes(Grid(*list, 1));
    // Top gap 8, one row pitch 88 (cell 80 plus gap 8), the second row's height 80, then half a
    // gap: 180. A boundary is two strokes one pixel apart, hence the second check at 179.
    const double yb = 8 + 88 + 80 + 4;  // under row 2
    EXPECT_EQ(Openings(strokes, 8 - 4), 0);
    EXPECT_EQ(Openings(strokes, yb), 1);
    EXPECT_EQ(Openings(strokes, yb - 1), 1);
    // A page beginning at the new series opens at cell 1, one inside a series does not.
    strokes = AlbumFrameStrokes(Grid(*list, 7));
    EXPECT_EQ(Openings(strokes, 8 - 4), 1);
    strokes = AlbumFrameStrokes(Grid(*list, 4));
    EXPECT_EQ(Openings(strokes, 8 - 4), 0);
    EXPECT_EQ(Openings(strokes, 8 + 88 - 4), 1);  // image 7 in cell 4, first column
    // Exam boundaries only: red lines.
    auto exams = MakeList(12, [](clsImage& img, int i) { img.ExamID = i <= 4 ? 1 : 2; });
    AlbumFrameInput in = Grid(*exams, 1);
    in.notShowExam = false;
    in.notShowSeries = true;
    strokes = AlbumFrameStrokes(in);
    // Without this the colour loop would pass on an empty list.
    ASSERT_FALSE(strokes.empty());
    for (const AlbumStroke& s : strokes) EXPECT_TRUE(s.color == 0x0000FF || s.color == 0x0000A0);
    // Image 5 in cell 2 (second column): a step with a vertical line.
    int verticals = 0;
    // The exam changes between images 4 and 5, in the middle of the second row, so the line has to
    // run down between two cells, again as a pair of strokes.
    for (const AlbumStroke& s : strokes) verticals += s.x1 == s.x2 ? 1 : 0;
    EXPECT_EQ(verticals, 2);
}

TEST(VAlbumPaint, FocusAndSelectionFrames) {
    auto list = MakeList(6);
    list->Item(2)->Selected = list->Item(3)->Selected = true;
    AlbumFrameInput in = Grid(*list, 1);
    in.focus = 3;
    in.allowMultiSelect = true;
    in.focusColor = 0xD77800;
    in.selectionColor = 0xEFEF00;
    auto strokes = AlbumFrameStrokes(in);
    int dotted = 0, selection = 0;
    for (const AlbumStroke& s : strokes) {
        dotted += s.dotted ? 1 : 0;
        selection += s.color == in.selectionColor ? 1 : 0;
    }
    EXPECT_EQ(dotted, 2);         // the focus over a selected image
    EXPECT_EQ(selection, 2);      // images 2 and 3
    in.allowMultiSelect = false;  // no selection frames without multi-selection
    strokes = AlbumFrameStrokes(in);
    for (const AlbumStroke& s : strokes) EXPECT_NE(s.color, in.selectionColor);
    // All six images share one exam and series, so with the focus off as well no boundary is left
    // to draw.
    in.paintFocus = false;
    EXPECT_TRUE(AlbumFrameStrokes(in).empty());
    // Drawn: the solid focus frame lies in the gap around the cell.
    Cell surface(340, 200);
    AlbumRect r = in.cells[0];
    DrawAlbumStrokes(surface.dc(), AlbumCellFrame(0xD77800, r, false, false, false, 8));
    // This and the next probe look at the second pixel outside the cell, on its left and below it;
    // the last one shows that the inside stays untouched.
    EXPECT_EQ(surface.At(r.left - 2, r.top + 40), kShown);
    EXPECT_EQ(surface.At(r.left + 40, r.top + r.height + 1), kShown);
    EXPECT_EQ(surface.At(r.left + 40, r.top + 40), kBack);
}

}  // namespace
