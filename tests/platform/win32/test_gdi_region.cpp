// Regions, clipping and rectangle arithmetic.
#include "gdi_util.h"

#include <QImage>
#include <QRegion>

#include "platform/win32/gdi_internal.h"

using namespace gdi_test;

namespace {

// GetRegionData is called twice: with a null buffer it returns the byte count, then it fills a
// buffer of that size. The rectangles are copied out because data points into buf, which is gone
// on return.
std::vector<RECT> Rects(HRGN rgn) {
    DWORD need = GetRegionData(rgn, 0, nullptr);
    std::vector<uint8_t> buf(need);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    EXPECT_EQ(GetRegionData(rgn, need, data), need);
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(r, r + data->rdh.nCount);
}

// The rectangles of a region never overlap, so adding their areas counts each pixel once. For the
// RGN_OR case below they are 10×5, 15×5 and 10×5, which gives 50 + 75 + 50 = 175.
long Area(HRGN rgn) {
    long a = 0;
    for (const RECT& r : Rects(rgn)) a += long(r.right - r.left) * (r.bottom - r.top);
    return a;
}

}  // namespace

TEST(GdiRegion, CombineModesAndTheirResults) {
    // One row per mode: the expected complexity, the area, a point that must be inside and one
    // that must be outside. The two 10×10 squares share 25 pixels, so XOR leaves 200 - 2 × 25 =
    // 150 and DIFF leaves 100 - 25 = 75.
    struct Case {
        int mode;
        int result;
        long area;
        POINT in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, 25, {7, 7}, {2, 2}},  // overlap 5..10 × 5..10
        {RGN_OR, COMPLEXREGION, 175, {2, 2}, {12, 2}}, {RGN_XOR, COMPLEXREGION, 150, {12, 12}, {7, 7}},
        {RGN_DIFF, COMPLEXREGION, 75, {2, 2}, {7, 7}}, {RGN_COPY, SIMPLEREGION, 100, {0, 9}, {10, 10}},
    };
    for (const auto& k : cases) {
        // CombineRgn writes into an existing region, so d starts as an empty one and its old
        // contents are replaced.
        HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.result) << k.mode;
        EXPECT_EQ(Area(d), k.area) << k.mode;
        EXPECT_TRUE(PtInRegion(d, k.in.x, k.in.y)) << k.mode;
        EXPECT_FALSE(PtInRegion(d, k.out.x, k.out.y)) << k.mode;
        for (HRGN h : {a, b, d}) DeleteObject(h);
    }
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(10, 10, 14, 14), d = CreateRectRgn(0, 0, 0, 0);
    // An empty result is still a success: NULLREGION is distinct from ERROR, which the next calls
    // get for a missing source, an unknown mode and a handle of another kind.
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), NULLREGION);
    EXPECT_EQ(CombineRgn(d, a, 0, RGN_AND), ERROR);
    EXPECT_EQ(CombineRgn(d, a, b, 99), ERROR);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(CombineRgn(d, a, pen, RGN_OR), ERROR);  // a pen is not a region
    for (HGDIOBJ h : {HGDIOBJ(a), HGDIOBJ(b), HGDIOBJ(d), HGDIOBJ(pen)}) DeleteObject(h);
}

