// The closed polygon: area, perimeter and the pixel statistics inside. A
// filled polygon's record is followed by a fill record (type 1030).
#pragma once

#include "kivra/overlay/CDrawPoly.h"

class CDrawPlyg : public CDrawPoly {
public:
    static CDrawObj* Create();

    CDrawPlyg();
    explicit CDrawPlyg(const RECT& r);

    int32_t GetType() override { return plkToolPolygon; }
    PHCreator GetCreator() override { return &Create; }
    bool HasCompanionRecord() override { return CBrushHolder::IsFilled(); }
    int32_t GetCompanionRecordSize() override { return CBrushHolder::IsFilled() ? 20 : 0; }
    PHOutStream& WriteCompanionRecord(PHOutStream& out) override;

    // The pixels GDI paints for the polygon (WINDING), edges included.
    int32_t GetScanlines(std::vector<CScanline>& out) override;
    float GetArea() override;
    float GetDensity() override;
    float GetStdDev() override;
};
