// Lookup application, windows, negatives and two-image operations on DIBs.
#include "kivra/pixels/DibLut.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "kivra/pixels/Dib.h"
#include "platform/win32/wide_vectors.h"

namespace {

// Takes a 64-bit value so that a large intermediate is cut to the nearest limit instead of
// wrapping first: -5 gives 0 and 300 gives 255.
inline BYTE ClampByte(long long v) { return BYTE(v < 0 ? 0 : v > 255 ? 255 : v); }

// Walks each rectangle (clipped to both DIBs) with fn(dstRow, srcRow, pixels).
// Both DIBs are addressed with their own stride and orientation.
template <class Fn>
void WalkRects(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int dstBitCount,
               int srcBitCount, const RECT* rects, int count, Fn&& fn) {
    // The depth test is what lets each fn use a fixed number of bytes per pixel. A DIB that fails
    // it, or a row view that is not valid, ends the call with the destination untouched.
    DibRows d(dst, dstBits), s(src, srcBits);
    if (!d || !s || d.bitCount != dstBitCount || s.bitCount != srcBitCount) return;
    // A null list or a count of zero or less becomes one pass with a null rectangle. Callers with
    // an optional roi rely on this by passing roi ? 1 : 0, so a count of 0 does not mean "nothing
    // to do", even when rects is set.
    if (!rects || count <= 0) {
        rects = nullptr;
        count = 1;
    }
    for (int i = 0; i < count; ++i) {
        RECT r;
        // A rectangle that DibRoi2 turns down is skipped and the rest still run. Rectangles are
        // not merged, so where two overlap and source and destination are the same pixels, the
        // overlap goes through fn twice.
        if (!DibRoi2(d, s, &r, rects ? &rects[i] : nullptr)) continue;
        int n = r.right - r.left;
        // Rows are independent: they are taken in the source's memory order, which
        // streams forward through a bottom-up DIB too (about twice as fast from memory).
        if (s.step < 0)
            for (int y = r.bottom - 1; y >= r.top; --y) fn(d.at(r.left, y), s.at(r.left, y), n);
        else
            for (int y = r.top; y < r.bottom; ++y) fn(d.at(r.left, y), s.at(r.left, y), n);
    }
}

// Same, choosing the signedness of 16-bit source reads at compile time.
template <class Fn>
void WalkRects16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int dstBitCount,
                 const RECT* rects, int count, BOOL isSigned, Fn&& fn) {
    // The sign is tested once for the whole call and reaches fn as a type, so fn must be generic
    // in its last parameter. The source depth is fixed at 16 here; the destination depth stays the
    // caller's.
    if (isSigned)
        WalkRects(dst, dstBits, src, srcBits, dstBitCount, 16, rects, count,
                  [&](BYTE* d, const BYTE* s, int n) { fn(d, s, n, std::true_type{}); });
    else
        WalkRects(dst, dstBits, src, srcBits, dstBitCount, 16, rects, count,
                  [&](BYTE* d, const BYTE* s, int n) { fn(d, s, n, std::false_type{}); });
}

template <class Tag>
inline int Rd(const BYTE* p, Tag) {
    return DibRead16<Tag::value>(p);
}

// Both headers must be present and of the same depth, 24 or 32, because the colour loops step
// source and destination by one shared bytes-per-pixel value.
bool IsRgb(const BITMAPINFO* a, const BITMAPINFO* b) {
    if (!a || !b) return false;
    int x = a->bmiHeader.biBitCount, y = b->bmiHeader.biBitCount;
    return x == y && (x == 24 || x == 32);
}

// A null header gives 0, a depth that none of the branches below accept, so the dispatchers can
// read depths before anything has checked the headers.
int BitCountOf(const BITMAPINFO* i) { return i ? i->bmiHeader.biBitCount : 0; }

// The linear map that sends a to outA and b to outB, rounded to nearest, held
// as a table over the part of [min(a,b), max(a,b)] that 16-bit samples can take.
struct LinearTable {
    // values[i] is the output for sample first + i, with last inclusive. The constructor leaves at
    // least one entry, so front() and back() can be used by the callers without a test.
    std::vector<int> values;
    int first = 0;
    int last = 0;
    int low = 0;   // output below first
    int high = 0;  // output above last

    // a may be greater than b, which reverses the map. With a = 100, b = 0, outA = 0 and outB =
    // 255, sample 0 gives 255, sample 100 gives 0, and sample 25 gives -75 * 255 / -100 = 191.25,
    // so 191.
    LinearTable(int a, int b, int outA, int outB, BOOL isSigned) {
        int smin = isSigned ? -32768 : 0, smax = isSigned ? 32767 : 65535;
        int lo = a < b ? a : b, hi = a < b ? b : a;
        // Samples at or beyond an edge take that edge's output directly, so the division is
        // reached strictly between the edges, where b - a cannot be zero. The product is formed in
        // 64 bits because both factors may be wide.
        auto out = [&](long long v) {
            if (v <= lo) return a < b ? outA : outB;
            if (v >= hi) return a < b ? outB : outA;
            return int(outA + DibRoundDiv((v - a) * (long long)(outB - outA), (long long)b - a));
        };
        // These are taken from the full window, before it is cut to the sample range. When the cut
        // removes an edge, low or high differs from the first or last table entry, which matters
        // to DibCopyRoi16.
        low = out(lo);
        high = out(hi);
        first = lo < smin ? smin : lo;
        last = hi > smax ? smax : hi;
        // For unsigned samples and a window of 70000 to 80000, first would be 70000 and last
        // 65535. All samples then lie below the window, so one entry holding the low output is
        // kept, and low and high are made equal so that a lookup on either side of it gives the
        // same answer.
        if (first > last) {  // the window lies beyond every sample
            first = last = (lo > smax) ? smax : smin;
            values.assign(1, lo > smax ? low : high);
            low = high = values[0];
            return;
        }
        // The span was cut to the 16-bit range above, so the table has at most 65536 entries
        // however wide the window is.
        values.resize(size_t(last - first + 1));
        for (int v = first; v <= last; ++v) values[size_t(v - first)] = out(v);
    }
};

}  // namespace

// ---- Table builders -------------------------------------------------------

void LutBuildRamp(BYTE* buf, int length, int first, int lowEdge, int highEdge, int outLow, int outHigh) {
    if (!buf || length <= 0) return;
    // Each limit is cut on one side here. An outLow above 255 or an outHigh below 0 stays as given
    // and still shapes the slope; ClampByte then limits each byte as it is stored.
    if (outLow < 0) outLow = 0;
    if (outHigh > 255) outHigh = 255;
    int lo = lowEdge < highEdge ? lowEdge : highEdge;
    int hi = lowEdge < highEdge ? highEdge : lowEdge;
    // Crossed edges reverse the ramp by swapping what its two ends give. With lowEdge 100,
    // highEdge 0 and outputs 0 to 255, lo is 0 and atLo is 255; v = 25 then gives 255 + 6375 /
    // -100, rounded to 255 - 64 = 191.
    int atLo = lowEdge <= highEdge ? outLow : outHigh;
    int atHi = lowEdge <= highEdge ? outHigh : outLow;
    long long range = outHigh - outLow;
    for (int k = 0; k < length; ++k) {
        // Added in 64 bits, so a first near the top of int does not overflow as k grows.
        long long v = (long long)first + k;
        long long o;
        // Equal edges make a step: values below the edge get atLo, the edge and above get atHi.
        // Testing for equality before the last branch also keeps the division from a zero divisor.
        if (v < lo) o = atLo;
        else if (v > hi || lowEdge == highEdge) o = atHi;
        else o = atLo + DibRoundDiv(range * (v - lo), (long long)highEdge - lowEdge);
        buf[k] = ClampByte(o);
    }
}

void LutBuildLinear(BYTE* buf, int length, int first, int last, float slope, float intercept, float center, float width,
                    int outLow, int outHigh) {
    // Entries whose value would pass last are left as they were, so a buffer longer than the value
    // range keeps its old bytes at the end.
    if (!buf) return;
    if (outLow < 0) outLow = 0;
    if (outHigh > 255) outHigh = 255;
    // DICOM PS3.3 C.11.2.1.2: the linear VOI function with an output range.
    double c = double(center) - 0.5, w = double(width) - 1.0;
    // With center 40 and width 400, c is 39.5 and w is 399, so below is -160 and above is 239. An
    // x of 40 gives (0.5 / 399 + 0.5) * 255 + 0.5 = 128.3, stored as 128 for outputs 0 to 255. A
    // width of 1 or less leaves no value between the two tests, so the division by w is not
    // reached and the table is a plain threshold.
    double below = c - w / 2, above = c + w / 2;
    for (int k = 0; k < length && (long long)first + k <= last; ++k) {
        // The rescaled value is rounded to float before it is compared with the double edges.
        // Doing this sum in double could move a value across an edge and change its byte.
        double x = float(intercept + slope * float(first + k));
        if (x <= below) buf[k] = BYTE(outLow);
        else if (x > above) buf[k] = BYTE(outHigh);
        else buf[k] = ClampByte((long long)(((x - c) / w + 0.5) * (outHigh - outLow) + outLow + 0.5));
    }
}

void LutBuildSigmoid(BYTE* buf, int length, int first, int lowEdge, int highEdge, int outLow, int outHigh,
                     float factor) {
    // Equal edges would divide by zero in the exponent, so the buffer is left as it was.
    if (!buf || lowEdge == highEdge) return;
    // A falling output range is expressed by the sign of the exponent, while amplitude stays
    // positive and base is the smaller end. The curve therefore always starts from the lower
    // output, and crossed edges reverse it once more through highEdge - lowEdge.
    double s = outHigh >= outLow ? 1.0 : -1.0;
    // Integer halving: edges 0 and 101 centre the curve on 50, not 50.5.
    int center = (lowEdge + highEdge) / 2;
    double amplitude = std::abs(outHigh - outLow);
    int lowLimit = outLow < 0 ? 0 : outLow;
    int base = lowLimit < (outHigh < 255 ? outHigh : 255) ? lowLimit : (outHigh < 255 ? outHigh : 255);
    for (int k = 0; k < length; ++k) {
        double v = double(first) + k;
        // The ends are approached and not reached at the edges. For edges 0 to 100, outputs 0 to
        // 255 and factor 4, v = 0 gives 255 / (1 + e^2) = 30, v = 50 gives 127 and v = 100 gives
        // 224. The result is truncated, not rounded as in the linear builders.
        double y = amplitude / (1.0 + std::exp(-s * factor * (v - center) / (highEdge - lowEdge))) + base;
        buf[k] = ClampByte((long long)y);
    }
}

