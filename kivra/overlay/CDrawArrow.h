// A line with a filled head at its second point.
#pragma once

#include "kivra/overlay/CDrawLine.h"

class CDrawArrow : public CDrawLine {
public:
    static CDrawObj* Create();

    CDrawArrow();
    explicit CDrawArrow(const RECT& r);

    int32_t GetType() override { return plkToolArrow; }
    PHCreator GetCreator() override { return &Create; }
    int32_t GetStreamSize16() override { return 14; }
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;
    void Draw(HDC dc) override;
    // The rectangle widened to the head corners of the last drawing.
    void GetBounds(RECT& out) const override;

    POINT GetHeadA() const { return headA_; }
    POINT GetHeadB() const { return headB_; }

private:
    POINT headA_{0, 0};
    POINT headB_{0, 0};
};
