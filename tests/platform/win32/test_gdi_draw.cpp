// Pixel-exact checks of GDI's drawing rules on our own rasteriser.
#include "gdi_util.h"

#include <climits>
#include <functional>
#include <future>
#include <iterator>
#include <random>
#include <thread>

using namespace gdi_test;

TEST(GdiDraw, RectangleLeavesOutRightAndBottomEdges) {
    Canvas c(8, 6);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, brush);
    ASSERT_TRUE(Rectangle(c.dc, 1, 1, 6, 5));
    EXPECT_EQ(c.Map(kBlack),
              "........\n"
              ".#####..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".#####..\n"
              "........\n");
    EXPECT_EQ(c.Map(kBlue),
              "........\n"
              "........\n"
              "..###...\n"
              "..###...\n"
              "........\n"
              "........\n");
    // Without a pen GDI fills one pixel less on the right and at the bottom.
    c.Clear(kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.Map(kBlue),
              "........\n"
              ".####...\n"
              ".####...\n"
              ".####...\n"
              "........\n"
              "........\n");
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiDraw, LineToLeavesOutTheLastPixel) {
    struct Case {
        POINT a, b;
        const char* map;
    } cases[] = {
        {{0, 1}, {5, 1}, ".....\n#####\n.....\n.....\n.....\n"},  // horizontal, 5 of 6 pixels
        {{4, 1}, {0, 1}, ".....\n.####\n.....\n.....\n.....\n"},  // right to left
        {{2, 0}, {2, 4}, "..#..\n..#..\n..#..\n..#..\n.....\n"},  // vertical
        {{0, 0}, {4, 4}, "#....\n.#...\n..#..\n...#.\n.....\n"},  // 45 degrees
        {{4, 0}, {0, 4}, "....#\n...#.\n..#..\n.#...\n.....\n"},  // the other diagonal
        {{1, 1}, {1, 1}, ".....\n.....\n.....\n.....\n.....\n"},  // zero length draws nothing
    };
    for (const auto& k : cases) {
        Canvas c(5, 5);
        MoveToEx(c.dc, k.a.x, k.a.y, nullptr);
        ASSERT_TRUE(LineTo(c.dc, k.b.x, k.b.y));
        EXPECT_EQ(c.Map(kBlack), k.map) << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y;
        POINT pos;
        GetCurrentPositionEx(c.dc, &pos);
        EXPECT_EQ(pos.x, k.b.x);
        EXPECT_EQ(pos.y, k.b.y);
    }
}

TEST(GdiDraw, ShallowLineIsBresenham) {
    Canvas c(9, 3);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 8, 2);
    // Every column exactly once, y stepping at the midpoints.
    EXPECT_EQ(c.Map(kBlack),
              "###......\n"
              "...####..\n"
              ".......#.\n");
}

TEST(GdiDraw, PolylineClosedOutlineHasNoGapsOrDoubles) {
    Canvas c(6, 6);
    SetROP2(c.dc, R2_XORPEN);
    HPEN white = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    SelectObject(c.dc, white);
    POINT pts[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}};
    Polyline(c.dc, pts, 5);
    // XOR with white: a pixel drawn twice would come back white.
    EXPECT_EQ(c.Map(kBlack),
              "......\n"
              ".####.\n"
              ".#..#.\n"
              ".#..#.\n"
              ".####.\n"
              "......\n");
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(white);
}