// ---- Application ----------------------------------------------------------

void LutApply8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
               const BYTE* table) {
    // Any byte can occur as an index, so the table must hold 256 entries. Each byte is read before
    // its own position is written, so source and destination may be the same image.
    if (!table) return;
    WalkRects(dst, dstBits, src, srcBits, 8, 8, rects, count, [&](BYTE* d, const BYTE* s, int n) {
        for (int i = 0; i < n; ++i) d[i] = table[s[i]];
    });
}

void LutApply8Words(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                    int count, const WORD* table, int n, int first) {
    if (!table || n <= 0) return;
    // The word table is first turned into a plain byte map over all 256 samples, so the pixel loop
    // needs no range tests. Words are not scaled: the low byte is kept, so 0x0123 becomes 0x23.
    BYTE map[256];
    for (int v = 0; v < 256; ++v) {
        // Samples outside the table take its nearest end. With first = 10 and n = 100, sample 5
        // reads entry 0 and sample 120 reads entry 99.
        int k = v < first ? 0 : v > first + n - 1 ? n - 1 : v - first;
        map[v] = BYTE(table[k]);
    }
    LutApply8(dst, dstBits, src, srcBits, rects, count, map);
}

void LutApplyRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                 int count, const BYTE* rgbTable) {
    if (!rgbTable || !IsRgb(dst, src)) return;
    int bpp = BitCountOf(dst) / 8;
    // The table holds its planes in red, green, blue order while a DIB pixel stores blue first,
    // hence the crossed indexes in the loop. The caller must supply 768 bytes.
    const BYTE* red = rgbTable;
    const BYTE* green = rgbTable + 256;
    const BYTE* blue = rgbTable + 512;
    WalkRects(dst, dstBits, src, srcBits, bpp * 8, bpp * 8, rects, count, [&](BYTE* d, const BYTE* s, int n) {
        for (int i = 0; i < n; ++i, d += bpp, s += bpp) {
            d[0] = blue[s[0]];
            d[1] = green[s[1]];
            d[2] = red[s[2]];
            // The fourth byte is carried over unmapped, so a separate destination gets the
            // source's value and not whatever it held before.
            if (bpp == 4) d[3] = s[3];
        }
    });
}

namespace {

// Each sample through a 64 KiB map indexed by its bit pattern.
void MapThrough(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                int count, const BYTE* map) {
    WalkRects(dst, dstBits, src, srcBits, 8, 16, rects, count, [&](BYTE* d, const BYTE* s, int n) {
        int i = 0;
        // Four samples come from one 8-byte load. Taking the lowest 16 bits as the first sample
        // relies on little-endian order. The map is indexed by bit pattern, so this loop needs no
        // knowledge of the sign; the builder of the map has already dealt with it.
        for (; i + 4 <= n; i += 4) {
            uint64_t q;
            std::memcpy(&q, s + 2 * i, 8);
            d[i] = map[q & 0xFFFF];
            d[i + 1] = map[(q >> 16) & 0xFFFF];
            d[i + 2] = map[(q >> 32) & 0xFFFF];
            d[i + 3] = map[q >> 48];
        }
        for (; i < n; ++i) {
            uint16_t w;
            std::memcpy(&w, s + 2 * i, 2);
            d[i] = map[w];
        }
    });
}

// 16 -> 8 through a byte or word table, with an optional excluded range.
// Images at least this large are mapped through a byte per stored 16-bit
// pattern: filling 64 KiB costs less than a compare per pixel.
constexpr long long kFullMapPixels = 65536;

// The thread's 64 KiB table, behind a call: where the compiler sees the
// thread-local address it looks it up again inside the loops (a library call
// in a shared library) instead of keeping it in a register.
[[gnu::noinline]] BYTE* FullMapStorage() {
    // One buffer serves each thread, and the next map built on that thread overwrites it. A
    // pointer from here must be used up before another full map is built, which the callers do by
    // mapping straight away.
    static thread_local BYTE storage[65536];
    return storage;
}

// Sets the map entries of the values a..b (clipped to what 16-bit samples
// hold); negative values sit in the top half, by their bit pattern.
void FillPatterns(BYTE* map, long long a, long long b, BYTE value, bool isSigned) {
    // The bounds are 64-bit so that callers can pass first - 1, last + 1 or an open end such as
    // LLONG_MAX; clipping happens here, and a range that ends up empty writes nothing.
    const long long vmin = isSigned ? -32768 : 0, vmax = isSigned ? 32767 : 65535;
    if (a < vmin) a = vmin;
    if (b > vmax) b = vmax;
    if (a > b) return;
    // A range across zero is not contiguous by pattern. For -3 to 5 it is three bytes from index
    // 0xFFFD and six from index 0; a single memset from 0xFFFD would run past the end of the map.
    if (a < 0 && b >= 0) {
        std::memset(map + (a & 0xFFFF), value, size_t(-a));
        std::memset(map, value, size_t(b + 1));
    } else {
        std::memset(map + (a & 0xFFFF), value, size_t(b - a + 1));
    }
}

// The output byte for every stored pattern (index = the sample's 16 bits).
template <class Entry>
const BYTE* FullMap16To8(const Entry* table, int first, int last, BYTE lo, BYTE hi, bool excluding, int exLow,
                         int exHigh, bool isSigned) {
    BYTE* const map = FullMapStorage();
    const int vmin = isSigned ? -32768 : 0, vmax = isSigned ? 32767 : 65535;
    auto fill = [&](long long a, long long b, BYTE value) { FillPatterns(map, a, b, value, isSigned); };
    // The fills and the table loop together set the whole map, so nothing from an earlier use of
    // the shared buffer survives.
    fill(vmin, (long long)first - 1, lo);
    fill((long long)last + 1, vmax, hi);
    // The table may cover values that samples cannot hold. Without this cut, an unsigned table
    // starting at -10 would write its first entries over the slots of 65526 and up.
    int a = first < vmin ? vmin : first, b = last > vmax ? vmax : last;
    for (int v = a; v <= b; ++v) map[v & 0xFFFF] = BYTE(table[v - first]);
    // Written last so that it overrides the table and both ends, which gives the same result as
    // the per-pixel loop, where the exclusion is tested first.
    if (excluding) fill(exLow, exHigh, 0);
    return map;
}

// 16 -> 8 through a byte or word table, with an optional excluded range.
template <class Entry>
void Map16To8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
              const Entry* table, int first, int last, int low, int high, bool excluding, int exLow, int exHigh,
              BOOL isSigned) {
    // src is tested here because its header is read just below, before WalkRects gets to check it.
    if (!table || !src) return;
    BYTE lo = BYTE(low), hi = BYTE(high);
    // The size is that of the whole source image, not of the rectangles, so a small rectangle in a
    // large image also takes the full map. The height is negative for a top-down DIB, hence the
    // absolute value.
    long long pixels = (long long)src->bmiHeader.biWidth * std::abs(src->bmiHeader.biHeight);
    if (pixels >= kFullMapPixels) {
        const BYTE* map = FullMap16To8(table, first, last, lo, hi, excluding, exLow, exHigh, isSigned != 0);
        MapThrough(dst, dstBits, src, srcBits, rects, count, map);
        return;
    }
    WalkRects16(dst, dstBits, src, srcBits, 8, rects, count, isSigned, [&](BYTE* d, const BYTE* s, int n, auto tag) {
        for (int i = 0; i < n; ++i, s += 2) {
            int v = Rd(s, tag);
            // Excluded samples become 0 in the 8-bit output whatever the table says. A word entry
            // is cut to its low byte, as in LutApply8Words.
            if (excluding && v >= exLow && v <= exHigh) d[i] = 0;
            else d[i] = v < first ? lo : v > last ? hi : BYTE(table[v - first]);
        }
    });
}

void Map16To16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
               const WORD* table, int first, int last, int low, int high, bool excluding, int exLow, int exHigh,
               BOOL isSigned) {
    if (!table) return;
    WalkRects16(dst, dstBits, src, srcBits, 16, rects, count, isSigned, [&](BYTE* d, const BYTE* s, int n, auto tag) {
        for (int i = 0; i < n; ++i, s += 2, d += 2) {
            int v = Rd(s, tag);
            // Unlike the 8-bit output, an excluded sample passes through with its value unchanged.
            if (excluding && v >= exLow && v <= exHigh) DibWrite16(d, v);
            else DibWrite16(d, v <= first ? low : v >= last ? high : table[v - first]);
        }
    });
}

void Map16ToRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                int count, const BYTE* origin, int first, int last, int low, int high, bool excluding, int exLow,
                int exHigh, BOOL isSigned) {
    int bits = BitCountOf(dst);
    if (!origin || (bits != 24 && bits != 32)) return;
    int bpp = bits / 8;
    WalkRects16(dst, dstBits, src, srcBits, bits, rects, count, isSigned, [&](BYTE* d, const BYTE* s, int n, auto tag) {
        for (int i = 0; i < n; ++i, s += 2, d += bpp) {
            int v = Rd(s, tag);
            if (excluding && v >= exLow && v <= exHigh) {
                // Excluded samples are painted black. In a 32-bit destination the fourth byte is
                // not written, here or below.
                d[0] = d[1] = d[2] = 0;
                continue;
            }
            // Here low and high are sample values to look up, not output colours: a sample beyond
            // the range is replaced by one of them and then goes through the table.
            v = v < first ? low : v > last ? high : v;
            // origin must point at the entry for value 0, not for first as in the other maps.
            // Entries are four bytes apart, and a negative sample reads before the pointer, so the
            // caller's table has to extend that far.
            const BYTE* e = origin + 4 * ptrdiff_t(v);
            d[0] = e[0];
            d[1] = e[1];
            d[2] = e[2];
        }
    });
}

}  // namespace

void Lut16To8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
              const BYTE* table, int first, int last, int low, int high, BOOL isSigned) {
    // With excluding false the 0, 0 range is ignored; it does not take out samples of value 0. The
    // same holds for the other plain forms.
    Map16To8(dst, dstBits, src, srcBits, rects, count, table, first, last, low, high, false, 0, 0, isSigned);
}

void Lut16To8Words(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                   int count, const WORD* table, int first, int last, int low, int high, BOOL isSigned) {
    Map16To8(dst, dstBits, src, srcBits, rects, count, table, first, last, low, high, false, 0, 0, isSigned);
}

void Lut16To16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
               const WORD* table, int first, int last, int low, int high, BOOL isSigned) {
    Map16To16(dst, dstBits, src, srcBits, rects, count, table, first, last, low, high, false, 0, 0, isSigned);
}

