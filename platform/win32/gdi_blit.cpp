// Block transfers: BitBlt, StretchBlt, StretchDIBits, SetDIBitsToDevice and
// PatBlt. COLORONCOLOR (and the other non-halftone modes) take the nearest
// source pixel; HALFTONE averages the source area (bilinear when enlarging).
// Raster ops work on device pixel values, as GDI does on palette targets.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/win32/gdi_blit_internal.h"
#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"

namespace orvo::gdi {
namespace {

std::atomic<bool> g_fastPaths{true};
std::atomic<uint64_t> g_fastCount{0};
std::atomic<int> g_simdLimit{2};

bool UsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
bool UsesPattern(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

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

// The taps of one destination pixel, normalised to kOne. Rounding the running
// sum keeps the error of every partial sum under one unit, so no tap drifts
// however many there are; taps left with no weight are dropped.
void AppendNormalized(const std::vector<std::pair<int, double>>& taps, Weights& w) {
    double total = 0;
    for (const auto& t : taps) total += t.second;
    if (!(total > 0)) return;
    double run = 0;
    uint32_t prev = 0;
    for (size_t k = 0; k < taps.size(); ++k) {
        run += taps[k].second;
        uint32_t cur = k + 1 == taps.size()
                           ? kOne
                           : uint32_t(std::clamp<double>(std::floor(run / total * kOne + 0.5), prev, kOne));
        if (cur > prev) w.items.push_back({taps[k].first, cur - prev});
        prev = cur;
    }
}

// A reduction further than this averages this many evenly spaced source
// pixels per destination pixel, not all of them: a client's 10-million-row
// image drawn in a small view would otherwise need a weight (and a read) for
// every row.
constexpr int kMostTaps = 256;

// Per destination index lo..hi (of dn): the source pixels and weights along
// one axis. Only the visible indexes are computed, so a huge destination
// costs nothing beyond what is drawn.
void AxisWeights(int dn, int lo, int hi, double s0, double sn, int srcLimit, bool halftone, Weights& w) {
    size_t n = size_t(hi - lo + 1);
    w.first.assign(n, 0);
    w.count.assign(n, 0);
    w.items.clear();
    w.sampled = false;
    double scale = sn / dn;  // source pixels per destination pixel
    // One tap per pixel when not averaging; about a source pixel's worth when
    // reducing, and never more than the source has (a huge source rectangle
    // over a small image asks for no more memory than the image gives taps).
    const double estimate =
        halftone ? double(n) * (std::min(std::ceil(std::abs(scale)), double(kMostTaps)) + 2) : double(n);
    const double most = 2.0 * double(n) + double(std::max(srcLimit, 0));
    w.items.reserve(size_t(estimate < most ? estimate : most));
    std::vector<std::pair<int, double>> taps;
    for (int i = lo; i <= hi; ++i) {
        w.first[size_t(i - lo)] = int(w.items.size());
        taps.clear();
        if (!halftone) {
            // Off the source is off it however far: -1 or srcLimit.
            const int s = int(std::clamp(std::floor(s0 + (i + 0.5) * scale), -1.0, double(srcLimit)));
            w.items.push_back({s, kOne});
        } else if (std::abs(scale) <= 1.0) {
            double c = s0 + (i + 0.5) * scale - 0.5;
            int a = int(std::floor(c));
            double f = c - a;
            int s1 = std::clamp(a, 0, srcLimit - 1), s2 = std::clamp(a + 1, 0, srcLimit - 1);
            taps.push_back({s1, 1 - f});
            taps.push_back({s2, f});
        } else {
            double u0 = s0 + i * scale, u1 = s0 + (i + 1) * scale;
            if (u0 > u1) std::swap(u0, u1);
            // Only the pixels the source has; a larger rectangle adds nothing.
            const int a = int(std::clamp(std::floor(u0), 0.0, double(srcLimit)));
            const int b = int(std::clamp(std::ceil(u1), 0.0, double(srcLimit)));
            if (b - a > kMostTaps) {
                // Sample k sits at the middle of the k-th of kMostTaps equal parts.
                const int64_t span = int64_t(b) - a;
                w.sampled = true;
                for (int k = 0; k < kMostTaps; ++k)
                    taps.push_back({a + int((2 * k + 1) * span / (2 * kMostTaps)), 1.0});
            } else {
                for (int s = a; s < b; ++s) {
                    double cover = std::min<double>(s + 1, u1) - std::max<double>(s, u0);
                    if (cover > 0) taps.push_back({std::clamp(s, 0, srcLimit - 1), cover});
                }
            }
        }
        if (halftone) AppendNormalized(taps, w);
        w.count[size_t(i - lo)] = int(w.items.size()) - w.first[size_t(i - lo)];
    }
}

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

// The plans of the last few geometries, per thread: a grid paints many cells
// of one size from frames of one size. The weights depend on nothing else.
// The least recently used goes first: the strips of partial repaints come and
// go while the rows across of the same few controls stay. A plan stays alive
// while a caller holds it, evicted or not.
std::shared_ptr<AxisPlan> CachedAxisPlan(int dn, int lo, int hi, double s0, double sn, int srcLimit, bool halftone) {
    struct Entry {
        int dn = 0, lo = 0, hi = -1;
        double s0 = 0, sn = 0;
        int srcLimit = 0;
        bool halftone = false;
        std::shared_ptr<AxisPlan> plan;
        uint64_t used = 0;  // 0: empty
    };
    thread_local std::array<Entry, 8> memo;
    thread_local uint64_t clock = 0;
    Entry* oldest = &memo[0];
    for (Entry& e : memo) {
        if (e.used && e.dn == dn && e.lo == lo && e.hi == hi && e.s0 == s0 && e.sn == sn && e.srcLimit == srcLimit &&
            e.halftone == halftone) {
            e.used = ++clock;
            return e.plan;
        }
        if (e.used < oldest->used) oldest = &e;
    }
    auto plan = std::make_shared<AxisPlan>();
    AxisWeights(dn, lo, hi, s0, sn, srcLimit, halftone, plan->w);
    *oldest = Entry{dn, lo, hi, s0, sn, srcLimit, halftone, plan, ++clock};
    return plan;
}

// The taps of a plan's visible indexes in drawing order: index k of n is
// weight index k, or n - 1 - k when mirrored.
const AxisTaps& PlanTaps(AxisPlan& p, bool mirror, int limit) {
    std::shared_ptr<const AxisTaps>& slot = p.taps[mirror ? 1 : 0];
    if (slot) return *slot;
    auto t = std::make_shared<AxisTaps>();
    const Weights& w = p.w;
    const int n = int(w.first.size());
    t->first.resize(size_t(n));
    t->count.resize(size_t(n));
    t->taps.reserve(w.items.size());
    for (int k = 0; k < n; ++k) {
        const int i = mirror ? n - 1 - k : k;
        t->first[size_t(k)] = int(t->taps.size());
        for (int c = 0; c < w.count[size_t(i)]; ++c) {
            const auto& item = w.items[size_t(w.first[size_t(i)] + c)];
            if (item.first >= 0 && item.first < limit) t->taps.push_back(item);
        }
        t->count[size_t(k)] = int(t->taps.size()) - t->first[size_t(k)];
    }
    slot = t;
    return *slot;
}

struct SourceInfo {
    const Surface* sf = nullptr;
    bool monoDDB = false;  // 1-bit device bitmap: text and background colours
    COLORREF bk = RGB(255, 255, 255);
};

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

// Whole-row copies the image paths spend most of a paint in. AVX2 where the
// processor has it (picked once); the callers keep an SSE2 or scalar form.
#if defined(__x86_64__) || defined(__i386__)
#define ORVO_AVX2 __attribute__((target("avx2")))

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have && g_simdLimit.load(std::memory_order_relaxed) >= 1;
}

// 512-bit word and byte shuffles, for the HALFTONE kernels.
bool HaveAvx512() {
    static const bool have =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return have && g_simdLimit.load(std::memory_order_relaxed) >= 2;
}

// Grey ramp bytes to 0xiiiiii | alpha; returns the pixels done (a multiple of 8).
ORVO_AVX2 int WidenRampAvx2(uint32_t* __restrict out, const uint8_t* __restrict s, int n, uint32_t alpha) {
    // Each byte, once zero-extended to its own dword, is copied into the dword's low three bytes.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1, 0, 0, 0, -1, 4, 4, 4,
                                            -1, 8, 8, 8, -1, 12, 12, 12, -1);
    const __m256i top = _mm256_set1_epi32(int(alpha));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(_mm256_shuffle_epi8(b, spread), top));
    }
    return x;
}

// 0xRRGGBB copies between rows that do not overlap; returns the pixels done.
ORVO_AVX2 int CopyRgb32Avx2(uint32_t* __restrict out, const uint8_t* __restrict s, int n, uint32_t alpha) {
    const __m256i keep = _mm256_set1_epi32(0xFFFFFF), top = _mm256_set1_epi32(int(alpha));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * size_t(x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(_mm256_and_si256(v, keep), top));
    }
    return x;
}

#undef ORVO_AVX2
#else
bool HaveAvx2() { return false; }
bool HaveAvx512() { return false; }
int WidenRampAvx2(uint32_t*, const uint8_t*, int, uint32_t) { return 0; }
int CopyRgb32Avx2(uint32_t*, const uint8_t*, int, uint32_t) { return 0; }
#endif

int CopyRgb32Row(uint32_t* __restrict out, const uint8_t* __restrict s, int n, uint32_t alpha) {
    int x = HaveAvx2() ? CopyRgb32Avx2(out, s, n, alpha) : 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(0xFFFFFF), top = _mm_set1_epi32(int(alpha));
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * size_t(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_and_si128(v, keep), top));
    }
#endif
    return x;
}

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