TEST(GdiDraw, NotXorPenTwiceRestoresThePicture) {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t v = uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40;
            std::memcpy(c.Row(y) + 4 * x, &v, 4);
        }
    std::vector<uint8_t> before(c.bits, c.bits + c.stride * c.h);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 30, 90));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    SetROP2(c.dc, R2_NOTXORPEN);
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(c.dc, 1, 2, nullptr);
        LineTo(c.dc, 14, 11);
        Ellipse(c.dc, 3, 3, 13, 12);
        if (pass == 0) {
            EXPECT_NE(0, std::memcmp(before.data(), c.bits, before.size()));
        }
    }
    EXPECT_EQ(0, std::memcmp(before.data(), c.bits, before.size()));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiDraw, RasterOpsOnPenColour) {
    struct Case {
        int rop;
        uint32_t dst, expect;
    } cases[] = {
        {R2_COPYPEN, 0x123456, 0x00FF00}, {R2_XORPEN, 0x00FFFF, 0x0000FF},   {R2_NOT, 0x0F0F0F, 0xF0F0F0},
        {R2_MASKPEN, 0x33FF33, 0x00FF00}, {R2_BLACK, 0x123456, 0x000000},    {R2_WHITE, 0x123456, 0xFFFFFF},
        {R2_NOP, 0x123456, 0x123456},     {R2_MERGEPEN, 0x800000, 0x80FF00},
    };
    for (const auto& k : cases) {
        Canvas c(3, 1);
        c.Clear(k.dst);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
        SelectObject(c.dc, pen);
        SetROP2(c.dc, k.rop);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 3, 0);
        EXPECT_EQ(c.Px(1, 0), k.expect) << "rop " << k.rop;
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(GdiDraw, PolygonFillModes) {
    // A pentagram: ALTERNATE leaves the centre empty, WINDING fills it.
    POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas c(21, 21);
        SelectObject(c.dc, GetStockObject(NULL_PEN));
        SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(c.dc, mode);
        ASSERT_TRUE(Polygon(c.dc, star, 5));
        EXPECT_EQ(c.Px(10, 10), mode == WINDING ? kBlack : kWhite) << mode;
        EXPECT_EQ(c.Px(10, 3), kBlack);  // a point of the star
        EXPECT_EQ(c.Px(1, 18), kWhite);  // outside
    }
}

TEST(GdiDraw, EllipseIsSymmetricAndInsideItsBox) {
    Canvas c(14, 10);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc, 1, 1, 13, 9);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x) {
            bool in = c.Px(x, y) == kBlack;
            if (x < 1 || x > 12 || y < 1 || y > 8) {
                EXPECT_FALSE(in) << x << "," << y;
                continue;
            }
            EXPECT_EQ(in, c.Px(13 - x, y) == kBlack) << "mirror x at " << x << "," << y;
            EXPECT_EQ(in, c.Px(x, 9 - y) == kBlack) << "mirror y at " << x << "," << y;
        }
    // The box's right and bottom edges are left out, as for Rectangle.
    EXPECT_EQ(c.Px(1, 4), kBlack);
    EXPECT_EQ(c.Px(12, 4), kBlack);
    EXPECT_EQ(c.Px(6, 1), kBlack);
    EXPECT_EQ(c.Px(6, 8), kBlack);
    EXPECT_EQ(c.Px(1, 1), kWhite);
}

TEST(GdiDraw, DottedPenAndHatchedBrushFollowTheirPatterns) {
    Canvas c(24, 1);
    HPEN dot = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    SelectObject(c.dc, dot);
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 24, 0);
    EXPECT_EQ(c.Map(kBlack), "###...###...###...###...\n");
    // OPAQUE fills the gaps with the background colour.
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(255, 0, 0));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 24, 0);
    EXPECT_EQ(c.Map(kRed), "...###...###...###...###\n");
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);

    Canvas h(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0));
    SetBkMode(h.dc, TRANSPARENT);
    RECT r{0, 0, 16, 16};
    FillRect(h.dc, &r, hatch);
    // "/" lines: x + y constant along a line, one line every 8 pixels.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(h.Px(x, y) == kBlack, h.Px((x + 1) % 16, (y + 15) % 16) == kBlack) << x << "," << y;
    int dark = 0;
    for (int x = 0; x < 8; ++x) dark += h.Px(x, 0) == kBlack;
    EXPECT_EQ(dark, 1);
    // The brush origin moves the pattern with it.
    Canvas moved(16, 16);
    SetBkMode(moved.dc, TRANSPARENT);
    SetBrushOrgEx(moved.dc, 3, 0, nullptr);
    FillRect(moved.dc, &r, hatch);
    for (int x = 0; x < 13; ++x) EXPECT_EQ(moved.Px(x + 3, 5), h.Px(x, 5)) << x;
    DeleteObject(hatch);
}