void Lut16ToRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                int count, const BYTE* colourTable, int first, int last, int low, int high, BOOL isSigned) {
    Map16ToRgb(dst, dstBits, src, srcBits, rects, count, colourTable, first, last, low, high, false, 0, 0, isSigned);
}

void Lut16To8Excluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                       int count, const BYTE* table, int first, int last, int low, int high, int excludedLow,
                       int excludedHigh, BOOL isSigned) {
    Map16To8(dst, dstBits, src, srcBits, rects, count, table, first, last, low, high, true, excludedLow, excludedHigh,
             isSigned);
}

void Lut16To16Excluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                        int count, const WORD* table, int first, int last, int low, int high, int excludedLow,
                        int excludedHigh, BOOL isSigned) {
    Map16To16(dst, dstBits, src, srcBits, rects, count, table, first, last, low, high, true, excludedLow, excludedHigh,
              isSigned);
}

void Lut16ToRgbExcluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                         int count, const BYTE* colourTable, int first, int last, int low, int high, int excludedLow,
                         int excludedHigh, BOOL isSigned) {
    Map16ToRgb(dst, dstBits, src, srcBits, rects, count, colourTable, first, last, low, high, true, excludedLow,
               excludedHigh, isSigned);
}

// ---- 16 -> 8 ramp without a stored range ----------------------------------

namespace {

// The ramp's parts: its ends, and its table over the window values samples can hold.
struct RampParts {
    // The bytes for samples below and above the window. They are kept apart from the table because
    // the table covers just the part of the window inside the domain.
    BYTE atLo = 0, atHi = 0;
    long long lo = 0, hi = 0;        // window edges in order
    long long first = 0, last = -1;  // table span (window within the domain)
    std::vector<BYTE> table;

    RampParts(const Ramp16To8& r) {
        // LutBuildRamp's ends: what a value below and above the window gets.
        const int outLow = r.outLow < 0 ? 0 : r.outLow, outHigh = r.outHigh > 255 ? 255 : r.outHigh;
        // Must stay in step with LutBuildRamp, crossed edges included, so that the bytes beside
        // the table continue the ones in it.
        atLo = ClampByte(r.lowEdge <= r.highEdge ? outLow : outHigh);
        atHi = ClampByte(r.lowEdge <= r.highEdge ? outHigh : outLow);
        lo = r.lowEdge < r.highEdge ? r.lowEdge : r.highEdge;
        hi = r.lowEdge < r.highEdge ? r.highEdge : r.lowEdge;
        first = lo > r.domainLo ? lo : r.domainLo;
        last = hi < r.domainHi ? hi : r.domainHi;
        // The window and the domain do not meet. first and last keep their crossed values because
        // At works out from them on which side of the window a sample lies.
        if (first > last) return;
        table.resize(size_t(last - first + 1));
        // The raw output limits are passed on, since LutBuildRamp cuts them itself in the same way
        // as above.
        LutBuildRamp(table.data(), int(table.size()), int(first), r.lowEdge, r.highEdge, r.outLow, r.outHigh);
    }

    // The reference for one sample: exclusion wins over the domain, and the domain over the ramp.
    // FullMap and the vector kernels have to reproduce this order byte for byte.
    BYTE At(const Ramp16To8& r, int v) const {
        if (r.excluding && v >= r.exLow && v <= r.exHigh) return 0;
        if (v < r.domainLo) return r.outsideLow;
        if (v > r.domainHi) return r.outsideHigh;
        // With a domain of 0 to 100 and a window of 200 to 300, first is 200 and last is 100, so v
        // = 50 stops here with atLo. With a window of -50 to -10, first is 0 and last is -10, so v
        // = 50 falls to the next test and gets atHi. An empty table is thus not indexed.
        if (v < first) return v < lo ? atLo : atHi;  // an empty table lies wholly above or below
        if (v > last) return atHi;
        return table[size_t(v - first)];
    }

    // Paints the layers in the reverse of At's order of tests, each later fill overriding the
    // earlier ones: outside values, ramp ends, window table, then the excluded range.
    const BYTE* FullMap(const Ramp16To8& r, bool isSigned) const {
        BYTE* const map = FullMapStorage();
        FillPatterns(map, -32768, LLONG_MAX, r.outsideLow, isSigned);  // stays below the domain
        FillPatterns(map, (long long)r.domainHi + 1, LLONG_MAX, r.outsideHigh, isSigned);
        // The ramp's ends are cut to the domain. A window starting above domainHi would otherwise
        // spread atLo over values that must keep outsideHigh.
        const long long below = lo - 1 < r.domainHi ? lo - 1 : r.domainHi;
        const long long above = hi + 1 > r.domainLo ? hi + 1 : r.domainLo;
        FillPatterns(map, r.domainLo, below, atLo, isSigned);
        FillPatterns(map, above, r.domainHi, atHi, isSigned);
        for (long long v = first; v <= last; ++v) map[v & 0xFFFF] = table[size_t(v - first)];
        if (r.excluding) FillPatterns(map, r.exLow, r.exHigh, 0, isSigned);
        return map;
    }
};

#if defined(__x86_64__) || defined(__i386__)
// These functions are compiled for instructions the rest of the program does not assume, so they
// may run only after HaveAvx2Fma has said yes. MakeRampKernel makes that test on behalf of its
// callers.
#define KIVRA_AVX2 __attribute__((target("avx2,fma")))

// The ramp as arithmetic: q = trunc(t * a + b) for t = the sample clamped to
// the window less its low edge, out = atLo +/- q; then the domain and padding.
struct RampKernel {
    // lo and hi are the window edges in order, and atLo is the output at lo, from which the ramp
    // climbs or, when negative is set, descends. The domain and exclusion fields keep their
    // defaults during MakeRampKernel's trial run and are filled in afterwards by LutRamp16To8.
    int lo = 0, hi = 0, atLo = 0;
    float a = 0, b = 0;
    bool negative = false, isSigned = false;
    bool domainCheck = false;
    int domainLo = 0, domainHi = 0, outsideLow = 0, outsideHigh = 0;
    bool excluding = false;
    int exLow = 0, exHigh = 0;
};

// The kernel's constants, each broadcast to a register of the kernel's width:
// nine integers, then the two factors.
enum RampConst { kLo, kHi, kAtLo, kDomainLo, kDomainHi, kOutsideLow, kOutsideHigh, kExBelow, kExAbove, kInts };
// ints is filled by position, in the order of RampConst. A constant added to the enum needs its
// value at the same place in ScalarsOf, and kInts has to stay last because it is the count.
struct RampScalars {
    int ints[kInts];
    float a, b;
};
// The exclusion is stored as open bounds because the vector compare is a strict greater-than: 10
// to 20 becomes 9 and 21, tested as v > 9 and 21 > v.
RampScalars ScalarsOf(const RampKernel& k) {
    // Without padding no sample lies strictly between the last two.
    return {{k.lo, k.hi, k.atLo, k.domainLo, k.domainHi, k.outsideLow, k.outsideHigh,
             k.excluding ? k.exLow - 1 : INT_MAX, k.excluding ? k.exHigh + 1 : INT_MIN},
            k.a,
            k.b};
}
struct RampConsts {
    __m256i v[kInts];
    __m256 a, b;
};

// rows<Signed, Negative, Domain, Excluding>() for the kernel's case: the
// common cases get their own loops; padding and the domain share one.
template <class Rows>
int ForRampCase(const RampKernel& k, Rows&& rows) {
    // When either test is needed, both are compiled in, so the unneeded one must change nothing.
    // An absent exclusion has bounds no sample can satisfy, and an unneeded domain test writes the
    // byte the ramp already gives.
    if (k.excluding || k.domainCheck) {
        return k.isSigned ? (k.negative ? rows.template operator()<true, true, true, true>()
                                        : rows.template operator()<true, false, true, true>())
                          : (k.negative ? rows.template operator()<false, true, true, true>()
                                        : rows.template operator()<false, false, true, true>());
    }
    return k.isSigned ? (k.negative ? rows.template operator()<true, true, false, false>()
                                    : rows.template operator()<true, false, false, false>())
                      : (k.negative ? rows.template operator()<false, true, false, false>()
                                    : rows.template operator()<false, false, false, false>());
}

template <bool Signed, bool Negative, bool Domain, bool Excluding>
KIVRA_AVX2 inline __m256i RampEight(const RampConsts& c, __m128i raw) {
    const __m256i v = Signed ? _mm256_cvtepi16_epi32(raw) : _mm256_cvtepu16_epi32(raw);
    // Clamping before subtracting keeps t within 0 to the window's width, so samples outside the
    // window get the end outputs without a compare of their own.
    const __m256i t = _mm256_sub_epi32(_mm256_min_epi32(_mm256_max_epi32(v, c.v[kLo]), c.v[kHi]), c.v[kLo]);
    // For edges 0 to 100 and outputs 0 to 255, a is 2.55 and b is 0.505. Sample 25 gives 63.75 +
    // 0.505 = 64.255, truncated to 64, the same as the table's rounding of 63.75.
    const __m256i q = _mm256_cvttps_epi32(_mm256_fmadd_ps(_mm256_cvtepi32_ps(t), c.a, c.b));
    __m256i o = Negative ? _mm256_sub_epi32(c.v[kAtLo], q) : _mm256_add_epi32(c.v[kAtLo], q);
    if (Domain) {
        // The domain is tested on v, the sample itself; t has been clamped and no longer shows
        // whether the sample lay outside.
        o = _mm256_blendv_epi8(o, c.v[kOutsideLow], _mm256_cmpgt_epi32(c.v[kDomainLo], v));
        o = _mm256_blendv_epi8(o, c.v[kOutsideHigh], _mm256_cmpgt_epi32(v, c.v[kDomainHi]));
    }
    // Applied after the domain so that an excluded sample gives 0 even when it also lies outside
    // the domain, as in At.
    if (Excluding)
        o = _mm256_andnot_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(v, c.v[kExBelow]), _mm256_cmpgt_epi32(c.v[kExAbove], v)), o);
    return o;
}

