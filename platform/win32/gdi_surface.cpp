// The pixel surface under a DC (a bitmap's own memory or a window's QImage),
// raster operations, and the per-call canvas that clips and applies them.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include "platform/win32/gdi_objects.h"

namespace orvo::gdi {

namespace {
constexpr DWORD kMask555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr DWORD kMask888[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// Scales an 8-bit channel to the width of its mask, rounded. For mask 0x7C00 the shift is 10 and
// max is 31, so 128 becomes (128 * 31 + 127) / 255 = 16, stored as 0x4000.
uint32_t Pack(DWORD mask, BYTE v8) {
    // A zero mask would give a shift of 32 below, which is undefined for a 32-bit value.
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask >> shift);
    uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    uint32_t v = (uint32_t(v8) * max + 127) / 255;
    return (v << shift) & mask;
}
BYTE Unpack(DWORD mask, uint32_t v) {
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask >> shift);
    uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    uint32_t x = (v & mask) >> shift;
    // The reverse of Pack, rounded: 16 of 31 returns as (16 * 255 + 15) / 31 = 132, while 0 and 31
    // return as exactly 0 and 255. The product is 64-bit because a wide mask's value times 255 can
    // exceed 32 bits.
    return BYTE((uint64_t(x) * 255 + max / 2) / max);
}
bool Standard32(const DWORD* m) { return m[0] == kMask888[0] && m[1] == kMask888[1] && m[2] == kMask888[2]; }

// n pixels of value v from out. Sixteen bytes a store: the compiler's own loop
// stores one pixel at a time, and a cell's margins are rows of hundreds.
void FillPixels(uint32_t* out, size_t n, uint32_t v) {
#if defined(__x86_64__) || defined(__i386__)
    size_t i = 0;
    // _mm_store_si128 needs 16-byte alignment, so single pixels go first until it is reached.
    // Starting 8 bytes past a boundary, 23 pixels are written as 2 single, 16, 4 and 1.
    for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 15); ++i) out[i] = v;
    const __m128i four = _mm_set1_epi32(int(v));
    for (; i + 16 <= n; i += 16) {
        auto* q = reinterpret_cast<__m128i*>(out + i);
        _mm_store_si128(q, four);
        _mm_store_si128(q + 1, four);
        _mm_store_si128(q + 2, four);
        _mm_store_si128(q + 3, four);
    }
    for (; i + 4 <= n; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(out + i), four);
    for (; i < n; ++i) out[i] = v;
#else
    std::fill(out, out + n, v);
#endif
}
}  // namespace

// Returns the raw pixel value, a palette index or packed channels, not a COLORREF. x and y must
// already lie inside the surface.
uint32_t Surface::get(int x, int y) const {
    // rowStep is negative for bottom-up bitmaps, hence the signed arithmetic.
    const uint8_t* row = base + ptrdiff_t(y) * rowStep;
    switch (bpp) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
    case 24: return uint32_t(row[3 * x]) | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        // The top byte is dropped in the standard layout so that it never enters a raster
        // operation or a colour.
        return Standard32(masks) ? (v & 0xFFFFFF) : v;
    }
    default: return 0;
    }
}

void Surface::set(int x, int y, uint32_t v) {
    uint8_t* row = base + ptrdiff_t(y) * rowStep;
    switch (bpp) {
    case 1: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0xF)) : uint8_t((b & 0x0F) | ((v & 0xF) << 4));
        break;
    }
    case 8: row[x] = uint8_t(v); break;
    case 16:
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
        break;
    case 24:
        row[3 * x] = uint8_t(v);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v >> 16);
        break;
    case 32: {
        // In the standard layout the top byte is never taken from v: it becomes 255 on forceAlpha
        // surfaces and 0 on others.
        if (Standard32(masks)) v = (v & 0xFFFFFF) | (forceAlpha ? 0xFF000000u : 0u);
        std::memcpy(row + 4 * x, &v, 4);
        break;
    }
    default: break;
    }
}

uint32_t Surface::fromColor(COLORREF c) const {
    if (bpp <= 8) return NearestIndex(colors, ncolors, c);
    if (bpp == 24 || (bpp == 32 && Standard32(masks)))
        return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    return Pack(masks[0], GetRValue(c)) | Pack(masks[1], GetGValue(c)) | Pack(masks[2], GetBValue(c));
}