// A clip changes which pixels of a one-pixel line are set, never where they
// fall or how the style runs: inside any clip the line is the unclipped one.
TEST(GdiDraw, ThinLinesThroughAClipSetTheUnclippedLinesPixels) {
    std::mt19937 random(7);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const struct {
        int style;
        int bkMode;
    } pens[] = {{PS_SOLID, TRANSPARENT}, {PS_DOT, TRANSPARENT}, {PS_DOT, OPAQUE}, {PS_DASHDOTDOT, OPAQUE}};
    for (int round = 0; round < 160; ++round) {
        const auto& pen = pens[size_t(round) % std::size(pens)];
        std::vector<POINT> pts(size_t(any(2, 5)));
        // Some far outside the picture, some long enough to be cut before they are walked.
        for (POINT& p : pts)
            p = round % 10 == 9 ? POINT{any(-9000, 9000), any(-9000, 9000)} : POINT{any(-40, 120), any(-40, 120)};
        // Along rows and columns only (a localizer's lines), both ways.
        if (round % 3 == 1)
            for (size_t i = 1; i < pts.size(); ++i) (i % 2 ? pts[i].y : pts[i].x) = i % 2 ? pts[i - 1].y : pts[i - 1].x;
        std::vector<RECT> boxes(size_t(any(1, 3)));
        for (RECT& r : boxes) {
            r.left = any(0, 70);
            r.top = any(0, 70);
            r.right = r.left + any(1, 40);
            r.bottom = r.top + any(1, 40);
        }
        // A line along a box's edge, just inside or just outside it.
        if (round % 10 == 5) {
            boxes.resize(1);
            const RECT& b = boxes[0];
            const int k = (round / 10) % 4, across[4] = {b.top - 1, b.top, b.bottom - 1, b.bottom},
                      down[4] = {b.left - 1, b.left, b.right - 1, b.right};
            const bool alongRow = (round / 40) % 2 == 0;
            pts = alongRow ? std::vector<POINT>{{-5, across[k]}, {90, across[k]}}
                           : std::vector<POINT>{{down[k], -5}, {down[k], 90}};
            if ((round / 80) % 2) std::swap(pts[0], pts[1]);
        }
        // The 8-bit picture sets pixel by pixel: the 32-bit ones must agree with it.
        Canvas whole(80, 80), clipped(80, 80), indexed(80, 80, 8, {{255, 255, 255, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}});
        for (Canvas* c : {&whole, &clipped, &indexed}) {
            HPEN h = CreatePen(pen.style, 0, RGB(0, 0, 255));
            SelectObject(c->dc, h);
            SetBkMode(c->dc, pen.bkMode);
            SetBkColor(c->dc, RGB(255, 0, 0));
            if (c == &clipped) {
                HRGN rgn = CreateRectRgn(0, 0, 0, 0);
                for (const RECT& r : boxes) {
                    HRGN one = CreateRectRgnIndirect(&r);
                    CombineRgn(rgn, rgn, one, RGN_OR);
                    DeleteObject(one);
                }
                SelectClipRgn(c->dc, rgn);
                DeleteObject(rgn);
            }
            Polyline(c->dc, pts.data(), int(pts.size()));
            SelectObject(c->dc, GetStockObject(BLACK_PEN));
            DeleteObject(h);
        }
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                bool in = false;
                for (const RECT& r : boxes) in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                ASSERT_EQ(clipped.Px(x, y), in ? whole.Px(x, y) : 0xFFFFFFu)
                    << "round " << round << " at " << x << "," << y;
                const uint32_t colour[3] = {0xFFFFFF, 0x0000FF, 0xFF0000};
                ASSERT_EQ(whole.Px(x, y), colour[indexed.Px(x, y)]) << "round " << round << " at " << x << "," << y;
            }
    }
}