// Pixel by pixel in the general loop's order, so a copy within one surface
// reads and writes exactly as it does.
template <SrcKind K, uint8_t Code, bool Contig>
void FastRows(const FastJob& j) {
    uint32_t lut[256];
    std::memcpy(lut, j.lut, sizeof lut);
    FastLocal l{lut,
                {j.fmask[0], j.fmask[1], j.fmask[2]},
                {j.fshift[0], j.fshift[1], j.fshift[2]},
                {j.ftab[0].data(), j.ftab[1].data(), j.ftab[2].data()},
                j.s->bpp};
    const uint8_t* const sbase = j.s->base;
    const ptrdiff_t sstep = j.s->rowStep;
    uint8_t* const dbase = j.d->base;
    const ptrdiff_t dstep = j.d->rowStep;
    const uint32_t alpha = j.alpha;
    const int xOff = j.xOff;
    const int* const xt = j.xt.data() - j.visLeft;
    const int* const yt = j.yt.data() - j.visTop;
    // A palette copy: one table look-up per pixel, the masking done once in the table.
    uint32_t device[256];
    if constexpr (K == SrcKind::Index8 && Code == 0xCC)
        for (int i = 0; i < 256; ++i) device[i] = (lut[i] & 0xFFFFFF) | alpha;
    // Rows of surfaces that share no memory are independent: they are written in
    // the destination's memory order, which streams forward through a bottom-up one.
    const bool backward = j.disjoint && dstep < 0;
    for (const QRect& rc : *j.area) {
        const int xa = std::max(rc.left(), j.vxLo), xb = std::min(rc.right(), j.vxHi);
        if (xa > xb) continue;
        // An enlarging copy reads each source row for several destination rows:
        // from separate memory they come out the same, so the first is copied.
        const uint32_t* same = nullptr;
        int samePy = -1;
        for (int k = 0, rows = rc.height(); k < rows; ++k) {
            const int y = backward ? rc.bottom() - k : rc.top() + k;
            const int py = yt[y];
            if (py < 0) continue;
            const uint8_t* srow = sbase + ptrdiff_t(py) * sstep;
            auto* drow = reinterpret_cast<uint32_t*>(dbase + ptrdiff_t(y) * dstep);
            if constexpr (Code == 0xCC) {
                if (j.disjoint && py == samePy) {
                    std::memcpy(drow + xa, same + xa, size_t(xb - xa + 1) * 4);
                    continue;
                }
                same = drow;
                samePy = py;
            }
            if constexpr (K == SrcKind::Index8 && Code == 0xCC && !Contig) {
                for (int x = xa; x <= xb; ++x) drow[x] = device[srow[xt[x]]];
                continue;
            }
            if constexpr (K == SrcKind::Index8 && Code == 0xCC && Contig) {
                const uint8_t* __restrict s = srow + xa + xOff;
                uint32_t* __restrict out = drow + xa;
                const int n = xb - xa + 1;
                int x = 0;
                if (j.ramp && HaveAvx2()) x = WidenRampAvx2(out, s, n, alpha);
#if defined(__SSE2__)
                if (j.ramp) {
                    // Grey level i is 0xiiiiii: widen the bytes in place of looking them up.
                    const __m128i keep = _mm_set1_epi32(0xFFFFFF), top = _mm_set1_epi32(int(alpha));
                    for (; x + 16 <= n; x += 16) {
                        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
                        const __m128i lo = _mm_unpacklo_epi8(b, b), hi = _mm_unpackhi_epi8(b, b);
                        const __m128i q[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo),
                                              _mm_unpacklo_epi16(hi, hi), _mm_unpackhi_epi16(hi, hi)};
                        for (int k = 0; k < 4; ++k)
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4 * k),
                                             _mm_or_si128(_mm_and_si128(q[k], keep), top));
                    }
                }
#endif
                for (; x + 4 <= n; x += 4) {
                    const uint32_t a = device[s[x]], b = device[s[x + 1]], c = device[s[x + 2]], e = device[s[x + 3]];
                    out[x] = a;
                    out[x + 1] = b;
                    out[x + 2] = c;
                    out[x + 3] = e;
                }
                for (; x < n; ++x) out[x] = device[s[x]];
                continue;
            }
            if constexpr (K == SrcKind::Rgb32 && Code == 0xCC && Contig) {
                // The off-screen frame onto the window: a plain copy unless the rows share memory.
                if (j.disjoint) {
                    const int n = xb - xa + 1;
                    const uint8_t* s = srow + 4 * ptrdiff_t(xa + xOff);
                    uint32_t* out = drow + xa;
                    int x = CopyRgb32Row(out, s, n, alpha);
                    for (; x < n; ++x) {
                        uint32_t v;
                        std::memcpy(&v, s + 4 * size_t(x), 4);
                        out[x] = (v & 0xFFFFFF) | alpha;
                    }
                    continue;
                }
            }
            for (int x = xa; x <= xb; ++x) {
                const uint32_t S = ReadSource<K>(l, srow, Contig ? x + xOff : xt[x]);
                drow[x] = RopPixel<Code>(S, drow[x], alpha);
            }
        }
    }
}

// acc[i] += w * in[i] for a weight below kOne: eight 16 x 16 -> 32-bit
// products a step, the low and high halves interleaved.
void AccumulateRow(uint32_t* __restrict acc, const uint8_t* __restrict in, size_t n, uint16_t w) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i wv = _mm_set1_epi16(int16_t(w)), zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i half[2] = {_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)};
        for (int h = 0; h < 2; ++h) {
            const __m128i lo = _mm_mullo_epi16(half[h], wv), hi = _mm_mulhi_epu16(half[h], wv);
            auto* a = reinterpret_cast<__m128i*>(acc + i + 8 * size_t(h));
            _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), _mm_unpacklo_epi16(lo, hi)));
            _mm_storeu_si128(a + 1, _mm_add_epi32(_mm_loadu_si128(a + 1), _mm_unpackhi_epi16(lo, hi)));
        }
    }
#endif
    for (; i < n; ++i) acc[i] += uint32_t(w) * in[i];
}

// HALFTONE in two passes: per destination row, the tapped source rows are
// summed down into a column buffer (contiguous runs, eight or more pixels a
// step), then the columns are summed across. The integers are those of the
// general loop, which sums the same taps pixel by pixel. A grey source needs
// one channel only; a grey ramp (the image paths' 8-bit frames) needs no
// table either.
enum class Tone { Colour, Grey, Ramp };

// col[i] = ColumnSum(acc[i]): the sums fit 16 bits.
void ColumnSums(uint16_t* __restrict col, const uint32_t* __restrict acc, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i round = _mm_set1_epi32(0x80);
    for (; i + 8 <= n; i += 8) {
        __m128i a = _mm_srli_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i)), round), 8);
        __m128i b =
            _mm_srli_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i + 4)), round), 8);
        // packs saturates signed values: give each the sign of its bit 15 first, so its 16 bits pass unchanged.
        a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(col + i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < n; ++i) col[i] = uint16_t(ColumnSum(acc[i]));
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

    // One pixel's slots at byte offset 2 * (column - base); false when they do not fit.
    bool FillSlots(size_t k, int base, int most, uint8_t* pickOut, int16_t* wOut, int reach = 8) const {
        int used = 0;
        uint32_t total = 0;
        for (int o = 0; o < width; ++o) {
            uint32_t left = w[k * size_t(width) + size_t(o)];
            total += left;
            const int at = start[k] + o - base;
            if (left && (at < 0 || at >= reach)) return false;
            for (; left > 0; ++used) {
                if (used == most) return false;
                const uint32_t part = std::min<uint32_t>(left, 0x7FFF);
                pickOut[2 * used] = uint8_t(2 * at);
                pickOut[2 * used + 1] = uint8_t(2 * at + 1);
                wOut[used] = int16_t(part);
                left -= part;
            }
        }
        return total == kOne;
    }

    void BuildSlots() {
        // Whole groups of eight, and when the row ends inside one, a last
        // group of its last eight pixels (the kernel keeps only the new ones).
        const size_t pixels = start.size(), whole = pixels / 8;
        const size_t groups = whole + (pixels % 8 && pixels > 8 ? 1 : 0);
        slotPixels = 0;
        for (const int per : {2, 1}) {
            const size_t units = groups * 8 / size_t(per);
            slotBase.assign(units, 0);
            slotPick.assign(units * 16, 0);
            slotW.assign(units * 8, 0);
            bool fits = true;
            for (size_t g = 0; g < groups && fits; ++g) {
                const size_t perGroup = 8 / size_t(per);
                for (size_t u = 0; u < perGroup && fits; ++u) {
                    // Load order: units u and u + perGroup / 2 side by side.
                    const size_t at = g * perGroup + (u < perGroup / 2 ? 2 * u : 2 * (u - perGroup / 2) + 1);
                    const size_t k = (g < whole ? 8 * g : pixels - 8) + u * size_t(per);
                    int base = start[k];
                    for (int i = 1; i < per; ++i) base = std::min(base, start[k + size_t(i)]);
                    slotBase[at] = base;
                    const int most = 8 / per;
                    for (int i = 0; i < per && fits; ++i)
                        fits = FillSlots(k + size_t(i), base, most, &slotPick[16 * at + size_t(2 * most * i)],
                                         &slotW[8 * at + size_t(most * i)]);
                }
            }
            if (fits) {
                slotPixels = per;
                BuildWideSlots();
                return;
            }
        }
    }

    // The slots of sixteen pixels for 512-bit shuffles, in pixel order, each
    // picked by its word index from the 64 columns at the group's base (-1
    // when they do not fit).
    std::vector<int> wideSlotBase;
    std::vector<uint16_t> wideSlotIndex;
    std::vector<int16_t> wideSlotW;

    void BuildWideSlots() {
        const size_t groups = start.size() / 16;
        const int most = 8 / slotPixels;
        wideSlotBase.assign(groups, -1);
        wideSlotIndex.assign(groups * 16 * size_t(most), 0);
        wideSlotW.assign(groups * 16 * size_t(most), 0);
        std::vector<uint8_t> pickBytes(size_t(most) * 2);
        for (size_t g = 0; g < groups; ++g) {
            const int base =
                *std::min_element(start.begin() + ptrdiff_t(16 * g), start.begin() + ptrdiff_t(16 * g + 16));
            bool fits = true;
            for (size_t i = 0; i < 16 && fits; ++i) {
                const size_t k = 16 * g + i, at = k * size_t(most);
                std::fill(pickBytes.begin(), pickBytes.end(), 0);
                fits = FillSlots(k, base, most, pickBytes.data(), &wideSlotW[at], 64);
                for (int u = 0; u < most; ++u) wideSlotIndex[at + size_t(u)] = uint16_t(pickBytes[2 * size_t(u)] / 2);
            }
            if (fits) wideSlotBase[g] = base;
        }
    }

    void Build(const std::pair<int, uint32_t>* hx, const int* xFirst, const int* xCount, int left, int right, int c0) {
        int n = 0;
        for (int x = left; x <= right; ++x) n = std::max(n, xCount[x]);
        width = n < 1 || n > 8 ? 0 : n <= 2 ? 2 : n <= 4 ? 4 : 8;
        if (!width) return;
        start.assign(size_t(right - left + 1), 0);
        w.assign(start.size() * size_t(width), 0);
        for (int x = left; x <= right; ++x) {
            const std::pair<int, uint32_t>* t = hx + xFirst[x];
            const size_t k = size_t(x - left);
            start[k] = xCount[x] ? t[0].first - c0 : 0;
            // An edge pixel's two taps may be the same clamped column: one
            // weight, their sum (the same integers summed).
            int last = -1;
            for (int c = 0; c < xCount[x]; ++c) {
                const int off = t[c].first - c0 - start[k];
                if ((off != last && off != last + 1) || off >= width) {
                    width = 0;
                    return;
                }
                w[k * size_t(width) + size_t(off)] += t[c].second;
                last = off;
            }
        }
        if (width != 2) {
            BuildSlots();
            return;
        }
        const size_t pixels = start.size(), blocks = pixels / 8;
        first.resize(pixels);
        second.resize(pixels);
        lerp = true;
        for (size_t k = 0; k < pixels; ++k) {
            first[k] = w[2 * k];
            second[k] = w[2 * k + 1];
            lerp = lerp && first[k] + second[k] == kOne && second[k] < kOne;
        }
        blockBase.assign(blocks, -1);
        blockOff.assign(blocks * 8, 0);
        for (size_t b = 0; b < blocks; ++b) {
            const int* s = start.data() + 8 * b;
            const int lo = *std::min_element(s, s + 8), hi = *std::max_element(s, s + 8);
            if (hi - lo > 7) continue;
            blockBase[b] = lo;
            for (size_t i = 0; i < 8; ++i) blockOff[8 * b + i] = s[i] - lo;
        }
        if (!lerp) return;
        // Thirty-two pixels' columns and the next ones within 64 from the group's lowest start.
        const size_t groups = pixels / 32;
        wideBase.assign(groups, -1);
        wideIndex.assign(groups * 32, 0);
        for (size_t g = 0; g < groups; ++g) {
            const int* s = start.data() + 32 * g;
            const int lo = *std::min_element(s, s + 32), hi = *std::max_element(s, s + 32);
            if (hi - lo > 62) continue;
            wideBase[g] = lo;
            for (size_t i = 0; i < 32; ++i) wideIndex[32 * g + i] = uint16_t(s[i] - lo);
        }
        pick.resize(pixels * 2);
        second16.resize(pixels);
        for (size_t k = 0; k < pixels; ++k) {
            const int o = k < blocks * 8 ? blockOff[k] : 0;
            pick[2 * k] = uint8_t(2 * o);
            pick[2 * k + 1] = uint8_t(2 * o + 1);
            second16[k] = uint16_t(second[k]);
        }
    }
};

