// Measurements of the shapes: areas, lengths, angles, and the pixel
// statistics over the interior runs of rectangles, ellipses and polygons.
#include <cmath>
#include <set>

#include "kivra/overlay/CDrawAng3.h"
#include "kivra/overlay/CDrawAngle.h"
#include "kivra/overlay/CDrawCalibLine.h"
#include "kivra/overlay/CDrawEllipse.h"
#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CDrawPlyg.h"
#include "kivra/overlay/CDrawPoly.h"
#include "kivra/overlay/CDrawRect.h"
#include "shape_support.h"

using shape_test::ImageControl;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet PixelsOf(CDrawObj& o) {
    std::vector<CScanline> runs;
    o.GetScanlines(runs);
    PixelSet s;
    for (const CScanline& r : runs)
        for (int i = 0; i < r.length; ++i) s.insert({r.x + i, r.y});
    return s;
}

// Mean and population deviation computed directly over a pixel set.
void Expected(const PixelSet& s, const std::function<int(int, int)>& v, double& mean, double& dev) {
    double sum = 0, sq = 0;
    for (auto [x, y] : s) sum += v(x, y);
    mean = sum / double(s.size());
    for (auto [x, y] : s) sq += (v(x, y) - mean) * (v(x, y) - mean);
    dev = std::sqrt(sq / double(s.size()));
}

// A ramp with some texture so that every pixel's membership shows in the figures.
int Value(int x, int y) { return 100 + 7 * x + 3 * y + (x * y) % 5; }

template <class T>
T* Added(ImageControl& c, T* o) {
    c.AddObject(o, false, 0);
    return o;
}

}  // namespace

TEST(ShapeMeasure, RectangleRunsAreRowsTopToBottomMinusOne) {
    CDrawRect r(RECT{2, 3, 6, 5});
    PixelSet want;
    for (int y = 3; y < 5; ++y)
        for (int x = 2; x < 6; ++x) want.insert({x, y});
    EXPECT_EQ(PixelsOf(r), want);

    CDrawRect flat(RECT{2, 3, 6, 3});
    EXPECT_TRUE(PixelsOf(flat).empty());
}

TEST(ShapeMeasure, EllipseRunsFollowTheRowFormula) {
    CDrawEllipse e(RECT{0, 0, 10, 10});
    std::vector<CScanline> runs;
    e.GetScanlines(runs);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().y, 1);
    EXPECT_EQ(runs.back().y, 9);
    auto mid = std::find_if(runs.begin(), runs.end(), [](const CScanline& s) { return s.y == 5; });
    ASSERT_NE(mid, runs.end());
    EXPECT_EQ(mid->x, 0);
    EXPECT_EQ(mid->length, 10);

    CDrawEllipse thin(RECT{4, 7, 14, 8});  // one pixel high: one run as wide as the rectangle
    std::vector<CScanline> one;
    thin.GetScanlines(one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].length, 10);
    CDrawEllipse none(RECT{4, 7, 14, 7}), inverted(RECT{4, 8, 14, 7});
    EXPECT_TRUE(PixelsOf(none).empty());
    EXPECT_TRUE(PixelsOf(inverted).empty());
}

