// The ellipse inscribed in its rectangle: the measuring object for elliptic
// regions and the default shape of the probe.
#pragma once

#include "kivra/overlay/CDrawRect.h"

class CDrawEllipse : public CDrawRect {
public:
    static CDrawObj* Create();

    CDrawEllipse();
    explicit CDrawEllipse(const RECT& r);

    int32_t GetType() override { return plkToolEllipse; }
    PHCreator GetCreator() override { return &Create; }
    // The runs of the inscribed ellipse, one per row.
    int32_t GetScanlines(std::vector<CScanline>& out) override;
    bool HitTest(POINT p) override;
    bool Intersects(const RECT& q) override;
    float GetArea() override;
    // The first four terms of the Gauss-Kummer series.
    float GetLength() override;

protected:
    void DrawShape(HDC dc, const RECT& r) override;
};
