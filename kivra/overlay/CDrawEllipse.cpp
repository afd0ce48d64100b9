/*
 * Treats the object's rectangle as the frame of an ellipse for drawing, pixel runs, hit tests and
 * measurements. HitTest and Intersects normalize the rectangle first, while the area and length
 * take absolute values, so reversed sides give the same answers there. GetScanlines works on the
 * rectangle as stored and clips its rows and runs to the image.
 */
#include "kivra/overlay/CDrawEllipse.h"

#include <algorithm>
#include <cmath>

#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/gdi_owner.h"

namespace {
const PHStreamRegistration kEllipseRecord(plkToolEllipse, &CDrawEllipse::Create);
constexpr double kPi = 3.141592653589793;
}  // namespace

CDrawObj* CDrawEllipse::Create() { return new CDrawEllipse(); }

CDrawEllipse::CDrawEllipse() = default;
// CPositionHolder is a virtual base, so the most derived class must hand it the rectangle; the
// initializer in CDrawRect is skipped for this object.
CDrawEllipse::CDrawEllipse(const RECT& r) : CPositionHolder(r), CDrawRect(r) {}

void CDrawEllipse::DrawShape(HDC dc, const RECT& r) { Ellipse(dc, r.left, r.top, r.right, r.bottom); }

// Runs are appended to out, which is not cleared; the result counts only the new ones.
int32_t CDrawEllipse::GetScanlines(std::vector<CScanline>& out) {
    const RECT& r = Rect();
    if (r.bottom == r.top || r.right == r.left) return 0;
    int64_t h = int64_t(r.bottom) - r.top, w = int64_t(r.right) - r.left;
    int32_t n = 0;
    auto add = [&](int64_t x, int64_t y, int64_t length) {
        ClipRunToImage(x, length);
        out.emplace_back(int32_t(x), int32_t(y), int32_t(length));
        ++n;
    };
    if (w != 1 && h != 1) {
        int64_t e = w / 2, a = h / 2;
        // A half-height of 0 (height -1) has no rows; nothing to divide by.
        if (a <= 0) return 0;
        double ratio = double(e) * double(e) / (double(a) * double(a));
        int64_t first = r.top, last = int64_t(r.top) + 2 * a + 1;
        ClipRowsToImage(first, last);
        // Starting at the offset of the first kept row spares the iterations for rows above the
        // image.
        for (int64_t i = std::max(-a, first - r.top - a); i <= a && int64_t(r.top) + i + a < last; ++i) {
            // Half the run's width, rounded. For a 10 by 10 rectangle, i = 3 gives sqrt(25 - 9) =
            // 4, a run of 8 from left + 1. At i = -5 and 5 it is 0 and the row is dropped.
            int64_t m = int64_t(std::floor(std::sqrt((double(a) * double(a) - double(i) * double(i)) * ratio) + 0.5));
            if (m != 0) add(int64_t(r.left) + e - m, int64_t(r.top) + i + a, 2 * m);
        }
    } else if (h > 0) {
        // A side of 1 has a half-axis of 0 in whole numbers, so the rectangle's rows are used in
        // full.
        int64_t first = r.top, last = int64_t(r.top) + h;
        ClipRowsToImage(first, last);
        for (int64_t y = first; y < last; ++y) add(r.left, y, w);
    }
    return n;
}

bool CDrawEllipse::HitTest(POINT p) {
    RECT n = NormalizedRect(Rect());
    double w = CPenHolder::GetWidth();
    double a = double((int64_t(n.right) - n.left) / 2), b = double((int64_t(n.bottom) - n.top) / 2);
    double px = double(p.x - (int64_t(n.left) + n.right) / 2), py = double(p.y - (int64_t(n.top) + n.bottom) / 2);
    // The outline is hit between an inner and an outer ellipse. With a half-axis of 50 and pen
    // width 1 they lie at 39 and 61; a small ellipse keeps an inner half-axis of 1.
    double ai = a > w + 11 ? a - (w + 10) : 1.0, bi = b > w + 11 ? b - (w + 10) : 1.0;
    double ao = a + w + 10, bo = b + w + 10;
    // A half-axis of 0 (an ellipse under 2 units): the point must lie on it.
    auto q = [](double x, double y, double ax, double by) {
        double tx = ax != 0.0 ? x * x / (ax * ax) : (x == 0.0 ? 0.0 : HUGE_VAL);
        double ty = by != 0.0 ? y * y / (by * by) : (y == 0.0 ? 0.0 : HUGE_VAL);
        return tx + ty;
    };
    if ((IsProbe() || CBrushHolder::IsFilled()) && q(px, py, a, b) <= 1.0) return true;
    return q(px, py, ao, bo) <= 1.0 && q(px, py, ai, bi) >= 1.0;
}

bool CDrawEllipse::Intersects(const RECT& q) {
    RECT nq = NormalizedRect(q), own = NormalizedRect(Rect()), out;
    if (!IntersectRect(&out, &nq, &own)) return false;
    // The region follows the curve, so a query that touches only a corner of the rectangle does
    // not count.
    GdiObject rgn(CreateEllipticRgnIndirect(&own));
    return rgn && RectInRegion(rgn.Get(), &nq);
}

float CDrawEllipse::GetArea() {
    const RECT& r = Rect();
    float sx = GetCalibScaleX(), sy = GetCalibScaleY();
    return float(std::fabs(sy * sx * float(int64_t(r.top) - r.bottom) * float(int64_t(r.left) - r.right)) / 4.0f *
                 float(kPi));
}

float CDrawEllipse::GetLength() {
    const RECT& r = Rect();
    float a = std::fabs(GetCalibScaleX() * float(int64_t(r.left) - r.right)) * 0.5f;
    float b = std::fabs(GetCalibScaleY() * float(int64_t(r.top) - r.bottom)) * 0.5f;
    float s = a + b;
    if (s == 0.0f) return 0.0f;
    // For a circle this is 0 and the result is pi * (a + b), the plain circumference.
    float l = (a - b) / s;
    float h = l * l;
    return std::fabs(float(kPi) * s * (1.0f + h / 4.0f + h * h / 64.0f + h * h * h / 256.0f));
}