COLORREF Surface::toColor(uint32_t v) const {
    if (bpp <= 8) {
        // An index past the end of the colour table reads as black.
        if (int(v) >= ncolors || !colors) return 0;
        const RGBQUAD& q = colors[v];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (bpp == 24 || (bpp == 32 && Standard32(masks))) return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    return RGB(Unpack(masks[0], v), Unpack(masks[1], v), Unpack(masks[2], v));
}

uint32_t Surface::mask() const {
    if (bpp <= 8) return (1u << bpp) - 1;
    if (bpp == 24 || (bpp == 32 && Standard32(masks))) return 0xFFFFFF;
    return masks[0] | masks[1] | masks[2];
}

bool SurfaceOfBitmap(Bitmap& bm, Surface& out) {
    if (!bm.bits || bm.width <= 0 || bm.height <= 0) return false;
    if (bm.bpp != 1 && bm.bpp != 4 && bm.bpp != 8 && bm.bpp != 16 && bm.bpp != 24 && bm.bpp != 32) return false;
    out = Surface{};
    out.width = bm.width;
    out.height = bm.height;
    out.bpp = bm.bpp;
    if (bm.topDown) {
        out.base = bm.bits;
        out.rowStep = bm.stride;
    } else {
        // Bottom-up bits hold the top row last, so base points there and steps back. With height 3
        // and stride 8, rows 0, 1 and 2 start at bytes 16, 8 and 0.
        out.base = bm.bits + size_t(bm.height - 1) * size_t(bm.stride);
        out.rowStep = -ptrdiff_t(bm.stride);
    }
    if (bm.bpp == 16 || bm.bpp == 32) {
        const DWORD* m = bm.compression == BI_BITFIELDS ? bm.masks : (bm.bpp == 16 ? kMask555 : kMask888);
        std::memcpy(out.masks, m, sizeof out.masks);
    }
    // The surface borrows the bitmap's pixels and colour table, so it must not outlive the bitmap
    // or a change to that table.
    out.colors = bm.colors.data();
    out.ncolors = int(bm.colors.size());
    return true;
}

bool SurfaceOfDC(DC& dc, Surface& out, PixelUse use) {
    if (dc.kind == DCKind::Memory) {
        Bitmap* bm = Bitmaps().get(dc.s.bitmap);
        return bm && SurfaceOfBitmap(*bm, out);
    }
    if (dc.kind == DCKind::Image && dc.image && !dc.image->isNull()) {
        // The callback runs before the format, address and size are read, so the surface describes
        // the image as the callback leaves it.
        if (dc.beforePixels && use != PixelUse::Format) dc.beforePixels(dc.baseClip, use == PixelUse::Read);
        QImage::Format f = dc.image->format();
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
            return false;
        out = Surface{};
        out.base = dc.image->bits();  // never a detached copy: the DC owns no reference
        out.rowStep = dc.image->bytesPerLine();
        out.width = dc.image->width();
        out.height = dc.image->height();
        out.bpp = 32;
        std::memcpy(out.masks, kMask888, sizeof out.masks);
        out.forceAlpha = true;
        return true;
    }
    return false;
}

uint32_t NearestIndex(const RGBQUAD* colors, int n, COLORREF c) {
    if (!colors || n <= 0) return 0;
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    uint32_t best = 0;
    int bestD = INT_MAX;
    for (int i = 0; i < n; ++i) {
        int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
        int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (d < bestD) {
            bestD = d;
            best = uint32_t(i);
            if (d == 0) break;
        }
    }
    return best;
}

// R2_* codes are 1 + a truth table over (pen, destination).
uint32_t Rop2(int rop, uint32_t p, uint32_t d) {
    switch (rop) {
    case R2_COPYPEN: return p;
    case R2_NOP: return d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOT: return ~d;
    case R2_MASKPEN: return p & d;
    case R2_MERGEPEN: return p | d;
    default: break;
    }
    // Bit i of the code tells whether the result is 1 where the pen bit is i / 2 and the
    // destination bit is i % 2. R2_MASKPENNOT is 5, so code is 4: only bit 2 is set, giving p &
    // ~d. Complements can set bits above the pixel's width, so callers mask the result.
    unsigned code = unsigned(rop - 1) & 15;
    uint32_t r = 0;
    for (unsigned i = 0; i < 4; ++i)
        if ((code >> i) & 1) r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
    return r;
}

// ROP3 codes are a truth table over (pattern, source, destination).
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0xF0: return p;
    case 0x55: return ~d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    default: break;
    }
    // The same scheme with three inputs: 0x5A has bits 1, 3, 4 and 6 set, and those terms together
    // make p ^ d, whatever the source.
    uint32_t r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

