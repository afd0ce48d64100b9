// Pixel reads, palette tests and comparison of DIBs.
#include <cstring>

#include "kivra/pixels/Dib.h"

namespace {

// Looks up single pixels and runs in DIBs, searches and tests colour tables, and compares two
// DIBs. Pixel access goes through DibRows, whose truth value tells whether the info and bits can
// be used. RawPixel gives stored values without the palette and serves both DibGetPixel and
// DibCompare. No state is kept between calls. The luminance weights add up to 256, so white stays
// 255 after the division.
inline BYTE Luminance(BYTE r, BYTE g, BYTE b) { return BYTE((77 * r + 151 * g + 28 * b) / 256); }

// The value of pixel x of a row in the form DibCompare uses (index, sample, bytes).
inline DWORD RawPixel(const BYTE* row, int x, int bits) {
    switch (bits) {
    case 1:
    case 4: return DibSubPixel(row, x, bits);
    case 8: return row[x];
    case 16: return DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
    case 24: return DWORD(row[3 * x]) | (DWORD(row[3 * x + 1]) << 8) | (DWORD(row[3 * x + 2]) << 16);
    case 32: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    }
    // Other sizes (48, 64): compared byte by byte by the caller.
    return 0;
}

// The division is exact for the usual depths: with 4 bits entry 3 must be 3 * 255 / 15 = 51, or
// 204 when inverse. One entry off by one fails the test.
bool IsRamp(const BITMAPINFO* info, bool inverse) {
    if (!info) return false;
    UINT bits = info->bmiHeader.biBitCount;
    if (bits > 8) return false;
    UINT n = 1u << bits;
    // A table shorter than the full ramp is not a gray ramp.
    if (DibColorCount(info) < n) return false;
    const RGBQUAD* t = DibColorTable(info);
    for (UINT i = 0; i < n; ++i) {
        UINT k = inverse ? n - 1 - i : i;
        BYTE v = BYTE(n > 1 ? k * 255 / (n - 1) : 0);
        if (t[i].rgbRed != v || t[i].rgbGreen != v || t[i].rgbBlue != v) return false;
    }
    return true;
}

}  // namespace

