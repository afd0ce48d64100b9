// Point lists with scale factors and handles, and the outline tracer.
#include "overlay_support.h"
#include "kivra/overlay/COutline.h"

using overlay_test::TestSegment;

TEST(VertexLists, BoundsScaleAndStretchKeepStoredPoints) {
    TestSegment t;
    EXPECT_FALSE(t.RecalcBounds());
    t.SetRect({1, 2, 3, 4});
    EXPECT_FALSE(t.RecalcBounds());
    EXPECT_TRUE(RectsEqual(t.Rect(), RECT{1, 2, 3, 4}));

    for (POINT p : {POINT{10, 10}, POINT{20, 30}, POINT{30, 10}}) t.AddPoint(p, true);
    EXPECT_TRUE(RectsEqual(t.Rect(), RECT{10, 10, 30, 30}));
    t.SetBeingCreated(true);
    t.SetBeingCreated(false);  // the size becomes the reference size
    EXPECT_EQ(t.GetReferenceWidth(), 20);
    EXPECT_EQ(t.GetReferenceHeight(), 20);

    t.ChangeRect({10, 10, 50, 30});
    EXPECT_FLOAT_EQ(t.GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(t.GetScaleY(), 1.0f);
    EXPECT_EQ(t.Points()[2].x, 30);  // stored points untouched
    std::vector<POINT> shown = t.GetShownPoints();
    EXPECT_EQ(shown[1].x, 30);
    EXPECT_EQ(shown[2].x, 50);
    EXPECT_TRUE(t.IsMoving());

    t.ChangeRect({15, 20, 55, 40});  // a move translates the stored points
    EXPECT_EQ(t.Points()[0].x, 15);
    EXPECT_EQ(t.Points()[0].y, 20);

    t.Offset(100, 0);
    EXPECT_EQ(t.Points()[0].x, 115);
    EXPECT_TRUE(RectsEqual(t.Rect(), RECT{15, 20, 55, 40}));  // the rectangle does not move

    TestSegment flat;
    flat.AddPoint({0, 5}, true);
    flat.AddPoint({10, 5}, true);
    flat.SetBeingCreated(false);
    flat.ChangeRect({0, 5, 20, 9});  // zero reference height: the scale stays finite
    EXPECT_FLOAT_EQ(flat.GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(flat.GetScaleY(), 1.0f);
}

TEST(VertexLists, HitTestFollowsTheSegmentsAndTheClosingSide) {
    TestSegment seg;
    seg.AddPoint({100, 100}, true);
    seg.AddPoint({200, 100}, true);
    struct Case {
        POINT p;
        bool hit;
    };
    const Case cases[] = {{{204, 100}, true}, {{205, 100}, false}, {{96, 100}, true}, {{95, 100}, false}};
    for (const Case& k : cases) EXPECT_EQ(seg.HitTest(k.p), k.hit) << k.p.x << "," << k.p.y;
    // A 100-unit diagonal: 20 units off its middle the distances exceed the length by 7.7, 25 units by 11.8.
    TestSegment diag;
    diag.AddPoint({0, 0}, true);
    diag.AddPoint({60, 80}, true);
    EXPECT_TRUE(diag.HitTest({46, 28}));
    EXPECT_FALSE(diag.HitTest({50, 25}));
    EXPECT_FALSE(diag.HitTest({63, 84}));  // 5 beyond the end

    TestSegment tri;
    for (POINT p : {POINT{0, 0}, POINT{100, 0}, POINT{100, 100}}) tri.AddPoint(p, true);
    EXPECT_FALSE(tri.HitTest({50, 50}));
    tri.SetClosed(true);
    EXPECT_TRUE(tri.HitTest({50, 50}));
    EXPECT_TRUE(tri.Intersects({45, 45, 60, 60}));
}

TEST(VertexLists, HandlesArePerPointWhileBeingCreated) {
    TestSegment s;
    s.AddPoint({1, 2}, true);
    s.AddPoint({9, 8}, true);
    s.SetBeingCreated(true);
    EXPECT_EQ(s.GetHandleCount(), 2);
    s.MoveHandle(2, 20, 30);
    EXPECT_EQ(s.Points()[1].x, 20);
    EXPECT_TRUE(RectsEqual(s.Rect(), RECT{1, 2, 20, 30}));
    s.MoveHandle(7, 0, 0);  // no such point: nothing
    s.SetBeingCreated(false);
    EXPECT_EQ(s.GetHandleCount(), 8);
    POINT p;
    s.GetHandlePoint(p, 1);
    EXPECT_EQ(p.x, 20);
}

namespace {

// A mask from text rows ('#' set), stored bottom-up with padded rows.
struct Mask {
    BITMAPINFOHEADER hdr{};
    std::vector<uint8_t> bits;
    explicit Mask(const std::vector<std::string>& rows) {
        int w = int(rows[0].size()), h = int(rows.size()), stride = (w + 3) / 4 * 4;
        hdr.biSize = sizeof hdr;
        hdr.biWidth = w;
        hdr.biHeight = h;
        hdr.biBitCount = 8;
        bits.assign(size_t(stride * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bits[size_t((h - 1 - y) * stride + x)] = rows[size_t(y)][size_t(x)] == '#';
    }
};

}  // namespace

TEST(OutlineTracer, TracesBordersAsTheMovesSay) {
    Mask block({"##", "##"});
    COutline o(&block.hdr, block.bits.data());
    EXPECT_EQ(o.TraceOutline(0, 0), 4);
    EXPECT_EQ(o.GetMoves(), (std::vector<uint8_t>{0, 6, 4, 2}));

    Mask single({"...", ".#.", "..."});
    COutline s(&single.hdr, single.bits.data());
    EXPECT_EQ(s.TraceOutline(1, 1), 0);

    Mask diagonal({"#.", ".#"});
    COutline d(&diagonal.hdr, diagonal.bits.data());
    EXPECT_EQ(d.Neighbours(0, 0), 0x80);
    EXPECT_EQ(d.TraceOutline(0, 0), 0);                // the corner neighbour needs its side pixel: not joined
    EXPECT_EQ(COutline::NextDirection(0, 0x80), 255);  // no move possible: no endless search

    Mask ring({"####", "#..#", "####"});
    COutline r(&ring.hdr, ring.bits.data());
    EXPECT_EQ(r.TraceOutline(0, 0), 10);  // along the mask's border
    int x = 0, y = 0;
    const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    for (uint8_t m : r.GetMoves()) {
        x += dx[m], y += dy[m];
        EXPECT_TRUE(x >= 0 && x < 4 && y >= 0 && y < 3);
    }
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    EXPECT_EQ(COutline::NextDirection(3, 0), 255);
    COutline empty(nullptr, nullptr);
    EXPECT_EQ(empty.TraceOutline(0, 0), 0);
}
