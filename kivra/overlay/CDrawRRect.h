// The rounded rectangle: a drawing with a ninth handle that sets its corners.
#pragma once

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/ObjectOf.h"

// Adds one corner size to the inherited rectangle. Handles other than the ninth are passed on to
// CHandleHolder.
class CDrawRRect : public CDrawObj, public ObjectOf, public virtual CHandleHolder, public virtual CMeasureHolder {
public:
    static CDrawObj* Create();

    CDrawRRect();
    explicit CDrawRRect(const RECT& r);

    int32_t GetType() override { return plkToolRoundRect; }
    PHCreator GetCreator() override { return &Create; }
    // Version word 2, shared rectangle body 36, corner size 8, link word 4.
    int32_t GetStreamSize() override { return 50; }
    int32_t GetStreamSize16() override { return 20; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    // The 16-bit form carries no corner size: it comes back 0 x 0.
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;
    void Draw(HDC dc) override;

    bool Intersects(const RECT& q) override;
    void GetBounds(RECT& out) const override;
    // The corner handle is number 9; GetHandlePoint, GetHandleCursor and MoveHandle each test for
    // that number.
    int GetHandleCount() override { return 9; }
    void GetHandlePoint(POINT& out, int handle) override;
    HCURSOR GetHandleCursor(int handle) override;
    void MoveHandle(int handle, int x, int y) override;

    virtual SIZE GetCornerSize() const { return SIZE{cornerW_, cornerH_}; }
    // Stores the values as given and asks for no repaint; the limits on a drag are in MoveHandle.
    void SetCornerSize(int32_t width, int32_t height) { cornerW_ = width, cornerH_ = height; }

private:
    POINT CornerHandle() const;

    // Full width of the corner ellipse, as RoundRect takes it: 16 means a radius of 8.
    int32_t cornerW_ = 16;
    int32_t cornerH_ = 16;
};
