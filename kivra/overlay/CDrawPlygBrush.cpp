/*
 * Carries a polygon's fill through the stream as a record of its own. The constructor copies id,
 * colour and fill state from the polygon for writing; after reading, ApplyTo hands colour and fill
 * state to a drawing object.
 */
#include "kivra/overlay/CDrawPlygBrush.h"

#include "kivra/overlay/CDrawPlyg.h"
#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kPolygonBrushRecord(plkToolPolygonBrush, &CDrawPlygBrush::Create);
}

CDrawObj* CDrawPlygBrush::Create() { return new CDrawPlygBrush(); }

CDrawPlygBrush::CDrawPlygBrush(CDrawPlyg& polygon) {
    SetId(polygon.GetId());
    CBrushHolder::SetColor(polygon.CBrushHolder::GetColor());
    CBrushHolder::SetStyle(polygon.CBrushHolder::IsFilled() ? BS_SOLID : BS_NULL);
}

void CDrawPlygBrush::ApplyTo(CDrawObj& object) const {
    object.CBrushHolder::SetFilled(CBrushHolder::IsFilled());
    object.CBrushHolder::SetColor(CBrushHolder::GetColor());
}

PHInStream& CDrawPlygBrush::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version == 0) return in;
    int32_t id = 0, filled = 0;
    uint32_t color = 0;
    in.ReadI32(id);
    in.ReadI32(filled);
    if (!in.ReadU32(color)) return in;
    SetId(id);
    CBrushHolder::SetFilled(filled != 0);
    CBrushHolder::SetColor(color);
    // Version, id, fill flag and colour take 2 + 4 + 4 + 4 = 14 bytes. The early returns leave
    // both remaining and the object unchanged.
    remaining -= 14;
    return in;
}

PHOutStream& CDrawPlygBrush::Write(PHOutStream& out) {
    out.WriteU16(1);
    out.WriteI32(GetId());
    out.WriteI32(CBrushHolder::IsFilled() ? 1 : 0);
    out.WriteU32(CBrushHolder::GetColor());
    return out;
}