template <bool Signed, bool Negative, bool Domain, bool Excluding>
KIVRA_AVX2 int RampRows(const RampScalars& r, BYTE* d, const BYTE* s, int n) {
    // In registers of this function's own: a store through the row could
    // alias a struct it was handed, which would then be read again every step.
    RampConsts c;
    for (int i = 0; i < kInts; ++i) c.v[i] = _mm256_set1_epi32(r.ints[i]);
    c.a = _mm256_set1_ps(r.a);
    c.b = _mm256_set1_ps(r.b);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    // Works in whole steps of 32 samples and returns how many were done; the remainder is left to
    // the caller, so no load or store passes the end of the row. The two packing steps saturate,
    // which does the work of ClampByte.
    for (; x + 32 <= n; x += 32) {
        const __m128i* p = reinterpret_cast<const __m128i*>(s + 2 * size_t(x));
        const __m256i a = RampEight<Signed, Negative, Domain, Excluding>(c, _mm_loadu_si128(p));
        const __m256i b = RampEight<Signed, Negative, Domain, Excluding>(c, _mm_loadu_si128(p + 1));
        const __m256i e = RampEight<Signed, Negative, Domain, Excluding>(c, _mm_loadu_si128(p + 2));
        const __m256i f = RampEight<Signed, Negative, Domain, Excluding>(c, _mm_loadu_si128(p + 3));
        // packs and packus work within 128-bit lanes: the four-sample groups come
        // out as a0 b0 e0 f0 | a1 b1 e1 f1 and are put back in order.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(e, f));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_permutevar8x32_epi32(bytes, order));
    }
    return x;
}

#define KIVRA_AVX512 __attribute__((target("avx2,fma,avx512f,avx512bw")))

struct RampConsts512 {
    __m512i v[kInts];
    __m512 a, b;
};

// RampEight's sums over sixteen samples, to bytes clamped as its packs clamp them.
// (The masked forms with a zero source: GCC 12 warns of the plain forms' undefined one.)
template <bool Signed, bool Negative, bool Domain, bool Excluding>
KIVRA_AVX512 inline __m128i RampSixteen(const RampConsts512& c, __m256i raw) {
    // The steps and their order are those of RampEight; a change to one has to be made in the
    // other, since RampRow runs both over the same row.
    const __m512i zero = _mm512_setzero_si512();
    const __mmask16 all = 0xFFFF;
    const __m512i v = Signed ? _mm512_mask_cvtepi16_epi32(zero, all, raw) : _mm512_mask_cvtepu16_epi32(zero, all, raw);
    const __m512i t = _mm512_sub_epi32(
        _mm512_mask_min_epi32(zero, all, _mm512_mask_max_epi32(zero, all, v, c.v[kLo]), c.v[kHi]), c.v[kLo]);
    const __m512 f = _mm512_mask_cvtepi32_ps(_mm512_setzero_ps(), all, t);
    const __m512i q = _mm512_mask_cvttps_epi32(zero, all, _mm512_fmadd_ps(f, c.a, c.b));
    __m512i o = Negative ? _mm512_sub_epi32(c.v[kAtLo], q) : _mm512_add_epi32(c.v[kAtLo], q);
    if (Domain) {
        o = _mm512_mask_mov_epi32(o, _mm512_cmpgt_epi32_mask(c.v[kDomainLo], v), c.v[kOutsideLow]);
        o = _mm512_mask_mov_epi32(o, _mm512_cmpgt_epi32_mask(v, c.v[kDomainHi]), c.v[kOutsideHigh]);
    }
    if (Excluding)
        o = _mm512_mask_mov_epi32(
            o, _mm512_cmpgt_epi32_mask(v, c.v[kExBelow]) & _mm512_cmpgt_epi32_mask(c.v[kExAbove], v), zero);
    // The narrowing conversion reads its input as unsigned, so -3 would count as a huge number and
    // become 255. Raising negatives to zero first gives the 0 that the AVX2 packing gives.
    return _mm512_mask_cvtusepi32_epi8(_mm_setzero_si128(), all, _mm512_mask_max_epi32(zero, all, o, zero));
}

template <bool Signed, bool Negative, bool Domain, bool Excluding>
KIVRA_AVX512 int RampRows512(const RampScalars& r, BYTE* d, const BYTE* s, int n) {
    RampConsts512 c;  // as RampRows
    for (int i = 0; i < kInts; ++i) c.v[i] = _mm512_set1_epi32(r.ints[i]);
    c.a = _mm512_set1_ps(r.a);
    c.b = _mm512_set1_ps(r.b);
    int x = 0;
    // Each group of sixteen is narrowed in order into sixteen bytes of its own, so no lanes have
    // to be put back in place as they do in RampRows.
    for (; x + 64 <= n; x += 64) {
        const __m256i* p = reinterpret_cast<const __m256i*>(s + 2 * size_t(x));
        auto* q = reinterpret_cast<__m128i*>(d + x);
        const __m128i a = RampSixteen<Signed, Negative, Domain, Excluding>(c, _mm256_loadu_si256(p));
        const __m128i b = RampSixteen<Signed, Negative, Domain, Excluding>(c, _mm256_loadu_si256(p + 1));
        const __m128i e = RampSixteen<Signed, Negative, Domain, Excluding>(c, _mm256_loadu_si256(p + 2));
        const __m128i f = RampSixteen<Signed, Negative, Domain, Excluding>(c, _mm256_loadu_si256(p + 3));
        _mm_storeu_si128(q, a);
        _mm_storeu_si128(q + 1, b);
        _mm_storeu_si128(q + 2, e);
        _mm_storeu_si128(q + 3, f);
    }
    return x;
}

#undef KIVRA_AVX512
#undef KIVRA_AVX2

bool HaveAvx2Fma() {
    // The processor is asked once and the answer kept for later calls.
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}

// The widest kernel the processor runs (64 samples a step), then the AVX2 one
// (32) for what is left; returns how many samples were done.
int RampRow(const RampKernel& k, BYTE* d, const BYTE* s, int n) {
    // Its tenth of a millisecond slowed the whole paint after it where 512-bit
    // work lowers the clock.
    const bool wide = orvo::WideVectorsPay();
    // The constants are gathered once per row and then broadcast inside whichever kernel runs.
    const RampScalars r = ScalarsOf(k);
    return ForRampCase(k, [&]<bool S, bool N, bool D, bool E>() {
        // For a row of 100 samples the wide kernel does 64, the AVX2 one takes 32 of the 36 left,
        // and 96 is returned. The last four are for the caller, which must handle any remainder
        // below 32.
        const int done = wide ? RampRows512<S, N, D, E>(r, d, s, n) : 0;
        return done + RampRows<S, N, D, E>(r, d + done, s + 2 * size_t(done), n - done);
    });
}

// The kernel for this ramp when it gives the table's bytes for every window
// value (checked here, through the kernel itself); false otherwise.
bool MakeRampKernel(const Ramp16To8& r, const RampParts& parts, BOOL isSigned, RampKernel* k) {
    // The sign of den tells crossed edges apart; span is the window's width either way.
    const long long den = (long long)r.highEdge - r.lowEdge;
    const long long span = den < 0 ? -den : den;
    // Float keeps the rounding exact for narrow windows only. A span of 1 rounds
    // the low edge itself up a step, which clamping to the edge cannot give.
    if (!HaveAvx2Fma() || span < 2 || span > 16384) return false;
    const int outLow = r.outLow < 0 ? 0 : r.outLow, outHigh = r.outHigh > 255 ? 255 : r.outHigh;
    const long long range = (long long)outHigh - outLow;
    // The sign affects the result for even widths: 100 gives (101) / 2 = 50, while -100 gives
    // (-99) / 2 = -49, so 49. An exact half step thus rounds up in one direction of the ramp and
    // stays down in the other, and b has to follow.
    long long half = (den + 1) / 2;  // DibRoundDiv's
    if (half < 0) half = -half;
    k->lo = int(parts.lo);
    k->hi = int(parts.hi);
    k->atLo = parts.atLo;
    // Output falls as samples rise when exactly one of the two is reversed: the output range or
    // the edges. Reversing both gives a rising ramp again, and parts.atLo already holds the
    // matching start.
    k->negative = (range < 0) != (den < 0);
    // The factors are worked out in double and rounded to float once, at the end. What error
    // remains is caught by the trial below.
    k->a = float(double(range < 0 ? -range : range) / double(span));
    // Half a step of 1/span above the exact quotient: truncation then never falls short.
    k->b = float((double(half) + 0.5) / double(span));
    k->isSigned = isSigned != 0;
    if (parts.first > parts.last) return true;  // every sample clamps to an end
    // The window's values and one beyond each edge, as 16-bit patterns.
    const long long vmin = isSigned ? -32768 : 0, vmax = isSigned ? 32767 : 65535;
    // One value beyond each edge is included, where samples can hold it, so that the trial also
    // covers the clamping to the ends.
    const long long from = parts.first > vmin ? parts.first - 1 : parts.first;
    const long long to = parts.last < vmax ? parts.last + 1 : parts.last;
    // RampRow handles whole groups of 32, so up to 31 values could be left undone. The extra 31
    // entries make sure the real ones are all reached: 5 values plus 31 are 36, of which 32 are
    // done. The padding's results are not looked at.
    std::vector<WORD> values(size_t(to - from + 1) + 31, WORD(from));
    for (long long v = from; v <= to; ++v) values[size_t(v - from)] = WORD(v);
    std::vector<BYTE> out(values.size());
    RampRow(*k, out.data(), reinterpret_cast<const BYTE*>(values.data()), int(values.size()));
    // A single differing byte rejects the kernel, and LutRamp16To8 then falls back on the table.
    // This is what allows the arithmetic to be approximate without changing the output.
    for (long long v = from; v <= to; ++v) {
        // These values lie inside the window but outside the domain, so the table has no byte for
        // them. LutRamp16To8 turns the domain test on where their result would matter.
        if ((v < parts.first || v > parts.last) && v >= parts.lo && v <= parts.hi) continue;  // past the domain
        const BYTE want = v < parts.lo ? parts.atLo : v > parts.hi ? parts.atHi : parts.table[size_t(v - parts.first)];
        if (out[size_t(v - from)] != want) return false;
    }
    return true;
}
#else
// On other processors no kernel is ever accepted, so LutRamp16To8 takes its table paths. The stubs
// let that function compile unchanged, and a count of 0 would leave the whole row to the scalar
// loop.
struct RampKernel {};
bool MakeRampKernel(const Ramp16To8&, const RampParts&, BOOL, RampKernel*) { return false; }
int RampRow(const RampKernel&, BYTE*, const BYTE*, int) { return 0; }
#endif

}  // namespace