// out[k] = the run sum of pixel k, for a whole row of the rectangle. col holds
// eight readable entries past the last (weight 0 there).
template <int W>
void RunSumsW(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, size_t from) {
    const uint32_t* w = r.w.data() + from * W;
    for (size_t k = from; k < r.start.size(); ++k, w += W) {
        const uint16_t* c = col + r.start[k];
        uint32_t g = 0;
        for (int t = 0; t < W; ++t) g += w[t] * c[t];
        out[k] = g;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The run sums of pixels k..k+7 of an enlargement: the columns from the
// block's lowest start and from one further, each pixel's picked by its
// offset (no gather, which is slow on many processors). The tables are read
// through plain pointers, held in registers across a row's stores.
struct PairTables {
    const int *start, *base, *off;
    const uint32_t *first, *second;
    explicit PairTables(const TapRuns& r)
        : start(r.start.data()),
          base(r.blockBase.data()),
          off(r.blockOff.data()),
          first(r.first.data()),
          second(r.second.data()) {}
};

__attribute__((target("avx2"), always_inline)) inline __m256i PairSums8(const PairTables& r,
                                                                        const uint16_t* __restrict col, size_t k) {
    const int base = r.base[k / 8];
    if (base < 0) {
        alignas(32) uint32_t g[8];
        for (size_t i = 0; i < 8; ++i) {
            const uint16_t* c = col + r.start[k + i];
            g[i] = r.first[k + i] * c[0] + r.second[k + i] * c[1];
        }
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(g));
    }
    const __m256i off = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.off + k));
    const __m256i here = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + base)));
    const __m256i next = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + base + 1)));
    const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.first + k));
    const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.second + k));
    return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(here, off), w0),
                            _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(next, off), w1));
}

// Eight pixels a step: products of the padded weights with the columns from
// each run's start, summed pairwise (the sums are below 2^32, so wrapping
// 32-bit adds are exact). Returns the pixels done.
__attribute__((target("avx2"))) size_t RunSumsAvx2(uint32_t* __restrict out, const TapRuns& r,
                                                   const uint16_t* __restrict col) {
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const size_t n = r.start.size();
    const int* st = r.start.data();
    const uint32_t* w = r.w.data();
    auto cols = [&](size_t k) __attribute__((target("avx2"))) {  // the eight columns from pixel k's start
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + st[k])));
    };
    auto four = [&](size_t k) __attribute__((target("avx2"))) {  // pixels k and k + 1, four taps each
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(col + st[k]));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(col + st[k + 1]));
        return _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(a, b));
    };
    auto weights = [&](size_t i) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i));
    };
    size_t k = 0;
    if (r.width == 2) {
        const PairTables t(r);
        for (; k + 8 <= n; k += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), PairSums8(t, col, k));
    } else if (r.width == 4) {
        for (; k + 8 <= n; k += 8) {
            const __m256i p0 = _mm256_mullo_epi32(four(k), weights(4 * k));
            const __m256i p1 = _mm256_mullo_epi32(four(k + 2), weights(4 * k + 8));
            const __m256i p2 = _mm256_mullo_epi32(four(k + 4), weights(4 * k + 16));
            const __m256i p3 = _mm256_mullo_epi32(four(k + 6), weights(4 * k + 24));
            // [k, k+2, k+4, k+6 | k+1, k+3, k+5, k+7] after two rounds of pairwise sums.
            const __m256i s = _mm256_hadd_epi32(_mm256_hadd_epi32(p0, p1), _mm256_hadd_epi32(p2, p3));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permutevar8x32_epi32(s, order));
        }
    } else {
        for (; k + 4 <= n; k += 4) {
            __m256i p[4];
            for (int i = 0; i < 4; ++i) p[i] = _mm256_mullo_epi32(cols(k + size_t(i)), weights(8 * (k + size_t(i))));
            // Halves of each pixel's sum in the two 128-bit lanes, then added.
            const __m256i s = _mm256_hadd_epi32(_mm256_hadd_epi32(p[0], p[1]), _mm256_hadd_epi32(p[2], p[3]));
            const __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), sum);
        }
    }
    return k;
}
#else
size_t RunSumsAvx2(uint32_t*, const TapRuns&, const uint16_t*) { return 0; }
#endif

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

#if defined(__x86_64__) || defined(__i386__)
// One destination row's columns of an 8-bit plane summed down in one pass:
// col[i] = ColumnSum(sum of w[t] * rows[t][i]), sixteen columns a step, the
// sums kept in registers. Returns the columns done.
__attribute__((target("avx2"))) size_t DownSumsAvx2(uint16_t* __restrict col, const uint8_t* const* rows,
                                                    const uint32_t* w, int taps, size_t n) {
    const __m256i round = _mm256_set1_epi32(0x80);
    size_t i = 0;
    auto store = [&](__m256i a, __m256i b) __attribute__((target("avx2"))) {
        // The column sums are at most 0xFF00: packing saturates nothing. It
        // interleaves the halves, which the permute puts back in order.
        a = _mm256_srli_epi32(_mm256_add_epi32(a, round), 8);
        b = _mm256_srli_epi32(_mm256_add_epi32(b, round), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
    };
    if (taps == 2) {
        // An enlargement's usual row: the two weights held for the whole row.
        const __m256i w0 = _mm256_set1_epi32(int(w[0])), w1 = _mm256_set1_epi32(int(w[1]));
        for (; i + 16 <= n; i += 16) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + i));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1] + i));
            store(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvtepu8_epi32(u), w0),
                                   _mm256_mullo_epi32(_mm256_cvtepu8_epi32(v), w1)),
                  _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(u, 8)), w0),
                                   _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(v, 8)), w1)));
        }
        return i;
    }
    for (; i + 16 <= n; i += 16) {
        __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
        for (int t = 0; t < taps; ++t) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + i));
            const __m256i wv = _mm256_set1_epi32(int(w[t]));
            a = _mm256_add_epi32(a, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(v), wv));
            b = _mm256_add_epi32(b, _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_srli_si128(v, 8)), wv));
        }
        store(a, b);
    }
    return i;
}

// Eight grey sums across to 0xRRGGBB under the raster op: Average(g) is the
// top byte of g + 0x800000 (below 2^32), spread to the three channels.
template <uint8_t Code>
__attribute__((target("avx2"))) inline void GreyStore8(uint32_t* __restrict out, __m256i sum, __m256i top) {
    const __m256i half = _mm256_set1_epi32(0x800000), keep = _mm256_set1_epi32(0xFFFFFF);
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1, 3, 3, 3, -1, 7, 7,
                                            7, -1, 11, 11, 11, -1, 15, 15, 15, -1);
    __m256i v = _mm256_shuffle_epi8(_mm256_add_epi32(sum, half), spread);
    auto* o = reinterpret_cast<__m256i*>(out);
    if constexpr (Code == 0x88) v = _mm256_and_si256(v, _mm256_loadu_si256(o));
    else if constexpr (Code == 0xEE) v = _mm256_or_si256(v, _mm256_loadu_si256(o));
    else if constexpr (Code == 0x66) v = _mm256_xor_si256(v, _mm256_loadu_si256(o));
    _mm256_storeu_si256(o, _mm256_or_si256(_mm256_and_si256(v, keep), top));
}

// A row's sums across to pixels, eight a step; returns the pixels done.
template <uint8_t Code>
__attribute__((target("avx2"))) int GreyOutAvx2(uint32_t* __restrict out, const uint32_t* __restrict g, int n,
                                                uint32_t alpha) {
    const __m256i top = _mm256_set1_epi32(int(alpha));
    int k = 0;
    for (; k + 8 <= n; k += 8)
        GreyStore8<Code>(out + k, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + k)), top);
    return k;
}

// An enlargement's row straight from the column sums to the pixels, eight a
// step; returns the pixels done.
template <uint8_t Code>
__attribute__((target("avx2"))) int PairsOutAvx2(uint32_t* __restrict out, const TapRuns& r,
                                                 const uint16_t* __restrict col, uint32_t alpha) {
    const __m256i top = _mm256_set1_epi32(int(alpha));
    const PairTables t(r);
    const int n = int(r.start.size());
    int k = 0;
    for (; k + 8 <= n; k += 8) GreyStore8<Code>(out + k, PairSums8(t, col, size_t(k)), top);
    return k;
}

// Sixteen-bit forms. The weights of every pixel sum to kOne, which lets the
// sums be taken relative to one tap: sum w v = kOne v0 + sum w (v - v0), and
// the differences and their products fit sixteen bits where the sums do not.

// Two tapped rows (or one, as a and b alike): col = (w0 a + w1 b + 0x80) >> 8
// = 256 a + h (b - a) + ((l (b - a) + 0x80) >> 8) with w1 = 256 h + l, the
// last term a rounding high multiply of l << 7. Every term wraps mod 2^16 and
// the sum, at most 0xFF00, is exact. Returns the columns done.
__attribute__((target("avx2"))) size_t LerpDownAvx2(uint16_t* __restrict col, const uint8_t* a, const uint8_t* b,
                                                    uint32_t w1, size_t n) {
    if (w1 >= kOne) return 0;
    const __m256i h = _mm256_set1_epi16(int16_t(w1 >> 8)), l = _mm256_set1_epi16(int16_t((w1 & 0xFF) << 7));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i va = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i vb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i d = _mm256_sub_epi16(vb, va);
        const __m256i r = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(va, 8), _mm256_mullo_epi16(d, h)),
                                           _mm256_mulhrs_epi16(d, l));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + i), r);
    }
    return i;
}

