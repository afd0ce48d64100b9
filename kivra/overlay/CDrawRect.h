// The measuring rectangle: area, perimeter and the pixel statistics inside.
#pragma once

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CDrawRect : public CDrawObj, public ObjectOf, public virtual CHandleHolder, public virtual CMeasureHolder {
public:
    static CDrawObj* Create();

    CDrawRect();
    explicit CDrawRect(const RECT& r);

    int32_t GetType() override { return plkToolRect; }
    PHCreator GetCreator() override { return &Create; }
    int32_t GetStreamSize() override { return 42; }
    int32_t GetStreamSize16() override { return 20; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    // One run per row, top to bottom − 1, as stored.
    int32_t GetScanlines(std::vector<CScanline>& out) override;

    float GetArea() override;
    float GetLength() override;
    float GetDensity() override;
    float GetStdDev() override;

    // An outline band, or the inside when filled or a probe.
    bool HitTest(POINT p) override;
    int GetHandleCount() override { return IsProbe() ? 0 : 8; }
    void DrawHandles(HDC dc, int mode) override;
    void DrawCreationHandles(HDC dc, int mode) override;
    bool CanInvert() override { return true; }

protected:
    static constexpr int64_t kMaxRowsWithoutImage = int64_t(1) << 16;
    // Limits a row range to the owner's image (without one, to kMaxRowsWithoutImage rows).
    void ClipRowsToImage(int64_t& top, int64_t& bottom);
    // Likewise a run's columns (a run of 0 or fewer pixels is left alone).
    void ClipRunToImage(int64_t& x, int64_t& length);
    // The shape itself (Rectangle; the ellipse draws Ellipse).
    virtual void DrawShape(HDC dc, const RECT& r);
};
