// Distances and band end points.
#include <gtest/gtest.h>

#include "kivra/pixels/GeometryHelpers.h"

// The distance cases measure to the nearest point of the segment, not to its infinite line: (15,0)
// lies on the line through (0,0) and (10,0), yet is 5 away from the end. A segment of zero length
// counts as its single point.
TEST(GeometryHelpers, Distances) {
    EXPECT_FLOAT_EQ(ScaledDistance(POINT{0, 0}, POINT{3, 4}, 1, 1), 5.0f);
    // The factors scale each axis before the length is taken: 3 * 0.5 = 1.5 and 4 * 0.25 = 1, so
    // sqrt(3.25) = 1.803.
    EXPECT_NEAR(ScaledDistance(POINT{0, 0}, POINT{3, 4}, 0.5f, 0.25f), 1.803f, 0.001f);
    struct Case {
        POINT p, a, b;
        float want;
    };
    const Case cases[] = {{{5, 5}, {0, 0}, {10, 0}, 5},   {{15, 0}, {0, 0}, {10, 0}, 5}, {{3, 4}, {0, 0}, {0, 0}, 5},
                          {{-3, -4}, {0, 0}, {10, 0}, 5}, {{0, 7}, {0, 0}, {0, 10}, 0},  {{2, 2}, {0, 0}, {4, 4}, 0}};
    for (const Case& c : cases) EXPECT_NEAR(PointToSegmentDistance(c.p, c.a, c.b), c.want, 1e-5f);
}

TEST(GeometryHelpers, BandLineEndPoints) {
    CFloatPoint a, b;
    BandLineEndPoints({50, 10}, {0, 1}, 0, 0, 100, 80, &a, &b);
    EXPECT_FLOAT_EQ(a.x, 50);
    EXPECT_FLOAT_EQ(a.y, 0);
    EXPECT_FLOAT_EQ(b.x, 50);
    EXPECT_FLOAT_EQ(b.y, 80);
    BandLineEndPoints({10, 30}, {1, 0}, 0, 0, 100, 80, &a, &b);
    EXPECT_FLOAT_EQ(a.x, 0);
    EXPECT_FLOAT_EQ(a.y, 30);
    EXPECT_FLOAT_EQ(b.x, 100);
    EXPECT_FLOAT_EQ(b.y, 30);
    // From (10,10), y reaches 80 after 70 steps, so x is 10 + 70.
    BandLineEndPoints({10, 10}, {1, 1}, 0, 0, 100, 80, &a, &b);  // not clipped to the sides
    EXPECT_FLOAT_EQ(b.x, 80);
    BandLineEndPoints({10, 10}, {0, 0}, 0, 0, 100, 80, &a, &b);  // no direction
    EXPECT_FLOAT_EQ(a.x, 10);
}