// Columns from..n of PivotRows; returns where it stopped (a multiple of 16 past from).
__attribute__((target("avx2"))) size_t PivotDownAvx2(uint16_t* __restrict col, const PivotRows& pr, size_t from,
                                                     size_t n) {
    __m256i pair[PivotRows::kMost / 2];
    for (int k = 0; k < pr.pairs; ++k) pair[k] = _mm256_set1_epi32(int(pr.pair[k]));
    const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi32(0x80);
    size_t i = from;
    auto load = [&](const uint8_t* r) __attribute__((target("avx2"))) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i)));
    };
    for (; i + 16 <= n; i += 16) {
        const __m256i vp = load(pr.pivot);
        // kOne v_p + 0x80, in the in-lane order of the 16 -> 32-bit unpacks.
        __m256i lo = _mm256_add_epi32(_mm256_unpacklo_epi16(zero, vp), round);
        __m256i hi = _mm256_add_epi32(_mm256_unpackhi_epi16(zero, vp), round);
        for (int k = 0; k < pr.pairs; ++k) {
            const __m256i da = _mm256_sub_epi16(load(pr.other[2 * k]), vp);
            const __m256i db = _mm256_sub_epi16(load(pr.other[2 * k + 1]), vp);
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(da, db), pair[k]));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(da, db), pair[k]));
        }
        // The packs put the four-column halves back in order within each lane.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + i),
                            _mm256_packus_epi32(_mm256_srli_epi32(lo, 8), _mm256_srli_epi32(hi, 8)));
    }
    return i;
}

// Eight pixels already 0x00iiiiii under the raster op, with the alpha.
template <uint8_t Code>
__attribute__((target("avx2"))) inline void SpreadStore8(uint32_t* __restrict out, __m256i v, __m256i top) {
    auto* o = reinterpret_cast<__m256i*>(out);
    if constexpr (Code != 0xCC) {
        if constexpr (Code == 0x88) v = _mm256_and_si256(v, _mm256_loadu_si256(o));
        else if constexpr (Code == 0xEE) v = _mm256_or_si256(v, _mm256_loadu_si256(o));
        else v = _mm256_xor_si256(v, _mm256_loadu_si256(o));
        v = _mm256_and_si256(v, _mm256_set1_epi32(0xFFFFFF));
    }
    _mm256_storeu_si256(o, _mm256_or_si256(v, top));
}

// An enlargement's row from the column sums to the pixels, sixteen a step in
// 16-bit lanes. With w0 = kOne - w1, g = kOne c0 + w1 c1 - w1 c0, so its top
// half is c0 + hi(w1 c1) - hi(w1 c0), less one when the low halves borrow;
// Average(g) needs no more (the low half never carries the rounding into the
// top byte). Each half-block's columns are picked from eight loaded at its
// base. Returns the pixels done.
template <uint8_t Code>
__attribute__((target("avx2"))) int LerpOutAvx2(uint32_t* __restrict out, const TapRuns& r,
                                                const uint16_t* __restrict col, uint32_t alpha, int from) {
    const __m256i top = _mm256_set1_epi32(int(alpha)), bias = _mm256_set1_epi16(0x7F);
    // Byte 1 of 16-bit lane i (the average) to the three low bytes of dword i,
    // pixels 0-3 from the low lane's copy and 4-7 from the high lane's.
    const __m256i spread = _mm256_setr_epi8(1, 1, 1, -1, 3, 3, 3, -1, 5, 5, 5, -1, 7, 7, 7, -1, 9, 9, 9, -1, 11, 11, 11,
                                            -1, 13, 13, 13, -1, 15, 15, 15, -1);
    const int* const base = r.blockBase.data();
    const int* const start = r.start.data();
    const uint8_t* const pick = r.pick.data();
    const uint16_t* const w1 = r.second16.data();
    const uint32_t *const first = r.first.data(), *const second = r.second.data();
    auto two = [&](int b0, int b1) __attribute__((target("avx2"))) {  // eight columns from each base
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + b0))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + b1)), 1);
    };
    const int n = int(r.start.size());
    int k = from;
    for (; k + 16 <= n; k += 16) {
        const int b0 = base[k / 8], b1 = base[k / 8 + 1];
        if (b0 < 0 || b1 < 0) {
            for (int i = k; i < k + 16; ++i) {
                const uint16_t* c = col + start[i];
                out[i] = RopPixel<Code>(Average(first[i] * c[0] + second[i] * c[1]) * 0x010101u, out[i], alpha);
            }
            continue;
        }
        const __m256i sel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 2 * k));
        const __m256i here = _mm256_shuffle_epi8(two(b0, b1), sel);
        const __m256i next = _mm256_shuffle_epi8(two(b0 + 1, b1 + 1), sel);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + k));
        const __m256i lo0 = _mm256_mullo_epi16(w, here), lo1 = _mm256_mullo_epi16(w, next);
        const __m256i noBorrow = _mm256_cmpeq_epi16(_mm256_max_epu16(lo0, lo1), lo1);  // -1 where lo1 >= lo0
        const __m256i diff = _mm256_sub_epi16(_mm256_mulhi_epu16(w, next), _mm256_mulhi_epu16(w, here));
        // floor(g / kOne) + 0x80: the average in each lane's high byte.
        const __m256i v = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(here, bias), diff), noBorrow);
        SpreadStore8<Code>(out + k, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0x44), spread), top);
        SpreadStore8<Code>(out + k + 8, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0xEE), spread), top);
    }
    // A last block of eight as the 32-bit form does it.
    if (k + 8 <= n) {
        GreyStore8<Code>(out + k, PairSums8(PairTables(r), col, size_t(k)), top);
        k += 8;
    }
    return k;
}

// A reduction's row from the column sums to the pixels, eight a step: the
// slots of one pixel or two to a 128-bit lane, multiplied and added in pairs.
// The column sums go in as signed (c - 2^15); with the slot weights summing
// to kOne that takes 2^31 off every sum, which wrapping 32-bit adds put back.
template <uint8_t Code, int Per>
__attribute__((target("avx2"))) int SlotOutAvx2(uint32_t* __restrict out, const TapRuns& r,
                                                const uint16_t* __restrict col, uint32_t alpha, int from) {
    const __m256i top = _mm256_set1_epi32(int(alpha)), flip = _mm256_set1_epi16(int16_t(0x8000));
    const __m256i back = _mm256_set1_epi32(int(0x80800000u));  // 2^31, and the rounding of Average
    const __m256i spread = _mm256_setr_epi8(3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1, 3, 3, 3, -1, 7, 7,
                                            7, -1, 11, 11, 11, -1, 15, 15, 15, -1);
    const int* base = r.slotBase.data();
    const uint8_t* pick = r.slotPick.data();
    const int16_t* sw = r.slotW.data();
    // Units u and u + 1 of the load order: their sums of pairs of products.
    auto products = [&](size_t u) __attribute__((target("avx2"))) {
        const __m256i c = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + base[u]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + base[u + 1])), 1);
        const __m256i sel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 16 * u));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sw + 8 * u));
        return _mm256_madd_epi16(_mm256_xor_si256(_mm256_shuffle_epi8(c, sel), flip), w);
    };
    // A group's eight pixels from unit u on: two rounds of pairwise sums (one
    // for two pixels a unit) leave them in order.
    auto pixels = [&](size_t u) __attribute__((target("avx2"))) {
        __m256i s;
        if constexpr (Per == 2) {
            s = _mm256_hadd_epi32(products(u), products(u + 2));
        } else {
            s = _mm256_hadd_epi32(_mm256_hadd_epi32(products(u), products(u + 2)),
                                  _mm256_hadd_epi32(products(u + 4), products(u + 6)));
        }
        return _mm256_shuffle_epi8(_mm256_add_epi32(s, back), spread);
    };
    const int n = int(r.start.size());
    int k = from;
    size_t u = size_t(from / Per);
    for (; k + 8 <= n; k += 8, u += 8 / Per) SpreadStore8<Code>(out + k, pixels(u), top);
    if (k < n && n > 8) {
        // The last eight pixels, of which n - k are new: drawn on a copy.
        uint32_t last[8];
        std::memcpy(last, out + n - 8, sizeof last);
        SpreadStore8<Code>(last, pixels(u), top);
        std::memcpy(out + k, last + (k - (n - 8)), size_t(n - k) * 4);
        k = n;
    }
    return k;
}

// The 16-bit forms 512 bits wide: LerpDownAvx2 32 columns a step, and
// LerpOutAvx2 32 pixels a step, each pixel's two columns picked by a word
// shuffle from the 64 at its group's base, the averages spread to the
// pixels by a byte shuffle. Return what they did (a multiple of 32).
#define ORVO_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
ORVO_AVX512 size_t LerpDown512(uint16_t* __restrict col, const uint8_t* a, const uint8_t* b, uint32_t w1, size_t n) {
    if (w1 >= kOne) return 0;
    const __m512i h = _mm512_set1_epi16(int16_t(w1 >> 8)), l = _mm512_set1_epi16(int16_t((w1 & 0xFF) << 7));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i va = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)));
        const __m512i vb = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
        const __m512i d = _mm512_sub_epi16(vb, va);
        const __m512i r = _mm512_add_epi16(_mm512_add_epi16(_mm512_slli_epi16(va, 8), _mm512_mullo_epi16(d, h)),
                                           _mm512_mulhrs_epi16(d, l));
        _mm512_storeu_si512(col + i, r);
    }
    return i;
}

// PivotDownAvx2 32 columns a step (the unpacks and packs work per 128-bit lane alike).
ORVO_AVX512 size_t PivotDown512(uint16_t* __restrict col, const PivotRows& pr, size_t n) {
    __m512i pair[PivotRows::kMost / 2];
    for (int k = 0; k < pr.pairs; ++k) pair[k] = _mm512_set1_epi32(int(pr.pair[k]));
    const __m512i zero = _mm512_setzero_si512(), round = _mm512_set1_epi32(0x80);
    size_t i = 0;
    auto load = [&](const uint8_t* r) ORVO_AVX512 {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + i)));
    };
    for (; i + 32 <= n; i += 32) {
        const __m512i vp = load(pr.pivot);
        __m512i lo = _mm512_add_epi32(_mm512_unpacklo_epi16(zero, vp), round);
        __m512i hi = _mm512_add_epi32(_mm512_unpackhi_epi16(zero, vp), round);
        for (int k = 0; k < pr.pairs; ++k) {
            const __m512i da = _mm512_sub_epi16(load(pr.other[2 * k]), vp);
            const __m512i db = _mm512_sub_epi16(load(pr.other[2 * k + 1]), vp);
            lo = _mm512_add_epi32(lo, _mm512_madd_epi16(_mm512_unpacklo_epi16(da, db), pair[k]));
            hi = _mm512_add_epi32(hi, _mm512_madd_epi16(_mm512_unpackhi_epi16(da, db), pair[k]));
        }
        // (The masked shifts: GCC 12 takes the plain one's undefined source for uninitialised.)
        const __mmask16 all = 0xFFFF;
        _mm512_storeu_si512(
            col + i, _mm512_packus_epi32(_mm512_maskz_srli_epi32(all, lo, 8), _mm512_maskz_srli_epi32(all, hi, 8)));
    }
    return i;
}