// Palette and 24-bit pixels come back as a COLORREF, but 16- and 32-bit ones as their raw stored
// value. Failure gives 0, which is also black.
DWORD DibGetPixel(const BITMAPINFO* info, const void* bits, int x, int y) {
    DibRows d(info, bits);
    if (!d || x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
    const BYTE* row = d.row(y);
    int b = d.bitCount;
    if (b == 1 || b == 4 || b == 8) {
        UINT index = b == 8 ? row[x] : DibSubPixel(row, x, b);
        UINT used = info->bmiHeader.biClrUsed;
        // An index past the used entries takes the last one: with biClrUsed 16, index 200 reads
        // entry 15.
        if (used && index > used - 1) index = used - 1;
        if (index >= DibColorCount(info)) return 0;
        const RGBQUAD& q = DibColorTable(info)[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (b == 24) return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    return RawPixel(row, x, b);
}

// Returns the number of samples written. A 16-bit run needs two bytes per sample in out; 24- and
// 32-bit pixels shrink to one luminance byte each.
int DibReadRun(const BITMAPINFO* info, const void* bits, int x, int y, int length, BYTE* out) {
    DibRows d(info, bits);
    if (!d || !out || y < 0 || y >= d.height || x >= d.width || length < 0 || (long long)x + length < 0 ||
        d.bitCount < 8)
        return 0;
    // The part left of the image is dropped, not padded: x = -3 with length 10 becomes 7 samples
    // from column 0, and out[0] holds column 0.
    if (x < 0) {
        length += x;
        x = 0;
    }
    if (x + length > d.width) length = d.width - x;
    if (length <= 0) return 0;
    const BYTE* p = d.at(x, y);
    switch (d.bitCount) {
    case 8: std::memcpy(out, p, size_t(length)); break;
    case 16: std::memcpy(out, p, size_t(length) * 2); break;
    case 24:
    case 32: {
        int bpp = d.bitCount / 8;
        for (int i = 0; i < length; ++i, p += bpp) out[i] = Luminance(p[2], p[1], p[0]);
        break;
    }
    default: return 0;
    }
    return length;
}

BOOL DibIsGrayPalette(const BITMAPINFO* info) { return IsRamp(info, false); }

BOOL DibIsInverseGrayPalette(const BITMAPINFO* info) { return IsRamp(info, true); }

// Smallest squared RGB distance wins and a tie keeps the lower index. The result is -1 above 8
// bits or when the table is empty.
int DibNearestColorIndex(const BITMAPINFO* info, COLORREF colour) {
    if (!info || info->bmiHeader.biBitCount > 8) return -1;
    UINT n = DibColorCount(info);
    const RGBQUAD* t = DibColorTable(info);
    int best = -1;
    long bestDist = 0;
    for (UINT i = 0; i < n; ++i) {
        long dr = long(t[i].rgbRed) - GetRValue(colour);
        long dg = long(t[i].rgbGreen) - GetGValue(colour);
        long db = long(t[i].rgbBlue) - GetBValue(colour);
        long dist = dr * dr + dg * dg + db * db;
        if (best < 0 || dist < bestDist) {
            best = int(i);
            bestDist = dist;
        }
    }
    return best;
}

// Returns 1 when equal. Otherwise reason is 1 depth, 2 height, 3 width or one null info, 4
// compression, 5 colour table, 6 pixels; x and y are 0 except for a differing pixel.
int DibCompare(const BITMAPINFO* lhs, const void* lhsBits, const BITMAPINFO* rhs, const void* rhsBits, int* reason,
               int* x, int* y) {
    int why = 0, px = 0, py = 0;
    auto done = [&](int r) {
        if (reason) *reason = r;
        if (x) *x = px;
        if (y) *y = py;
        return r == 0 ? 1 : 0;
    };
    if (!lhs || !rhs) return done(lhs == rhs ? 0 : 3);
    const BITMAPINFOHEADER& a = lhs->bmiHeader;
    const BITMAPINFOHEADER& b = rhs->bmiHeader;
    auto absH = [](LONG h) { return h < 0 ? -h : h; };
    if (a.biWidth != b.biWidth) why = 3;
    else if (absH(a.biHeight) != absH(b.biHeight)) why = 2;
    else if (a.biBitCount != b.biBitCount) why = 1;
    // Outside the else chain on purpose of order: a compression mismatch replaces any reason found
    // above.
    if (a.biCompression != b.biCompression) why = 4;
    if (why) return done(why);
    if (a.biBitCount <= 8) {
        UINT n = DibColorCount(lhs);
        if (n != DibColorCount(rhs) || std::memcmp(DibColorTable(lhs), DibColorTable(rhs), 4 * size_t(n)) != 0)
            return done(5);
    }
    if (lhsBits == rhsBits) return done(0);
    DibRows l(lhs, lhsBits), r(rhs, rhsBits);
    if (!l || !r) return done((l || r) ? 6 : 0);
    int bits = l.bitCount;
    for (int yy = 0; yy < l.height; ++yy) {
        const BYTE* lr = l.row(yy);
        const BYTE* rr = r.row(yy);
        // RawPixel returns 0 for these depths, so comparing through it would make all pixels look
        // equal.
        if (bits > 32) {
            int bpp = bits / 8;
            for (int xx = 0; xx < l.width; ++xx)
                if (std::memcmp(lr + xx * bpp, rr + xx * bpp, size_t(bpp)) != 0) {
                    px = xx, py = yy;
                    return done(6);
                }
            continue;
        }
        for (int xx = 0; xx < l.width; ++xx)
            if (RawPixel(lr, xx, bits) != RawPixel(rr, xx, bits)) {
                px = xx, py = yy;
                return done(6);
            }
    }
    return done(0);
}