TEST(ShapeMeasure, PolygonInteriorIncludesItsOutline) {
    // GDI paints the outline too: a square from 2 to 8 covers 7 x 7 pixels.
    ImageControl c(16, 16, Value);
    auto* square = Added(c, new CDrawPlyg());
    for (POINT p : {POINT{2, 2}, POINT{8, 2}, POINT{8, 8}, POINT{2, 8}}) square->AddPoint(p, true);
    PixelSet want;
    for (int y = 2; y <= 8; ++y)
        for (int x = 2; x <= 8; ++x) want.insert({x, y});
    EXPECT_EQ(PixelsOf(*square), want);

    // A self-crossing bow tie counts both lobes and nothing between them.
    auto* bow = Added(c, new CDrawPlyg());
    for (POINT p : {POINT{0, 0}, POINT{10, 10}, POINT{10, 0}, POINT{0, 10}}) bow->AddPoint(p, true);
    PixelSet s = PixelsOf(*bow);
    EXPECT_TRUE(s.count({1, 5}) && s.count({9, 5}));
    EXPECT_FALSE(s.count({5, 1}) || s.count({5, 9}));
    // A pentagram's centre is wound twice: WINDING fills it, ALTERNATE would not.
    ImageControl big(40, 40, Value);
    auto* star = Added(big, new CDrawPlyg());
    for (int i = 0; i < 5; ++i) {
        double a = -1.5707963 + i * 2 * 2.0 * 3.14159265 / 5;
        star->AddPoint({LONG(20 + 18 * std::cos(a)), LONG(20 + 18 * std::sin(a))}, true);
    }
    PixelSet st = PixelsOf(*star);
    EXPECT_TRUE(st.count({20, 21}));
    // Fewer than three vertices have no interior.
    auto* two = Added(c, new CDrawPlyg());
    two->AddPoint({1, 1}, true);
    two->AddPoint({9, 9}, true);
    EXPECT_TRUE(PixelsOf(*two).empty());
    EXPECT_EQ(two->GetDensity(), 0.0f);
}

TEST(ShapeMeasure, DensityAndDeviationOverTheInteriorPixels) {
    ImageControl c(40, 30, Value);
    std::vector<CDrawObj*> shapes = {Added(c, new CDrawRect(RECT{3, 4, 17, 12})),
                                     Added(c, new CDrawEllipse(RECT{5, 2, 31, 27}))};
    auto* poly = Added(c, new CDrawPlyg());
    for (POINT p : {POINT{4, 3}, POINT{30, 6}, POINT{22, 25}, POINT{6, 18}}) poly->AddPoint(p, true);
    shapes.push_back(poly);
    for (CDrawObj* o : shapes) {
        SCOPED_TRACE(o->GetType());
        PixelSet s = PixelsOf(*o);
        ASSERT_FALSE(s.empty());
        double mean, dev;
        Expected(s, Value, mean, dev);
        auto* m = dynamic_cast<CMeasureHolder*>(o);
        EXPECT_EQ(m->GetDensity(), float(int(mean)));
        EXPECT_NEAR(m->GetStdDev(), dev, 1e-3);
    }
}

TEST(ShapeMeasure, DensityGoesThroughTheRescaleAndDeviationDoesNot) {
    auto signedValue = [](int x, int y) { return int(int16_t(-300 + 11 * x - 5 * y)); };
    ImageControl c(20, 20, signedValue, true);
    c.slope = 2.0f;
    c.intercept = -1024.0f;
    auto* r = Added(c, new CDrawRect(RECT{1, 1, 9, 7}));
    PixelSet s = PixelsOf(*r);
    double mean, dev;
    Expected(s, signedValue, mean, dev);
    EXPECT_EQ(r->GetDensity(), 2.0f * float(int(mean)) - 1024.0f);
    EXPECT_NEAR(r->GetStdDev(), dev, 1e-3);

    // Without an image, or covering no pixel, both are 0.
    CDrawRect alone(RECT{1, 1, 9, 7});
    EXPECT_EQ(alone.GetDensity(), 0.0f);
    auto* outside = Added(c, new CDrawRect(RECT{100, 100, 120, 110}));
    EXPECT_EQ(outside->GetDensity(), 0.0f);
    EXPECT_EQ(outside->GetStdDev(), 0.0f);
}