// Sixteen pixels already 0x00iiiiii under the raster op, with the alpha.
template <uint8_t Code>
ORVO_AVX512 inline void SpreadStore16(uint32_t* __restrict out, __m512i v, __m512i top) {
    if constexpr (Code != 0xCC) {
        const __m512i d = _mm512_loadu_si512(out);
        if constexpr (Code == 0x88) v = _mm512_and_si512(v, d);
        else if constexpr (Code == 0xEE) v = _mm512_or_si512(v, d);
        else v = _mm512_xor_si512(v, d);
        v = _mm512_and_si512(v, _mm512_set1_epi32(0xFFFFFF));
    }
    _mm512_storeu_si512(out, _mm512_or_si512(v, top));
}

// SlotOutAvx2 sixteen pixels a step: their slots picked by word shuffles
// from the 64 columns at the group's base, multiplied and added in pairs,
// and the pairs of each pixel summed by dword shuffles (two rounds for four
// pixels to a vector, one for eight). Returns the pixels done, stopping at
// the first group that does not fit.
template <uint8_t Code, int Per>
ORVO_AVX512 int SlotOut512(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, uint32_t alpha) {
    constexpr int Vectors = 4 / Per;  // of 32 slots, for sixteen pixels
    const __m512i top = _mm512_set1_epi32(int(alpha)), flip = _mm512_set1_epi16(int16_t(0x8000));
    const __m512i back = _mm512_set1_epi32(int(0x80800000u));  // 2^31, and the rounding of Average
    const __m512i spread = _mm512_set4_epi32(int(0xFF0F0F0F), int(0xFF0B0B0B), int(0xFF070707), int(0xFF030303));
    alignas(64) int32_t evenIdx[16], oddIdx[16];
    for (int i = 0; i < 16; ++i) evenIdx[i] = 2 * i, oddIdx[i] = 2 * i + 1;
    const __m512i even = _mm512_load_si512(evenIdx), odd = _mm512_load_si512(oddIdx);
    auto pairs = [&](__m512i a, __m512i b) ORVO_AVX512 {
        return _mm512_add_epi32(_mm512_permutex2var_epi32(a, even, b), _mm512_permutex2var_epi32(a, odd, b));
    };
    const int* const base = r.wideSlotBase.data();
    const uint16_t* const index = r.wideSlotIndex.data();
    const int16_t* const sw = r.wideSlotW.data();
    const int n = int(r.start.size());
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        const int b = base[k / 16];
        if (b < 0) break;
        const __m512i lo = _mm512_loadu_si512(col + b), hi = _mm512_loadu_si512(col + b + 32);
        __m512i m[Vectors];
        for (int v = 0; v < Vectors; ++v) {
            const size_t at = size_t(k) * size_t(8 / Per) + 32 * size_t(v);
            const __m512i c = _mm512_permutex2var_epi16(lo, _mm512_loadu_si512(index + at), hi);
            m[v] = _mm512_madd_epi16(_mm512_xor_si512(c, flip), _mm512_loadu_si512(sw + at));
        }
        __m512i sum;
        if constexpr (Per == 2) sum = pairs(m[0], m[1]);
        else sum = pairs(pairs(m[0], m[1]), pairs(m[2], m[3]));
        SpreadStore16<Code>(out + k, _mm512_shuffle_epi8(_mm512_add_epi32(sum, back), spread), top);
    }
    return k;
}

template <uint8_t Code>
ORVO_AVX512 int LerpOut512(uint32_t* __restrict out, const TapRuns& r, const uint16_t* __restrict col, uint32_t alpha) {
    const __m512i top = _mm512_set1_epi32(int(alpha)), bias = _mm512_set1_epi16(0x80), one = _mm512_set1_epi16(1);
    // Byte 1 of word i (the average) to the three low bytes of dword i; the
    // top byte is zeroed by the mask.
    alignas(64) uint8_t spreadBytes[2][64];
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 64; ++i) spreadBytes[half][i] = uint8_t(2 * (16 * half + i / 4) + 1);
    const __m512i spreadLo = _mm512_load_si512(spreadBytes[0]), spreadHi = _mm512_load_si512(spreadBytes[1]);
    const __mmask64 low3 = 0x7777777777777777ull;
    const int* const base = r.wideBase.data();
    const uint16_t* const index = r.wideIndex.data();
    const uint16_t* const w1 = r.second16.data();
    const int n = int(r.start.size());
    int k = 0;
    for (; k + 32 <= n; k += 32) {
        const int b = base[k / 32];
        if (b < 0) break;  // the 256-bit form takes the rest
        const __m512i lo = _mm512_loadu_si512(col + b), hi = _mm512_loadu_si512(col + b + 32);
        const __m512i at = _mm512_loadu_si512(index + k);
        const __m512i here = _mm512_permutex2var_epi16(lo, at, hi);
        const __m512i next = _mm512_permutex2var_epi16(lo, _mm512_add_epi16(at, one), hi);
        const __m512i w = _mm512_loadu_si512(w1 + k);
        const __mmask32 borrow = _mm512_cmplt_epu16_mask(_mm512_mullo_epi16(w, next), _mm512_mullo_epi16(w, here));
        __m512i v = _mm512_add_epi16(_mm512_add_epi16(here, bias),
                                     _mm512_sub_epi16(_mm512_mulhi_epu16(w, next), _mm512_mulhi_epu16(w, here)));
        v = _mm512_mask_sub_epi16(v, borrow, v, one);
        SpreadStore16<Code>(out + k, _mm512_maskz_permutexvar_epi8(low3, spreadLo, v), top);
        SpreadStore16<Code>(out + k + 16, _mm512_maskz_permutexvar_epi8(low3, spreadHi, v), top);
    }
    return k;
}
#undef ORVO_AVX512
#else
size_t LerpDown512(uint16_t*, const uint8_t*, const uint8_t*, uint32_t, size_t) { return 0; }
size_t PivotDown512(uint16_t*, const PivotRows&, size_t) { return 0; }
template <uint8_t Code, int Per>
int SlotOut512(uint32_t*, const TapRuns&, const uint16_t*, uint32_t) {
    return 0;
}
template <uint8_t Code>
int LerpOut512(uint32_t*, const TapRuns&, const uint16_t*, uint32_t) {
    return 0;
}
size_t DownSumsAvx2(uint16_t*, const uint8_t* const*, const uint32_t*, int, size_t) { return 0; }

template <uint8_t Code, int Per>
int SlotOutAvx2(uint32_t*, const TapRuns&, const uint16_t*, uint32_t, int) {
    return 0;
}
size_t LerpDownAvx2(uint16_t*, const uint8_t*, const uint8_t*, uint32_t, size_t) { return 0; }
size_t PivotDownAvx2(uint16_t*, const PivotRows&, size_t from, size_t) { return from; }
template <uint8_t Code>
int LerpOutAvx2(uint32_t*, const TapRuns&, const uint16_t*, uint32_t, int) {
    return 0;
}
template <uint8_t Code>
int GreyOutAvx2(uint32_t*, const uint32_t*, int, uint32_t) {
    return 0;
}
template <uint8_t Code>
int PairsOutAvx2(uint32_t*, const TapRuns&, const uint16_t*, uint32_t) {
    return 0;
}
#endif

void RunSums(uint32_t* out, const TapRuns& r, const uint16_t* col, bool avx2) {
    const size_t done = avx2 ? RunSumsAvx2(out, r, col) : 0;
    if (r.width == 2) RunSumsW<2>(out, r, col, done);
    else if (r.width == 4) RunSumsW<4>(out, r, col, done);
    else RunSumsW<8>(out, r, col, done);
}

// A rectangle's source columns and (with runs) its runs across, from the
// plan when it has them. left and right count from the visible left; x from
// the destination's.
const AxisPlan::Runs& PlanRuns(AxisPlan& p, bool mirror, int left, int right, bool runs,
                               const std::pair<int, uint32_t>* hx, const int* xFirst, const int* xCount, int x) {
    for (const AxisPlan::Runs& r : p.runs)
        if (r.mirror == mirror && r.left == left && r.right == right && (r.runs || !runs)) return r;
    AxisPlan::Runs r;
    r.mirror = mirror;
    r.left = left;
    r.right = right;
    r.c0 = INT32_MAX;
    for (int i = x; i <= x + right - left; ++i)
        for (int t = 0; t < xCount[i]; ++t) {
            r.c0 = std::min(r.c0, hx[xFirst[i] + t].first);
            r.c1 = std::max(r.c1, hx[xFirst[i] + t].first);
        }
    if (runs && r.c1 >= r.c0) {
        auto built = std::make_shared<TapRuns>();
        built->Build(hx, xFirst, xCount, x, x + right - left, r.c0);
        r.runs = built;
    }
    if (p.runs.size() >= 4) p.runs.erase(p.runs.begin());
    p.runs.push_back(r);
    return p.runs.back();
}

