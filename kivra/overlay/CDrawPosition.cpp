/*
 * Draws a position mark in one of four shapes and streams it as a version-3 record, while still
 * reading version 2. The mark has no handles, so selection shows in the drawing itself: a white
 * fill, or a wider white line beneath the cross. On destruction it reports to its tool, if it has
 * one.
 */
#include "kivra/overlay/CDrawPosition.h"

#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/gdi_owner.h"

namespace {
const PHStreamRegistration kPositionRecord(plkToolPosition, &CDrawPosition::Create);
}

CDrawObj* CDrawPosition::Create() { return new CDrawPosition(); }

CDrawPosition::CDrawPosition() = default;
CDrawPosition::CDrawPosition(const RECT& r) : CPositionHolder(r) {}

CDrawPosition::~CDrawPosition() {
    if (CDrawTool* tool = GetTool()) tool->ObjectDeleted(this);
}

void CDrawPosition::Draw(HDC dc) {
    bool selected = IsSelected();
    // The brush is set before PrepareDC and its style goes back to BS_NULL after RestoreDC, so the
    // white fill lasts for one paint.
    if (selected) {
        CBrushHolder::SetStyle(BS_SOLID);
        CBrushHolder::SetColor(0x00FFFFFF);
    }
    const RECT& rc = Rect();
    LONG l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    PrepareDC(dc);
    switch (style_) {
    case plkPositionRectangle: Rectangle(dc, l, t, r, b); break;
    case plkPositionTriangle: {
        POINT tri[3] = {{(l + r) / 2, t}, {r, b}, {l, b}};
        Polygon(dc, tri, 3);
        break;
    }
    case plkPositionCross:
        if (selected) {
            // A white outline under the cross so it shows on any image.
            GdiObject white(CreatePen(PS_SOLID, CPenHolder::GetWidth() + 2, 0x00FFFFFF));
            // Two units wider than the mark's pen, so a pen of width 1 gets a white edge of one on
            // either side.
            SelectedObject use(dc, white.Get());
            MoveToEx(dc, l, t, nullptr);
            LineTo(dc, r + 1, b + 1);
            MoveToEx(dc, l, b, nullptr);
            LineTo(dc, r + 1, t - 1);
        }
        // LineTo leaves out its end point, so both strokes aim one pixel past the corner they must
        // reach.
        MoveToEx(dc, l, t, nullptr);
        LineTo(dc, r + 1, b + 1);
        MoveToEx(dc, l, b, nullptr);
        LineTo(dc, r + 1, t - 1);
        break;
    default: Ellipse(dc, l, t, r, b); break;
    }
    RestoreDC(dc);
    if (selected) CBrushHolder::SetStyle(BS_NULL);
}

bool CDrawPosition::Intersects(const RECT& q) {
    RECT own = NormalizedRect(Rect()), nq = NormalizedRect(q), out;
    // The margin makes a small mark easier to catch: a box from 10 to 15 reaches from 8 to 17
    // here.
    InflateRect(&own, 2, 2);
    return IntersectRect(&out, &own, &nq) != FALSE;
}

PHInStream& CDrawPosition::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version < 2) return in;
    int32_t id = 0, style = 0, width = 0, number = 0;
    uint32_t color = 0, link = 0;
    POINT tl{}, br{};
    in.ReadI32(id);
    in.ReadI32(style);
    in.ReadU32(color);
    in.ReadI32(width);
    in.ReadI32(tl.x);
    in.ReadI32(tl.y);
    if (!in.ReadU32(link)) return in;
    tl = ClampPoint(tl);
    int32_t consumed = 30;
    // Version 2 ends at the link word, with no second corner or number: a mark at (100, 40) gets
    // the corner (105, 45) and number 0. A version above 3 is read as version 3.
    if (version == 2) {
        // Clamped as a stored corner is, so the record written back reads the same.
        br = ClampPoint(POINT{tl.x + 5, tl.y + 5});
    } else {
        in.ReadI32(br.x);
        in.ReadI32(br.y);
        if (!in.ReadI32(number)) return in;
        br = ClampPoint(br);
        consumed = 42;
    }
    SetId(id);
    SetStyle(style);
    TakeLinkWord(link);
    CPenHolder::SetColor(color);
    CPenHolder::SetWidth(ClampPenWidth(width));
    SetRect(RECT{tl.x, tl.y, br.x, br.y});
    SetNumber(number);
    // A version-2 body is 30 bytes long.
    remaining -= consumed;
    return in;
}

PHOutStream& CDrawPosition::Write(PHOutStream& out) {
    const RECT& r = Rect();
    out.WriteU16(3);
    out.WriteI32(GetId());
    out.WriteI32(style_);
    out.WriteU32(CPenHolder::GetColor());
    out.WriteI32(CPenHolder::GetWidth());
    out.WriteI32(r.left);
    out.WriteI32(r.top);
    // The first 30 bytes follow the version-2 layout, so the link word stands before the second
    // corner and the number.
    out.WriteU32(MakeLinkWord());
    out.WriteI32(r.right);
    out.WriteI32(r.bottom);
    out.WriteI32(number_);
    return out;
}
