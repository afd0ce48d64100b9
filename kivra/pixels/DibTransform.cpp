// Nearest-neighbour resizing, rotations, flips and bit-count conversions.
#include "kivra/pixels/DibTransform.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibLut.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"

namespace {

// Nearest-neighbour stepping: d0..d1 from s0..s1, first to first and last to
// last. The source is advanced only while more destination pixels follow, so a
// one-pixel destination (D = 0) ends after its single copy.
template <class Fn>
void StepNearest(int d0, int d1, int s0, int s1, Fn&& copy) {
    // D and S are distances between the end positions, one less than the pixel counts.
    int D = d1 >= d0 ? d1 - d0 : d0 - d1;
    int S = s1 >= s0 ? s1 - s0 : s0 - s1;
    int ddir = d1 >= d0 ? 1 : -1, sdir = s1 >= s0 ? 1 : -1;
    // An integer form of rounding i x S / D to the nearest step, halves upward. For d 0..3 and s
    // 0..1, err starts at -1 and the copies read source 0, 0, 1, 1. The long long factors keep the
    // doubled distances from overflowing.
    long long err = 2LL * S - D;
    int s = s0, d = d0;
    for (int i = 0; i <= D; ++i) {
        copy(d, s);
        // This must come before the loop below: with D = 0 the subtraction there would not lower
        // err and the loop would not end.
        if (i == D) break;
        // A loop rather than a test, because shrinking skips several source pixels at once: d 0..1
        // from s 0..3 advances three times between its two copies.
        while (err >= 0) {
            err -= 2LL * D;
            s += sdir;
        }
        err += 2LL * S;
        d += ddir;
    }
}

bool InRange(int v, int n) { return v >= 0 && v < n; }

// A section or global block shaped like src at a new size, with its info and bits.
// An image being made, as a DIB section or a packed DIB in global memory;
// whatever was made is freed unless taken.
struct NewDib {
    enum Kind { Section, Global };
    BITMAPINFO* info = nullptr;  // malloc'd copy of the header (sections) or the locked block
    // Points into the section or the locked block, so it must not be used after takeSection or
    // takeGlobal.
    void* bits = nullptr;
    GdiObject bitmap;
    GlobalMemory global;
    // Tells Unhold whether info is a header to free or a lock to undo.
    const Kind kind;

    // Takes format, colours and masks from like, but no pixels. A failure leaves info or bits
    // null, so callers check ok() before drawing.
    NewDib(Kind k, const BITMAPINFO* like, int w, int h) : kind(k) {
        if (kind == Section) {
            info = DibCreateInfoEx(w, h, like->bmiHeader.biBitCount, DibColorTableOrNull(like), DibColorCount(like),
                                   DibMasksOrNull(like));
            if (info) bitmap.Reset(DibCreateSection(info, &bits));
        } else {
            global.Reset(DibAllocGlobalLike(like, w, h));
            if (global) info = static_cast<BITMAPINFO*>(GlobalLock(global.Get()));
            if (info) bits = DibBits(info);
        }
    }
    // The body runs before the members are destroyed, so a global block is unlocked before its
    // owner frees it.
    ~NewDib() { Unhold(); }
    // A copy would free the header or undo the lock a second time.
    NewDib(const NewDib&) = delete;
    NewDib& operator=(const NewDib&) = delete;

    bool ok() const { return info && bits; }
    // Hands the bitmap to the caller and drops the header copy; only meaningful for the Section
    // kind.
    HBITMAP takeSection() {
        Unhold();
        return bitmap.Release();
    }
    // Unlocks first, so the caller receives a handle without a lock left on it.
    HGLOBAL takeGlobal() {
        Unhold();
        return global.Release();
    }

private:
    // Frees the header copy of a section, unlocks a global block.
    void Unhold() {
        if (kind == Section) DibFree(info);
        else if (info) GlobalUnlock(global.Get());
        // The destructor calls Unhold again after a take; the null keeps it from releasing the
        // same header or lock twice.
        info = nullptr;
    }
};

}  // namespace

// ---- Resizing -------------------------------------------------------------

