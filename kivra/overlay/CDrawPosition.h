// One numbered position mark: a small circle, square, triangle or cross whose
// number a text label beside it shows.
#pragma once

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/ObjectOf.h"
#include "kivra/overlay/PositionMarkInfo.h"

class CDrawPosition : public CDrawObj, public ObjectOf, public virtual CHandleHolder, public PositionMarkInfo {
public:
    static CDrawObj* Create();

    CDrawPosition();
    explicit CDrawPosition(const RECT& r);
    // Tells the creating tool, so that it can take the number back.
    ~CDrawPosition() override;

    int32_t GetType() override { return plkToolPosition; }
    PHCreator GetCreator() override { return &Create; }
    int32_t GetStreamSize() override { return 42; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    void Draw(HDC dc) override;

    bool Intersects(const RECT& q) override;
    int GetHandleCount() override { return 0; }
    void DrawHandles(HDC, int) override {}
    void DrawCreationHandles(HDC, int) override {}

    // PositionStyleConstants; other values draw a circle.
    void SetStyle(int32_t style) override { style_ = style; }
    int32_t GetStyle() const override { return style_; }
    virtual void SetNumber(int32_t number) { number_ = number; }
    virtual int32_t GetNumber() const { return number_; }

    int32_t GetMarkStyle() override { return style_; }
    int32_t GetMarkNumber() override { return number_; }

private:
    int32_t style_ = 0;
    int32_t number_ = 0;
};
