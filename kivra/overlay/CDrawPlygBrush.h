// The fill record that follows a filled polygon's own record (type 1030): the
// polygon's id, filled flag and brush colour. Lives only while a record is
// written or read.
#pragma once

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"

class CDrawPlyg;

class CDrawPlygBrush : public CDrawObj {
public:
    static CDrawObj* Create();

    CDrawPlygBrush() = default;
    explicit CDrawPlygBrush(CDrawPlyg& polygon);

    int32_t GetType() override { return plkToolPolygonBrush; }
    PHCreator GetCreator() override { return &Create; }
    int32_t GetStreamSize() override { return 14; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    void Draw(HDC) override {}
    void Invalidate() override {}

    // Gives the object its fill settings (the reader's use of the record).
    void ApplyTo(CDrawObj& object) const;
};
