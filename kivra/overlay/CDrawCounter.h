// A counted set of points, each drawn as the same small symbol.
#pragma once

#include <vector>

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/ObjectOf.h"

// Drawing and hit testing work from the point list alone. The constructor's rectangle goes to the
// position part and does not bound the points.
class CDrawCounter : public CDrawObj, public ObjectOf, public virtual CHandleHolder {
public:
    static CDrawObj* Create();

    CDrawCounter();
    explicit CDrawCounter(const RECT& r);

    int32_t GetType() override { return plkToolCounter; }
    PHCreator GetCreator() override { return &Create; }
    // The 26 fixed bytes are the 2-byte version and six 4-byte values: id, style, colour, pen
    // width, point count and link word. Three points make 26 + 24 = 50.
    int32_t GetStreamSize() override { return 26 + 8 * int32_t(points_.size()); }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    void Draw(HDC dc) override;

    bool Intersects(const RECT& q) override;
    bool HitTest(POINT p) override;
    // With no handles, both handle-drawing methods have nothing to do.
    int GetHandleCount() override { return 0; }
    void DrawHandles(HDC, int) override {}
    void DrawCreationHandles(HDC, int) override {}

    // CounterStyleConstants; other values draw a plus sign.
    void SetStyle(int32_t style) override { style_ = style; }
    int32_t GetStyle() const override { return style_; }
    virtual int32_t GetPointCount() const { return int32_t(points_.size()); }

    const std::vector<POINT>& Points() const { return points_; }

private:
    std::vector<POINT> points_;
    int32_t style_ = 0;
};
