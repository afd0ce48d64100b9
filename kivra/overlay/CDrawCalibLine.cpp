/*
 * Draws the calibration segment between the first two stored points and measures it from the
 * rectangle's raw sides, where the base line class takes a calibrated distance between points.
 */
#include "kivra/overlay/CDrawCalibLine.h"

#include <cmath>

CDrawCalibLine::CDrawCalibLine(const RECT& r) : CPositionHolder(r), CDrawLine(r) {}

void CDrawCalibLine::Draw(HDC dc) {
    PrepareDC(dc);
    if (GetPointCount() >= 2) {
        // A dashed pen shows white gaps.
        int oldMode = SetBkMode(dc, OPAQUE);
        COLORREF oldColor = SetBkColor(dc, 0x00FFFFFF);
        POINT a = PointOr0(0), b = PointOr0(1);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
        SetBkColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    }
    RestoreDC(dc);
}

float CDrawCalibLine::GetLength() {
    if (GetPointCount() < 2) return 0.0f;
    const RECT& r = Rect();
    float dx = float(r.right - r.left), dy = float(r.bottom - r.top);
    // A rectangle 30 wide and 40 high gives sqrt(900 + 1600) = 50.
    return std::sqrt(dx * dx + dy * dy);
}