TEST(ShapeMeasure, AreasAndPerimetersWithCalibration) {
    CalibrationRecord cal;
    cal.scaleX = 0.5f;
    cal.scaleY = 2.0f;
    CDrawRect r(RECT{0, 0, 10, 20});
    r.SetCalibration(&cal);
    EXPECT_FLOAT_EQ(r.GetLength(), 90.0f);
    EXPECT_FLOAT_EQ(r.GetArea(), 200.0f);

    CDrawEllipse circle(RECT{0, 0, 20, 20}), wide(RECT{0, 0, 40, 20}), tall(RECT{0, 0, 20, 40});
    EXPECT_NEAR(circle.GetLength(), 62.83f, 0.01f);
    EXPECT_NEAR(circle.GetArea(), 314.159f, 0.01f);
    EXPECT_FLOAT_EQ(wide.GetLength(), tall.GetLength());
    CDrawEllipse dot(RECT{5, 5, 5, 5});
    EXPECT_EQ(dot.GetLength(), 0.0f);

    CDrawPlyg square;
    for (POINT p : {POINT{0, 0}, POINT{10, 0}, POINT{10, 10}, POINT{0, 10}}) square.AddPoint(p, true);
    EXPECT_FLOAT_EQ(square.GetArea(), 100.0f);
    EXPECT_FLOAT_EQ(square.GetLength(), 40.0f);
    CDrawPlyg reversed;
    for (POINT p : {POINT{0, 10}, POINT{10, 10}, POINT{10, 0}, POINT{0, 0}}) reversed.AddPoint(p, true);
    EXPECT_FLOAT_EQ(reversed.GetArea(), 100.0f);
    square.SetScale(2.0f, 0.5f);
    EXPECT_FLOAT_EQ(square.GetArea(), 100.0f);
    std::vector<POINT> shown = square.GetScaledVertices();
    EXPECT_EQ(shown[2].x, 20);
    EXPECT_EQ(shown[2].y, 5);

    CDrawPoly single;
    single.AddPoint({3, 3}, true);
    EXPECT_EQ(single.GetLength(), 0.0f);
    CDrawPoly open;
    for (POINT p : {POINT{0, 0}, POINT{3, 4}, POINT{3, 10}}) open.AddPoint(p, true);
    EXPECT_FLOAT_EQ(open.GetLength(), 11.0f);
}

TEST(ShapeMeasure, LineLengths) {
    CalibrationRecord cal;
    cal.scaleX = 0.2f;
    cal.scaleY = 0.2f;
    cal.unit = plkUnitMm;
    CDrawLine line;
    line.AddPoint({0, 0}, true);
    line.AddPoint({30, 40}, true);
    EXPECT_FLOAT_EQ(line.GetLength(), 50.0f);
    line.SetCalibration(&cal);
    EXPECT_FLOAT_EQ(line.GetLength(), 10.0f);

    // The calibration line measures pixels, whatever the calibration.
    CDrawCalibLine calib(RECT{0, 0, 0, 0});
    calib.SetCalibration(&cal);
    calib.AddPoint({0, 40}, true);
    calib.AddPoint({30, 0}, true);
    EXPECT_FLOAT_EQ(calib.GetLength(), 50.0f);
}

