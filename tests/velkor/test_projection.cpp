// Projecting one image plane into another image's pixel grid.
#include <gtest/gtest.h>

#include <array>

#include "velkor/DicomReading.h"
#include "velkor/Projection.h"

using namespace velkor;

namespace {

ImageData Plane(const char* position, const char* orientation, const char* spacing, int columns, int rows) {
    return RecordFromValues("u", "f", false, position, orientation, spacing, columns, rows, "");
}

using Ints8 = std::array<int32_t, 8>;
using Ints4 = std::array<int32_t, 4>;

}  // namespace

TEST(Projection, ProjectsCornersAndEndPointsIntoTargetGrid) {
    // Target: axial at the origin, 1 mm pixels.
    const ImageData target = Plane("0\\0\\0", "1\\0\\0\\0\\1\\0", "1\\1", 512, 512);
    struct Case {
        const char* what;
        ImageData projected;
        Ints8 corners;
        Ints4 endpoints;
    } cases[] = {
        // A sagittal plane at x = 100 crossing the target's plane.
        {"worked example",
         Plane("100\\0\\-50", "0\\1\\0\\0\\0\\1", "1\\1", 200, 100),
         {100, 0, 100, 200, 100, 200, 100, 0},
         {100, 200, 100, 0}},
        {"parallel plane",
         Plane("10\\20\\5", "1\\0\\0\\0\\1\\0", "1\\1", 30, 40),
         {10, 20, 40, 20, 40, 60, 10, 60},
         {0, 0, 0, 0}},
        {"entirely on one side",
         Plane("100\\0\\10", "0\\1\\0\\0\\0\\1", "1\\1", 200, 100),
         {100, 0, 100, 200, 100, 200, 100, 0},
         {0, 0, 0, 0}},
        // Tilted so that only the first corner touches the plane.
        {"touching at one corner",
         Plane("100\\0\\0", "0\\0.6\\0.8\\0\\-0.8\\0.6", "1\\1", 200, 100),
         {100, 0, 100, 120, 100, 40, 100, -79},
         {100, 0, 0, 0}},
        // The top edge lies in the plane: only its end corner, as the start of the next edge.
        {"edge in the plane",
         Plane("100\\0\\0", "0\\1\\0\\0\\0\\1", "1\\1", 200, 100),
         {100, 0, 100, 200, 100, 200, 100, 0},
         {100, 200, 0, 0}},
        // Outside the grid: returned as computed, truncated toward zero.
        {"outside the grid",
         Plane("-300.2\\-1.7\\-50", "0\\1\\0\\0\\0\\1", "1\\1", 200, 100),
         {-299, -1, -299, 198, -299, 198, -299, -1},
         {-299, 198, -299, -1}},
    };
    for (const Case& c : cases) {
        Ints8 corners{};
        Ints4 endpoints{};
        ProjectImage(c.projected, target, corners.data(), endpoints.data());
        EXPECT_EQ(corners, c.corners) << c.what;
        EXPECT_EQ(endpoints, c.endpoints) << c.what;
    }
}

TEST(Projection, UsesTargetSpacingPerAxis) {
    // Target coronal (row +x, column -z) with 2 mm between columns and 0.5 mm between rows.
    const ImageData target = Plane("-100\\0\\50", "1\\0\\0\\0\\0\\-1", "0.5\\2", 100, 200);
    // An axial image at z = 20 from x = -50 to 50, y = -50 to 50.
    const ImageData axial = Plane("-50\\-50\\20", "1\\0\\0\\0\\1\\0", "1\\1", 100, 100);
    Ints8 corners{};
    Ints4 endpoints{};
    ProjectImage(axial, target, corners.data(), endpoints.data());
    // x = (x_mm + 100) / 2 + 0.5, y = (50 - z) / 0.5 + 0.5.
    EXPECT_EQ(endpoints, (Ints4{75, 60, 25, 60}));
}

TEST(Projection, ZeroSpacingGivesBoundedValuesNotUndefinedOnes) {
    const ImageData target = Plane("0\\0\\0", "1\\0\\0\\0\\1\\0", "", 0, 0);
    const ImageData other = Plane("100\\0\\-50", "0\\1\\0\\0\\0\\1", "1\\1", 200, 100);
    Ints8 corners{};
    Ints4 endpoints{};
    ProjectImage(other, target, corners.data(), endpoints.data());
    EXPECT_EQ(corners[0], INT32_MAX);
}