void DibStretchRow(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int dstX0, int dstX1,
                   int srcX0, int srcX1, int srcRow, int dstRow) {
    DibRows d(dst, dstBits), s(src, srcBits);
    if (!d || !s || d.bitCount != s.bitCount) return;
    int bits = d.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return;
    // StepNearest stays between its end positions, so checking the ends covers each pixel it
    // touches. Ends are inclusive and may be reversed, which mirrors the row.
    if (!InRange(dstX0, d.width) || !InRange(dstX1, d.width) || !InRange(srcX0, s.width) || !InRange(srcX1, s.width) ||
        !InRange(srcRow, s.height) || !InRange(dstRow, d.height))
        return;
    // stored() counts rows as they lie in memory, unlike row(), which counts from the top; callers
    // must convert, as StretchInto does.
    BYTE* dr = d.stored(dstRow);
    const BYTE* sr = s.stored(srcRow);
    StepNearest(dstX0, dstX1, srcX0, srcX1, [&](int dx, int sx) { DibCopyPixel(dr, dx, sr, sx, bits); });
}

void DibStretch(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int srcX0, int srcY0,
                int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1) {
    DibRows d(dst, dstBits), s(src, srcBits);
    if (!d || !s || !InRange(srcY0, s.height) || !InRange(srcY1, s.height) || !InRange(dstY0, d.height) ||
        !InRange(dstY1, d.height))
        return;
    // Rows are paired by the same stepping as pixels. Columns and bit counts are checked in
    // DibStretchRow, so a bad column turns each row into a no-op.
    StepNearest(dstY0, dstY1, srcY0, srcY1,
                [&](int dy, int sy) { DibStretchRow(dst, dstBits, src, srcBits, dstX0, dstX1, srcX0, srcX1, sy, dy); });
}

// Shrinks one side of the box in *width and *height so that it has the source's proportions. A 200
// x 100 source in a 100 x 100 box gives 100 x 50, and a 100 x 200 source gives 50 x 100.
void FitSize(int* width, int* height, int sourceWidth, int sourceHeight) {
    if (!width || !height) return;
    // An exact match returns before the minimum below, so a 1 x 1 source asked for at 1 x 1 stays
    // that size.
    if (*width == sourceWidth && *height == sourceHeight) return;
    if (sourceWidth > 0 && sourceHeight > 0) {
        // Compares the two aspect ratios by cross-multiplying, which avoids rounding; long long
        // holds the products.
        if ((long long)sourceWidth * *height < (long long)sourceHeight * *width)
            *width = int((long long)sourceWidth * *height / sourceHeight);
        else *height = int((long long)sourceHeight * *width / sourceWidth);
    }
    // Very long, thin sources can round to 0: 1000 x 1 in 100 x 100 gives height 0, raised to 2.
    // This can exceed the box asked for.
    if (*width < 2) *width = 2;
    if (*height < 2) *height = 2;
}

namespace {

// Stretches the whole source into the rectangle (x, y, w, h) of dst, y from the top.
void StretchInto(const NewDib& out, int x, int y, int w, int h, const BITMAPINFO* src, const void* srcBits) {
    DibRows d(out.info, out.bits), s(src, srcBits);
    // Stored rows: the bottom image row of the rectangle is stored row d.height - y - h.
    int dBottom = d.height - y - h, dTop = d.height - y - 1;
    // Stored row 0 is the bottom of a bottom-up image. Pairing bottom with bottom keeps the
    // picture upright for both source orders.
    int sBottom = 0, sTop = s.height - 1;
    if (src->bmiHeader.biHeight < 0) std::swap(sBottom, sTop);  // top-down source
    // The ends are inclusive, hence the -1s. With a destination 100 high, y = 25 and h = 50,
    // stored rows 25 to 74 are filled. The destination is taken as bottom-up, which NewDib yields
    // for a positive height.
    DibStretch(out.info, out.bits, src, srcBits, 0, sBottom, s.width - 1, sTop, x, dBottom, x + w - 1, dTop);
}

}  // namespace

