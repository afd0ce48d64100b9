// The rubber band of the select tool: a dotted yellow-on-black rectangle.
// Never written to object records.
#pragma once

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CDrawSel : public CDrawObj, public CHandleHolder, public ObjectOf {
public:
    CDrawSel();
    explicit CDrawSel(const RECT& r);

    int32_t GetType() override { return plkToolSelection; }
    int32_t GetStreamSize() override { return 0; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override {
        (void)remaining;
        return in;
    }
    PHOutStream& Write(PHOutStream& out) override { return out; }
    // Uses neither the object's pen nor its brush.
    void Draw(HDC dc) override;
    void DrawHandles(HDC, int) override {}
    void DrawCreationHandles(HDC, int) override {}
    bool CanInvert() override { return true; }
};
