// The rectangle-shaped record body the rectangle, the rounded rectangle and the
// metafile object share: id, pen colour, pen width, filled, brush colour and the
// rectangle; the 16-bit form: filled, pen width, pen colour, brush colour and a
// 16-bit rectangle.
#pragma once

#include <cstdint>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/PHByteStream.h"

namespace rect_record {

struct Body {
    int32_t id = 0;
    uint32_t penColor = 0;
    int32_t penWidth = 0;
    int32_t filled = 0;
    uint32_t brushColor = 0;
    RECT rect{};
};

// False when the stream failed.
bool ReadBody(PHInStream& in, Body& b);
void WriteBody(PHOutStream& out, CDrawObj& o, const RECT& r);
// Pen colour, pen width, filled and brush colour, in that order.
void ApplyStyle(CDrawObj& o, const Body& b);

// Reads the 16-bit body and, when it is whole, applies it (the rectangle last).
template <class Obj>
bool ReadBody16(Obj& o, PHInStream& in) {
    uint16_t filled = 0, width = 0;
    uint32_t pen = 0, brush = 0;
    int16_t c[4] = {};
    in.ReadU16(filled);
    in.ReadU16(width);
    in.ReadU32(pen);
    in.ReadU32(brush);
    for (int16_t& v : c) in.ReadI16(v);
    if (in.Fail()) return false;
    o.CPenHolder::SetWidth(width);
    o.CPenHolder::SetColor(pen);
    o.CBrushHolder::SetColor(brush);
    o.CBrushHolder::SetFilled(filled != 0);
    o.SetRect(RECT{c[0], c[1], c[2], c[3]});
    return true;
}
void WriteBody16(PHOutStream& out, CDrawObj& o, const RECT& r);

}  // namespace rect_record