// False means the pixel must be left alone: the paint is none, or the point is in a gap of a hatch
// with a transparent background.
bool Paint::at(int x, int y, uint32_t& v) const {
    if (none) return false;
    if (!hatched) {
        v = fg;
        return true;
    }
    // The pattern repeats every 8 pixels from org, and & 7 also works left of or above it: a
    // distance of -1 gives column 7.
    int px = (x - org.x) & 7, py = (y - org.y) & 7;
    if ((rows[py] >> (7 - px)) & 1) {
        v = fg;
        return true;
    }
    if (opaqueBg) {
        v = bg;
        return true;
    }
    return false;
}

// ---- Canvas ---------------------------------------------------------------

Canvas::Canvas(DC& dc, const QRect* within) : dc_(dc) {
    ok_ = SurfaceOfDC(dc, sf_);
    if (!ok_) return;
    // Every drawing call makes one: clips of one rectangle each meet as
    // rectangles, not regions.
    QRect box(0, 0, sf_.width, sf_.height);
    if (within) box &= *within;
    bool rects = true;
    if (dc.s.hasClip) {
        // A selected clip that is empty has an empty bounding box, so it correctly leaves nothing
        // to draw on.
        if (dc.s.clip.rectCount() <= 1) box &= dc.s.clip.boundingRect();
        else rects = false;
    }
    if (!dc.baseClip.isEmpty()) {
        if (dc.baseClip.rectCount() == 1) box &= dc.baseClip.boundingRect();
        else rects = false;
    }
    if (rects) {
        clipBox_ = box.isEmpty() ? QRect() : box;
        oneRect_ = !box.isEmpty();
        regionMade_ = !oneRect_;  // an empty clip is the empty region
        return;
    }
    clip_ = QRegion(box);
    if (dc.s.hasClip) clip_ &= dc.s.clip;
    if (!dc.baseClip.isEmpty()) clip_ &= dc.baseClip;
    regionMade_ = true;
    clipBox_ = clip_.boundingRect();
    oneRect_ = clip_.rectCount() == 1;
}

// The region is made on first use, as a clip of one rectangle can often be handled through
// clipBox_ alone.
const QRegion& Canvas::clip() const {
    if (!regionMade_) {
        clip_ = QRegion(clipBox_);
        regionMade_ = true;
    }
    return clip_;
}

std::span<const QRect> Canvas::clipRects() const {
    // The span points into the canvas and must not outlive it. On a usable canvas, oneRect_ false
    // means clip_ is already made, so this needs no call to clip().
    if (oneRect_) return {&clipBox_, 1};
    return {clip_.begin(), clip_.end()};
}

Canvas::~Canvas() {
    // The hook is told once, when the canvas ends, of one box around all that was touched, and not
    // at all if nothing was.
    if (ok_ && dc_.hook && !touched_.isEmpty()) {
        RECT r{touched_.left(), touched_.top(), touched_.right() + 1, touched_.bottom() + 1};
        dc_.hook(r);
    }
}

Paint Canvas::penPaint(COLORREF c) const {
    Paint p;
    p.none = false;
    p.fg = sf_.fromColor(c);
    return p;
}