void LutRamp16To8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                  int count, const Ramp16To8& ramp, BOOL isSigned) {
    // The header is read further down to choose between the table paths, so a null source has to
    // stop here.
    if (!src) return;
    const RampParts parts(ramp);
    RampKernel k;
    // The kernel is tried first, whatever the image size; the full map and the per-sample path are
    // for ramps it cannot reproduce exactly.
    if (MakeRampKernel(ramp, parts, isSigned, &k)) {
        const int vmin = isSigned ? -32768 : 0, vmax = isSigned ? 32767 : 65535;
        // Tests that cannot change a byte are left out: past a domain end that lies
        // beyond the window's, the ramp's end is already what the domain gives.
        const bool lowSame = ramp.outsideLow == parts.atLo && parts.lo >= ramp.domainLo;
        const bool highSame = ramp.outsideHigh == parts.atHi && parts.hi <= ramp.domainHi;
        // A domain end at or beyond the sample type's own limit needs no test either, because no
        // sample can lie past it.
        k.domainCheck = (ramp.domainLo > vmin && !lowSame) || (ramp.domainHi < vmax && !highSame);
        k.domainLo = ramp.domainLo;
        k.domainHi = ramp.domainHi;
        k.outsideLow = ramp.outsideLow;
        k.outsideHigh = ramp.outsideHigh;
        // Likewise padding wholly beside the window where the ramp (or the domain) gives 0.
        const bool padBelow =
            ramp.exHigh < parts.lo && parts.atLo == 0 && (ramp.exLow >= ramp.domainLo || ramp.outsideLow == 0);
        const bool padAbove =
            ramp.exLow > parts.hi && parts.atHi == 0 && (ramp.exHigh <= ramp.domainHi || ramp.outsideHigh == 0);
        // Dropping the exclusion lets the kernel use the shorter loop. For example, padding of
        // -2000 below a window starting at 0 with atLo 0 already comes out as 0, provided that
        // -2000 is inside the domain or outsideLow is 0 as well.
        k.excluding = ramp.excluding && !padBelow && !padAbove;
        k.exLow = ramp.exLow;
        k.exHigh = ramp.exHigh;
        WalkRects16(dst, dstBits, src, srcBits, 8, rects, count, isSigned,
                    [&](BYTE* d, const BYTE* s, int n, auto tag) {
                        // The kernel reports how far it got and At finishes the row, so the two
                        // must agree on every byte or a seam would show near the right edge.
                        for (int i = RampRow(k, d, s, n); i < n; ++i) d[i] = parts.At(ramp, Rd(s + 2 * i, tag));
                    });
        return;
    }
    const long long pixels = (long long)src->bmiHeader.biWidth * std::abs(src->bmiHeader.biHeight);
    if (pixels >= kFullMapPixels) {
        // parts.FullMap fills the thread's shared buffer and MapThrough consumes it within the
        // same statement.
        MapThrough(dst, dstBits, src, srcBits, rects, count, parts.FullMap(ramp, isSigned != 0));
        return;
    }
    WalkRects16(dst, dstBits, src, srcBits, 8, rects, count, isSigned, [&](BYTE* d, const BYTE* s, int n, auto tag) {
        for (int i = 0; i < n; ++i) d[i] = parts.At(ramp, Rd(s + 2 * i, tag));
    });
}

// ---- Dispatchers ----------------------------------------------------------

namespace {

void Dispatch(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
              const void* table, int first, int last, int low, int high, bool excluding, int exLow, int exHigh,
              BOOL isSigned) {
    // All pointers are tested here, before the depths choose a path, so a missing one leaves the
    // destination as it was.
    if (!dst || !dstBits || !src || !srcBits || !table) return;
    int sb = BitCountOf(src), db = BitCountOf(dst);
    // The destination decides how the untyped table is read: words for 16-bit output, bytes
    // otherwise. For colour output from 16-bit samples it is four-byte entries with the pointer at
    // value 0, as Map16ToRgb needs.
    auto bytes = static_cast<const BYTE*>(table);
    auto words = static_cast<const WORD*>(table);
    // For colour and 8-bit sources the tables are indexed directly by the byte, so first, last,
    // low, high and the excluded range are ignored. Depth pairs not listed here do nothing.
    if (sb == db && (sb == 24 || sb == 32)) LutApplyRgb(dst, dstBits, src, srcBits, rects, count, bytes);
    else if (sb == 8 && db == 8) LutApply8(dst, dstBits, src, srcBits, rects, count, bytes);
    else if (sb == 16 && db == 8)
        Map16To8(dst, dstBits, src, srcBits, rects, count, bytes, first, last, low, high, excluding, exLow, exHigh,
                 isSigned);
    else if (sb == 16 && db == 16)
        Map16To16(dst, dstBits, src, srcBits, rects, count, words, first, last, low, high, excluding, exLow, exHigh,
                  isSigned);
    else if (sb == 16 && (db == 24 || db == 32))
        Map16ToRgb(dst, dstBits, src, srcBits, rects, count, bytes, first, last, low, high, excluding, exLow, exHigh,
                   isSigned);
}

}  // namespace

void LutApplyRects(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                   int count, const void* table, int first, int last, int low, int high, BOOL isSigned) {
    Dispatch(dst, dstBits, src, srcBits, rects, count, table, first, last, low, high, false, 0, 0, isSigned);
}

void LutApply(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
              const void* table, int first, int last, int low, int high, BOOL isSigned) {
    // A null roi becomes a count of 0, which WalkRects turns into its single pass with a null
    // rectangle.
    Dispatch(dst, dstBits, src, srcBits, roi, roi ? 1 : 0, table, first, last, low, high, false, 0, 0, isSigned);
}

void LutApplyExcludingRects(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits,
                            const RECT* rects, int count, const void* table, int first, int last, int low, int high,
                            int excludedLow, int excludedHigh, BOOL isSigned) {
    Dispatch(dst, dstBits, src, srcBits, rects, count, table, first, last, low, high, true, excludedLow, excludedHigh,
             isSigned);
}

void LutApplyExcluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                       const void* table, int first, int last, int low, int high, int excludedLow, int excludedHigh,
                       BOOL isSigned) {
    Dispatch(dst, dstBits, src, srcBits, roi, roi ? 1 : 0, table, first, last, low, high, true, excludedLow,
             excludedHigh, isSigned);
}

void LutApplyWordsRects(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                        int count, const WORD* table, int n, int first, BOOL isSigned) {
    // n must be positive because the ends of the table, table[0] and table[n - 1], are read below
    // as the outputs for samples outside it.
    if (!dst || !dstBits || !src || !srcBits || !table || n <= 0) return;
    int sb = BitCountOf(src), db = BitCountOf(dst);
    // Inclusive, so first = 100 and n = 50 cover 100 to 149. Samples of 8-bit images go through
    // LutApply8Words, which does its own limiting.
    int last = first + n - 1;
    if (sb == 8 && db == 8) LutApply8Words(dst, dstBits, src, srcBits, rects, count, table, n, first);
    else if (sb == 16 && db == 8)
        Lut16To8Words(dst, dstBits, src, srcBits, rects, count, table, first, last, table[0], table[n - 1], isSigned);
    else if (sb == 16 && db == 16)
        Lut16To16(dst, dstBits, src, srcBits, rects, count, table, first, last, table[0], table[n - 1], isSigned);
}

void LutApplyWords(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                   const WORD* table, int n, int first, BOOL isSigned) {
    LutApplyWordsRects(dst, dstBits, src, srcBits, roi, roi ? 1 : 0, table, n, first, isSigned);
}

// ---- Windows and negatives ------------------------------------------------

void DibWindow(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int lowEdge,
               int highEdge, int outLow, int outHigh, BOOL isSigned) {
    int sb = BitCountOf(src), db = BitCountOf(dst);
    int count = roi ? 1 : 0;
    if (sb == db && (sb == 24 || sb == 32)) {
        // One ramp is copied into all three planes, so the window acts on each channel separately
        // and not on a common brightness.
        BYTE rgb[768];
        LutBuildRamp(rgb, 256, 0, lowEdge, highEdge, outLow, outHigh);
        std::memcpy(rgb + 256, rgb, 256);
        std::memcpy(rgb + 512, rgb, 256);
        LutApplyRgb(dst, dstBits, src, srcBits, roi, count, rgb);
    } else if (sb == 8 && db == 8) {
        BYTE table[256];
        LutBuildRamp(table, 256, 0, lowEdge, highEdge, outLow, outHigh);
        LutApply8(dst, dstBits, src, srcBits, roi, count, table);
    } else if (sb == 16 && db == 8) {
        Window16To8(dst, dstBits, src, srcBits, roi, lowEdge, highEdge, outLow, outHigh, isSigned);
    } else if (sb == 16 && db == 16) {
        DibCopyRoi16(dst, dstBits, src, srcBits, roi, lowEdge, highEdge, outLow, outHigh, isSigned);
    }
}

void Window16To8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int a,
                 int b, int outA, int outB, BOOL isSigned) {
    // Equal edges leave the destination as it was. DibCopyRoi16 treats the same case differently
    // and fills the area with outA.
    if (a == b) return;
    // One table over the window instead of a division per pixel; same values.
    LinearTable t(a, b, outA, outB, isSigned);
    std::vector<BYTE> bytes(t.values.size());
    // The table is limited here because Map16To8 merely casts its entries and ends to a byte: an
    // output of 300 has to become 255, where a cast would give 44. The low and high ends are
    // clamped below for the same reason.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = ClampByte(t.values[i]);
    Map16To8(dst, dstBits, src, srcBits, roi, roi ? 1 : 0, bytes.data(), t.first, t.last, ClampByte(t.low),
             ClampByte(t.high), false, 0, 0, isSigned);
}

void DibCopyRoi16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int a,
                  int b, int outA, int outB, BOOL isSigned) {
    // With no window to map over, the area is filled with outA and the source pixels are not read,
    // though the source must still be a valid 16-bit DIB.
    if (a == b) {
        WalkRects(dst, dstBits, src, srcBits, 16, 16, roi, roi ? 1 : 0, [&](BYTE* d, const BYTE*, int n) {
            for (int i = 0; i < n; ++i, d += 2) DibWrite16(d, outA);
        });
        return;
    }
    LinearTable t(a, b, outA, outB, isSigned);
    std::vector<WORD> words(t.values.size());
    // Negative outputs are stored as their 16-bit pattern. The table's own ends are passed on
    // below instead of t.low and t.high, because Map16To16 uses its low for sample first itself:
    // with unsigned samples, a window of -100 to 100 and outputs 0 to 200, sample 0 must give 100,
    // while t.low is 0.
    for (size_t i = 0; i < words.size(); ++i) words[i] = WORD(t.values[i]);
    // Lut16To16 sends v <= first to low and v >= last to high, which are the
    // table's own end values here.
    Map16To16(dst, dstBits, src, srcBits, roi, roi ? 1 : 0, words.data(), t.first, t.last, t.values.front(),
              t.values.back(), false, 0, 0, isSigned);
}

