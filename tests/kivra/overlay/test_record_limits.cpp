// Records with coordinates and widths at the ends of the 32-bit range: read
// values are kept where later geometry cannot overflow, and drawing them is safe.
#include <climits>
#include <cmath>
#include <functional>

#include "kivra/overlay/CDrawAng3.h"
#include "kivra/overlay/CDrawAngle.h"
#include "kivra/overlay/CDrawCounter.h"
#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CDrawPPoly.h"
#include "kivra/overlay/CDrawPoly.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CVecPoints.h"
#include "shape_support.h"

using overlay_test::Canvas;
using shape_test::ReadRecord;
using shape_test::RecordOf;

namespace {

template <class T>
std::function<CDrawObj*()> Points(std::vector<POINT> pts, int width = 1) {
    return [pts, width] {
        auto* o = new T();
        for (POINT p : pts) o->AddPoint(p, true);
        o->CPenHolder::SetWidth(width);
        return static_cast<CDrawObj*>(o);
    };
}

bool Within(const RECT& r, LONG limit) {
    for (LONG v : {r.left, r.top, r.right, r.bottom})
        if (v < -limit || v > limit) return false;
    return true;
}

}  // namespace

TEST(RecordLimits, ExtremeCoordinatesAndWidthsAreKeptInRangeWhenRead) {
    const LONG big = INT_MAX, small = INT_MIN;
    struct Case {
        const char* name;
        std::function<CDrawObj*()> make;
    } cases[] = {
        // A vertical line and a steep one: they cross at y = -6e9.
        {"angle, vertical and steep", Points<CDrawAngle>({{0, 0}, {0, 10}, {1, -2000000000}, {2, 2000000000}})},
        // Nearly parallel lines cross between 1e9 and 1e18.
        {"angle, nearly parallel", Points<CDrawAngle>({{0, 0}, {2000000000, 2}, {0, 1}, {1999999999, 3}})},
        {"angle, parallel within range", Points<CDrawAngle>({{0, 0}, {100000, 1}, {0, 1}, {100001, 2}})},
        {"angle at the corners", Points<CDrawAngle>({{small, small}, {big, big}, {small, big}, {big, small}})},
        {"three-point angle at the corners", Points<CDrawAng3>({{small, small}, {big, big}, {small, big}})},
        {"line with a huge pen", Points<CDrawLine>({{0, 0}, {10, 10}}, INT_MAX - 1)},
        {"line with a negative pen", Points<CDrawLine>({{0, 0}, {10, 10}}, INT_MIN)},
        {"line across the range", Points<CDrawLine>({{small, small}, {big, big}}, INT_MAX)},
        {"polyline across the range", Points<CDrawPoly>({{small, 0}, {big, 0}, {0, big}}, INT_MAX)},
        {"text with a huge rectangle",
         [] {
             auto* t = new CDrawText(RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
             t->SetText("far away");
             return static_cast<CDrawObj*>(t);
         }},
    };
    Canvas canvas(32, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDrawObj> made(c.make());
        std::vector<uint8_t> bytes = RecordOf(made.get());
        bool good = false;
        std::unique_ptr<CDrawObj> back = ReadRecord(bytes, &good);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(good);
        EXPECT_GE(back->CPenHolder::GetWidth(), 0);
        EXPECT_LE(back->CPenHolder::GetWidth(), kMaxPenWidth);
        if (auto* poly = dynamic_cast<CPolyPosHolder*>(back.get())) {
            for (const POINT& p : poly->Points()) {
                EXPECT_LE(std::abs(p.x), kMaxRecordCoordinate);
                EXPECT_LE(std::abs(p.y), kMaxRecordCoordinate);
            }
            poly->RecalcBounds();
        }
        auto* position = dynamic_cast<CPositionHolder*>(back.get());
        ASSERT_NE(position, nullptr);
        const LONG margin = kMaxRecordCoordinate + 16;
        EXPECT_TRUE(Within(position->Rect(), margin));
        RECT bounds{};
        position->GetBounds(bounds);
        EXPECT_TRUE(Within(bounds, margin));
        if (auto* angle = dynamic_cast<CDrawAngle*>(back.get()); angle && angle->HasIntersection()) {
            EXPECT_LE(std::abs(angle->GetIntersection().x), kMaxRecordCoordinate);
            EXPECT_LE(std::abs(angle->GetIntersection().y), kMaxRecordCoordinate);
        }
        if (auto* measure = dynamic_cast<CMeasureHolder*>(back.get())) {
            EXPECT_TRUE(std::isfinite(measure->GetAngle()));
        }
        back->Draw(canvas.dc);  // must neither crash nor overflow
    }
}

TEST(RecordLimits, AngleKeepsACrossingInsideTheRangeAndRefusesOneOutside) {
    struct Case {
        std::vector<POINT> pts;
        bool crosses;
        POINT at;
    } cases[] = {
        {{{0, 0}, {0, 10}, {-5, 5}, {5, 5}}, true, {0, 5}},
        {{{0, 0}, {0, 10}, {1, -2000000000}, {2, 2000000000}}, false, {}},
        {{{0, 0}, {10, 0}, {0, 1}, {10, 1}}, false, {}},  // parallel
    };
    for (const auto& c : cases) {
        std::unique_ptr<CDrawObj> made(Points<CDrawAngle>(c.pts)());
        std::unique_ptr<CDrawObj> back = ReadRecord(RecordOf(made.get()));
        auto* angle = dynamic_cast<CDrawAngle*>(back.get());
        ASSERT_NE(angle, nullptr);
        angle->RecalcBounds();
        EXPECT_EQ(angle->HasIntersection(), c.crosses);
        if (c.crosses) {
            EXPECT_EQ(angle->GetIntersection().x, c.at.x);
            EXPECT_EQ(angle->GetIntersection().y, c.at.y);
        }
    }
}
