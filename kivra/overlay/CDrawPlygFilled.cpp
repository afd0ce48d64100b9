/*
 * Streams a filled polygon as a leading u16, the shared polyline body, then the filled flag and
 * brush colour.
 */
#include "kivra/overlay/CDrawPlygFilled.h"

#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kFilledPolygonRecord(plkToolPolygonFilled, &CDrawPlygFilled::Create);
}

CDrawObj* CDrawPlygFilled::Create() { return new CDrawPlygFilled(); }

CDrawPlygFilled::CDrawPlygFilled() = default;
CDrawPlygFilled::CDrawPlygFilled(const RECT& r) : CPositionHolder(r), CDrawPlyg(r) {}

PHInStream& CDrawPlygFilled::Read(PHInStream& in, int32_t& remaining) {
    uint16_t outer = 0, inner = 0;
    if (!in.ReadU16(outer) || outer == 0) return in;
    if (!in.ReadU16(inner) || inner != 2) return in;
    // The two u16 words already read take 4 bytes and the fill fields after the body take 8: with
    // three vertices, 64 - 4 leaves 60, which is 24 fixed, 24 of vertices, 4 of link word and 8 of
    // fill.
    if (!ReadPolyBody(in, remaining - 4, 8)) return in;
    int32_t filled = 0;
    uint32_t color = 0;
    in.ReadI32(filled);
    if (!in.ReadU32(color)) return in;
    CBrushHolder::SetFilled(filled != 0);
    CBrushHolder::SetColor(color);
    remaining -= GetStreamSize();
    return in;
}

PHOutStream& CDrawPlygFilled::Write(PHOutStream& out) {
    out.WriteU16(1);
    WritePolyBody(out);
    out.WriteI32(CBrushHolder::IsFilled() ? 1 : 0);
    out.WriteU32(CBrushHolder::GetColor());
    return out;
}