void DibInvert8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi) {
    WalkRects(dst, dstBits, src, srcBits, 8, 8, roi, roi ? 1 : 0, [&](BYTE* d, const BYTE* s, int n) {
        for (int i = 0; i < n; ++i) d[i] = BYTE(255 - s[i]);
    });
}

void DibInvertRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi) {
    // The two images must share a depth of 24 or 32, since one step size moves both pointers.
    if (!IsRgb(dst, src)) return;
    int bpp = BitCountOf(dst) / 8;
    WalkRects(dst, dstBits, src, srcBits, bpp * 8, bpp * 8, roi, roi ? 1 : 0, [&](BYTE* d, const BYTE* s, int n) {
        for (int i = 0; i < n; ++i, d += bpp, s += bpp) {
            d[0] = BYTE(255 - s[0]);
            d[1] = BYTE(255 - s[1]);
            d[2] = BYTE(255 - s[2]);
            // The fourth byte is copied, not negated, so it keeps its meaning in the result.
            if (bpp == 4) d[3] = s[3];
        }
    });
}

// Makes the negative by changing the colours and leaving the pixel indexes alone. It therefore
// affects the whole image and has no roi.
void DibInvertColorTable(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits) {
    if (!dst || !src) return;
    // The smaller of the two counts is used, so neither table is read or written past its end.
    // Extra destination colours keep their values.
    UINT n = DibColorCount(dst), m = DibColorCount(src);
    if (m < n) n = m;
    RGBQUAD* dt = DibColorTable(dst);
    const RGBQUAD* st = DibColorTable(src);
    for (UINT i = 0; i < n; ++i) {
        dt[i].rgbBlue = BYTE(255 - st[i].rgbBlue);
        dt[i].rgbGreen = BYTE(255 - st[i].rgbGreen);
        dt[i].rgbRed = BYTE(255 - st[i].rgbRed);
    }
    // The indexes still have to reach a separate destination. When both share one buffer they are
    // already there.
    if (dstBits != srcBits) DibCopyRect(dst, dstBits, src, srcBits, nullptr);
}

// Inverting pixels works for 8-bit images when the palette is gray, and roi is then respected.
// Other images of up to 8 bits go through the colour table, which ignores roi. A 16-bit source
// does nothing here, as its negative needs the value range that DibInvert16 is given.
void DibNegative(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi) {
    int sb = BitCountOf(src);
    if (sb == 8 && DibIsGrayPalette(src)) DibInvert8(dst, dstBits, src, srcBits, roi);
    else if (sb > 0 && sb <= 8) DibInvertColorTable(dst, dstBits, src, srcBits);
    else if (sb == 24 || sb == 32) DibInvertRgb(dst, dstBits, src, srcBits, roi);
}

namespace {

void Invert16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int min,
              int max, bool excluding, int exLow, int exHigh, BOOL isSigned) {
    WalkRects16(dst, dstBits, src, srcBits, 16, roi, roi ? 1 : 0, isSigned,
                [&](BYTE* d, const BYTE* s, int n, auto tag) {
                    for (int i = 0; i < n; ++i, s += 2, d += 2) {
                        int v = Rd(s, tag);
                        if (excluding && v >= exLow && v <= exHigh) DibWrite16(d, v);
                        else DibWrite16(d, v <= min ? max : v >= max ? min : min + max - v);
                    }
                });
}

}  // namespace

void DibInvert16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int min,
                 int max, BOOL isSigned) {
    Invert16(dst, dstBits, src, srcBits, roi, min, max, false, 0, 0, isSigned);
}

void DibInvert16Excluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                          int min, int max, int excludedLow, int excludedHigh, BOOL isSigned) {
    Invert16(dst, dstBits, src, srcBits, roi, min, max, true, excludedLow, excludedHigh, isSigned);
}

// ---- 16-bit searches and normalisation -------------------------------------

namespace {

// Visits every sample of a 16-bit DIB (row padding skipped) as its raw pattern.
template <class Fn>
void ForEachSample(const BITMAPINFO* dib, const void* bits, Fn&& fn) {
    // An invalid DIB or one of another depth visits nothing, and MinMax then reports its start
    // values.
    DibRows d(dib, bits);
    if (!d || d.bitCount != 16) return;
    for (int m = 0; m < d.height; ++m) {  // memory order
        BYTE* p = d.stored(m);
        for (int x = 0; x < d.width; ++x, p += 2) {
            uint16_t w;
            std::memcpy(&w, p, 2);
            fn(w, p);
        }
    }
}

// Keeps bits 0 to highBit and drops those above. For highBit 11 the shift is 4: an unsigned 0x1FFF
// becomes 0x0FFF, while a signed 0x0FFF moves up to 0xFFF0 and back down to -1, bit 11 acting as
// the sign. A highBit outside 0 to 15 means the full 16 bits.
inline int Reduce(uint16_t w, bool isSigned, int highBit) {
    if (highBit < 0 || highBit > 15) highBit = 15;
    int shift = 15 - highBit;
    if (isSigned) return int(int16_t(uint16_t(w << shift))) >> shift;
    return w & (0xFFFF >> shift);
}

inline int AsValue(uint16_t w, bool isSigned) { return isSigned ? int(int16_t(w)) : int(w); }

// Which samples count and how they are reduced, for all the min/max forms.
template <class Count, class Value>
void MinMax(const BITMAPINFO* dib, const void* bits, int* min, int* max, bool isSigned, Count&& counts, Value&& value) {
    // The start values are the wrong way round on purpose, so the first counted sample replaces
    // both. If none counts, the caller receives min greater than max, for example 65535 and 0 for
    // unsigned samples.
    int lo = isSigned ? 32767 : 65535;
    int hi = isSigned ? -32768 : 0;
    ForEachSample(dib, bits, [&](uint16_t w, BYTE*) {
        if (!counts(w)) return;
        int v = value(w);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    });
    if (min) *min = lo;
    if (max) *max = hi;
}

}  // namespace

void DibMinMax16(const BITMAPINFO* dib, const void* bits, int* min, int* max, BOOL isSigned) {
    MinMax(
        dib, bits, min, max, isSigned, [](uint16_t) { return true; }, [&](uint16_t w) { return AsValue(w, isSigned); });
}

void DibMinMax16Excluding(const BITMAPINFO* dib, const void* bits, int* min, int* max, int excluded, BOOL isSigned) {
    // The exclusion is compared as a 16-bit pattern, so -2000 matches samples stored as 0xF830
    // with either setting of isSigned.
    MinMax(
        dib, bits, min, max, isSigned, [&](uint16_t w) { return w != uint16_t(excluded); },
        [&](uint16_t w) { return AsValue(w, isSigned); });
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Sixteen samples into the running minimum and maximum, reduced as Reduce does:
// unsigned ones keep their low bits (one mask), signed ones are shifted up and
// back down.
template <bool Signed>
__attribute__((target("avx2"))) inline void MinMaxSixteen(const BYTE* p, __m256i keep, __m128i count, __m256i& lo,
                                                          __m256i& hi) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if constexpr (Signed) {
        const __m256i v = _mm256_sra_epi16(_mm256_sll_epi16(raw, count), count);
        lo = _mm256_min_epi16(lo, v);
        hi = _mm256_max_epi16(hi, v);
    } else {
        const __m256i v = _mm256_and_si256(raw, keep);
        lo = _mm256_min_epu16(lo, v);
        hi = _mm256_max_epu16(hi, v);
    }
}

// Every stored row, sixteen samples a step; widths below sixteen are left to the
// eight-sample path.
template <bool Signed>
__attribute__((target("avx2"))) void MinMax16BitsRows(const DibRows& d, int shift, int* min, int* max) {
    // Unsigned samples use the mask and signed ones the shift count; both are prepared here so the
    // row loop carries no per-row setup.
    const __m256i keep = _mm256_set1_epi16(int16_t(0xFFFF >> shift));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i lowStart = Signed ? _mm256_set1_epi16(0x7FFF) : _mm256_set1_epi16(-1);
    const __m256i highStart = Signed ? _mm256_set1_epi16(int16_t(0x8000)) : _mm256_setzero_si256();
    // Two pairs of accumulators keep two loads in flight.
    __m256i lo0 = lowStart, lo1 = lowStart, hi0 = highStart, hi1 = highStart;
    for (int m = 0; m < d.height; ++m) {
        const BYTE* row = d.stored(m);
        int x = 0;
        for (; x + 32 <= d.width; x += 32) {
            MinMaxSixteen<Signed>(row + 2 * size_t(x), keep, count, lo0, hi0);
            MinMaxSixteen<Signed>(row + 2 * size_t(x) + 32, keep, count, lo1, hi1);
        }
        // At most one further group of sixteen fits after the steps of 32.
        if (x + 16 <= d.width) {
            MinMaxSixteen<Signed>(row + 2 * size_t(x), keep, count, lo0, hi0);
            x += 16;
        }
        // The row's final sixteen, overlapping what went before.
        if (x < d.width) MinMaxSixteen<Signed>(row + 2 * size_t(d.width - 16), keep, count, lo1, hi1);
    }
    int16_t l[32], h[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l), lo0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l + 16), lo1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), hi0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + 16), hi1);
    // The lanes were stored as signed shorts. For unsigned samples the pattern has to be read back
    // as such, or 65535 would count as -1 in the comparisons below.
    auto value = [](int16_t v) { return Signed ? int(v) : int(uint16_t(v)); };
    int a = value(l[0]), b = value(h[0]);
    for (int i = 1; i < 32; ++i) {
        a = value(l[i]) < a ? value(l[i]) : a;
        b = value(h[i]) > b ? value(h[i]) : b;
    }
    *min = a;
    *max = b;
}

bool MinMax16BitsAvx2(const DibRows& d, bool isSigned, int shift, int* min, int* max) {
    static const bool have = __builtin_cpu_supports("avx2");
    // A false result leaves min and max alone and tells the caller to use its next method.
    if (d.width < 16 || !have) return false;
    if (isSigned) MinMax16BitsRows<true>(d, shift, min, max);
    else MinMax16BitsRows<false>(d, shift, min, max);
    return true;
}
#endif

}  // namespace

