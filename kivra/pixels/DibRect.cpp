// Rectangles of interest: clipping, copy, paste, crop, fill and replace.
#include <cstring>
#include <utility>

#include "kivra/pixels/Dib.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/winbase.h"

namespace {

// Copies the pixels of r (already clipped to both) row by row; sub-byte formats
// are ORed pixel by pixel into the (cleared) destination.
void CopyRows(const DibRows& d, const DibRows& s, const RECT& r, int dx, int dy) {
    int bits = d.bitCount;
    int w = r.right - r.left;
    if (bits >= 8) {
        // Only whole-byte formats come through here, so a row is one run of w x bytes-per-pixel;
        // memmove lets the source and destination runs overlap within a row.
        size_t bytes = size_t(w) * (bits / 8);
        for (int y = r.top; y < r.bottom; ++y) std::memmove(d.at(r.left + dx, y + dy), s.at(r.left, y), bytes);
    } else if (bits == 1 || bits == 4) {
        for (int y = r.top; y < r.bottom; ++y) {
            const BYTE* sr = s.row(y);
            BYTE* dr = d.row(y + dy);
            for (int x = r.left; x < r.right; ++x) DibSetSubPixel(dr, x + dx, bits, DibSubPixel(sr, x, bits));
        }
    }
}

}  // namespace

// Copies exactly width pixels from the left edge of a row. Whole bytes are moved, then a last
// partial byte is merged under a mask, so destination bits past the width keep their value. With
// 11 pixels of 1 bit, one byte is moved, rest is 3 and the mask is 0xE0: the top three bits come
// from the source.
void DibCopyRowPixels(BYTE* dRow, const BYTE* sRow, int width, int bits) {
    long long totalBits = (long long)width * bits;
    size_t whole = size_t(totalBits / 8);
    std::memmove(dRow, sRow, whole);
    int rest = int(totalBits % 8);
    if (rest) {
        BYTE mask = BYTE(0xFF00 >> rest);
        dRow[whole] = BYTE((dRow[whole] & ~mask) | (sRow[whole] & mask));
    }
}

// Puts reversed edges in order before clipping; right and bottom are exclusive. In a 40 x 20
// image, left 50, top 10, right -5, bottom 30 becomes 0, 10, 40, 20. An empty result is stored as
// all zeros and reported as FALSE.
BOOL DibClipRect(RECT* rect, LONG width, LONG height) {
    RECT r = *rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > width) r.right = width;
    if (r.bottom > height) r.bottom = height;
    if (r.left >= r.right || r.top >= r.bottom) {
        *rect = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *rect = r;
    return TRUE;
}

BOOL ClipRectToDib(const BITMAPINFO* info, RECT* rect) {
    if (!rect) return FALSE;
    // Without a header there is no size to clip to, so these bounds stand in for it; negative
    // coordinates are still cut to 0.
    LONG w = 32760, h = 32760;
    if (info) {
        w = info->bmiHeader.biWidth;
        h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    }
    return DibClipRect(rect, w, h);
}

// A null roi means the whole image. The result is clipped either way, so on TRUE the caller may
// index pixels with it directly, and on FALSE there is nothing to process.
BOOL DibRoi(const BITMAPINFO* info, RECT* out, const RECT* roi) {
    if (!out) return FALSE;
    if (roi) {
        *out = *roi;
    } else if (info) {
        LONG h = info->bmiHeader.biHeight;
        *out = RECT{0, 0, info->bmiHeader.biWidth, h < 0 ? -h : h};
    } else {
        *out = RECT{0, 0, 32760, 32760};
    }
    return ClipRectToDib(info, out);
}

void DibCopyRect(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi) {
    DibRows d(dst, dstBits), s(src, srcBits);
    RECT r;
    // The pixels keep their coordinates, so no offset is passed on. Mismatched bit counts are a
    // silent no-op: nothing here converts.
    if (!d || !s || d.bitCount != s.bitCount || !DibRoi2(s, d, &r, roi)) return;
    CopyRows(d, s, r, 0, 0);
}

void DibPasteRect(BITMAPINFO* dst, void* dstBits, int x, int y, const BITMAPINFO* src, const void* srcBits,
                  const RECT* roi) {
    DibRows d(dst, dstBits), s(src, srcBits);
    RECT r;
    // The roi is clipped to the source first, and (x, y) is where the top left corner of the
    // clipped rectangle lands.
    if (!d || !s || d.bitCount != s.bitCount || !DibRoi(src, &r, roi)) return;
    // The destination is clipped too, so a paste that does not fit stays inside.
    int dx = x - r.left, dy = y - r.top;
    // The trimming is done in source coordinates while dx and dy stay fixed, so the remaining
    // pixels keep their place. With source columns 0 to 100, x = -10 and a destination 50 wide, dx
    // is -10 and columns 10 to 60 land on 0 to 50.
    if (r.left + dx < 0) r.left = -dx;
    if (r.top + dy < 0) r.top = -dy;
    if (r.right + dx > d.width) r.right = d.width - dx;
    if (r.bottom + dy > d.height) r.bottom = d.height - dy;
    if (r.left >= r.right || r.top >= r.bottom) return;
    CopyRows(d, s, r, dx, dy);
}