TEST(GdiRegion, RegionDataSplitsIntoBands) {
    // An L shape: two bands.
    HRGN a = CreateRectRgn(0, 0, 10, 4), b = CreateRectRgn(0, 4, 3, 10), d = CreateRectRgn(0, 0, 0, 0);
    // Bands run from top to bottom, so rects[0] is the wide 0..10 × 0..4 part and rects[1] the
    // narrow 0..3 × 4..10 one.
    CombineRgn(d, a, b, RGN_OR);
    auto rects = Rects(d);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].right, 10);
    EXPECT_EQ(rects[0].bottom, 4);
    EXPECT_EQ(rects[1].top, 4);
    EXPECT_EQ(rects[1].right, 3);
    RECT box;
    EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    // 40 bytes hold the 32-byte header but not the two 16-byte rectangles after it, 64 in all. The
    // call must return 0, not a partial list.
    std::vector<uint8_t> small(40);
    EXPECT_EQ(GetRegionData(d, DWORD(small.size()), reinterpret_cast<RGNDATA*>(small.data())), 0u);
    // The rectangles make the same region again.
    std::vector<uint8_t> buf(GetRegionData(d, 0, nullptr));
    GetRegionData(d, DWORD(buf.size()), reinterpret_cast<RGNDATA*>(buf.data()));
    HRGN again = ExtCreateRegion(nullptr, DWORD(buf.size()), reinterpret_cast<RGNDATA*>(buf.data()));
    EXPECT_TRUE(EqualRgn(d, again));
    // The move happens in place and keeps both rectangles, so the complexity stays the same while
    // equality, which includes position, is lost.
    EXPECT_EQ(OffsetRgn(again, 5, 0), COMPLEXREGION);
    EXPECT_FALSE(EqualRgn(d, again));
    for (HRGN h : {a, b, d, again}) DeleteObject(h);
}

TEST(GdiRegion, ShapedRegions) {
    // The long side runs along x + y = 10: (1, 1) lies well inside it and (8, 8) well beyond.
    POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN t = CreatePolygonRgn(tri, 3, WINDING);
    ASSERT_NE(t, 0u);
    EXPECT_TRUE(PtInRegion(t, 1, 1));
    EXPECT_FALSE(PtInRegion(t, 8, 8));
    EXPECT_FALSE(PtInRegion(t, 10, 0));  // right edge excluded
    RECT inside{0, 0, 3, 3}, outside{8, 8, 9, 9};
    EXPECT_TRUE(RectInRegion(t, &inside));
    EXPECT_FALSE(RectInRegion(t, &outside));
    // Degenerate polygons: too few points is an error, a flat one is empty.
    EXPECT_EQ(CreatePolygonRgn(tri, 2, WINDING), 0u);
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, WINDING), 0u);
    POINT flat[] = {{0, 0}, {5, 0}, {9, 0}};
    // All three points lie on y = 0, so no pixel is enclosed. The result is still a real region
    // handle that has to be deleted, unlike the 0 of the two calls above.
    HRGN f = CreatePolygonRgn(flat, 3, ALTERNATE);
    RECT box;
    EXPECT_EQ(GetRgnBox(f, &box), NULLREGION);
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    // The right bound is exclusive, so x = 20 is outside even at the ellipse's middle height.
    EXPECT_FALSE(PtInRegion(e, 20, 5));
    // The corner ellipse is 8 × 8, a radius of 4: the corner pixel is cut away, while (10, 0) lies
    // on the straight part of the top edge.
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    for (HRGN h : {t, f, e, rr}) DeleteObject(h);
}

TEST(GdiRegion, ClipAndFillRegion) {
    Canvas c(10, 10);
    HRGN clip = CreateRectRgn(2, 2, 6, 6);
    EXPECT_EQ(SelectClipRgn(c.dc, clip), SIMPLEREGION);
    DeleteObject(clip);  // the DC keeps its own copy
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // The rectangle covers the whole canvas, so the 4 × 4 block in the map comes from the clip
    // alone.
    Rectangle(c.dc, 0, 0, 10, 10);
    EXPECT_EQ(c.Map(kBlack),
              "..........\n"
              "..........\n"
              "..####....\n"
              "..####....\n"
              "..####....\n"
              "..####....\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n");
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    // This narrows the current clip and does not replace it: 2..6 meets 4..10 in x, leaving 4..6 ×
    // 2..6, still one rectangle.
    EXPECT_EQ(IntersectClipRect(c.dc, 4, 0, 10, 10), SIMPLEREGION);
    // A region of 0 removes the clip, so the ellipse fill below is no longer confined to that
    // strip.
    SelectClipRgn(c.dc, 0);
    c.Clear(kWhite);
    HRGN fill = CreateEllipticRgn(0, 0, 10, 10);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_TRUE(FillRgn(c.dc, fill, red));
    EXPECT_EQ(c.Px(5, 5), kRed);
    EXPECT_EQ(c.Px(0, 0), kWhite);
    // A brush passed where the region belongs must make the call fail.
    EXPECT_FALSE(FillRgn(c.dc, red, red));
    DeleteObject(fill);
    DeleteObject(red);
}