// Keeps the proportions. With letterbox the section has the requested size and the picture is
// centred in it; without it the section is only as large as the fit. For 200 x 100 into 100 x 100
// that is a 100 x 50 picture at y = 25, or a plain 100 x 50 section.
HBITMAP DibResample(const BITMAPINFO* src, const void* srcBits, int width, int height, BOOL letterbox) {
    DibRows s(src, srcBits);
    if (!s || width <= 0 || height <= 0) return 0;
    int fw = width, fh = height;
    FitSize(&fw, &fh, s.width, s.height);
    int w = letterbox ? width : fw, h = letterbox ? height : fh;
    if (fw > w || fh > h) return 0;  // a requested side below 2 cannot hold the fit
    NewDib out(NewDib::Section, src, w, h);
    if (!out.ok()) return 0;
    // The borders must be cleared, as the stretch writes only the fitted part; formats below 8
    // bits were already cleared by DibCreateSection. Zero means black in 24 and 32 bits, but
    // colour table entry 0 in a palette image.
    if (letterbox && s.bitCount >= 8 && (fw < w || fh < h)) std::memset(out.bits, 0, DibImageSize(out.info));
    StretchInto(out, (w - fw) / 2, (h - fh) / 2, fw, fh, src, srcBits);
    return out.takeSection();
}

// Fills exactly the requested size, so proportions may change and FitSize's minimum of 2 does not
// apply.
HBITMAP DibResampleSection(const BITMAPINFO* src, const void* srcBits, int width, int height) {
    DibRows s(src, srcBits);
    if (!s || width <= 0 || height <= 0) return 0;
    NewDib out(NewDib::Section, src, width, height);
    if (!out.ok()) return 0;
    StretchInto(out, 0, 0, width, height, src, srcBits);
    return out.takeSection();
}

HGLOBAL DibResampleToGlobal(const BITMAPINFO* src, const void* srcBits, int width, int height) {
    DibRows s(src, srcBits);
    if (!s || width <= 0 || height <= 0) return 0;
    NewDib out(NewDib::Global, src, width, height);
    if (!out.ok()) return 0;
    StretchInto(out, 0, 0, width, height, src, srcBits);
    return out.takeGlobal();
}

// ---- Rotation and flips ---------------------------------------------------

int DibRotate90(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, BOOL clockwise) {
    DibRows d(dst, dstBits), s(src, srcBits);
    // The destination must already have the source's sides swapped; otherwise 0 is returned and
    // nothing is written. The two images must not share bits, since source pixels are still being
    // read while rows are written.
    if (!d || !s || d.height != s.width || d.width != s.height || d.bitCount != s.bitCount) return 0;
    int bits = d.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    int W = s.width, H = s.height;
    // For a source 3 wide and 2 high, destination pixel (0, 0) reads column 0, row 1 (bottom left)
    // when clockwise, and column 2, row 0 (top right) otherwise.
    for (int y = 0; y < d.height; ++y) {
        BYTE* dr = d.row(y);
        for (int x = 0; x < d.width; ++x) {
            // y counted from the top in both images
            int sx = clockwise ? y : W - 1 - y;
            int sy = clockwise ? H - 1 - x : x;
            DibCopyPixel(dr, x, s.row(sy), sx, bits);
        }
    }
    return 1;
}

