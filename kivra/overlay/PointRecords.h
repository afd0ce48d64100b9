// Records and handles of the pen objects made of a few points (the line and
// both angles). The record: version 2, id, colour, pen width, the points (32-bit
// pairs) and the link word; the 16-bit form: pen width, colour, the point count
// (where the object writes one) and the points as 16-bit pairs.
#pragma once

#include <cstdint>
#include <vector>

#include "kivra/overlay/CPolyPosHolder.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHByteStream.h"

namespace point_record {

constexpr int kMaxPoints = 4;

// Point i as it stands, or (0, 0) past the end.
POINT PointAt(const CPolyPosHolder& h, int i);
// The smallest rectangle holding every point (points must not be empty).
RECT PointBounds(const std::vector<POINT>& points);

// False (nothing taken) for another version or a short read.
template <class Obj>
bool Read(Obj& o, PHInStream& in, int n) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return false;
    int32_t id = 0, width = 0;
    uint32_t color = 0, link = 0;
    POINT pts[kMaxPoints] = {};
    in.ReadI32(id);
    in.ReadU32(color);
    in.ReadI32(width);
    for (int i = 0; i < n; ++i) {
        in.ReadI32(pts[i].x);
        in.ReadI32(pts[i].y);
    }
    if (in.Fail() || !in.ReadU32(link)) return false;
    o.SetId(id);
    for (int i = 0; i < n; ++i) o.AddPoint(ClampPoint(pts[i]), true);
    o.TakeLinkWord(link);
    const RECT& r = o.Rect();
    o.SetReferenceSize(ClampedSpan(r.left, r.right), ClampedSpan(r.top, r.bottom));
    o.SetScale(1.0f, 1.0f);
    o.CPenHolder::SetColor(color);
    o.CPenHolder::SetWidth(ClampPenWidth(width));
    return true;
}

template <class Obj>
void Write(Obj& o, PHOutStream& out, int n) {
    out.WriteU16(2);
    out.WriteI32(o.GetId());
    out.WriteU32(o.CPenHolder::GetColor());
    out.WriteI32(o.CPenHolder::GetWidth());
    for (int i = 0; i < n; ++i) {
        POINT p = PointAt(o, i);
        out.WriteI32(p.x);
        out.WriteI32(p.y);
    }
    out.WriteU32(o.MakeLinkWord());
}

// The stored count is read past, not trusted: the object's type fixes n.
template <class Obj>
bool Read16(Obj& o, PHInStream& in, int n, bool withCount) {
    uint16_t width = 0, count = 0;
    uint32_t color = 0;
    int16_t c[2 * kMaxPoints] = {};
    in.ReadU16(width);
    in.ReadU32(color);
    if (withCount) in.ReadU16(count);
    for (int i = 0; i < 2 * n; ++i) in.ReadI16(c[i]);
    if (in.Fail()) return false;
    for (int i = 0; i < n; ++i) o.AddPoint(POINT{c[2 * i], c[2 * i + 1]}, true);
    o.CPenHolder::SetWidth(width);
    o.CPenHolder::SetColor(color);
    return true;
}

template <class Obj>
void Write16(Obj& o, PHOutStream& out, int n, bool withCount) {
    out.WriteU16(uint16_t(o.CPenHolder::GetWidth()));
    out.WriteU32(o.CPenHolder::GetColor());
    if (withCount) out.WriteU16(uint16_t(n));
    for (int i = 0; i < n; ++i) {
        POINT p = PointAt(o, i);
        out.WriteI16(int16_t(p.x));
        out.WriteI16(int16_t(p.y));
    }
}

}  // namespace point_record