template <SrcKind K, uint8_t Code, Tone T>
void HalftoneRows(const FastJob& j) {
    constexpr int Planes = T == Tone::Colour ? 3 : 1;
    // The colour table, and its grey levels; a grey ramp needs neither.
    uint32_t lut[256];
    uint8_t grey[256];
    if constexpr (T != Tone::Ramp) {
        std::memcpy(lut, j.lut, sizeof lut);
        for (int i = 0; i < 256; ++i) grey[i] = uint8_t(lut[i]);
    }
    FastLocal l{lut,
                {j.fmask[0], j.fmask[1], j.fmask[2]},
                {j.fshift[0], j.fshift[1], j.fshift[2]},
                {j.ftab[0].data(), j.ftab[1].data(), j.ftab[2].data()},
                j.s->bpp};
    const uint8_t* const sbase = j.s->base;
    const ptrdiff_t sstep = j.s->rowStep;
    uint8_t* const dbase = j.d->base;
    const ptrdiff_t dstep = j.d->rowStep;
    const uint32_t alpha = j.alpha;
    const std::pair<int, uint32_t>* const hx = j.hx->taps.data();
    const std::pair<int, uint32_t>* const hy = j.hy->taps.data();
    const int* const xFirst = j.hx->first.data() - j.visLeft;
    const int* const xCount = j.hx->count.data() - j.visLeft;
    // Scratch kept by the thread, so that a paint allocates nothing once warm.
    struct Scratch {
        std::vector<uint32_t> sums;
        std::vector<uint16_t> cols;
        std::vector<uint32_t> across;  // a row's sums across, from the runs
        std::vector<const uint8_t*> downRows;
        std::vector<uint32_t> downWeights;
        std::vector<uint8_t> mapped;
    };
    thread_local Scratch scratch;
    std::vector<uint32_t>& sums = scratch.sums;
    std::vector<uint16_t>& cols = scratch.cols;
    std::vector<uint32_t>& across = scratch.across;
    std::vector<const uint8_t*>& downRows = scratch.downRows;
    std::vector<uint32_t>& downWeights = scratch.downWeights;
    std::vector<uint8_t>& mapped = scratch.mapped;
    static const TapRuns kNoRuns;
    const bool avx2 = HaveAvx2(), avx512 = avx2 && HaveAvx512();
    // An 8-bit grey plane is summed down in one pass (AVX2): the tapped rows,
    // through the grey table first unless colour i is level i, and their weights.
    constexpr bool Plane8 = K == SrcKind::Index8 && T != Tone::Colour;
    for (const QRect& rc : *j.area) {
        // The source columns this rectangle's columns tap, and their runs.
        const AxisPlan::Runs& plan = PlanRuns(*j.px, j.mirrorX, rc.left() - j.visLeft, rc.right() - j.visLeft,
                                              T != Tone::Colour, hx, xFirst, xCount, rc.left());
        const int c0 = plan.c0, c1 = plan.c1;
        if (c1 < c0) continue;
        const TapRuns& runs = plan.runs ? *plan.runs : kNoRuns;
        const size_t span = size_t(c1 - c0 + 1);
        sums.resize(span * Planes);
        // A padded run reads up to 7 columns past the last, with weight 0; a
        // 512-bit group's shuffle source up to 63.
        cols.assign(span * Planes + 64, 0);
        // Every column of the rectangle has taps: whole rows go out eight pixels a step.
        bool full = T != Tone::Colour && runs.width && avx2;
        for (int x = rc.left(); x <= rc.right() && full; ++x) full = xCount[x] != 0;
        // Rows are independent (the surfaces share no memory): they go out in
        // the destination's memory order, forward through a bottom-up one too.
        for (int row = 0, rows = rc.height(); row < rows; ++row) {
            const int y = dstep < 0 ? rc.bottom() - row : rc.top() + row;
            const size_t ky = size_t(y - j.visTop);
            const int yFirst = j.hy->first[ky], yCount = j.hy->count[ky];
            if (yCount == 0) continue;
            uint16_t* __restrict col = cols.data();
            if (Plane8 && avx2) {
                downRows.resize(size_t(yCount));
                downWeights.resize(size_t(yCount));
                if (T != Tone::Ramp) mapped.resize(span * size_t(yCount));
                for (int a = 0; a < yCount; ++a) {
                    const auto [py, wy] = hy[yFirst + a];
                    const uint8_t* in = sbase + ptrdiff_t(py) * sstep + c0;
                    if (T != Tone::Ramp) {
                        uint8_t* m = mapped.data() + span * size_t(a);
                        for (size_t i = 0; i < span; ++i) m[i] = grey[in[i]];
                        in = m;
                    }
                    downRows[size_t(a)] = in;
                    downWeights[size_t(a)] = wy;
                }
                const uint8_t* const* rows = downRows.data();
                const uint32_t* wts = downWeights.data();
                size_t done = 0;
                if (yCount <= 2) {
                    const uint32_t w1 = yCount == 2 ? wts[1] : 0;
                    if (yCount == 1 ? wts[0] == kOne : wts[0] + wts[1] == kOne) {
                        done = avx512 ? LerpDown512(col, rows[0], rows[yCount - 1], w1, span) : 0;
                        done += LerpDownAvx2(col + done, rows[0] + done, rows[yCount - 1] + done, w1, span - done);
                    }
                } else if (PivotRows pr; pr.Set(rows, wts, yCount)) {
                    done = PivotDownAvx2(col, pr, avx512 ? PivotDown512(col, pr, span) : 0, span);
                }
                if (!done) done = DownSumsAvx2(col, rows, wts, yCount, span);
                for (size_t i = done; i < span; ++i) {
                    uint32_t sum = 0;
                    for (int a = 0; a < yCount; ++a) sum += wts[a] * rows[a][i];
                    col[i] = uint16_t(ColumnSum(sum));
                }
            } else {
                std::fill(sums.begin(), sums.end(), 0u);
                uint32_t* __restrict acc = sums.data();
                for (int a = 0; a < yCount; ++a) {
                    const auto [py, wy] = hy[yFirst + a];
                    const uint8_t* srow = sbase + ptrdiff_t(py) * sstep;
                    if constexpr (T == Tone::Ramp) {
                        // 16 x 16 -> 32-bit products, which SSE2 vectorises; a lone
                        // tap's kOne does not fit 16 bits and is a shift.
                        const uint8_t* __restrict in = srow + c0;
                        if (wy == kOne) {
                            for (size_t i = 0; i < span; ++i) acc[i] += uint32_t(in[i]) << 16;
                        } else {
                            AccumulateRow(acc, in, span, uint16_t(wy));
                        }
                    } else if constexpr (T == Tone::Grey) {
                        for (size_t i = 0; i < span; ++i) {
                            const int px = c0 + int(i);
                            uint32_t v;
                            if constexpr (K == SrcKind::Index8) v = grey[srow[px]];
                            else v = ReadSource<K>(l, srow, px) & 0xFF;
                            acc[i] += wy * v;
                        }
                    } else {
                        for (size_t i = 0; i < span; ++i) {
                            const uint32_t v = ReadSource<K>(l, srow, c0 + int(i));
                            acc[i] += wy * ((v >> 16) & 0xFF);
                            acc[span + i] += wy * ((v >> 8) & 0xFF);
                            acc[2 * span + i] += wy * (v & 0xFF);
                        }
                    }
                }
                ColumnSums(col, acc, span * Planes);
            }
            auto* drow = reinterpret_cast<uint32_t*>(dbase + ptrdiff_t(y) * dstep);
            if (full) {
                const int n = rc.width();
                uint32_t* out = drow + rc.left();
                int k = 0;
                across.resize(size_t(n));
                if (runs.width == 2) {
                    if (runs.lerp) {
                        k = avx512 ? LerpOut512<Code>(out, runs, col, alpha) : 0;
                        k = LerpOutAvx2<Code>(out, runs, col, alpha, k);
                    } else {
                        k = PairsOutAvx2<Code>(out, runs, col, alpha);
                    }
                    RunSumsW<2>(across.data(), runs, col, size_t(k));
                } else if (runs.slotPixels) {
                    if (runs.slotPixels == 2) {
                        k = avx512 ? SlotOut512<Code, 2>(out, runs, col, alpha) : 0;
                        k = SlotOutAvx2<Code, 2>(out, runs, col, alpha, k);
                    } else {
                        k = avx512 ? SlotOut512<Code, 1>(out, runs, col, alpha) : 0;
                        k = SlotOutAvx2<Code, 1>(out, runs, col, alpha, k);
                    }
                    if (runs.width == 4) RunSumsW<4>(across.data(), runs, col, size_t(k));
                    else RunSumsW<8>(across.data(), runs, col, size_t(k));
                } else {
                    RunSums(across.data(), runs, col, avx2);
                    k = GreyOutAvx2<Code>(out, across.data(), n, alpha);
                }
                for (; k < n; ++k) {
                    const uint32_t S = Average(across[size_t(k)]) * 0x010101u;
                    out[k] = RopPixel<Code>(S, out[k], alpha);
                }
                continue;
            }
            if (T != Tone::Colour && runs.width) {
                across.resize(runs.start.size());
                RunSums(across.data(), runs, col, avx2);
            }
            for (int x = rc.left(); x <= rc.right(); ++x) {
                const int cnt = xCount[x];
                if (cnt == 0) continue;
                const std::pair<int, uint32_t>* t = hx + xFirst[x];
                uint32_t S;
                if constexpr (T != Tone::Colour) {
                    uint32_t g = 0;
                    if (runs.width) {
                        g = across[size_t(x - rc.left())];
                    } else {
                        for (int c = 0; c < cnt; ++c) g += t[c].second * col[t[c].first - c0];
                    }
                    S = Average(g) * 0x010101u;
                } else {
                    uint32_t r = 0, g = 0, b = 0;
                    for (int c = 0; c < cnt; ++c) {
                        const size_t i = size_t(t[c].first - c0);
                        r += t[c].second * col[i];
                        g += t[c].second * col[span + i];
                        b += t[c].second * col[2 * span + i];
                    }
                    S = (Average(r) << 16) | (Average(g) << 8) | Average(b);
                }
                drow[x] = RopPixel<Code>(S, drow[x], alpha);
            }
        }
    }
}

template <SrcKind K, Tone T>
void HalftoneFor(uint8_t code, const FastJob& j) {
    switch (code) {
    case 0xCC: HalftoneRows<K, 0xCC, T>(j); break;
    case 0x88: HalftoneRows<K, 0x88, T>(j); break;
    case 0xEE: HalftoneRows<K, 0xEE, T>(j); break;
    default: HalftoneRows<K, 0x66, T>(j); break;
    }
}

template <SrcKind K>
void FastRowsFor(uint8_t code, bool contig, bool halftone, const FastJob& j) {
    if (halftone) {
        if constexpr (K == SrcKind::Index8)
            if (j.ramp) return HalftoneFor<K, Tone::Ramp>(code, j);
        if constexpr (K == SrcKind::Index1 || K == SrcKind::Index4 || K == SrcKind::Index8)
            if (j.grey) return HalftoneFor<K, Tone::Grey>(code, j);
        return HalftoneFor<K, Tone::Colour>(code, j);
    }
    switch (code) {
    case 0xCC: contig ? FastRows<K, 0xCC, true>(j) : FastRows<K, 0xCC, false>(j); break;
    case 0x88: contig ? FastRows<K, 0x88, true>(j) : FastRows<K, 0x88, false>(j); break;
    case 0xEE: contig ? FastRows<K, 0xEE, true>(j) : FastRows<K, 0xEE, false>(j); break;
    default: contig ? FastRows<K, 0x66, true>(j) : FastRows<K, 0x66, false>(j); break;
    }
}

// Source index per visible destination index along one axis (nearest
// weights), -1 where the source has no pixel. Returns false unless the
// indexes with a pixel form one run, as they do for any linear mapping.
bool IndexTable(const Weights& w, int n, int origin, int extent, bool mirror, int lo, int visStart, int limit,
                std::vector<int>& out, int& first, int& last) {
    out.resize(size_t(n));
    first = -1;
    last = -2;
    for (int k = 0; k < n; ++k) {
        int i = visStart + k - origin;
        if (mirror) i = extent - 1 - i;
        i -= lo;
        int p = w.items[size_t(w.first[size_t(i)])].first;
        out[size_t(k)] = (p < 0 || p >= limit) ? -1 : p;
        if (out[size_t(k)] >= 0) {
            if (first < 0) first = k;
            else if (last != k - 1) return false;
            last = k;
        }
    }
    return true;
}

// Whether two surfaces share any byte of pixel memory.
bool Overlaps(const Surface& a, const Surface& b) {
    auto span = [](const Surface& s) {
        const ptrdiff_t last = s.rowStep * (s.height - 1);
        const uint8_t* lo = s.base + std::min<ptrdiff_t>(0, last);
        return std::pair{lo, lo + std::abs(last) + std::abs(s.rowStep)};
    };
    const auto [a0, a1] = span(a);
    const auto [b0, b1] = span(b);
    return a0 < b1 && b0 < a1;
}

bool IsRgb888(const DWORD* m) { return m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF; }