namespace {
// Bit 7 is the leftmost column, as Paint::at reads it. The horizontal line thus falls in row 7,
// the vertical one in column 7, and HS_FDIAGONAL runs from the top left down to the right.
void HatchRows(LONG hatch, uint8_t rows[8]) {
    for (int i = 0; i < 8; ++i) {
        uint8_t v = 0;
        if (hatch == HS_HORIZONTAL || hatch == HS_CROSS) v |= (i == 7) ? 0xFF : 0;
        if (hatch == HS_VERTICAL || hatch == HS_CROSS) v |= 0x01;
        if (hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS) v |= uint8_t(0x80 >> i);
        if (hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS) v |= uint8_t(0x01 << i);
        rows[i] = v;
    }
}
}  // namespace

Paint Canvas::brushPaint(HBRUSH h) const {
    Paint p;
    const Brush* b = Brushes().get(h);
    // A missing or null brush returns before none is cleared, so fill() draws nothing with it.
    if (!b || b->style == BS_NULL) return p;
    // The stock DC_BRUSH has its colour in the DC, not in the brush object.
    COLORREF c = (h == GetStockObject(DC_BRUSH)) ? dc_.s.dcBrushColor : b->color;
    p.none = false;
    p.fg = sf_.fromColor(c);
    if (b->style == BS_HATCHED) {
        p.hatched = true;
        HatchRows(b->hatch, p.rows);
        p.opaqueBg = dc_.s.bkMode == OPAQUE;
        p.bg = sf_.fromColor(dc_.s.bkColor);
        p.org = dc_.s.brushOrg;
    }
    return p;
}

void Canvas::plot(int x, int y, uint32_t v) {
    if (!clipContains(QPoint(x, y))) return;
    setInClip(x, y, v);
    touched_ |= QRect(x, y, 1, 1);
}

// Tells whether drawing v is a plain 32-bit store and gives the word to store, the same one
// Surface::set would write.
bool Canvas::copies32(uint32_t v, uint32_t& stored) const {
    if (rop_ != R2_COPYPEN || sf_.bpp != 32 || !Standard32(sf_.masks)) return false;
    stored = (v & 0xFFFFFF) | (sf_.forceAlpha ? 0xFF000000u : 0u);
    return true;
}

// Neither checks the clip nor extends touched_; plot() does both around it, and another caller
// must do the same.
void Canvas::setInClip(int x, int y, uint32_t v) {
    uint32_t m = sf_.mask();
    sf_.set(x, y, rop_ == R2_COPYPEN ? (v & m) : (Rop2(rop_, v, sf_.get(x, y)) & m));
}

void Canvas::fill(const QRegion& shape, const Paint& p) {
    if (!ok_ || p.none) return;
    // Everything below writes without bounds checks and relies on this clipping.
    const QRegion r = clipped(shape);
    uint32_t m = sf_.mask();
    // Solid copies into 8- and 32-bit rows: whole spans at once.
    if (!p.hatched && rop_ == R2_COPYPEN && (sf_.bpp == 8 || (sf_.bpp == 32 && Standard32(sf_.masks)))) {
        uint32_t v32 = (p.fg & 0xFFFFFF) | (sf_.forceAlpha ? 0xFF000000u : 0u);
        for (const QRect& rc : r) {
            for (int y = rc.top(); y <= rc.bottom(); ++y) {
                uint8_t* row = sf_.base + ptrdiff_t(y) * sf_.rowStep;
                if (sf_.bpp == 8) {
                    std::memset(row + rc.left(), int(p.fg & 0xFF), size_t(rc.width()));
                } else {
                    FillPixels(reinterpret_cast<uint32_t*>(row) + rc.left(), size_t(rc.width()), v32);
                }
            }
            touched_ |= rc;
        }
        return;
    }
    for (const QRect& rc : r) {
        for (int y = rc.top(); y <= rc.bottom(); ++y)
            for (int x = rc.left(); x <= rc.right(); ++x) {
                uint32_t v;
                if (!p.at(x, y, v)) continue;
                // The mask cuts off bits a complement sets above the pixel: on a 4-bit surface ~3
                // becomes 0xC. The destination is read only when the operation is not a plain
                // copy.
                sf_.set(x, y, rop_ == R2_COPYPEN ? (v & m) : (Rop2(rop_, v, sf_.get(x, y)) & m));
            }
        // The whole rectangle counts as touched, even where hatch gaps left pixels unchanged.
        touched_ |= rc;
    }
}

}  // namespace orvo::gdi