void DibCopyOutsideRect(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rect) {
    if (!dst) return;
    LONG w = dst->bmiHeader.biWidth;
    LONG h = dst->bmiHeader.biHeight < 0 ? -dst->bmiHeader.biHeight : dst->bmiHeader.biHeight;
    if (!rect) {
        DibCopyRect(dst, dstBits, src, srcBits, nullptr);
        return;
    }
    RECT r = *rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    // Clamping keeps left <= right and top <= bottom, so a rectangle wholly outside the image
    // shrinks to nothing and the bands then cover the entire image.
    auto clamp = [](LONG v, LONG hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    r.left = clamp(r.left, w);
    r.right = clamp(r.right, w);
    r.top = clamp(r.top, h);
    r.bottom = clamp(r.bottom, h);
    // Above, left, right and below, without overlap: the side bands take only the rows between top
    // and bottom. Empty ones are skipped by the loop.
    const RECT bands[4] = {
        {0, 0, w, r.top}, {0, r.top, r.left, r.bottom}, {r.right, r.top, w, r.bottom}, {0, r.bottom, w, h}};
    for (const RECT& b : bands)
        if (b.left < b.right && b.top < b.bottom) DibCopyRect(dst, dstBits, src, srcBits, &b);
}

HGLOBAL DibCropToGlobal(const BITMAPINFO* info, const void* bits, const RECT* roi) {
    RECT r;
    if (!info || !bits || !DibRoi(info, &r, roi)) return 0;
    // mem owns the block until Release, so the early return below leaves nothing behind.
    GlobalMemory mem(DibAllocGlobalLike(info, r.right - r.left, r.bottom - r.top));
    {
        // The inner scope ends the lock before the handle is given to the caller.
        const GlobalLockScope<BITMAPINFO> out{mem.Get()};
        if (!out) return 0;
        DibPasteRect(out.Get(), DibBits(out.Get()), 0, 0, info, bits, &r);
    }
    return mem.Release();
}

namespace {

// Writes a pixel value in the form of its bit count (8: index, 16: sample,
// 24: COLORREF's blue, green, red, 32: the stored word).
inline void PutValue(BYTE* p, int bits, DWORD v) {
    switch (bits) {
    case 8: p[0] = BYTE(v); break;
    case 16:
        p[0] = BYTE(v);
        p[1] = BYTE(v >> 8);
        break;
    case 24:
        // A COLORREF has red in its low byte while the pixel stores blue first, so RGB(255, 128,
        // 0) is written as 0, 128, 255.
        p[0] = GetBValue(v);
        p[1] = GetGValue(v);
        p[2] = GetRValue(v);
        break;
    case 32: std::memcpy(p, &v, 4); break;
    }
}

// The inverse of PutValue, so a value read here can be compared with one given in the caller's
// form.
inline DWORD GetValue(const BYTE* p, int bits) {
    switch (bits) {
    case 8: return p[0];
    case 16: return DWORD(p[0]) | (DWORD(p[1]) << 8);
    case 24: return RGB(p[2], p[1], p[0]);
    case 32: {
        DWORD v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
    return 0;
}

// Cuts a value to the bits GetValue can return; at 8 bits 0x1FF becomes 0xFF, where uncut it would
// never match a pixel.
inline DWORD Normalised(DWORD v, int bits) {
    switch (bits) {
    case 8: return v & 0xFF;
    case 16: return v & 0xFFFF;
    case 24: return v & 0xFFFFFF;
    }
    return v;
}

}  // namespace

void DibFillRect(const BITMAPINFO* info, void* bits, const RECT* roi, DWORD value) {
    DibRows d(info, bits);
    RECT r;
    // Only 8, 16, 24 and 32 bits pass, the counts PutValue handles; for others the image is left
    // untouched.
    if (!d || d.bitCount < 8 || d.bitCount % 8 || d.bitCount > 32 || !DibRoi(info, &r, roi)) return;
    int bpp = d.bytesPerPixel();
    DibForEachRow(d, r, [&](BYTE* p, int) {
        for (int x = r.left; x < r.right; ++x, p += bpp) PutValue(p, d.bitCount, value);
    });
}

void DibReplaceValue(const BITMAPINFO* info, void* bits, const RECT* roi, DWORD newValue, DWORD oldValue) {
    DibRows d(info, bits);
    RECT r;
    if (!d || d.bitCount < 8 || d.bitCount % 8 || d.bitCount > 32 || !DibRoi(info, &r, roi)) return;
    int bpp = d.bytesPerPixel();
    // Only the old value needs cutting, as PutValue drops the surplus bits of the new one. At 32
    // bits the whole word is compared, the fourth byte included.
    DWORD old = Normalised(oldValue, d.bitCount);
    DibForEachRow(d, r, [&](BYTE* p, int) {
        for (int x = r.left; x < r.right; ++x, p += bpp)
            if (GetValue(p, d.bitCount) == old) PutValue(p, d.bitCount, newValue);
    });
}
