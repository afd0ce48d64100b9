/*
 * Draws a set of points as small symbols, tests them against rectangles and stores them as version
 * 2 records. The registration object ties the type number to Create, which gives an empty object
 * for Read to fill. Read, Write and GetStreamSize describe the same byte layout, so a change to
 * one needs the same change in the others.
 */
#include "kivra/overlay/CDrawCounter.h"

#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kCounterRecord(plkToolCounter, &CDrawCounter::Create);
}

CDrawObj* CDrawCounter::Create() { return new CDrawCounter(); }

CDrawCounter::CDrawCounter() = default;
CDrawCounter::CDrawCounter(const RECT& r) : CPositionHolder(r) {}

void CDrawCounter::Draw(HDC dc) {
    PrepareDC(dc);
    auto stroke = [dc](int x0, int y0, int x1, int y1) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
    for (const POINT& p : points_) {
        int x = p.x, y = p.y;
        switch (style_) {
        // GDI leaves out the right and bottom edges, so for x = 10 the box covers columns 8 to 11.
        case plkCounterRectangle: Rectangle(dc, x - 2, y - 2, x + 2, y + 2); break;
        case plkCounterCircle: Ellipse(dc, x - 2, y - 2, x + 2, y + 2); break;
        case plkCounterTriangle:
            MoveToEx(dc, x, y - 2, nullptr);
            LineTo(dc, x - 2, y + 2);
            LineTo(dc, x + 2, y + 2);
            LineTo(dc, x, y - 2);
            break;
        case plkCounterDiagonalCross:
            // Four short arms, each ending a unit away from the point, so the centre stays open.
            stroke(x - 3, y - 3, x - 1, y - 1);
            stroke(x + 3, y - 3, x + 1, y - 1);
            stroke(x - 3, y + 3, x - 1, y + 1);
            stroke(x + 3, y + 3, x + 1, y + 1);
            break;
        default:
            stroke(x - 2, y, x + 2, y);
            stroke(x, y - 2, x, y + 2);
            break;
        }
    }
    RestoreDC(dc);
}

bool CDrawCounter::Intersects(const RECT& q) {
    RECT nq = NormalizedRect(q), out;
    for (const POINT& p : points_) {
        // A point counts as a 3 by 3 box that starts at the point and runs right and down: x = 10
        // is met by columns 10 to 12.
        RECT box{p.x, p.y, p.x + 3, p.y + 3};
        if (IntersectRect(&out, &box, &nq)) return true;
    }
    return false;
}

// The query is one unit wide and high because IntersectRect finds nothing for an empty rectangle.
bool CDrawCounter::HitTest(POINT p) { return Intersects(RECT{p.x, p.y, p.x + 1, p.y + 1}); }

PHInStream& CDrawCounter::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return in;
    int32_t id = 0, style = 0, width = 0, n = 0;
    uint32_t color = 0, link = 0;
    in.ReadI32(id);
    in.ReadI32(style);
    in.ReadU32(color);
    in.ReadI32(width);
    if (!in.ReadI32(n)) return in;
    // The count comes from the file: it must fit the record.
    if (!RecordCountFits(n, 8, remaining - 22, 4)) {
        in.SetFailBad();
        return in;
    }
    std::vector<POINT> pts(static_cast<size_t>(n));
    for (POINT& p : pts) {
        in.ReadI32(p.x);
        in.ReadI32(p.y);
    }
    // Everything so far went into locals, so if this last read fails the object is unchanged.
    if (!in.ReadU32(link)) return in;
    SetId(id);
    SetStyle(style);
    // Points are appended and GetStreamSize below counts the whole list, so the object must hold
    // no points when Read begins.
    for (const POINT& p : pts) points_.push_back(ClampPoint(p));
    TakeLinkWord(link);
    CPenHolder::SetColor(color);
    CPenHolder::SetWidth(ClampPenWidth(width));
    remaining -= GetStreamSize();
    return in;
}

PHOutStream& CDrawCounter::Write(PHOutStream& out) {
    out.WriteU16(2);
    out.WriteI32(GetId());
    out.WriteI32(style_);
    out.WriteU32(CPenHolder::GetColor());
    out.WriteI32(CPenHolder::GetWidth());
    out.WriteI32(int32_t(points_.size()));
    for (const POINT& p : points_) {
        out.WriteI32(p.x);
        out.WriteI32(p.y);
    }
    out.WriteU32(MakeLinkWord());
    return out;
}
