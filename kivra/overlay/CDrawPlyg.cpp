/*
 * Adds to the open polygon what a closed outline makes possible: an area, the pixels inside it and
 * a separate record for its fill. The area comes from the vertices by arithmetic, whereas
 * GetScanlines lets GDI paint the scaled polygon into an 8-bit mask and reads the runs back from
 * memory.
 */
#include "kivra/overlay/CDrawPlyg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kivra/overlay/CDrawPlygBrush.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "kivra/overlay/ScanlineStatistics.h"
#include "platform/win32/dib_stride.h"
#include "platform/win32/gdi_owner.h"

namespace {
const PHStreamRegistration kPolygonRecord(plkToolPolygon, &CDrawPlyg::Create);

// A mask beyond this many pixels is refused rather than allocated.
constexpr int64_t kMaxMaskPixels = int64_t(1) << 28;
}  // namespace

CDrawObj* CDrawPlyg::Create() { return new CDrawPlyg(); }

CDrawPlyg::CDrawPlyg() { SetClosed(true); }
// CPositionHolder is a virtual base, so this most derived constructor has to pass it the
// rectangle; what CDrawPoly would pass is ignored.
CDrawPlyg::CDrawPlyg(const RECT& r) : CPositionHolder(r), CDrawPoly(r) { SetClosed(true); }

PHOutStream& CDrawPlyg::WriteCompanionRecord(PHOutStream& out) {
    if (!CBrushHolder::IsFilled()) return out;
    CDrawPlygBrush fill(*this);
    return PHStreamRegistry::WriteObject(out, &fill);
}

// Shoelace sum over the edges, with the closing edge added after the loop. The corners (0, 0),
// (10, 0), (10, 5), (0, 5) sum to 100, so the area is 50, or 2 with a calibration of 0.2 on both
// axes. The absolute value makes the vertex direction irrelevant; in a crossing outline, parts
// running opposite ways cancel.
float CDrawPlyg::GetArea() {
    const auto& v = Points();
    size_t n = v.size();
    if (n < 2) return 0.0f;
    float s = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        float a = float(v[i].x) * float(v[i + 1].y);
        float b = float(v[i + 1].x) * float(v[i].y);
        s += a - b;
    }
    float a = float(v[n - 1].x) * float(v[0].y);
    float b = float(v[n - 1].y) * float(v[0].x);
    s += a - b;
    return std::fabs(GetScaleX() * GetScaleY() * GetCalibScaleY() * GetCalibScaleX() * s / 2.0f);
}

float CDrawPlyg::GetDensity() { return InteriorDensity(*this); }
float CDrawPlyg::GetStdDev() { return InteriorStdDev(*this); }

// Appends to out without clearing it and returns the number of runs added; 0 also stands for fewer
// than three vertices, an empty or too large mask, or a failed bitmap.
int32_t CDrawPlyg::GetScanlines(std::vector<CScanline>& out) {
    std::vector<POINT> v = GetScaledVertices();
    if (v.size() < 3) return 0;
    const RECT& r = Rect();
    int64_t left = r.left, top = r.top, right = int64_t(r.right) + 10, bottom = int64_t(r.bottom) + 10;
    // Pixels outside the image count for nothing: keep the mask inside it.
    if (CToolOwner* owner = GetOwner()) {
        left = std::max<int64_t>(left, 0);
        top = std::max<int64_t>(top, 0);
        right = std::min<int64_t>(right, owner->GetImageWidth());
        bottom = std::min<int64_t>(bottom, owner->GetImageHeight());
    }
    int64_t w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0 || w * h > kMaxMaskPixels) return 0;

    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = LONG(w);
    info.h.biHeight = LONG(h);
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    // The grey ramp maps black to 0 and white to 255, so a nonzero byte means a painted pixel.
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    void* bits = nullptr;
    GdiObject mask(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, 0, 0));
    if (!mask || !bits) return 0;
    OwnedDC dc(CreateCompatibleDC(0));
    SelectedObject useMask(dc.Get(), mask.Get());
    PatBlt(dc.Get(), 0, 0, int(w), int(h), BLACKNESS);
    {
        GdiObject pen(CreatePen(PS_SOLID, 1, 0x00FFFFFF));
        GdiObject brush(CreateSolidBrush(0x00FFFFFF));
        SelectedObject usePen(dc.Get(), pen.Get());
        SelectedObject useBrush(dc.Get(), brush.Get());
        // Shifts image coordinates to mask coordinates: with left at 120, x = 125 falls in column
        // 5. It follows the PatBlt, which clears from the unshifted origin.
        SetViewportOrgEx(dc.Get(), int(-left), int(-top), nullptr);
        SetPolyFillMode(dc.Get(), WINDING);
        Polygon(dc.Get(), v.data(), int(v.size()));
    }
    // GDI may batch its drawing, so it must be flushed before the bitmap's memory is read
    // directly.
    GdiFlush();

    int32_t count = 0;
    size_t stride = size_t(orvo::DibRowStride(w, 8));
    const uint8_t* base = static_cast<const uint8_t*>(bits);
    for (int64_t i = 0; i < h; ++i) {
        const uint8_t* row = base + size_t(h - 1 - i) * stride;  // bottom-up rows
        for (int64_t j = 0; j < w;) {
            if (!row[j]) {
                ++j;
                continue;
            }
            // Extends the run to the next unpainted pixel: the bytes 0, 255, 255, 0 give one run
            // of length 2 starting at left + 1.
            int64_t k = j;
            while (k < w && row[k]) ++k;
            out.emplace_back(int32_t(left + j), int32_t(top + i), int32_t(k - j));
            ++count;
            j = k;
        }
    }
    return count;
}
