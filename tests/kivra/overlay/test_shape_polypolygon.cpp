// Poly-polygons: physical size and rotation, moving and resizing, hit tests.
#include "kivra/overlay/CDrawPPoly.h"
#include "kivra/overlay/CDrawPPolyScaled.h"
#include "shape_support.h"

namespace {

// A 100 x 20 drawing (one closed outline) added as the control's LoadMetafile does.
CDrawPPoly* Drawing(float widthMm, float heightMm) {
    auto* p = new CDrawPPoly();
    for (POINT v : {POINT{0, 0}, POINT{100, 0}, POINT{100, 20}, POINT{0, 20}, POINT{0, 0}}) p->AddVertex(v, false, 0);
    p->AddVertex(POINT{0, 0}, true, -1);
    p->SetPhysicalSize(widthMm, heightMm);
    p->SetScale(1.0f, 1.0f);
    return p;
}

}  // namespace

TEST(ShapePolyPolygon, PhysicalSizeShowsTrueToTheCalibration) {
    std::unique_ptr<CDrawPPoly> p(Drawing(50.8f, 10.16f));
    EXPECT_EQ(p->GetPolygons().size(), 1u);
    CalibrationRecord cal;
    cal.scaleX = cal.scaleY = 0.2f;
    cal.unit = plkUnitMm;
    p->SetCalibration(&cal);
    RECT r;
    p->GetRect(r);
    EXPECT_NEAR(r.right - r.left, 254, 1);
    EXPECT_NEAR(r.bottom - r.top, 51, 2);  // 50.8, truncated toward zero on both sides
}

TEST(ShapePolyPolygon, RotationAndMovingKeepTheCentre) {
    std::unique_ptr<CDrawPPoly> p(Drawing(100.0f, 20.0f));  // unit effective scales
    RECT r;
    p->GetRect(r);
    POINT c = p->GetCentre();
    EXPECT_NEAR(r.right - r.left, 100, 1);
    p->SetRotation(90.0f);
    p->GetRect(r);
    EXPECT_NEAR(r.right - r.left, 20, 1);
    EXPECT_NEAR(r.bottom - r.top, 100, 1);
    EXPECT_NEAR((r.left + r.right) / 2, c.x, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, c.y, 1);

    // A move takes the new rectangle's centre and keeps the drawing's size.
    p->ChangeRect(RECT{300, 300, 340, 320});
    EXPECT_EQ(p->GetCentre().x, 320);
    EXPECT_EQ(p->GetCentre().y, 310);
    p->RecalcBounds();
    p->GetRect(r);
    EXPECT_NEAR(r.right - r.left, 20, 1);
    EXPECT_NEAR(r.bottom - r.top, 100, 1);
}

TEST(ShapePolyPolygon, ScaledResizeSetsTheScaleFactors) {
    CDrawPPolyScaled p;
    p.SetBeingCreated(true);
    p.AddVertex({10, 10}, true, 0);
    p.AddVertex({110, 10}, true, 0);
    p.AddVertex({110, 60}, true, 1);
    p.SetBeingCreated(false);
    EXPECT_EQ(p.GetPolygons().size(), 2u);
    EXPECT_EQ(p.GetHandleCount(), 8);
    p.ChangeRect(RECT{10, 10, 210, 60});
    EXPECT_FLOAT_EQ(p.GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(p.GetScaleY(), 1.0f);
    auto drawn = p.GetDrawnPolygons();
    EXPECT_EQ(drawn[0][1].x, 210);
    // Moved afterwards, the bounds follow the vertices.
    p.ChangeRect(RECT{60, 10, 260, 60});
    p.SetUserScale(1.0f, 1.0f);
    RECT r;
    p.GetRect(r);
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.right, 260);
}

TEST(ShapePolyPolygon, ClicksNearAnEdgeHit) {
    CDrawPPolyScaled p;
    p.AddVertex({0, 50}, true, 0);
    p.AddVertex({100, 50}, true, 0);
    EXPECT_TRUE(p.HitTest({50, 59}));
    EXPECT_FALSE(p.HitTest({50, 85}));
    CDrawPPoly empty;
    EXPECT_FALSE(empty.HitTest({0, 0}));
    EXPECT_EQ(empty.GetHandleCount(), 0);
    // Out-of-range vertex indices address nothing.
    EXPECT_EQ(p.GetVertex(5, 0).x, 0);
    p.SetVertex(0, {1, 1}, 7);
    EXPECT_EQ(p.GetVertex(0, 0).x, 0);
}