TEST(GdiRegion, RectangleHelpers) {
    RECT a{0, 0, 10, 10}, b{5, 5, 15, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    RECT want{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&r, &want));
    RECT far{20, 20, 30, 30};
    // With no overlap the result is also set empty, so the previous intersection does not linger
    // in r.
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_EQ(r.bottom, 20);
    EXPECT_TRUE(PtInRect(&a, {0, 0}));
    EXPECT_FALSE(PtInRect(&a, {10, 5}));
    // r is the union {0, 0, 15, 20} here. The offset makes it {-1, 2, 14, 22}, and the inflate
    // then widens x by 1 and shrinks y by 2 on each side: {-2, 4, 15, 20}.
    OffsetRect(&r, -1, 2);
    EXPECT_EQ(r.left, -1);
    InflateRect(&r, 1, -2);
    EXPECT_EQ(r.left, -2);
    EXPECT_EQ(r.top, 4);
    SetRect(&r, 1, 2, 3, 4);
    CopyRect(&a, &r);
    EXPECT_TRUE(EqualRect(&a, &r));
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
}

// A DC's own clip and the window layer's base clip (a paint's update region)
// both bound every drawing call, whether each is none, one rectangle, several
// or empty: a fill of the whole surface lands on exactly their intersection.
TEST(GdiRegion, OwnClipAndBaseClipMeetInEveryCombination) {
    // QRegion takes a width and height where RECT takes right and bottom: these cover 1..7 × 1..4
    // and 4..11 × 5..9.
    const QRegion two = QRegion(1, 1, 6, 3) + QRegion(4, 5, 7, 4);
    struct Clip {
        const char* name;
        // Separates no clip from an empty one. Both hold an empty region, but the first lets
        // everything through and the second nothing.
        bool set;
        QRegion region;
    } const own[] = {{"no clip", false, {}},
                     {"one rectangle", true, QRegion(2, 0, 9, 7)},
                     {"two rectangles", true, two},
                     {"empty", true, QRegion()},
                     {"past the surface", true, QRegion(-3, -3, 30, 30)}},
            base[] = {
                {"no base", false, {}}, {"base rectangle", true, QRegion(0, 3, 12, 5)}, {"base of two", true, two}};
    for (const Clip& a : own)
        for (const Clip& b : base) {
            SCOPED_TRACE(testing::Message() << a.name << ", " << b.name);
            QImage image(12, 10, QImage::Format_RGB32);
            image.fill(Qt::white);
            HDC dc = orvo::CreateDCOnImage(&image);
            ASSERT_NE(dc, 0u);
            if (a.set) {
                HRGN r = orvo::RegionFromQRegion(a.region);
                SelectClipRgn(dc, r);
                DeleteObject(r);
            }
            if (b.set) orvo::SetDCBaseClip(dc, b.region);
            HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
            const RECT all{0, 0, 12, 10};
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            DeleteDC(dc);
            // Starting from the surface bounds cuts the oversized clip to size. For example, one
            // rectangle 2..11 × 0..7 with the base 0..12 × 3..8 leaves 2..11 × 3..7.
            QRegion want(0, 0, 12, 10);
            if (a.set) want &= a.region;
            if (b.set) want &= b.region;
            // Counts mismatches both ways, pixels painted outside the intersection and pixels
            // missed inside it, and reports one number per combination.
            int wrong = 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x)
                    wrong += want.contains(QPoint(x, y)) != (image.pixel(x, y) == qRgb(0, 0, 0));
            EXPECT_EQ(wrong, 0);
        }
}
