// What the block-transfer files share: the per-axis plans, the fast-path job
// and the row kernels. Private to gdi_blit*.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/win32/gdi_objects.h"
#include "platform/win32/wide_vectors.h"

namespace orvo::gdi::blit {

extern std::atomic<bool> g_fastPaths;
extern std::atomic<uint64_t> g_fastCount;
extern std::atomic<int> g_simdLimit;

// HALFTONE weights are fixed point: each destination pixel's taps along an
// axis sum to exactly kOne, so an average needs no division and both axes
// multiply out inside 32 bits (a column's sum is kept to 1/256 of a level).
constexpr uint32_t kOne = 1u << 16;
inline uint32_t ColumnSum(uint32_t h) { return (h + 0x80) >> 8; }
inline uint32_t Average(uint32_t acc) { return (acc + 0x800000) >> 24; }

struct Weights {
    std::vector<int> first, count;
    std::vector<std::pair<int, uint32_t>> items;  // source index, weight in 1/kOne
    bool sampled = false;                         // some pixel averages samples, not every source pixel
};

struct TapRuns;

// HALFTONE taps per visible destination index along one axis, those off the
// source left out (the general loop skips them).
struct AxisTaps {
    std::vector<int> first, count;
    std::vector<std::pair<int, uint32_t>> taps;
};

// One axis's weights and what the transfers derive from them, built on first
// use: the taps in drawing order (mirrored or not), and per rectangle the
// runs across and the source columns they span.
struct AxisPlan {
    Weights w;
    std::shared_ptr<const AxisTaps> taps[2];  // by mirror
    struct Runs {
        bool mirror = false;
        int left = 0, right = -1;  // the rectangle, from the visible left
        int c0 = 0, c1 = -1;
        std::shared_ptr<const TapRuns> runs;
    };
    std::vector<Runs> runs;  // the last few rectangles
};

// The plan of one axis, shared by the transfers of one geometry.
std::shared_ptr<AxisPlan> CachedAxisPlan(int dn, int lo, int hi, double s0, double sn, int srcLimit, bool halftone);
const AxisTaps& PlanTaps(AxisPlan& p, bool mirror, int limit);
const AxisPlan::Runs& PlanRuns(AxisPlan& p, bool mirror, int left, int right, bool runs,
                               const std::pair<int, uint32_t>* hx, const int* xFirst, const int* xCount, int x);

// ---- Fast transfers onto 0xRRGGBB surfaces ---------------------------------
// The image paths copy whole frames through here: the same pixels as the
// general loop in Transfer, but with the source columns and rows looked up in
// tables and the source value turned into 0xRRGGBB without a COLORREF trip.

enum class SrcKind { Index1, Index4, Index8, Rgb24, Rgb32, Fields };

struct FastJob {
    Surface* d = nullptr;
    const Surface* s = nullptr;
    const QRegion* area = nullptr;
    int visLeft = 0, visTop = 0;
    int vxLo = 0, vxHi = -1;  // destination columns with a source pixel
    int xOff = 0;             // contiguous columns: source x = x + xOff
    std::vector<int> xt, yt;  // source column / row per visible column / row; -1 = none
    uint32_t alpha = 0;
    uint32_t lut[256] = {};
    // Bit fields: per channel, (v & mask) >> shift gives the 8-bit value.
    uint32_t fmask[3] = {0, 0, 0};
    int fshift[3] = {0, 0, 0};
    std::vector<uint8_t> ftab[3];
    // HALFTONE: per visible column / row, the taps that fall on the source.
    AxisPlan* px = nullptr;
    bool mirrorX = false;
    const AxisTaps* hx = nullptr;
    const AxisTaps* hy = nullptr;
    bool grey = false;      // an indexed source whose colours are all grey
    bool ramp = false;      // ... and colour i is grey level i
    bool disjoint = false;  // source and destination share no pixel memory
};

// What the inner loop reads, held locally so that stores to the destination
// cannot be taken to change it.
struct FastLocal {
    const uint32_t* lut;
    uint32_t fmask[3];
    int fshift[3];
    const uint8_t* ftab[3];
    int bpp;
};

template <SrcKind K>
inline uint32_t ReadSource(const FastLocal& l, const uint8_t* row, int x) {
    if constexpr (K == SrcKind::Index1) {
        return l.lut[(row[x >> 3] >> (7 - (x & 7))) & 1];
    } else if constexpr (K == SrcKind::Index4) {
        return l.lut[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
    } else if constexpr (K == SrcKind::Index8) {
        return l.lut[row[x]];
    } else if constexpr (K == SrcKind::Rgb24) {
        const uint8_t* p = row + 3 * size_t(x);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    } else if constexpr (K == SrcKind::Rgb32) {
        uint32_t v;
        std::memcpy(&v, row + 4 * size_t(x), 4);
        return v & 0xFFFFFF;
    } else {
        uint32_t v = 0;
        if (l.bpp == 16) v = uint32_t(row[2 * size_t(x)]) | (uint32_t(row[2 * size_t(x) + 1]) << 8);
        else std::memcpy(&v, row + 4 * size_t(x), 4);
        return (uint32_t(l.ftab[0][(v & l.fmask[0]) >> l.fshift[0]]) << 16) |
               (uint32_t(l.ftab[1][(v & l.fmask[1]) >> l.fshift[1]]) << 8) | l.ftab[2][(v & l.fmask[2]) >> l.fshift[2]];
    }
}

// Source S on destination D under the raster op (copy, and, or, xor), with the surface's alpha.
template <uint8_t Code>
inline uint32_t RopPixel(uint32_t S, uint32_t D, uint32_t alpha) {
    uint32_t v;
    if constexpr (Code == 0xCC) v = S;
    else if constexpr (Code == 0x88) v = S & D;
    else if constexpr (Code == 0xEE) v = S | D;
    else v = S ^ D;
    return (v & 0xFFFFFF) | alpha;
}

// A rectangle's horizontal taps when each pixel's are a run of neighbouring
// columns: the run's start and the weights, every pixel padded with weight 0
// to the same width (2, 4 or 8), so the sum across needs no index per tap.
struct TapRuns {
    int width = 0;           // weights per pixel; 0 when the taps are not runs
    std::vector<int> start;  // per pixel, the run's first column less c0
    std::vector<uint32_t> w;
    // Width 2 (an enlargement), per block of eight pixels: the lowest start
    // (-1 when the eight starts spread over more than eight columns), each
    // pixel's start less it, and the two weights apart. The same for every row.
    std::vector<int> blockBase;
    std::vector<int> blockOff;
    std::vector<uint32_t> first, second;
    // Width 2 where every pixel's two weights sum to kOne: the sixteen-bit
    // form. Per pixel, the shuffle bytes that pick its column from a block's
    // eight loaded from blockBase, and the second weight.
    bool lerp = false;
    std::vector<uint8_t> pick;
    std::vector<uint16_t> second16;
    // And per group of 32 pixels for 512-bit shuffles: the lowest start (-1
    // when the group's columns span more than 64) and each start less it.
    std::vector<int> wideBase;
    std::vector<uint16_t> wideIndex;
    // Width 4 or 8 where every pixel's weights sum to kOne and fit signed
    // 16-bit slots (a weight of 2^15 or more takes two or three slots on one
    // column): eight slots to a 128-bit unit, one pixel's or two pixels' four.
    // Per unit, in the order the kernel loads them (units 0, 4, 1, 5, ... of
    // each eight pixels' group): the column its shuffle picks from, the
    // shuffle bytes, and the slot weights (0 when unused).
    int slotPixels = 0;  // pixels per unit, 0 when the taps do not fit
    std::vector<int> slotBase;
    std::vector<uint8_t> slotPick;
    std::vector<int16_t> slotW;

    bool FillSlots(size_t k, int base, int most, uint8_t* pickOut, int16_t* wOut, int reach = 8) const;
    void BuildSlots();
    // The slots of sixteen pixels for 512-bit shuffles, in pixel order, each
    // picked by its word index from the 64 columns at the group's base (-1
    // when they do not fit).
    std::vector<int> wideSlotBase;
    std::vector<uint16_t> wideSlotIndex;
    std::vector<int16_t> wideSlotW;

    void BuildWideSlots();
    void Build(const std::pair<int, uint32_t>* hx, const int* xFirst, const int* xCount, int left, int right, int c0);
};

// Three or more tapped rows: relative to the row of the largest weight, the
// others' weights sum to at most half (so each is below 2^15 but for two
// halves, which are left to the 32-bit form), and their products pair up in
// signed 16 x 16 multiply-adds. The rows and weights so paired.
struct PivotRows {
    static constexpr int kMost = 16;
    const uint8_t* pivot = nullptr;
    const uint8_t* other[kMost];
    uint32_t pair[kMost / 2];  // two 16-bit weights
    int pairs = 0;

    bool Set(const uint8_t* const* rows, const uint32_t* w, int taps) {
        if (taps < 2 || taps > kMost) return false;
        int p = 0;
        uint32_t total = 0;
        for (int t = 0; t < taps; ++t) {
            total += w[t];
            if (w[t] > w[p]) p = t;
        }
        if (total != kOne) return false;
        uint32_t ow[kMost];
        int m = 0;
        for (int t = 0; t < taps; ++t) {
            if (t == p) continue;
            if (w[t] > 0x7FFF) return false;
            other[m] = rows[t];
            ow[m++] = w[t];
        }
        if (m % 2) {
            other[m] = rows[p];  // a difference of zero
            ow[m++] = 0;
        }
        pivot = rows[p];
        pairs = m / 2;
        for (int k = 0; k < pairs; ++k) pair[k] = ow[2 * k] | (ow[2 * k + 1] << 16);
        return true;
    }
};

// The AVX2 and AVX-512 kernels (gdi_blit_simd.cpp): each returns what it did
// and leaves the rest to the caller's plainer form.
#if defined(__x86_64__) || defined(__i386__)
#define ORVO_AVX2 __attribute__((target("avx2")))
#define ORVO_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

inline bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have && g_simdLimit.load(std::memory_order_relaxed) >= 1;
}

// 512-bit word and byte shuffles, for the HALFTONE kernels.
inline bool HaveAvx512() { return WideVectorsPay() && g_simdLimit.load(std::memory_order_relaxed) >= 2; }
#else
#define ORVO_AVX2
#define ORVO_AVX512
inline bool HaveAvx2() { return false; }
inline bool HaveAvx512() { return false; }
#endif

ORVO_AVX2 int WidenRampAvx2(uint32_t* __restrict out, const uint8_t* __restrict s, int n, uint32_t alpha);
ORVO_AVX2 int CopyRgb32Avx2(uint32_t* __restrict out, const uint8_t* __restrict s, int n, uint32_t alpha);
// out[x] = row[at[x] - at[0]] for at stepping by 0 or 1, row readable up to
// 15 past its last; from the pixel from on. Return the pixels done.
ORVO_AVX2 int SpreadRowAvx2(uint32_t* __restrict out, const uint32_t* __restrict row, const int* __restrict at, int n,
                            int from);
ORVO_AVX2 size_t RunSumsAvx2(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col);
ORVO_AVX2 size_t DownSumsAvx2(uint16_t* __restrict col, const uint8_t* const* rows, const uint32_t* w, int taps,
                              size_t n);
ORVO_AVX2 size_t LerpDownAvx2(uint16_t* __restrict col, const uint8_t* a, const uint8_t* b, uint32_t w1, size_t n);
ORVO_AVX2 size_t PivotDownAvx2(uint16_t* __restrict col, const PivotRows& pr, size_t from, size_t n);
template <uint8_t Code>
ORVO_AVX2 int GreyOutAvx2(uint32_t* __restrict out, const uint32_t* __restrict g, int n, uint32_t alpha);
template <uint8_t Code>
ORVO_AVX2 int PairsOutAvx2(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, uint32_t alpha);
template <uint8_t Code>
ORVO_AVX2 int LerpOutAvx2(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, uint32_t alpha,
                          int from);
template <uint8_t Code, int Per>
ORVO_AVX2 int SlotOutAvx2(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, uint32_t alpha,
                          int from);
ORVO_AVX512 int SpreadRow512(uint32_t* __restrict out, const uint32_t* __restrict row, const int* __restrict at, int n);
ORVO_AVX512 size_t LerpDown512(uint16_t* __restrict col, const uint8_t* a, const uint8_t* b, uint32_t w1, size_t n);
ORVO_AVX512 size_t PivotDown512(uint16_t* __restrict col, const PivotRows& pr, size_t n);
template <uint8_t Code, int Per>
ORVO_AVX512 int SlotOut512(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, uint32_t alpha);
template <uint8_t Code>
ORVO_AVX512 int LerpOut512(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, uint32_t alpha);

// The fast rows of one job (gdi_blit_rows.cpp): nearest or HALFTONE, under
// SRCCOPY, SRCAND, SRCPAINT or SRCINVERT.
void FastRowsOf(SrcKind kind, uint8_t code, bool contig, bool halftone, const FastJob& j);

}  // namespace orvo::gdi::blit