void DibMinMax16Bits(const BITMAPINFO* dib, const void* bits, int* min, int* max, BOOL isSigned, int highBit) {
#if defined(__x86_64__) || defined(__i386__)
    {
        // Three methods are tried in turn: AVX2, then SSE2, then the sample-by-sample loop. All
        // must give what Reduce defines. The results go through locals because either output
        // pointer may be null.
        DibRows d(dib, bits);
        int lo = 0, hi = 0;
        if (d && d.bitCount == 16 &&
            MinMax16BitsAvx2(d, isSigned != 0, highBit < 0 || highBit > 15 ? 0 : 15 - highBit, &lo, &hi)) {
            if (min) *min = lo;
            if (max) *max = hi;
            return;
        }
    }
#endif
#if defined(__SSE2__)
    // Every image load runs this over the whole frame: eight samples a step, each
    // reduced as Reduce does (shifted up, then back down signed or unsigned).
    DibRows d(dib, bits);
    // Reached when AVX2 is absent or the row is narrower than sixteen samples. An unusable DIB
    // skips this block and ends in MinMax, which reports the start values.
    if (d && d.bitCount == 16) {
        const int shift = highBit < 0 || highBit > 15 ? 0 : 15 - highBit;
        const __m128i count = _mm_cvtsi32_si128(shift);
        // Unsigned values are compared as signed after flipping the top bit.
        const __m128i flip = _mm_set1_epi16(isSigned ? 0 : int16_t(0x8000));
        __m128i lo = _mm_set1_epi16(0x7FFF), hi = _mm_set1_epi16(int16_t(0x8000));
        // The samples left at the end of each row are tracked separately, as plain values, because
        // the lanes hold flipped ones. The two sets are merged after the last row.
        int tailLo = isSigned ? 32767 : 65535, tailHi = isSigned ? -32768 : 0;
        const auto rowMinMax = [&](BYTE* p) {
            int x = 0;
            for (; x + 8 <= d.width; x += 8, p += 16) {
                const __m128i up = _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), count);
                const __m128i v = _mm_xor_si128(isSigned ? _mm_sra_epi16(up, count) : _mm_srl_epi16(up, count), flip);
                lo = _mm_min_epi16(lo, v);
                hi = _mm_max_epi16(hi, v);
            }
            for (; x < d.width; ++x, p += 2) {
                uint16_t w;
                std::memcpy(&w, p, 2);
                const int v = Reduce(w, isSigned, highBit);
                if (v < tailLo) tailLo = v;
                if (v > tailHi) tailHi = v;
            }
        };
        for (int m = 0; m < d.height; ++m) rowMinMax(d.stored(m));  // memory order
        int16_t l[8], h[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h), hi);
        for (int i = 0; i < 8; ++i) {
            // Lanes never written keep 0x7FFF / 0x8000, which map to no value seen.
            if (l[i] != 0x7FFF || h[i] != int16_t(0x8000)) {
                // Undoes the flip: an unsigned 5 was held as 0x8005, and flipping the top bit
                // again gives 5.
                const int a = isSigned ? int(l[i]) : int(uint16_t(l[i] ^ int16_t(0x8000)));
                const int b = isSigned ? int(h[i]) : int(uint16_t(h[i] ^ int16_t(0x8000)));
                if (a < tailLo) tailLo = a;
                if (b > tailHi) tailHi = b;
            }
        }
        if (min) *min = tailLo;
        if (max) *max = tailHi;
        return;
    }
#endif
    MinMax(
        dib, bits, min, max, isSigned, [](uint16_t) { return true; },
        [&](uint16_t w) { return Reduce(w, isSigned, highBit); });
}

void DibMinMax16BitsExcluding(const BITMAPINFO* dib, const void* bits, int* min, int* max, int excluded, BOOL isSigned,
                              int highBit) {
    // The stored pattern is compared before any bits are dropped, so excluded must be given as it
    // is stored, not as its reduced value.
    MinMax(
        dib, bits, min, max, isSigned, [&](uint16_t w) { return w != uint16_t(excluded); },
        [&](uint16_t w) { return Reduce(w, isSigned, highBit); });
}

void DibMinMax16BitsExcludingRange(const BITMAPINFO* dib, const void* bits, int* min, int* max, int rangeLow,
                                   int rangeHigh, BOOL isSigned, int highBit) {
    MinMax(
        dib, bits, min, max, isSigned,
        [&](uint16_t w) {
            // Likewise, the range is tested on the full 16-bit value, and samples that pass are
            // reduced afterwards. The ends of the range are themselves left out.
            int v = AsValue(w, isSigned);
            return v < rangeLow || v > rangeHigh;
        },
        [&](uint16_t w) { return Reduce(w, isSigned, highBit); });
}

Dib16RangeRows::Dib16RangeRows(BOOL isSigned, int highBit, int excludedLow, int excludedHigh)
    : isSigned_(isSigned != 0), shift_(highBit < 0 || highBit > 15 ? 0 : 15 - highBit) {
    // Two sets of running results are kept: the lanes for rows handled by vectors and the tail
    // pair for the rest. Both start at values any sample replaces, so Get can merge them whichever
    // was used.
    tailLo_ = isSigned_ ? 32767 : 65535;
    tailHi_ = isSigned_ ? -32768 : 0;
    for (int i = 0; i < 16; ++i) {
        lanesLo_[i] = int16_t(isSigned_ ? 0x7FFF : 0xFFFF);
        lanesHi_[i] = int16_t(isSigned_ ? 0x8000 : 0);
    }
    // The mode stays at its initial value when there is nothing to leave out. Mode 1 excludes one
    // stored pattern and mode 2 an inclusive range of values; without a low bound the high one is
    // ignored.
    if (excludedLow == kNone) return;
    if (excludedHigh == kNone) {
        mode_ = 1;
        exWord_ = uint16_t(excludedLow);
        return;
    }
    // A range reaching past the samples' values leaves out as much as its part within them.
    exLow_ = std::max(excludedLow, isSigned_ ? -32768 : 0);
    exHigh_ = std::min(excludedHigh, isSigned_ ? 32767 : 65535);
    // Clipping can leave the range empty, as for -2000 to -1 with unsigned samples, where exLow_
    // is 0 and exHigh_ is -1; nothing is then excluded. The clipping also makes both bounds fit
    // the 16-bit lanes they are compared in.
    if (exLow_ <= exHigh_) mode_ = 2;
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Sixteen samples a step as MinMaxSixteen, those left out replaced by the start
// values. Unsigned values and bounds are compared as signed after flipping the top bit.
template <bool Signed, int Mode>
__attribute__((target("avx2"))) void RangeRowAvx2(const BYTE* row, int count, int shift, uint16_t exWord, int exLow,
                                                  int exHigh, int16_t* lanesLo, int16_t* lanesHi) {
    const __m256i keep = _mm256_set1_epi16(int16_t(0xFFFF >> shift));
    const __m128i bits = _mm_cvtsi32_si128(shift);
    const __m256i flip = _mm256_set1_epi16(Signed ? 0 : int16_t(0x8000));
    const __m256i word = _mm256_set1_epi16(int16_t(exWord));
    // The bounds are flipped together with the samples, so that the signed compare orders unsigned
    // values correctly.
    const __m256i low = _mm256_set1_epi16(int16_t(exLow ^ (Signed ? 0 : 0x8000)));
    const __m256i high = _mm256_set1_epi16(int16_t(exHigh ^ (Signed ? 0 : 0x8000)));
    const __m256i lowStart = _mm256_set1_epi16(Signed ? 0x7FFF : -1);
    const __m256i highStart = _mm256_set1_epi16(Signed ? int16_t(0x8000) : 0);
    // Continues from the results of earlier rows. These are aligned loads, so the lane arrays must
    // lie on 32-byte boundaries.
    __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanesLo));
    __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanesHi));
    // For a count of 20, the second step starts at sample 4 and covers 4 to 19. The count must be
    // at least 16, which Add checks.
    for (int x = 0; x < count; x += 16) {
        // The row's final sixteen overlap what went before.
        const BYTE* p = row + 2 * size_t(x + 16 <= count ? x : count - 16);
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i v = Signed ? _mm256_sra_epi16(_mm256_sll_epi16(raw, bits), bits) : _mm256_and_si256(raw, keep);
        __m256i vLo = v, vHi = v;
        if constexpr (Mode != 0) {
            __m256i out;
            if constexpr (Mode == 1) {
                // Exclusion looks at the raw samples, not at v, so that it agrees with the scalar
                // loop in Add.
                out = _mm256_cmpeq_epi16(raw, word);
            } else {
                const __m256i f = _mm256_xor_si256(raw, flip);
                // Only a strict compare is available, so the samples outside the range are found
                // first and the result is inverted, which makes both ends of the range inclusive.
                const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi16(low, f), _mm256_cmpgt_epi16(f, high));
                out = _mm256_andnot_si256(outside, _mm256_set1_epi16(-1));
            }
            // An excluded lane is given the value that cannot win. That value differs between
            // minimum and maximum, hence two versions of v.
            vLo = _mm256_blendv_epi8(v, lowStart, out);
            vHi = _mm256_blendv_epi8(v, highStart, out);
        }
        if constexpr (Signed) {
            lo = _mm256_min_epi16(lo, vLo);
            hi = _mm256_max_epi16(hi, vHi);
        } else {
            lo = _mm256_min_epu16(lo, vLo);
            hi = _mm256_max_epu16(hi, vHi);
        }
    }
    // Written back after each row, so a later row or Get sees the totals so far.
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanesLo), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanesHi), hi);
}

template <bool Signed>
void RangeRowMode(int mode, const BYTE* row, int count, int shift, uint16_t exWord, int exLow, int exHigh,
                  int16_t* lanesLo, int16_t* lanesHi) {
    // Turns the run-time mode into a template argument, so the choice is made once per row and the
    // sample loop has no branch for it.
    if (mode == 0) RangeRowAvx2<Signed, 0>(row, count, shift, exWord, exLow, exHigh, lanesLo, lanesHi);
    else if (mode == 1) RangeRowAvx2<Signed, 1>(row, count, shift, exWord, exLow, exHigh, lanesLo, lanesHi);
    else RangeRowAvx2<Signed, 2>(row, count, shift, exWord, exLow, exHigh, lanesLo, lanesHi);
}
#endif

}  // namespace

void Dib16RangeRows::Add(const void* row, int count) {
    // The row is counted even when it is null or empty and contributes no samples.
    ++rows_;
    if (!row || count <= 0) return;
    const BYTE* p = static_cast<const BYTE*>(row);
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // Narrower rows go to the scalar loop, because the vector one loads sixteen samples at a time
    // from within the row.
    if (avx2 && count >= 16) {
        if (isSigned_) RangeRowMode<true>(mode_, p, count, shift_, exWord_, exLow_, exHigh_, lanesLo_, lanesHi_);
        else RangeRowMode<false>(mode_, p, count, shift_, exWord_, exLow_, exHigh_, lanesLo_, lanesHi_);
        return;
    }
#endif
    for (int x = 0; x < count; ++x, p += 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        if (mode_ == 1 && w == exWord_) continue;
        if (mode_ == 2) {
            const int v = AsValue(w, isSigned_);
            if (v >= exLow_ && v <= exHigh_) continue;
        }
        // 15 - shift_ is the high bit again, with an out-of-range one already replaced by 15.
        const int v = Reduce(w, isSigned_, 15 - shift_);
        tailLo_ = std::min(tailLo_, v);
        tailHi_ = std::max(tailHi_, v);
    }
}