// Rotates about the source's top left corner by an angle in radians, positive turning
// counter-clockwise, into a new block large enough for the turned corners. Each destination pixel
// is mapped back to the source, so the result has no holes, and pixels that map outside get the
// background. Only bottom-up sources are accepted.
HGLOBAL DibRotate(const BITMAPINFO* src, const void* srcBits, double angle, COLORREF background) {
    DibRows s(src, srcBits);
    if (!s || src->bmiHeader.biHeight < 0) return 0;
    DWORD comp = src->bmiHeader.biCompression;
    if (comp != BI_RGB && comp != BI_BITFIELDS) return 0;
    int bits = s.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    float c = float(std::cos(angle)), sn = float(std::sin(angle));
    float w = float(s.width), h = float(s.height);
    auto min4 = [](float a, float b, float c2, float d) {
        float m = a < b ? a : b;
        m = m < c2 ? m : c2;
        return m < d ? m : d;
    };
    auto max4 = [](float a, float b, float c2, float d) {
        float m = a > b ? a : b;
        m = m > c2 ? m : c2;
        return m > d ? m : d;
    };
    // F and H are the smallest x and y of the four turned corners, which become the origin of the
    // new image. A 100 x 50 source turned by a quarter has F = 0 and H = -100 and gives 50 x 100.
    float F = min4(0, w * c, w * c + h * sn, h * sn);
    float H = min4(0, h * c - w * sn, -w * sn, h * c);
    int nw = int(std::ceil(max4(0, w * c, w * c + h * sn, h * sn) - F));
    int nh = int(std::ceil(max4(0, h * c - w * sn, -w * sn, h * c) - H));
    if (nw <= 0 || nh <= 0) return 0;
    NewDib out(NewDib::Global, src, nw, nh);
    if (!out.ok()) return 0;
    DibRows d(out.info, out.bits);

    // The fill of palette formats; 16-bit and wider pixels get the background directly.
    UINT fill = 0;
    if (bits == 1) {
        // One-bit images do not consult their colour table: a pure white background gives index 1,
        // anything else index 0.
        fill = (background & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    } else if (bits <= 8) {
        UINT n = DibColorCount(out.info);
        const RGBQUAD* t = DibColorTable(out.info);
        for (UINT i = 0; i < n; ++i)
            if (t[i].rgbRed == GetRValue(background) && t[i].rgbGreen == GetGValue(background) &&
                t[i].rgbBlue == GetBValue(background)) {
                // Only an exact colour match counts, and the first one wins; without a match fill
                // stays 0.
                fill = i;
                break;
            }
    }
    BYTE bg[4] = {0, 0, 0, 0};
    if (bits == 16) {
        // 5-6-5 (5-5-5 when the red mask says so); white and black are what gray images use.
        const DWORD* masks = DibMasksOrNull(src);
        BYTE r = GetRValue(background), g = GetGValue(background), b = GetBValue(background);
        // RGB(255, 128, 0) becomes 0xFC00 in 5-6-5 and 0x7E00 in 5-5-5.
        WORD v = (masks && masks[0] == 0x7C00) ? WORD(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
                                               : WORD(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        std::memcpy(bg, &v, 2);
    } else if (bits == 24) {
        bg[0] = GetBValue(background), bg[1] = GetGValue(background), bg[2] = GetRValue(background);
    } else if (bits == 32) {
        // Red and blue change places against the COLORREF, and the top byte stays 0.
        DWORD v = (DWORD(GetRValue(background)) << 16) | (DWORD(GetGValue(background)) << 8) | GetBValue(background);
        std::memcpy(bg, &v, 4);
    }

    for (int i = 0; i < nh; ++i) {
        BYTE* dr = d.row(i);
        for (int j = 0; j < nw; ++j) {
            // Adding F and H moves the pixel back to coordinates around the source corner; the
            // inverse rotation then finds its source position. int() cuts toward zero, so a result
            // between -1 and 0 still counts as 0.
            int sx = int(c * (float(j) + F) - sn * (float(i) + H));
            int sy = int(c * (float(i) + H) + sn * (float(j) + F));
            if (InRange(sx, s.width) && InRange(sy, s.height)) {
                DibCopyPixel(dr, j, s.row(sy), sx, bits);
            } else if (bits >= 16) {
                std::memcpy(dr + ptrdiff_t(j) * (bits / 8), bg, size_t(bits / 8));
            } else if (bits == 8) {
                dr[j] = BYTE(fill);
            } else {
                DibSetSubPixel(dr, j, bits, fill);
            }
        }
    }
    return out.takeGlobal();
}

// Needs equal sizes and bit counts, and does nothing otherwise.
void DibFlipHorizontal(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits) {
    DibRows d(dst, dstBits), s(src, srcBits);
    if (!d || !s || d.bitCount != s.bitCount || d.width != s.width || d.height != s.height) return;
    int bits = d.bitCount, w = d.width;
    // In place the source row is read from a copy.
    std::vector<BYTE> row(size_t(s.stride));
    for (int y = 0; y < d.height; ++y) {
        const BYTE* sr = s.row(y);
        // Only equal pointers count as in place. Without the copy, the left half would be
        // overwritten before the right half reads it. Buffers that overlap in another way must not
        // be passed.
        if (dstBits == srcBits) {
            std::memcpy(row.data(), sr, row.size());
            sr = row.data();
        }
        BYTE* dr = d.row(y);
        for (int x = 0; x < w; ++x) DibCopyPixel(dr, x, sr, w - 1 - x, bits);
    }
}

// Heights must match, but widths may differ: the narrower one is copied and the rest of a wider
// destination row is kept.
void DibFlipVertical(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits) {
    DibRows d(dst, dstBits), s(src, srcBits);
    if (!d || !s || d.bitCount != s.bitCount || d.height != s.height) return;
    int w = d.width < s.width ? d.width : s.width;
    int h = d.height;
    if (dstBits == srcBits) {
        std::vector<BYTE> row(size_t(d.stride));
        // Rows are swapped in pairs, so only half are visited. With 5 rows, 0 and 4 then 1 and 3
        // change places, and row 2 stays.
        for (int y = 0; y < h / 2; ++y) {
            BYTE* a = d.row(y);
            BYTE* b = d.row(h - 1 - y);
            DibCopyRowPixels(row.data(), a, w, d.bitCount);
            DibCopyRowPixels(a, b, w, d.bitCount);
            DibCopyRowPixels(b, row.data(), w, d.bitCount);
        }
        return;
    }
    for (int y = 0; y < h; ++y) DibCopyRowPixels(d.row(y), s.row(h - 1 - y), w, d.bitCount);
}

// ---- Format conversions ---------------------------------------------------

namespace {

// Weighted gray by table lookup. The weights 77, 151 and 28 add up to 256, so the shift by 8 keeps
// results within 0..255 and maps equal components to themselves: 200, 200, 200 gives 200, and pure
// red gives 77 x 255 >> 8 = 76.
struct LuminanceTables {
    int r[256], g[256], b[256];
    LuminanceTables() {
        for (int v = 0; v < 256; ++v) r[v] = 77 * v, g[v] = 151 * v, b[v] = 28 * v;
    }
    BYTE operator()(BYTE red, BYTE green, BYTE blue) const { return BYTE((r[red] + g[green] + b[blue]) >> 8); }
};

// Built on the first call and shared by the gray conversions afterwards.
const LuminanceTables& Lum() {
    static const LuminanceTables t;
    return t;
}

// Walks the whole image of two DIBs of one size with fn(dstRow, srcRow, width).
template <class Fn>
void WalkBoth(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int dstBitCount,
              int srcBitCount, Fn&& fn) {
    DibRows d(dst, dstBits), s(src, srcBits);
    RECT r;
    // The bit counts are checked here because each fn steps through the rows with a fixed pixel
    // size.
    if (!d || !s || d.bitCount != dstBitCount || s.bitCount != srcBitCount || !DibRoi2(d, s, &r, nullptr)) return;
    int n = r.right - r.left;
    DibForEachRow2(d, s, r, [&](BYTE* dp, BYTE* sp, int) { fn(dp, sp, n); });
}

}  // namespace

// Returns 0 when the pair of bit counts is not handled or dst is not in targetBits. A 1 does not
// show that pixels were written: null arguments also give it, and the converters report nothing
// back.
int DibConvertBitCount(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int targetBits) {
    if (!dst || !dstBits || !src || !srcBits) return 1;
    int sb = src->bmiHeader.biBitCount;
    if (dst->bmiHeader.biBitCount != targetBits) return 0;
    if (sb == 8 && targetBits == 24) DibPaletteToRgb(dst, dstBits, src, srcBits);
    else if (sb == 8 && targetBits == 8) DibGrayFromPalette8(dst, dstBits, src, srcBits);
    else if (sb == 8 && targetBits == 16) DibWiden(dst, dstBits, src, srcBits, nullptr);
    else if ((sb == 24 || sb == 32) && targetBits == 8) DibGrayFromRgb(dst, dstBits, src, srcBits);
    else return 0;
    return 1;
}

void DibPaletteToRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits) {
    UINT n = DibColorCount(src);
    // An empty table must stop here, as n - 1 would wrap around below.
    if (!n) return;
    const RGBQUAD* t = DibColorTable(src);
    WalkBoth(dst, dstBits, src, srcBits, 24, 8, [&](BYTE* d, const BYTE* s, int w) {
        for (int i = 0; i < w; ++i, d += 3) {
            // Indexes past a short table take its last entry: with 16 colours, index 200 reads
            // entry 15.
            const RGBQUAD& q = t[s[i] < n ? s[i] : n - 1];
            d[0] = q.rgbBlue, d[1] = q.rgbGreen, d[2] = q.rgbRed;
        }
    });
}

void DibGrayFromPalette8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits) {
    if (!src) return;
    // Indexes past a short colour table read as black rather than past the block.
    BYTE table[256] = {};
    UINT n = DibColorCount(src);
    const RGBQUAD* t = DibColorTable(src);
    // The luminance is worked out once per colour; LutApply8 then only looks up each pixel.
    for (UINT i = 0; i < 256 && i < n; ++i) table[i] = Lum()(t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue);
    LutApply8(dst, dstBits, src, srcBits, nullptr, 0, table);
}

// Widens samples from 8 to 16 bits without scaling: 200 is stored as the bytes 200, 0 and remains
// 200. Just 8 to 16 and 24 to 48 bits are handled. The images must not share bits, since the zero
// bytes would overwrite samples not yet read.
void DibWiden(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi) {
    DibRows d(dst, dstBits), s(src, srcBits);
    RECT r;
    if (!d || !s || !DibRoi2(d, s, &r, roi)) return;
    int perPixel;
    if (s.bitCount == 8 && d.bitCount == 16) perPixel = 1;
    else if (s.bitCount == 24 && d.bitCount == 48) perPixel = 3;
    else return;
    // Counts samples, not pixels: 10 pixels of 24 bits make 30.
    int n = (r.right - r.left) * perPixel;
    DibForEachRow2(d, s, r, [&](BYTE* dp, BYTE* sp, int) {
        for (int i = 0; i < n; ++i) dp[2 * i] = sp[i], dp[2 * i + 1] = 0;
    });
}

// Writes gray levels as palette indexes and leaves the colour table of dst alone, so that table
// must be a gray ramp for the image to look right. A fourth source byte is ignored.
void DibGrayFromRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits) {
    int sb = src ? src->bmiHeader.biBitCount : 0;
    if (sb != 24 && sb != 32) return;
    int bpp = sb / 8;
    const LuminanceTables& L = Lum();
    WalkBoth(dst, dstBits, src, srcBits, 8, sb, [&](BYTE* d, const BYTE* s, int w) {
        for (int i = 0; i < w; ++i, s += bpp) d[i] = L(s[2], s[1], s[0]);
    });
}

void DibGrayscaleRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits) {
    int sb = src ? src->bmiHeader.biBitCount : 0;
    int db = dst ? dst->bmiHeader.biBitCount : 0;
    if ((sb != 24 && sb != 32) || (db != 24 && db != 32)) return;
    int sp = sb / 8, dp = db / 8;
    const LuminanceTables& L = Lum();
    WalkBoth(dst, dstBits, src, srcBits, db, sb, [&](BYTE* d, const BYTE* s, int w) {
        for (int i = 0; i < w; ++i, s += sp, d += dp) {
            // The gray value is taken before d is written, so an image may be converted in place
            // when both bit counts are equal.
            BYTE v = L(s[2], s[1], s[0]);
            // The fourth byte is carried over between 32-bit images and set to 0 when the source
            // has none.
            if (dp == 4) d[3] = sp == 4 ? s[3] : 0;
            d[0] = d[1] = d[2] = v;
        }
    });
}
