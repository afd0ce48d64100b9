// The region-of-interest rectangle: marks what the image operations and
// statistics use. Never written to object records.
#pragma once

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CDrawRoi : public CDrawObj, public ObjectOf, public virtual CHandleHolder {
public:
    CDrawRoi();
    explicit CDrawRoi(const RECT& r);
    // Tells the creating tool, so that it forgets the region.
    ~CDrawRoi() override;

    int32_t GetType() override { return plkToolRoi; }
    int32_t GetStreamSize() override { return 0; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override {
        (void)remaining;
        return in;
    }
    PHOutStream& Write(PHOutStream& out) override { return out; }
    // The pen outline on yellow.
    void Draw(HDC dc) override;
    bool CanInvert() override { return true; }

    // The pen is the tool's: it changes only while the region is being created.
    void SetStyle(int style) override;
    void SetColor(COLORREF color) override;
    void SetWidth(int width) override;
};
