/*
 * Converts the pen, brush and rectangle fields of an object to and from a record. ReadBody only
 * fills a Body; ApplyStyle then puts the pen and brush part on the object, leaving id and
 * rectangle to the caller.
 */
#include "kivra/overlay/RectRecords.h"

#include "kivra/overlay/CVecPoints.h"

namespace rect_record {

bool ReadBody(PHInStream& in, Body& b) {
    in.ReadI32(b.id);
    in.ReadU32(b.penColor);
    in.ReadI32(b.penWidth);
    in.ReadI32(b.filled);
    in.ReadU32(b.brushColor);
    in.ReadI32(b.rect.left);
    in.ReadI32(b.rect.top);
    in.ReadI32(b.rect.right);
    in.ReadI32(b.rect.bottom);
    // One check covers all nine reads, since a failed read leaves the flag set. On false, b may be
    // partly filled.
    return !in.Fail();
}

// The field order must match ReadBody: nine 4-byte values, 36 bytes.
void WriteBody(PHOutStream& out, CDrawObj& o, const RECT& r) {
    out.WriteI32(o.GetId());
    out.WriteU32(o.CPenHolder::GetColor());
    out.WriteI32(o.CPenHolder::GetWidth());
    out.WriteI32(o.CBrushHolder::IsFilled() ? 1 : 0);
    out.WriteU32(o.CBrushHolder::GetColor());
    out.WriteI32(r.left);
    out.WriteI32(r.top);
    out.WriteI32(r.right);
    out.WriteI32(r.bottom);
}

void ApplyStyle(CDrawObj& o, const Body& b) {
    o.CPenHolder::SetColor(b.penColor);
    // The width comes from the record, so it is clamped before use.
    o.CPenHolder::SetWidth(ClampPenWidth(b.penWidth));
    o.CBrushHolder::SetFilled(b.filled != 0);
    o.CBrushHolder::SetColor(b.brushColor);
}

void WriteBody16(PHOutStream& out, CDrawObj& o, const RECT& r) {
    out.WriteU16(o.CBrushHolder::IsFilled() ? 1 : 0);
    out.WriteU16(uint16_t(o.CPenHolder::GetWidth()));
    out.WriteU32(o.CPenHolder::GetColor());
    out.WriteU32(o.CBrushHolder::GetColor());
    out.WriteI16(int16_t(r.left));
    out.WriteI16(int16_t(r.top));
    out.WriteI16(int16_t(r.right));
    out.WriteI16(int16_t(r.bottom));
}

}  // namespace rect_record