// An indexed surface's colours 0..n-1 as 0xRRGGBB, black past its table: what
// toColor gives, read straight from the table (an RGBQUAD is B, G, R, spare in
// memory, so its low three bytes are 0xRRGGBB). A whole table runs with a
// fixed count, which the compiler turns into vector code: album thumbnails
// pay this once per small frame.
template <uint32_t N>
void LowBytes(uint32_t* __restrict out, const RGBQUAD* __restrict in, uint32_t n) {
    for (uint32_t i = 0; i < (N ? N : n); ++i) {
        uint32_t v;
        std::memcpy(&v, &in[i], sizeof v);
        out[i] = v & 0xFFFFFF;
    }
}
void ColourTableRgb(const Surface& s, uint32_t* out, uint32_t n) {
    const uint32_t have = s.colors ? std::min(n, uint32_t(std::max(s.ncolors, 0))) : 0;
    if (have == 256) LowBytes<256>(out, s.colors, have);
    else LowBytes<0>(out, s.colors, have);
    std::fill(out + have, out + n, 0u);
}

// Whether every colour of a 0xRRGGBB table is grey; notRamp gets a bit set
// unless colour i's level is i. Whole tables run with a fixed count, as above.
template <uint32_t N>
uint32_t GreyBits(const uint32_t* lut, uint32_t n, uint32_t& notRamp) {
    uint32_t notGrey = 0, off = 0;
    for (uint32_t i = 0; i < (N ? N : n); ++i) {
        const uint32_t v = lut[i], b = v & 0xFF;
        notGrey |= ((v >> 16) ^ b) | (((v >> 8) & 0xFF) ^ b);
        off |= b ^ i;
    }
    notRamp = off;
    return notGrey;
}
bool GreyTable(const uint32_t* lut, uint32_t n, uint32_t& notRamp) {
    return (n == 256 ? GreyBits<256>(lut, n, notRamp) : GreyBits<0>(lut, n, notRamp)) == 0;
}

// A copy of 0xRRGGBB pixels onto 0xRRGGBB pixels, neither stretched nor
// mirrored: row by row, without the per-axis plans. False where it does not
// apply. Pixels off the source stay as they are, as in the general loop.
bool PlainCopy(Surface& d, const QRegion& area, const SourceInfo& src, int x0, int y0, double sLeft, double sTop) {
    if (!g_fastPaths.load(std::memory_order_relaxed)) return false;
    const Surface& s = *src.sf;
    if (src.monoDDB || d.bpp != 32 || s.bpp != 32 || !IsRgb888(d.masks) || !IsRgb888(s.masks)) return false;
    if (sLeft != std::floor(sLeft) || sTop != std::floor(sTop) || std::abs(sLeft) > 1e9 || std::abs(sTop) > 1e9)
        return false;
    if (Overlaps(s, d)) return false;  // the general loop's order decides what such a copy reads
    const int64_t ox = int64_t(sLeft) - x0, oy = int64_t(sTop) - y0;  // source = device + offset
    const uint32_t alpha = d.forceAlpha ? 0xFF000000u : 0u;
    for (const QRect& rc : area) {
        const int64_t left = std::max<int64_t>(rc.left(), -ox), right = std::min<int64_t>(rc.right(), s.width - 1 - ox);
        const int64_t top = std::max<int64_t>(rc.top(), -oy),
                      bottom = std::min<int64_t>(rc.bottom(), s.height - 1 - oy);
        for (int64_t y = top; y <= bottom; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(d.base + ptrdiff_t(y) * d.rowStep) + left;
            const auto* in = reinterpret_cast<const uint32_t*>(s.base + ptrdiff_t(y + oy) * s.rowStep) + (left + ox);
            const int64_t n = right - left + 1;
            int64_t i = 0;
#if defined(__SSE2__)
            const __m128i rgb = _mm_set1_epi32(0xFFFFFF), a = _mm_set1_epi32(int(alpha));
            for (; i + 4 <= n; i += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_and_si128(v, rgb), a));
            }
#endif
            for (; i < n; ++i) out[i] = (in[i] & 0xFFFFFFu) | alpha;
        }
    }
    g_fastCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// SRCCOPY/SRCAND/SRCPAINT/SRCINVERT onto a 0xRRGGBB surface, nearest or
// HALFTONE. False when the case is not one it takes (the caller then runs the
// general loop); nothing has been drawn then.
bool FastTransfer(Surface& d, const QRegion& area, const SourceInfo& src, uint8_t code, bool halftone,
                  const std::vector<uint32_t>& lut, const uint32_t monoValue[2], AxisPlan& px, AxisPlan& py, int x0,
                  int y0, int W, int H, bool mirrorX, bool mirrorY, int ixLo, int iyLo) {
    if (!g_fastPaths.load(std::memory_order_relaxed)) return false;
    const Weights &wx = px.w, &wy = py.w;
    if (code != 0xCC && code != 0x88 && code != 0xEE && code != 0x66) return false;
    if (d.bpp != 32 || !IsRgb888(d.masks)) return false;
    // The fast HALFTONE sums every source column a rectangle spans: columns
    // sampled from a source this wide go through the general loop, which
    // reads only the samples.
    if (halftone && wx.sampled && src.sf->width > (1 << 16)) return false;
    const Surface& s = *src.sf;
    FastJob j;
    SrcKind kind;
    switch (s.bpp) {
    case 1: kind = SrcKind::Index1; break;
    case 4: kind = SrcKind::Index4; break;
    case 8: kind = SrcKind::Index8; break;
    case 16: kind = SrcKind::Fields; break;
    case 24: kind = SrcKind::Rgb24; break;
    case 32: kind = IsRgb888(s.masks) ? SrcKind::Rgb32 : SrcKind::Fields; break;
    default: return false;
    }
    // The two passes read each source row before any row is written, while the
    // general loop reads pixel by pixel as it writes: a HALFTONE copy within one
    // surface stays with the general loop so that both read the same.
    if (halftone && Overlaps(s, d)) return false;
    if (s.bpp <= 8 && halftone) {
        // Averages take the colour table, even for a monochrome device bitmap.
        const uint32_t n = 1u << s.bpp;
        ColourTableRgb(s, j.lut, n);
        uint32_t notRamp = 0;
        j.grey = GreyTable(j.lut, n, notRamp);
        j.ramp = j.grey && s.bpp == 8 && notRamp == 0;
    } else if (s.bpp <= 8) {
        if (src.monoDDB) {
            if (s.bpp != 1) return false;
            j.lut[0] = monoValue[0];
            j.lut[1] = monoValue[1];
        } else {
            if (lut.size() != (size_t(1) << s.bpp)) return false;
            std::copy(lut.begin(), lut.end(), j.lut);
            j.ramp = s.bpp == 8;
            for (uint32_t i = 0; i < 256 && j.ramp; ++i) j.ramp = (j.lut[i] & 0xFFFFFF) == i * 0x010101u;
        }
    } else if (src.monoDDB) {
        return false;
    }
    if (kind == SrcKind::Fields) {
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = s.masks[c];
            const int shift = m ? std::countr_zero(m) : 0;
            const uint32_t n = (m >> shift) + 1;
            if (n > 4096) return false;
            j.fmask[c] = m;
            j.fshift[c] = shift;
            j.ftab[c].resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                COLORREF col = s.toColor(i << shift);
                j.ftab[c][i] = c == 0 ? GetRValue(col) : c == 1 ? GetGValue(col) : GetBValue(col);
            }
        }
    }
    const QRect vis = area.boundingRect();
    j.disjoint = !Overlaps(s, d);
    j.d = &d;
    j.s = &s;
    j.area = &area;
    j.visLeft = vis.left();
    j.visTop = vis.top();
    j.alpha = d.forceAlpha ? 0xFF000000u : 0u;
    if (halftone) {
        j.px = &px;
        j.mirrorX = mirrorX;
        j.hx = &PlanTaps(px, mirrorX, s.width);
        j.hy = &PlanTaps(py, mirrorY, s.height);
    }
    int kx0 = 0, kx1 = 0, ky0 = 0, ky1 = 0;
    if (!halftone && (!IndexTable(wx, vis.width(), x0, W, mirrorX, ixLo, vis.left(), s.width, j.xt, kx0, kx1) ||
                      !IndexTable(wy, vis.height(), y0, H, mirrorY, iyLo, vis.top(), s.height, j.yt, ky0, ky1)))
        return false;
    g_fastCount.fetch_add(1, std::memory_order_relaxed);
    bool contig = false;
    if (!halftone) {
        if (kx0 < 0 || ky0 < 0) return true;  // no source pixel lands inside
        j.vxLo = vis.left() + kx0;
        j.vxHi = vis.left() + kx1;
        contig = true;
        for (int k = kx0; k < kx1 && contig; ++k) contig = j.xt[size_t(k + 1)] == j.xt[size_t(k)] + 1;
        j.xOff = j.xt[size_t(kx0)] - j.vxLo;
    }
    switch (kind) {
    case SrcKind::Index1: FastRowsFor<SrcKind::Index1>(code, contig, halftone, j); break;
    case SrcKind::Index4: FastRowsFor<SrcKind::Index4>(code, contig, halftone, j); break;
    case SrcKind::Index8: FastRowsFor<SrcKind::Index8>(code, contig, halftone, j); break;
    case SrcKind::Rgb24: FastRowsFor<SrcKind::Rgb24>(code, contig, halftone, j); break;
    case SrcKind::Rgb32: FastRowsFor<SrcKind::Rgb32>(code, contig, halftone, j); break;
    case SrcKind::Fields: FastRowsFor<SrcKind::Fields>(code, contig, halftone, j); break;
    }
    return true;
}