TEST(GdiDraw, WidePenAndInsideFrame) {
    Canvas c(12, 12);
    HPEN inside = CreatePen(PS_INSIDEFRAME, 3, RGB(0, 0, 0));
    SelectObject(c.dc, inside);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 1, 1, 11, 11);
    // The band stays inside the box: columns 1..3 and 8..10 on the middle row.
    EXPECT_EQ(c.Map(kBlack).substr(6 * 13, 13), ".###....###.\n");
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(inside);

    Canvas w(12, 5);
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(w.dc, wide);
    MoveToEx(w.dc, 3, 2, nullptr);
    LineTo(w.dc, 8, 2);
    EXPECT_EQ(w.Px(5, 1), kBlack);
    EXPECT_EQ(w.Px(5, 3), kBlack);
    EXPECT_EQ(w.Px(5, 0), kWhite);
    EXPECT_EQ(w.Px(5, 4), kWhite);
    SelectObject(w.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

// Wide strokes repeat from paint to paint (a scale bar's ticks): each must
// come out as it does drawn for the first time, whatever was stroked before
// with nearly the same line, pen or clip.
TEST(GdiDraw, WideStrokesDrawnAgainMatchTheirFirstDrawing) {
    struct Stroke {
        int x0, y0, x1, y1, width;
        bool flat;
        RECT clip;
    };
    const RECT all{0, 0, 24, 16};
    const std::vector<Stroke> strokes = {
        {4, 8, 18, 8, 3, false, all}, {4, 8, 18, 8, 4, false, all},
        {4, 8, 18, 8, 3, true, all},  {4, 8, 18, 8, 3, false, {0, 0, 12, 16}},
        {5, 8, 19, 8, 3, false, all}, {4, 8, 18, 9, 3, false, all},
        {8, 2, 8, 14, 5, false, all}, {3, 3, 20, 13, 6, true, {2, 2, 22, 12}},
    };
    auto draw = [](const Stroke& k) {
        Canvas c(24, 16);
        LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
        HPEN pen = k.flat ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, DWORD(k.width), &lb, 0, nullptr)
                          : CreatePen(PS_SOLID, k.width, RGB(0, 0, 0));
        SelectObject(c.dc, pen);
        IntersectClipRect(c.dc, k.clip.left, k.clip.top, k.clip.right, k.clip.bottom);
        MoveToEx(c.dc, k.x0, k.y0, nullptr);
        LineTo(c.dc, k.x1, k.y1);
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
        return c.Map(kBlack);
    };
    std::vector<std::string> first(strokes.size());  // each on a thread that has stroked nothing before
    for (size_t i = 0; i < strokes.size(); ++i) {
        std::thread([&] { first[i] = draw(strokes[i]); }).join();
        ASSERT_NE(first[i].find('#'), std::string::npos) << i;
    }
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < strokes.size(); ++i) EXPECT_EQ(draw(strokes[i]), first[i]) << round << " " << i;
}

TEST(GdiDraw, PenWiderThanAnyIntCoversTheCanvas) {
    // A record may carry any pen width: strokes grow the clip box by it and
    // double it in ints, so past the int range they must still cover the canvas.
    const struct {
        const char* what;
        int width;
        std::function<void(HDC)> draw;
    } cases[] = {
        {"line", INT_MAX, [](HDC dc) { MoveToEx(dc, 2, 2, nullptr), LineTo(dc, 6, 4); }},
        {"polyline", INT_MAX - 64,
         [](HDC dc) {
             const POINT p[3] = {{1, 1}, {6, 1}, {6, 4}};
             Polyline(dc, p, 3);
         }},
        {"rectangle", INT_MAX, [](HDC dc) { Rectangle(dc, 2, 2, 6, 4); }},
        {"ellipse", INT_MAX, [](HDC dc) { Ellipse(dc, 2, 2, 6, 4); }},
    };
    for (const auto& k : cases) {
        Canvas c(8, 6);
        HPEN wide = CreatePen(PS_SOLID, k.width, RGB(0, 0, 0));
        SelectObject(c.dc, wide);
        SelectObject(c.dc, GetStockObject(NULL_BRUSH));
        k.draw(c.dc);
        EXPECT_EQ(c.Px(0, 0), kBlack) << k.what;
        EXPECT_EQ(c.Px(7, 5), kBlack) << k.what;
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(wide);
    }
}

TEST(GdiDraw, EightBitDibTakesNearestPaletteIndex) {
    std::vector<RGBQUAD> gray;
    for (int i = 0; i < 256; ++i) gray.push_back({BYTE(i), BYTE(i), BYTE(i), 0});
    Canvas c(8, 8, 8, gray);
    HBRUSH brush = CreateSolidBrush(RGB(100, 100, 100));
    SelectObject(c.dc, brush);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    Rectangle(c.dc, 0, 0, 6, 6);
    EXPECT_EQ(c.Px(0, 0), 255u);
    EXPECT_EQ(c.Px(2, 2), 100u);
    EXPECT_EQ(c.Px(7, 7), 0u);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(100, 100, 100));
    EXPECT_EQ(SetPixel(c.dc, 7, 7, RGB(10, 12, 11)), RGB(11, 11, 11));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(GdiDraw, PixelsAndBadHandles) {
    Canvas c(4, 4);
    EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    // Device row 0 is the last row in the memory of a bottom-up DIB.
    EXPECT_EQ(c.Px(0, 0), 0x010203u);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc, -1, 0, 0), CLR_INVALID);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_FALSE(LineTo(pen, 1, 1));                 // a pen is not a DC
    EXPECT_EQ(SelectObject(c.dc, 0x12345678u), 0u);  // made-up handle
    EXPECT_FALSE(Rectangle(0, 0, 0, 1, 1));
    DeleteObject(pen);
    EXPECT_FALSE(DeleteObject(pen));  // already gone
}

