// Distances and band lines shared by the measuring objects and the mask band.
#pragma once

#include "platform/win32/wintypes.h"

struct CFloatPoint {
    float x = 0;
    float y = 0;
    CFloatPoint() = default;
    CFloatPoint(float ax, float ay) : x(ax), y(ay) {}
};

// A coordinate worked out in floating point as a LONG: beyond the range the
// nearest end (the cast alone is undefined there), NaN 0.
LONG ToLong(double v);
// A float to int for device sizes, kept inside ±2^30 so that a huge zoom
// cannot overflow it or the sums made with it; NaN goes to the low end.
int ClampToInt(float v);
// A position a client may put anywhere (a pan, a corner text's line), kept
// within ±2^28: far beyond any screen, with room left for the sums made with it.
LONG ClampFarOffScreen(double v);

// sqrt(sx^2 dx^2 + sy^2 dy^2): a physical length with the pixel sizes sx, sy.
float ScaledDistance(POINT p1, POINT p2, float sx, float sy);
float ScaledDistance(CFloatPoint p1, CFloatPoint p2, float sx, float sy);

// Distance from p to the segment a-b (to a when the ends coincide).
float PointToSegmentDistance(POINT p, POINT a, POINT b);
float PointToSegmentDistance(CFloatPoint p, CFloatPoint a, CFloatPoint b);

// Where the line through q with direction d meets the bounds: the top and bottom
// edges unless the line is (nearly) horizontal, then the left and right edges.
// The points are not clipped to the other pair of edges.
void BandLineEndPoints(CFloatPoint q, CFloatPoint d, float left, float top, float width, float height,
                       CFloatPoint* first, CFloatPoint* second);