// dx/dy/dw/dh: destination in device pixels (negative size mirrors).
// sx/sy/sw/sh: source in top-down surface pixels (negative size mirrors).
BOOL Transfer(DC& dst, int dx, int dy, int dw, int dh, const SourceInfo& src, double sx, double sy, double sw,
              double sh, DWORD rop) {
    uint8_t code = uint8_t(rop >> 16);
    bool useSrc = UsesSource(code);
    if (useSrc && (!src.sf || sw == 0 || sh == 0)) return FALSE;
    if (dw == 0 || dh == 0) return TRUE;
    Canvas cv(dst);
    if (!cv.ok()) return TRUE;
    Surface& d = cv.surface();
    bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
    // A negative extent runs from the given point back: pixels x+w+1 .. x.
    int x0 = dw < 0 ? dx + dw + 1 : dx, y0 = dh < 0 ? dy + dh + 1 : dy;
    int W = std::abs(dw), H = std::abs(dh);
    double sLeft = sw < 0 ? sx + sw + 1 : sx, sTop = sh < 0 ? sy + sh + 1 : sy;
    double SW = std::abs(sw), SH = std::abs(sh);
    QRegion area = QRegion(x0, y0, W, H) & cv.clip();
    if (area.isEmpty()) return TRUE;
    if (code == 0xCC && useSrc && !mirrorX && !mirrorY && W == SW && H == SH &&
        PlainCopy(d, area, src, x0, y0, sLeft, sTop)) {
        cv.touch(area.boundingRect());
        return TRUE;
    }
    Paint pat = UsesPattern(code) ? cv.brushPaint(dst.s.brush) : Paint{};
    bool halftone = dst.s.stretchMode == HALFTONE && useSrc && (W != int(SW) || H != int(SH));
    std::shared_ptr<AxisPlan> px, py;
    const QRect vis = area.boundingRect();
    // Visible index ranges along each axis (mirrored counts from the far side).
    int ixLo = mirrorX ? W - 1 - (vis.right() - x0) : vis.left() - x0;
    int iyLo = mirrorY ? H - 1 - (vis.bottom() - y0) : vis.top() - y0;
    if (useSrc) {
        px = CachedAxisPlan(W, ixLo, ixLo + vis.width() - 1, sLeft, SW, src.sf->width, halftone);
        py = CachedAxisPlan(H, iyLo, iyLo + vis.height() - 1, sTop, SH, src.sf->height, halftone);
    }
    static const Weights kNone;
    const Weights& wx = px ? px->w : kNone;
    const Weights& wy = py ? py->w : kNone;
    const uint32_t m = d.mask();
    bool sameFormat = useSrc && !src.monoDDB && src.sf->bpp == d.bpp &&
                      std::memcmp(src.sf->masks, d.masks, sizeof d.masks) == 0 &&
                      (d.bpp > 8 || (src.sf->ncolors == d.ncolors && src.sf->colors && d.colors &&
                                     std::memcmp(src.sf->colors, d.colors, size_t(d.ncolors) * 4) == 0));
    uint32_t monoValue[2] = {0, 0};
    if (src.monoDDB) {
        monoValue[0] = d.fromColor(dst.s.textColor);
        monoValue[1] = d.fromColor(dst.s.bkColor);
    }
    // Palette sources: each index's device value once, not per pixel (HALFTONE
    // averages colours, not device values, and needs none).
    std::vector<uint32_t> lut;
    if (useSrc && !halftone && !src.monoDDB && !sameFormat && src.sf->bpp <= 8) {
        lut.resize(size_t(1) << src.sf->bpp);
        // Onto 0xRRGGBB pixels a colour's device value is the colour itself.
        if (d.bpp == 24 || (d.bpp == 32 && IsRgb888(d.masks)))
            ColourTableRgb(*src.sf, lut.data(), uint32_t(lut.size()));
        else
            for (size_t i = 0; i < lut.size(); ++i) lut[i] = d.fromColor(src.sf->toColor(uint32_t(i)));
    }
    if (useSrc && FastTransfer(d, area, src, code, halftone, lut, monoValue, *px, *py, x0, y0, W, H, mirrorX, mirrorY,
                               ixLo, iyLo)) {
        cv.touch(area.boundingRect());
        return TRUE;
    }
    COLORREF lastColor = CLR_INVALID;
    uint32_t lastValue = 0;
    auto toDevice = [&](COLORREF c) {
        if (c != lastColor) {
            lastColor = c;
            lastValue = d.fromColor(c);
        }
        return lastValue;
    };
    for (const QRect& rc : area) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            int iy = y - y0;
            if (mirrorY) iy = H - 1 - iy;
            iy -= iyLo;
            for (int x = rc.left(); x <= rc.right(); ++x) {
                int ix = x - x0;
                if (mirrorX) ix = W - 1 - ix;
                ix -= ixLo;
                uint32_t S = 0, P = 0;
                if (useSrc) {
                    if (!halftone) {
                        int px = wx.items[size_t(wx.first[size_t(ix)])].first;
                        int py = wy.items[size_t(wy.first[size_t(iy)])].first;
                        if (px < 0 || py < 0 || px >= src.sf->width || py >= src.sf->height) continue;
                        uint32_t v = src.sf->get(px, py);
                        if (src.monoDDB) S = monoValue[v & 1];
                        else if (!lut.empty()) S = lut[v];
                        else S = sameFormat ? v : toDevice(src.sf->toColor(v));
                    } else {
                        // Down each tapped column, then across: the weights along
                        // each axis sum to kOne.
                        if (wx.count[size_t(ix)] == 0 || wy.count[size_t(iy)] == 0) continue;
                        uint32_t r = 0, g = 0, b = 0;
                        for (int i = 0; i < wx.count[size_t(ix)]; ++i) {
                            auto [px, fx] = wx.items[size_t(wx.first[size_t(ix)] + i)];
                            if (px < 0 || px >= src.sf->width) continue;
                            uint32_t vr = 0, vg = 0, vb = 0;
                            for (int j = 0; j < wy.count[size_t(iy)]; ++j) {
                                auto [py, fy] = wy.items[size_t(wy.first[size_t(iy)] + j)];
                                if (py < 0 || py >= src.sf->height) continue;
                                COLORREF c = src.sf->toColor(src.sf->get(px, py));
                                vr += fy * GetRValue(c);
                                vg += fy * GetGValue(c);
                                vb += fy * GetBValue(c);
                            }
                            r += fx * ColumnSum(vr);
                            g += fx * ColumnSum(vg);
                            b += fx * ColumnSum(vb);
                        }
                        S = toDevice(RGB(BYTE(Average(r)), BYTE(Average(g)), BYTE(Average(b))));
                    }
                }
                if (!pat.none) pat.at(x, y, P);
                uint32_t D = (code == 0xCC || code == 0xF0 || code == 0x00 || code == 0xFF) ? 0 : d.get(x, y);
                d.set(x, y, Rop3(code, P, S, D) & m);
            }
        }
    }
    cv.touch(area.boundingRect());
    return TRUE;
}

// Device rectangle of a logical one (x, y, w, h) on a DC.
void DeviceRect(const DC& dc, int x, int y, int w, int h, int& dx, int& dy, int& dw, int& dh) {
    // Sums in 64 bits and results kept inside GDI's own coordinate range.
    auto clampL = [](int64_t v) { return LONG(std::clamp<int64_t>(v, -(int64_t(1) << 27), int64_t(1) << 27)); };
    POINT a = ToDevice(dc, clampL(x), clampL(y)), b = ToDevice(dc, clampL(int64_t(x) + w), clampL(int64_t(y) + h));
    dx = clampL(a.x);
    dy = clampL(a.y);
    b.x = clampL(b.x);
    b.y = clampL(b.y);
    dw = int(int64_t(b.x) - dx);  // both ends inside ±2^27: no overflow
    dh = int(int64_t(b.y) - dy);
}

BOOL BlitFromDC(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
    DC* dst = GetDCObj(hdst);
    if (!dst) return FALSE;
    if (dst->rec) {
        // Pattern fills are recorded; copies from another DC are not.
        if (!UsesSource(uint8_t(rop >> 16))) RecordPatBlt(*dst, x, y, w, h, rop);
        return TRUE;
    }
    uint8_t code = uint8_t(rop >> 16);
    int dx, dy, dw, dh;
    DeviceRect(*dst, x, y, w, h, dx, dy, dw, dh);
    SourceInfo si;
    Surface ss;
    if (UsesSource(code)) {
        DC* src = GetDCObj(hsrc);
        if (!src || !SurfaceOfDC(*src, ss, PixelUse::Read)) return FALSE;
        si.sf = &ss;
        Bitmap* bm = src->kind == DCKind::Memory ? Bitmaps().get(src->s.bitmap) : nullptr;
        si.monoDDB = bm && bm->bpp == 1 && !bm->dib;
        si.bk = src->s.bkColor;
        int ax, ay, aw, ah;
        DeviceRect(*src, sx, sy, sw, sh, ax, ay, aw, ah);
        // A colour source onto a monochrome device bitmap: the source's
        // background colour becomes white, everything else black.
        Bitmap* dbm = dst->kind == DCKind::Memory ? Bitmaps().get(dst->s.bitmap) : nullptr;
        if (dbm && dbm->bpp == 1 && !dbm->dib && !si.monoDDB) {
            Bitmap tmp;
            tmp.width = std::abs(aw);
            tmp.height = std::abs(ah);
            if (tmp.width == 0 || tmp.height == 0 || int64_t(tmp.width) * tmp.height > (int64_t(1) << 28)) return FALSE;
            tmp.bpp = 1;
            tmp.stride = ((tmp.width + 31) / 32) * 4;
            tmp.size = size_t(tmp.stride) * size_t(tmp.height);
            tmp.bits = static_cast<uint8_t*>(std::calloc(1, tmp.size));
            tmp.topDown = true;
            tmp.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            Surface ms;
            if (!tmp.bits || !SurfaceOfBitmap(tmp, ms)) return FALSE;
            int left = std::min(ax, ax + aw), top = std::min(ay, ay + ah);
            for (int j = 0; j < tmp.height; ++j)
                for (int i = 0; i < tmp.width; ++i) {
                    int px = left + i, py = top + j;
                    bool inside = px >= 0 && py >= 0 && px < ss.width && py < ss.height;
                    ms.set(i, j, inside && ss.toColor(ss.get(px, py)) == si.bk ? 1 : 0);
                }
            SourceInfo mi;
            mi.sf = &ms;
            return Transfer(*dst, dx, dy, dw, dh, mi, aw < 0 ? tmp.width - 1 : 0, ah < 0 ? tmp.height - 1 : 0,
                            aw < 0 ? -tmp.width : tmp.width, ah < 0 ? -tmp.height : tmp.height, rop);
        }
        return Transfer(*dst, dx, dy, dw, dh, si, ax, ay, aw, ah, rop);
    }
    return Transfer(*dst, dx, dy, dw, dh, si, 0, 0, 1, 1, rop);
}

}  // namespace

void SetBlitFastPaths(bool on) { g_fastPaths.store(on, std::memory_order_relaxed); }
void SetBlitSimdLimit(int level) { g_simdLimit.store(std::clamp(level, 0, 2), std::memory_order_relaxed); }
uint64_t BlitFastPathCount() { return g_fastCount.load(std::memory_order_relaxed); }

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    return BlitFromDC(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    return BlitFromDC(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL PatBlt(HDC dst, int x, int y, int w, int h, DWORD rop) {
    if (UsesSource(uint8_t(rop >> 16))) return FALSE;
    return BlitFromDC(dst, x, y, w, h, 0, 0, 0, 0, 0, rop);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    DC* d = GetDCObj(hdc);
    if (!d) return 0;
    DibFormat f;
    Surface ss;
    bool useSrc = UsesSource(uint8_t(rop >> 16));
    if (useSrc && (!ParseBitmapInfo(info, usage, hdc, f) || !SurfaceOfBits(f, bits, ss))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (d->rec) {
        RecordStretchDIBits(*d, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
        return h < 0 ? -h : h;
    }
    int dx, dy, dw, dh;
    DeviceRect(*d, x, y, w, h, dx, dy, dw, dh);
    SourceInfo si;
    si.sf = useSrc ? &ss : nullptr;
    // Source y counts from the bottom row in a bottom-up DIB.
    double top = f.topDown ? sy : double(f.height) - sy - sh;
    double srcH = sh;
    if (!f.topDown && sh < 0) top = double(f.height) - sy;
    if (!Transfer(*d, dx, dy, dw, dh, si, sx, top, sw, srcH, rop)) return 0;
    return h < 0 ? -h : h;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    if (startScan != 0) return 0;  // banded transfers are not used here
    (void)lines;
    StretchDIBits(hdc, x, y, int(w), int(h), sx, sy, int(w), int(h), bits, info, usage, SRCCOPY);
    return int(h);
}
