/*
 * Draws a rectangle, measures it and gives its interior as pixel runs cut to the owner's image.
 * The corners may be far apart or in reverse order, so differences are taken in 64 bits and the
 * measures made positive. A probe behaves differently: it shows no handles, is hit anywhere inside
 * and is hatched while selected. A derived shape can replace DrawShape and keep the brush and DC
 * handling of Draw.
 */
#include "kivra/overlay/CDrawRect.h"

#include <algorithm>
#include <cmath>

#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "kivra/overlay/RectRecords.h"
#include "kivra/overlay/ScanlineStatistics.h"

namespace {
const PHStreamRegistration kRectRecord(plkToolRect, &CDrawRect::Create);
}

CDrawObj* CDrawRect::Create() { return new CDrawRect(); }

CDrawRect::CDrawRect() = default;
CDrawRect::CDrawRect(const RECT& r) : CPositionHolder(r) {}

void CDrawRect::DrawShape(HDC dc, const RECT& r) { Rectangle(dc, r.left, r.top, r.right, r.bottom); }

void CDrawRect::Draw(HDC dc) {
    bool hatched = IsProbe() && IsSelected();
    if (hatched) CBrushHolder::SetStyle(BS_HATCHED);
    PrepareDC(dc);
    int oldMode = 0;
    COLORREF oldColor = 0;
    if (hatched) {
        // In OPAQUE mode the gaps of a hatch brush are painted in the background colour, here
        // white.
        oldMode = SetBkMode(dc, OPAQUE);
        oldColor = SetBkColor(dc, 0x00FFFFFF);
    }
    DrawShape(dc, Rect());
    if (hatched) {
        SetBkColor(dc, oldColor);
        SetBkMode(dc, oldMode);
        CBrushHolder::SetStyle(BS_SOLID);
    }
    RestoreDC(dc);
}

void CDrawRect::DrawHandles(HDC dc, int mode) {
    if (!IsProbe()) CHandleHolder::DrawHandles(dc, mode);
}

void CDrawRect::DrawCreationHandles(HDC dc, int mode) {
    if (!IsProbe()) CHandleHolder::DrawCreationHandles(dc, mode);
}

int32_t CDrawRect::GetScanlines(std::vector<CScanline>& out) {
    const RECT& r = Rect();
    int64_t top = r.top, bottom = r.bottom;
    // For corners (-5, 2) and (10, 5) on an image 8 wide and at least 5 high, this gives rows 2, 3
    // and 4, each starting at 0 with length 8. A rectangle with top at or below bottom gives no
    // rows.
    ClipRowsToImage(top, bottom);
    int64_t x = r.left, length = int64_t(r.right) - r.left;
    ClipRunToImage(x, length);
    int32_t n = 0;
    // A row whose columns all lie outside the image still adds a run, of length 0, and is counted.
    for (int64_t y = top; y < bottom; ++y, ++n) out.emplace_back(int32_t(x), int32_t(y), int32_t(length));
    return n;
}

void CDrawRect::ClipRunToImage(int64_t& x, int64_t& length) {
    if (length <= 0) return;  // negative runs stay as they are: they cover nothing
    if (CToolOwner* owner = GetOwner()) {
        // The end is fixed before x moves; otherwise cutting at the left would shift the right
        // edge.
        int64_t end = std::min<int64_t>(x + length, owner->GetImageWidth());
        x = std::max<int64_t>(x, 0);
        length = std::max<int64_t>(end - x, 0);
    }
    // Without an owner the span can exceed 32 bits, and GetScanlines narrows it to int32_t.
    length = std::min<int64_t>(length, INT32_MAX);
}

void CDrawRect::ClipRowsToImage(int64_t& top, int64_t& bottom) {
    // Rows outside the image count for nothing; a rectangle read from a file
    // may span billions of them. Without an image the rows are cut at a bound
    // no image reaches.
    if (CToolOwner* owner = GetOwner()) {
        top = std::max<int64_t>(top, 0);
        bottom = std::min<int64_t>(bottom, owner->GetImageHeight());
    } else {
        bottom = std::min<int64_t>(bottom, top + kMaxRowsWithoutImage);
    }
}

float CDrawRect::GetArea() {
    const RECT& r = Rect();
    float sx = GetCalibScaleX(), sy = GetCalibScaleY();
    // A 4 by 3 rectangle with both factors at 0.5 measures 12 * 0.25 = 3.
    return std::fabs(sx * sy * float(int64_t(r.top) - r.bottom) * float(int64_t(r.left) - r.right));
}

float CDrawRect::GetLength() {
    const RECT& r = Rect();
    float sx = GetCalibScaleX(), sy = GetCalibScaleY();
    // Vertical edges take sy and horizontal ones sx: 4 by 3 with sx 0.5 and sy 1 gives 6 + 4 = 10.
    return std::fabs(sy * float(int64_t(r.top) - r.bottom) * 2.0f) +
           std::fabs(sx * float(int64_t(r.left) - r.right) * 2.0f);
}

float CDrawRect::GetDensity() { return InteriorDensity(*this); }
float CDrawRect::GetStdDev() { return InteriorStdDev(*this); }

bool CDrawRect::HitTest(POINT p) {
    RECT n = NormalizedRect(Rect());
    int64_t w = CPenHolder::GetWidth();
    // 64-bit edges keep the additions below from overflowing near the ends of the LONG range.
    int64_t L = n.left, T = n.top, R = n.right, B = n.bottom;
    auto inside = [&p](int64_t l, int64_t t, int64_t r, int64_t b) {
        return l <= p.x && p.x < r && t <= p.y && p.y < b;
    };
    if (!CBrushHolder::IsFilled() && !IsProbe()) {
        // The inner box is a hole that does not hit. For edges 0 to 100 and pen width 2 the band
        // runs from -12 to 112 and the hole from 12 to 88, so a point at mid-height hits at x = 11
        // but not at x = 50.
        int64_t il = L + w, ir = R - w, it = T + w, ib = B - w;
        if (ir < il) il = ir = (R + L) / 2;
        if (ib < it) it = ib = (B + T) / 2;
        il += 10, ir -= 10, it += 10, ib -= 10;
        // In a small rectangle the hole closes up: edges 0 to 20 with width 2 give 12 and 8, both
        // become 10, and the empty hole lets the whole inside hit.
        if (ir < il) il = ir = (il + ir) / 2;
        if (ib < it) it = ib = (it + ib) / 2;
        return inside(L - w - 10, T - w - 10, R + w + 10, B + w + 10) && !inside(il, it, ir, ib);
    }
    return inside(L - w, T - w, R + w, B + w);
}

PHInStream& CDrawRect::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return in;
    rect_record::Body b;
    uint32_t link = 0;
    // Both reads must succeed before the object is changed, so a short record leaves it as it was.
    if (!rect_record::ReadBody(in, b) || !in.ReadU32(link)) return in;
    SetId(b.id);
    rect_record::ApplyStyle(*this, b);
    SetRect(b.rect);
    TakeLinkWord(link);
    remaining -= GetStreamSize();
    return in;
}

PHOutStream& CDrawRect::Write(PHOutStream& out) {
    out.WriteU16(2);
    rect_record::WriteBody(out, *this, Rect());
    out.WriteU32(MakeLinkWord());
    return out;
}

PHInStream& CDrawRect::Read16(PHInStream& in, int32_t& remaining) {
    if (rect_record::ReadBody16(*this, in)) remaining -= 20;
    return in;
}

PHOutStream& CDrawRect::Write16(PHOutStream& out) {
    rect_record::WriteBody16(out, *this, Rect());
    return out;
}