void Dib16RangeRows::Get(int* min, int* max) const {
    // Nothing is changed here, so results can be read between rows and adding can go on. If no
    // sample has counted, min comes out greater than max.
    int lo = tailLo_, hi = tailHi_;
    for (int i = 0; i < 16; ++i) {
        lo = std::min(lo, isSigned_ ? int(lanesLo_[i]) : int(uint16_t(lanesLo_[i])));
        hi = std::max(hi, isSigned_ ? int(lanesHi_[i]) : int(uint16_t(lanesHi_[i])));
    }
    if (min) *min = lo;
    if (max) *max = hi;
}

namespace {

// Normalises n samples from s into d (the same row, or another of the same width).
void Normalize16Row(BYTE* d, const BYTE* s, int n, int up, int down, bool isSigned, WORD mask) {
    // Shifting up drops the bits above the high bit, and shifting down moves the stored bits to
    // the bottom with zeros or the sign above them. With 12 bits and high bit 11 both shifts are
    // 4, so a signed 0x0FFF becomes -1. Each group is loaded before it is stored, which is why d
    // may equal s.
    int x = 0;
#if defined(__SSE2__)
    // Eight samples a step: the decoders run this on every 16-bit frame shown.
    const __m128i upCount = _mm_cvtsi32_si128(up), downCount = _mm_cvtsi32_si128(down);
    const __m128i keep = _mm_set1_epi16(int16_t(mask));
    for (; x + 8 <= n; x += 8, s += 16, d += 16) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i shifted = _mm_sll_epi16(old, upCount);
        const __m128i value = isSigned ? _mm_sra_epi16(shifted, downCount) : _mm_srl_epi16(shifted, downCount);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(value, _mm_and_si128(old, keep)));
    }
#endif
    for (; x < n; ++x, s += 2, d += 2) {
        uint16_t w;
        std::memcpy(&w, s, 2);
        uint16_t shifted = uint16_t(w << up);
        int v = isSigned ? (int(int16_t(shifted)) >> down) : int(shifted >> down);
        // The bits selected by mask are put back from the old sample. With mask 0xF000 and those
        // same shifts, an unsigned 0xF123 normalises to 0x0123 and is stored as 0xF123.
        DibWrite16(d, int(uint16_t(v) | (w & mask)));
    }
}

bool NormalizeShifts(int bitsStored, int highBit, int* up, int* down) {
    // The stored bits must fit below the high bit. Ten bits with high bit 11 give 4 up and 6 down,
    // taking bits 2 to 11. On false neither output is set, so callers must not use the shifts.
    if (bitsStored < 1 || bitsStored > 16 || highBit < bitsStored - 1 || highBit > 15) return false;
    *up = 15 - highBit;
    *down = 16 - bitsStored;
    return true;
}

}  // namespace

void DibNormalize16KeepBits(const BITMAPINFO* dib, void* bits, int bitsStored, int highBit, BOOL isSigned, WORD mask) {
    int up = 0, down = 0;
    // Bit counts that make no sense leave the image as it is.
    if (!NormalizeShifts(bitsStored, highBit, &up, &down)) return;
    DibRows d(dib, bits);
    if (!d || d.bitCount != 16) return;
    DibForEachRow(d, RECT{0, 0, d.width, d.height},
                  [&](BYTE* p, int) { Normalize16Row(p, p, d.width, up, down, isSigned != 0, mask); });
}

void DibNormalize16Row(void* dst, const void* src, int count, int bitsStored, int highBit, BOOL isSigned, WORD mask) {
    if (!dst || !src || count <= 0) return;
    int up = 0, down = 0;
    if (!NormalizeShifts(bitsStored, highBit, &up, &down)) {
        // The caller expects dst to be filled in any case, so the samples are copied unchanged
        // when they cannot be normalised. memmove allows the two rows to overlap.
        if (dst != src) std::memmove(dst, src, size_t(count) * 2);
        return;
    }
    Normalize16Row(static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), count, up, down, isSigned != 0, mask);
}

void DibFlipNormalize16KeepBits(void* bits, int width, int height, ptrdiff_t stride, int bitsStored, int highBit,
                                BOOL isSigned, WORD mask) {
    // The stride must be positive and long enough for a row, since the padding length is taken as
    // stride less the pixels.
    if (!bits || width <= 0 || height <= 0 || stride < ptrdiff_t(width) * 2) return;
    int up = 0, down = 0;
    // Shifts that are not valid turn off the normalising alone; the rows are still flipped.
    const bool normalize = NormalizeShifts(bitsStored, highBit, &up, &down);
    BYTE* const base = static_cast<BYTE*>(bits);
    const size_t used = size_t(width) * 2, tail = size_t(stride) - used;
    // One row aside: each pair of rows is read once and written once, swapped.
    std::vector<BYTE> aside(static_cast<size_t>(stride));
    // Pairs the rows from the outside in: for height 5, rows 0 and 4, then 1 and 3. Row 2 has no
    // partner and is dealt with after the loop.
    for (int y = 0; y < height / 2; ++y) {
        BYTE* const a = base + ptrdiff_t(y) * stride;
        BYTE* const b = base + ptrdiff_t(height - 1 - y) * stride;
        // The upper row is saved complete, padding included, because it is overwritten before the
        // lower row receives it.
        std::memcpy(aside.data(), a, size_t(stride));
        if (normalize) {
            Normalize16Row(a, b, width, up, down, isSigned != 0, mask);
            Normalize16Row(b, aside.data(), width, up, down, isSigned != 0, mask);
        } else {
            std::memcpy(a, b, used);
            std::memcpy(b, aside.data(), used);
        }
        // The padding moves with its row but is not normalised, as it holds no samples.
        std::memcpy(a + used, b + used, tail);
        std::memcpy(b + used, aside.data() + used, tail);
    }
    // The middle row of an odd height is already in place, so it needs work only when samples are
    // being normalised.
    if ((height & 1) && normalize) {
        BYTE* const middle = base + ptrdiff_t(height / 2) * stride;
        Normalize16Row(middle, middle, width, up, down, isSigned != 0, mask);
    }
}

void DibNormalize16(const BITMAPINFO* dib, void* bits, int bitsStored, int highBit, BOOL isSigned) {
    // A mask of 0 keeps none of the old bits, so the bits above the stored ones become zeros or
    // copies of the sign.
    DibNormalize16KeepBits(dib, bits, bitsStored, highBit, isSigned, 0);
}

// ---- Two images -----------------------------------------------------------

void DibAverageInto(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                    BOOL isSigned) {
    int db = BitCountOf(dst);
    // Both images must share a depth. The accepted ones are 8, 16 and 24; with others, the
    // destination is left alone.
    if (db != BitCountOf(src)) return;
    int count = roi ? 1 : 0;
    if (db == 8 || db == 24) {
        int bpp = db / 8;
        WalkRects(dst, dstBits, src, srcBits, db, db, roi, count, [&](BYTE* d, const BYTE* s, int n) {
            // The sum is formed in int, so two bytes cannot overflow, and halving rounds down: 255
            // and 254 give 254. Channels of a 24-bit pixel are treated as separate bytes.
            for (int i = 0; i < n * bpp; ++i) d[i] = BYTE((s[i] + d[i]) >> 1);
        });
    } else if (db == 16) {
        WalkRects16(dst, dstBits, src, srcBits, 16, roi, count, isSigned, [&](BYTE* d, const BYTE* s, int n, auto tag) {
            // The destination is read with the same sign as the source. For signed samples the
            // shift rounds towards the lower value, so -3 and 0 give -2.
            for (int i = 0; i < n; ++i, s += 2, d += 2) DibWrite16(d, (Rd(s, tag) + Rd(d, tag)) >> 1);
        });
    }
}

void DibDifference(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* a, const void* aBits, const BITMAPINFO* b,
                   const void* bBits, const RECT* roi, BOOL isSigned) {
    DibRows d(dst, dstBits), ra(a, aBits), rb(b, bBits);
    if (!d || !ra || !rb || ra.bitCount != rb.bitCount) return;
    // All three sizes must match exactly. The rectangle below is clipped against d and ra alone,
    // and equal sizes are what make it valid for rb too.
    if (d.width != ra.width || d.width != rb.width || d.height != ra.height || d.height != rb.height) return;
    RECT r;
    if (!DibRoi2(d, ra, &r, roi)) return;
    int n = r.right - r.left;
    for (int y = r.top; y < r.bottom; ++y) {
        BYTE* dp = d.at(r.left, y);
        const BYTE* ap = ra.at(r.left, y);
        const BYTE* bp = rb.at(r.left, y);
        if (ra.bitCount == 8 && d.bitCount == 8) {
            // Halving brings the difference into -128 to 127, so adding 128 fills the byte range
            // exactly and needs no clamp. Equal pixels give 128, -255 gives 0 and 255 gives 255.
            for (int i = 0; i < n; ++i) dp[i] = BYTE(((ap[i] - bp[i]) >> 1) + 128);
        } else if (ra.bitCount == 8 && d.bitCount == 16) {
            // The full difference, -255 to 255, fits a 16-bit sample, so it is stored without
            // halving or an offset. Negative results are written as signed patterns.
            for (int i = 0; i < n; ++i) DibWrite16(dp + 2 * i, ap[i] - bp[i]);
        } else if (ra.bitCount == 16 && d.bitCount == 16) {
            for (int i = 0; i < n; ++i) {
                int va = isSigned ? DibRead16<true>(ap + 2 * i) : DibRead16<false>(ap + 2 * i);
                int vb = isSigned ? DibRead16<true>(bp + 2 * i) : DibRead16<false>(bp + 2 * i);
                int v = va - vb;
                // The difference of two 16-bit samples can need 17 bits. It is limited to the same
                // size on both sides, so unsigned 0 less 65535 gives -32767.
                DibWrite16(dp + 2 * i, v < -32767 ? -32767 : v > 32767 ? 32767 : v);
            }
        } else {
            // Other depth pairs leave on the first row, before anything has been written.
            return;
        }
    }
}