// A DC in constant use is found again quickly; once deleted, its handle is
// refused on this thread and on one that used it before, and the DCs made
// next (which may take its place in the table) draw only into their own bitmaps.
TEST(GdiDraw, DeletedDCsAreRefusedEverywhere) {
    for (int round = 0; round < 3; ++round) {
        auto* a = new Canvas(4, 4);
        Canvas b(4, 4);
        const HDC gone = a->dc;
        EXPECT_EQ(SetPixel(gone, 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
        EXPECT_EQ(SetPixel(b.dc, 1, 1, RGB(4, 5, 6)), RGB(4, 5, 6));
        EXPECT_EQ(GetPixel(gone, 1, 1), RGB(1, 2, 3));
        // Another thread uses the DC before and after it goes.
        std::promise<COLORREF> before, after;
        std::promise<void> deleted;
        std::thread other([&] {
            before.set_value(GetPixel(gone, 1, 1));
            deleted.get_future().wait();
            after.set_value(GetPixel(gone, 1, 1));
        });
        EXPECT_EQ(before.get_future().get(), RGB(1, 2, 3));
        delete a;  // DeleteDC
        deleted.set_value();
        EXPECT_EQ(after.get_future().get(), CLR_INVALID);
        other.join();
        SetLastError(0);
        EXPECT_EQ(SetPixel(gone, 1, 1, RGB(7, 8, 9)), CLR_INVALID);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        Canvas next(4, 4);
        EXPECT_EQ(SetPixel(next.dc, 2, 2, RGB(9, 9, 9)), RGB(9, 9, 9));
        EXPECT_EQ(next.Px(2, 2), 0x090909u);
        EXPECT_EQ(next.Px(1, 1), kWhite);
        EXPECT_EQ(b.Px(1, 1), 0x040506u);
        EXPECT_EQ(b.Px(2, 2), kWhite);
    }
}

TEST(GdiDraw, DrawEdgeRaisedAndSunken) {
    Canvas c(6, 6);
    RECT r{0, 0, 6, 6};
    ASSERT_TRUE(DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 4);
    // Light on the top-left, dark on the bottom-right.
    uint32_t tl = c.Px(0, 0), br = c.Px(5, 5);
    EXPECT_GT(tl & 0xFF, br & 0xFF);
    Canvas s(6, 6);
    RECT r2{0, 0, 6, 6};
    DrawEdge(s.dc, &r2, BDR_SUNKENOUTER, BF_RECT);
    EXPECT_LT(s.Px(0, 0) & 0xFF, s.Px(5, 5) & 0xFF);
}

TEST(GdiDraw, PieChordArcAndRoundRect) {
    struct Case {
        BOOL (*fn)(HDC, int, int, int, int, int, int, int, int);
        const char* name;
        bool centreOfQuadrant, nearChordLine, otherQuadrant;
    } cases[] = {
        {Pie, "Pie", true, true, false}, {Chord, "Chord", true, false, false}, {Arc, "Arc", false, false, false}};
    for (const auto& k : cases) {
        Canvas c(21, 21);
        SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
        // From east counter-clockwise to north: the top-right quarter.
        ASSERT_TRUE(k.fn(c.dc, 0, 0, 20, 20, 20, 10, 10, 0)) << k.name;
        EXPECT_EQ(c.Px(15, 5) == kBlack, k.centreOfQuadrant) << k.name;
        EXPECT_EQ(c.Px(12, 8) == kBlack, k.nearChordLine) << k.name;
        EXPECT_EQ(c.Px(5, 15) == kBlack, k.otherQuadrant) << k.name;
        EXPECT_EQ(c.Px(19, 9), kBlack) << k.name << ": the outline reaches the start point";
        EXPECT_EQ(c.Px(5, 5), kWhite) << k.name;
    }
    Canvas r(20, 20);
    SelectObject(r.dc, GetStockObject(BLACK_BRUSH));
    RoundRect(r.dc, 0, 0, 20, 20, 8, 8);
    EXPECT_EQ(r.Px(0, 0), kWhite);
    EXPECT_EQ(r.Px(19, 19), kWhite);
    EXPECT_EQ(r.Px(10, 0), kBlack);
    EXPECT_EQ(r.Px(0, 10), kBlack);
}

TEST(GdiDraw, DottedEllipseKeepsGapsAndStaysOnTheOutline) {
    Canvas solid(30, 20), dotted(30, 20);
    HPEN dot = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    SelectObject(dotted.dc, dot);
    SetBkMode(dotted.dc, TRANSPARENT);
    for (HDC dc : {solid.dc, dotted.dc}) {
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, 0, 0, 30, 20);
    }
    int onSolid = 0, onDotted = 0, stray = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            bool s = solid.Px(x, y) == kBlack, d = dotted.Px(x, y) == kBlack;
            onSolid += s;
            onDotted += d;
            // Dotted pixels lie on or next to the solid outline.
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < 30 && yy < 20 && solid.Px(xx, yy) == kBlack) near = true;
                }
            stray += d && !near;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(onDotted, onSolid / 3);
    EXPECT_LT(onDotted, onSolid * 2 / 3);
    SelectObject(dotted.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

// Solid fills go out several pixels a store: every start and width around the
// store size fills exactly its rectangle, on rows that start at different
// alignments (a 45-pixel row is not a whole number of stores).
TEST(GdiDraw, SolidFillCoversExactlyItsRectangleAtEveryStartAndWidth) {
    using gdi_test::Canvas;
    for (const int canvasWidth : {45, 53}) {
        Canvas c(canvasWidth, 3);
        HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
        for (int left = 0; left < 9; ++left)
            for (int width = 0; width <= canvasWidth - left; width += width < 20 ? 1 : 7) {
                c.Clear(gdi_test::kWhite);
                const RECT r{left, 1, left + width, 2};
                FillRect(c.dc, &r, brush);
                std::string want(size_t(canvasWidth) * 3 + 3, '.');
                for (int y = 0; y < 3; ++y) want[size_t(y * (canvasWidth + 1) + canvasWidth)] = '\n';
                for (int x = left; x < left + width; ++x) want[size_t(canvasWidth + 1 + x)] = '#';
                ASSERT_EQ(c.Map(0x123456), want) << "left " << left << " width " << width;
            }
        DeleteObject(brush);
    }
}

// One PolyPolyline call sets the pixels its polylines set drawn one by one
// (a ruler's ticks, thin and wide, through a clip), and leaves the current
// position where it was.
TEST(GdiDraw, PolyPolylineDrawsWhatItsPolylinesDrawOneByOne) {
    const std::vector<POINT> pts = {{2, 10}, {30, 10}, {4, 10}, {4, 6},  {10, 10}, {10, 6}, {16, 10},
                                    {16, 6}, {22, 10}, {22, 6}, {5, 14}, {12, 18}, {26, 14}};
    const std::vector<DWORD> counts = {2, 2, 2, 2, 2, 3};
    for (int width : {1, 3}) {
        for (const RECT clip : {RECT{0, 0, 32, 20}, RECT{3, 7, 20, 16}}) {
            auto draw = [&](bool one) {
                Canvas c(32, 20);
                HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
                SelectObject(c.dc, pen);
                IntersectClipRect(c.dc, clip.left, clip.top, clip.right, clip.bottom);
                MoveToEx(c.dc, 1, 1, nullptr);
                if (one) {
                    EXPECT_TRUE(PolyPolyline(c.dc, pts.data(), counts.data(), DWORD(counts.size())));
                } else {
                    size_t at = 0;
                    for (DWORD n : counts) {
                        EXPECT_TRUE(Polyline(c.dc, pts.data() + at, int(n)));
                        at += n;
                    }
                }
                POINT pos{};
                GetCurrentPositionEx(c.dc, &pos);
                EXPECT_EQ(pos.x, 1);
                EXPECT_EQ(pos.y, 1);
                SelectObject(c.dc, GetStockObject(BLACK_PEN));
                DeleteObject(pen);
                return c.Map(kBlack);
            };
            const std::string apart = draw(false);
            EXPECT_NE(apart.find('#'), std::string::npos);
            EXPECT_EQ(draw(true), apart) << "width " << width << " clip " << clip.left;
        }
    }
    Canvas c(8, 8);
    const DWORD bad[] = {2, 1};
    EXPECT_FALSE(PolyPolyline(c.dc, pts.data(), bad, 2));
    EXPECT_EQ(c.Map(kBlack).find('#'), std::string::npos) << "a polyline of one point draws nothing of the call";
}