TEST(ShapeMeasure, ThreePointAngles) {
    struct Case {
        POINT v, a, b;
        float sx, degrees;
    };
    const Case cases[] = {
        {{10, 10}, {20, 10}, {10, 0}, 1.0f, 90.0f},   // right angle
        {{10, 10}, {20, 10}, {20, 0}, 1.0f, 45.0f},   // 45 degrees
        {{10, 10}, {20, 10}, {0, 10}, 1.0f, 180.0f},  // straight
        {{0, 0}, {-10, 1}, {-10, -1}, 1.0f, 11.42f},  // across ±180: the smaller side
        {{0, 0}, {0, -10}, {-10, 0}, 1.0f, 90.0f},    // raw difference 270 reports 90
        {{10, 10}, {20, 10}, {10, 10}, 1.0f, 0.0f},   // a ray of zero length
        {{0, 0}, {10, 0}, {10, 10}, 2.0f, 26.57f},    // wide pixels
    };
    for (const Case& c : cases) {
        CalibrationRecord cal;
        cal.scaleX = c.sx;
        CDrawAng3 a;
        a.SetCalibration(&cal);
        for (POINT p : {c.v, c.a, c.b}) a.AddPoint(p, true);
        EXPECT_NEAR(a.GetAngle(), c.degrees, 0.01f) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
    CDrawAng3 twoPoints;
    twoPoints.AddPoint({0, 0}, true);
    twoPoints.AddPoint({5, 0}, true);
    EXPECT_EQ(twoPoints.GetAngle(), 0.0f);
}

TEST(ShapeMeasure, TwoLineAnglesMeetWhereTheLinesCross) {
    struct Case {
        POINT p[4];
        bool crosses;
        POINT at;
        float degrees;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {5, 5}, {5, 20}}, true, {5, 0}, 90.0f},        // second line vertical
        {{{5, 20}, {5, 5}, {0, 0}, {10, 0}}, true, {5, 0}, 90.0f},        // first line vertical
        {{{0, 0}, {10, 10}, {20, 0}, {30, -10}}, true, {10, 10}, 90.0f},  // slopes 1 and -1
        {{{0, 0}, {10, 0}, {0, 5}, {10, 5}}, false, {0, 0}, 0.0f},        // parallel
        {{{0, 0}, {0, 10}, {5, 0}, {5, 10}}, false, {0, 0}, 0.0f},        // both vertical
    };
    for (const Case& c : cases) {
        CDrawAngle a;
        for (POINT p : c.p) a.AddPoint(p, true);
        EXPECT_EQ(a.HasIntersection(), c.crosses);
        if (c.crosses) {
            EXPECT_EQ(a.GetIntersection().x, c.at.x);
            EXPECT_EQ(a.GetIntersection().y, c.at.y);
        }
        EXPECT_NEAR(a.GetAngle(), c.degrees, 0.01f);
    }
    // Points added without recalculation: no crossing known until the bounds are.
    CDrawAngle late;
    for (POINT p : cases[0].p) late.AddPoint(p, false);
    EXPECT_FALSE(late.HasIntersection());
    late.RecalcBounds();
    EXPECT_TRUE(late.HasIntersection());
}

TEST(ShapeMeasure, HitTestsOfLinesAndRectangles) {
    CDrawLine line;
    line.SetWidth(5);
    line.AddPoint({0, 0}, true);
    line.AddPoint({100, 0}, true);
    EXPECT_FALSE(line.HitTest({50, 25}));  // 25 is not below width + 20
    EXPECT_TRUE(line.HitTest({50, 24}));

    struct Case {
        bool filled;
        POINT p;
        bool hit;
    };
    const Case cases[] = {{false, {89, 150}, true},   {false, {110, 150}, true},  {false, {88, 150}, false},
                          {false, {111, 150}, false}, {false, {150, 150}, false}, {true, {150, 150}, true},
                          {true, {99, 150}, true},    {true, {98, 150}, false}};
    for (const Case& c : cases) {
        CDrawRect r(RECT{100, 100, 200, 200});
        r.CBrushHolder::SetFilled(c.filled);
        EXPECT_EQ(r.HitTest(c.p), c.hit) << c.filled << " " << c.p.x;
    }
    CDrawRect narrow(RECT{0, 0, 20, 20});  // the inner band collapses: hit everywhere inside
    EXPECT_TRUE(narrow.HitTest({10, 10}));

    CDrawEllipse e(RECT{0, 0, 200, 100});
    EXPECT_FALSE(e.HitTest({100, 50}));
    EXPECT_TRUE(e.HitTest({210, 50}));  // 10 outside on the long axis
    EXPECT_FALSE(e.HitTest({212, 50}));
    e.SetProbe(true);
    EXPECT_TRUE(e.HitTest({100, 50}));
}

TEST(ShapeMeasure, HugeShapesFromFilesMeasureOnlyTheImage) {
    ImageControl c(10, 10, Value);
    const RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
    std::vector<CDrawObj*> shapes = {Added(c, new CDrawRect(huge)), Added(c, new CDrawEllipse(huge))};
    auto* poly = Added(c, new CDrawPlyg());
    for (POINT p : {POINT{-2000000000, -2000000000}, POINT{2000000000, -2000000000}, POINT{0, 2000000000}})
        poly->AddPoint(p, true);
    shapes.push_back(poly);
    for (CDrawObj* o : shapes) {
        PixelSet s = PixelsOf(*o);
        EXPECT_LE(s.size(), 100u) << o->GetType();
        EXPECT_TRUE(std::isfinite(dynamic_cast<CMeasureHolder*>(o)->GetDensity()));
    }
}
