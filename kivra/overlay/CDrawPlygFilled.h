// The filled polygon: the polygon's body wrapped with its fill settings.
#pragma once

#include "kivra/overlay/CDrawPlyg.h"

class CDrawPlygFilled : public CDrawPlyg {
public:
    static CDrawObj* Create();

    CDrawPlygFilled();
    explicit CDrawPlygFilled(const RECT& r);

    int32_t GetType() override { return plkToolPolygonFilled; }
    PHCreator GetCreator() override { return &Create; }
    // u16 version 1, the polyline body, filled, brush colour: 40 + 8 per vertex.
    int32_t GetStreamSize() override { return 40 + 8 * GetPointCount(); }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
};
