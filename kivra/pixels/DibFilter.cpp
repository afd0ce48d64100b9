// 3 x 3 neighbourhood filters on 8-bit (gray, 24- and 32-bit byte by byte) and
// 16-bit DIBs.
#include "kivra/pixels/DibFilter.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "kivra/pixels/Dib.h"
#include "platform/win32/background.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The processors this process may run on, not the machine's: a band on a
// thread that shares a processor with another band is waited for, not helped.
int64_t UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The bands' threads spend processors on what they save the caller;
// ORVO_FILTER_BANDS=0 filters on the caller alone, for benchmarks to weigh the two.
bool FilterBands() {
    static const bool on = orvo::BackgroundThreadOn("ORVO_FILTER_BANDS");
    return on;
}

// Helpers the last banded filter found worth their start, and filters done
// without any since: after kRetryAfter of those one helper is tried again.
std::atomic<int> helpersPaid{7};
std::atomic<int> unhelped{0};
constexpr int kRetryAfter = 8;

// The row and column rules shared by every filter: rows above and below are the
// image's own (repeated at its top and bottom); a ROI that touches the left or
// right image edge copies that edge pixel unchanged; fn(above, row, below, out,
// pixels) filters the rest of the ROI's row starting at its first pixel.
//
// Every output row depends on the source alone: with parallel set, a large ROI
// is cut into bands of rows filtered on several threads (the same result).
template <class Fn>
void Engine(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, bool sixteen,
            Fn&& fn, bool parallel = false) {
    DibRows d(dst, dstBits), s(src, srcBits);
    if (!d || !s || d.bitCount != s.bitCount || d.width != s.width || d.height != s.height) return;
    if (sixteen ? s.bitCount != 16 : (s.bitCount != 8 && s.bitCount != 24 && s.bitCount != 32)) return;
    RECT r;
    if (!DibRoi(src, &r, roi)) return;
    int bpp = s.bitCount / 8;
    auto rows = [&](const RECT& band) {
        DibForEachRow2(d, s, band, [&](BYTE* out, BYTE* row, int y) {
            const BYTE* above = s.row(y > 0 ? y - 1 : y) + ptrdiff_t(r.left) * bpp;
            const BYTE* below = s.row(y + 1 < s.height ? y + 1 : y) + ptrdiff_t(r.left) * bpp;
            int x0 = r.left, x1 = r.right;
            if (x0 == 0) {
                std::memcpy(out, row, size_t(bpp));
                ++x0;
            }
            if (x1 == s.width) {
                const ptrdiff_t last = ptrdiff_t(x1 - 1 - r.left) * bpp;
                std::memcpy(out + last, row + last, size_t(bpp));
                --x1;
            }
            if (x1 <= x0) return;
            ptrdiff_t off = ptrdiff_t(x0 - r.left) * bpp;
            fn(above + off, row + off, below + off, out + off, x1 - x0, bpp);
        });
    };
    constexpr int64_t kBandPixels = int64_t(1) << 19;
    constexpr int kBandsPerThread = 4;
    const int64_t pixels = int64_t(r.right - r.left) * (r.bottom - r.top);
    const int threads =
        parallel && FilterBands() ? int(std::min<int64_t>({UsableProcessors(), 8, pixels / kBandPixels})) : 1;
    int wanted = std::min(threads - 1, helpersPaid.load(std::memory_order_relaxed));
    if (threads > 1 && wanted <= 0 && unhelped.fetch_add(1, std::memory_order_relaxed) % kRetryAfter == kRetryAfter - 1)
        wanted = 1;
    if (wanted <= 0) {
        rows(r);
        return;
    }
    // Small bands, each claimed by whichever thread comes first, the caller
    // too: a helper a busy processor does not run leaves its bands to the
    // others instead of holding the caller up at the end.
    const int height = r.bottom - r.top, count = std::min(height, (wanted + 1) * kBandsPerThread);
    std::atomic<int> next{0};
    const auto claim = [&] {
        int claimed = 0;
        for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count; ++claimed) {
            RECT band = r;
            band.top = r.top + int(int64_t(height) * k / count);
            band.bottom = r.top + int(int64_t(height) * (k + 1) / count);
            rows(band);
        }
        return claimed;
    };
    std::vector<std::thread> helpers;
    for (int t = 0; t < wanted; ++t) {
        try {
            helpers.emplace_back(claim);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the others filter its bands
        }
    }
    const int theirs = count - claim();
    for (std::thread& h : helpers) h.join();
    // Helpers that came too late for half their share still cost the caller
    // their start and its wait for them (a busy machine): fewer go next time;
    // one more when they did their share.
    const int share = count * int(helpers.size()) / (int(helpers.size()) + 1);
    helpersPaid.store(2 * theirs >= share ? std::min(int(helpers.size()) + 1, 7) : int(helpers.size()) / 2,
                      std::memory_order_relaxed);
}

// The nine neighbours of one position.
struct N9 {
    int nw, n, ne, w, c, e, sw, s, se;
    int sum8() const { return nw + n + ne + w + e + sw + s + se; }
};

// Reflection about min (the absolute value when min is 0) and the limits.
struct Limits {
    int min, max;
    int reflect(int v) const { return v < min ? 2 * min - v : v; }
    int clamp(int v) const { return v < min ? min : v > max ? max : v; }
    int upper(int v) const { return v > max ? max : v; }
};

// How a 16-bit result is finished: kept, clamped to [min, max], or reflected
// (inside the formula) and limited to max.
enum class Finish { None, Clamp, Upper };

inline int Median9(const N9& v) {
    int a[9] = {v.nw, v.n, v.ne, v.w, v.c, v.e, v.sw, v.s, v.se};
    std::nth_element(a, a + 4, a + 9);
    return a[4];
}

inline int Div9(int v) {
    return v / 9;  // truncates toward zero
}

// One formula per filter id; L carries the reflection of the edge detectors.
#define FILTER_OP(Name, FinishMode, expr)               \
    struct Name {                                       \
        static constexpr Finish finish = FinishMode;    \
        static int calc(const N9& v, const Limits& L) { \
            (void)L;                                    \
            return expr;                                \
        }                                               \
    };

FILTER_OP(OpAverage, Finish::None, Div9(v.sum8() + v.c))
FILTER_OP(OpBlur, Finish::None, (4 * v.c + v.n + v.s + v.w + v.e) >> 3)
FILTER_OP(OpBlurMore, Finish::None, (4 * v.c + 2 * (v.n + v.s + v.w + v.e) + v.nw + v.ne + v.sw + v.se) >> 4)
FILTER_OP(OpSharpen, Finish::Clamp, 5 * v.c - v.n - v.s - v.w - v.e)
FILTER_OP(OpSharpenMore, Finish::Clamp, 9 * v.c - v.sum8())
FILTER_OP(OpSharpenLess, Finish::Clamp, (16 * v.c - v.sum8()) >> 3)
FILTER_OP(OpHorizontal, Finish::Upper, L.reflect(2 * ((v.sw + v.s + v.se) - (v.nw + v.n + v.ne))))
FILTER_OP(OpVertical, Finish::Upper, L.reflect(2 * ((v.ne + v.e + v.se) - (v.nw + v.w + v.sw))))
FILTER_OP(OpLp1, Finish::Upper, L.reflect(4 * v.c - 2 * v.w - v.n - v.s))
FILTER_OP(OpLp2, Finish::Upper, L.reflect(8 * v.c - v.sum8()))
FILTER_OP(OpSobel, Finish::Upper,
          L.reflect((v.ne + 2 * v.e + v.se) - (v.nw + 2 * v.w + v.sw)) +
              L.reflect((v.nw + 2 * v.n + v.ne) - (v.sw + 2 * v.s + v.se)))
FILTER_OP(OpPrewitt, Finish::Upper,
          L.reflect((v.ne + v.e + v.se) - (v.nw + v.w + v.sw)) + L.reflect((v.nw + v.n + v.ne) - (v.sw + v.s + v.se)))
FILTER_OP(OpMaximum, Finish::None, std::max({v.nw, v.n, v.ne, v.w, v.c, v.e, v.sw, v.s, v.se}))
FILTER_OP(OpMinimum, Finish::None, std::min({v.nw, v.n, v.ne, v.w, v.c, v.e, v.sw, v.s, v.se}))
FILTER_OP(OpMedian, Finish::None, Median9(v))
#undef FILTER_OP

// Kirsch: 5 on three neighbours, -3 on the other five, the largest reflected value.
struct OpKirsch {
    static constexpr Finish finish = Finish::Upper;
    static int calc(const N9& v, const Limits& L) {
        int all = v.sum8();
        auto k = [&](int a, int b, int c) { return L.reflect(5 * (a + b + c) - 3 * (all - a - b - c)); };
        return std::max({k(v.nw, v.n, v.ne), k(v.w, v.nw, v.n), k(v.nw, v.w, v.sw), k(v.w, v.sw, v.s)});
    }
};

template <class Op>
void Kernel8(const BYTE* a, const BYTE* r, const BYTE* b, BYTE* out, int count, int step) {
    const Limits L{0, 255};
    for (int i = 0; i < count; ++i) {
        N9 v{a[i - step], a[i], a[i + step], r[i - step], r[i], r[i + step], b[i - step], b[i], b[i + step]};
        out[i] = BYTE(L.clamp(Op::calc(v, L)));
    }
}

template <class Op, bool Signed>
void Kernel16T(const BYTE* a, const BYTE* r, const BYTE* b, BYTE* out, int count, int min, int max) {
    const Limits L{min, max};
    for (int i = 0; i < count; ++i) {
        const BYTE* pa = a + 2 * i;
        const BYTE* pr = r + 2 * i;
        const BYTE* pb = b + 2 * i;
        N9 v{DibRead16<Signed>(pa - 2), DibRead16<Signed>(pa), DibRead16<Signed>(pa + 2),
             DibRead16<Signed>(pr - 2), DibRead16<Signed>(pr), DibRead16<Signed>(pr + 2),
             DibRead16<Signed>(pb - 2), DibRead16<Signed>(pb), DibRead16<Signed>(pb + 2)};
        int x = Op::calc(v, L);
        if (Op::finish == Finish::Clamp) x = L.clamp(x);
        if (Op::finish == Finish::Upper) x = L.upper(x);
        DibWrite16(out + 2 * i, x);
    }
}

template <class Op>
void Kernel16(const BYTE* a, const BYTE* r, const BYTE* b, BYTE* out, int count, BOOL isSigned, int min, int max) {
    if (isSigned) Kernel16T<Op, true>(a, r, b, out, count, min, max);
    else Kernel16T<Op, false>(a, r, b, out, count, min, max);
}

template <class Op>
void Apply8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi) {
    FilterApply8(dst, dstBits, src, srcBits, roi, &Kernel8<Op>);
}

template <class Op>
void Apply16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, BOOL isSigned,
             int min, int max) {
    FilterApply16(dst, dstBits, src, srcBits, roi, &Kernel16<Op>, isSigned, min, max);
}

#define FILTER_ROW(id, Op, flag) \
    { id, &Apply8<Op>, &Apply16<Op>, flag }
const FilterTableEntry kFilters[] = {
    FILTER_ROW(1, OpAverage, 0),    FILTER_ROW(2, OpBlur, 0),        FILTER_ROW(3, OpBlurMore, 0),
    FILTER_ROW(4, OpSharpen, 0),    FILTER_ROW(5, OpSharpenMore, 0), FILTER_ROW(18, OpSharpenLess, 0),
    FILTER_ROW(6, OpHorizontal, 1), FILTER_ROW(7, OpVertical, 1),    FILTER_ROW(8, OpLp1, 1),
    FILTER_ROW(9, OpLp2, 1),        FILTER_ROW(10, OpSobel, 1),      FILTER_ROW(11, OpPrewitt, 1),
    FILTER_ROW(12, OpKirsch, 1),    FILTER_ROW(13, OpMaximum, 0),    FILTER_ROW(14, OpMinimum, 0),
    FILTER_ROW(15, OpMedian, 0),
};
#undef FILTER_ROW

}  // namespace

void FilterApply8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                  FilterKernel8 kernel) {
    if (!kernel) return;
    Engine(dst, dstBits, src, srcBits, roi, false,
           [&](const BYTE* a, const BYTE* r, const BYTE* b, BYTE* out, int pixels, int bpp) {
               kernel(a, r, b, out, pixels * bpp, bpp);
           });
}

void FilterApply16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                   FilterKernel16 kernel, BOOL isSigned, int min, int max) {
    if (!kernel) return;
    Engine(dst, dstBits, src, srcBits, roi, true,
           [&](const BYTE* a, const BYTE* r, const BYTE* b, BYTE* out, int pixels, int) {
               kernel(a, r, b, out, pixels, isSigned, min, max);
           });
}

const FilterTableEntry* FindFilter(int id) {
    for (const FilterTableEntry& f : kFilters)
        if (f.id == id) return &f;
    return nullptr;
}

// ---- Adjustable sharpening ------------------------------------------------

void SharpenApply8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                   int amount) {
    long long a = amount < 0 ? 0 : amount;
    Engine(
        dst, dstBits, src, srcBits, roi, false,
        [&](const BYTE* ra, const BYTE* r, const BYTE* rb, BYTE* out, int pixels, int step) {
            int count = pixels * step;
            for (int i = 0; i < count; ++i) {
                long long s8 = ra[i - step] + ra[i] + ra[i + step] + r[i - step] + r[i + step] + rb[i - step] + rb[i] +
                               rb[i + step];
                long long v = 8 * (a + 32) * r[i] - a * s8;
                out[i] = v < 0 ? 0 : v >= 65536 ? 255 : BYTE(v >> 8);
            }
        },
        true);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Eight 16-bit samples widened to 32 bits.
template <bool Signed>
__attribute__((target("avx2"))) inline __m256i Load8(const BYTE* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return Signed ? _mm256_cvtepi16_epi32(x) : _mm256_cvtepu16_epi32(x);
}

// Eight samples a step in 32-bit lanes; the caller keeps the sums in range (the
// amount) and [min, max] within the samples' type. Returns the samples done.
template <bool Signed>
__attribute__((target("avx2"))) int SharpenRow16Avx2(const BYTE* ra, const BYTE* r, const BYTE* rb, BYTE* out,
                                                     int pixels, int amount, int min, int max) {
    const __m256i centre = _mm256_set1_epi32(8 * (amount + 32)), weight = _mm256_set1_epi32(amount);
    const __m256i lo = _mm256_set1_epi32(min), hi = _mm256_set1_epi32(max);
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const BYTE *a = ra + 2 * i, *m = r + 2 * i, *b = rb + 2 * i;
        const __m256i s8 =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(Load8<Signed>(a - 2), Load8<Signed>(a)),
                                              _mm256_add_epi32(Load8<Signed>(a + 2), Load8<Signed>(m - 2))),
                             _mm256_add_epi32(_mm256_add_epi32(Load8<Signed>(m + 2), Load8<Signed>(b - 2)),
                                              _mm256_add_epi32(Load8<Signed>(b), Load8<Signed>(b + 2))));
        __m256i v = _mm256_srai_epi32(
            _mm256_sub_epi32(_mm256_mullo_epi32(centre, Load8<Signed>(m)), _mm256_mullo_epi32(weight, s8)), 8);
        v = _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
        const __m256i packed = Signed ? _mm256_packs_epi32(v, v) : _mm256_packus_epi32(v, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
    }
    return i;
}

}  // namespace
#endif

void SharpenApply16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                    int amount, BOOL isSigned, int min, int max) {
    long long a = amount < 0 ? 0 : amount;
    // 32-bit lanes hold 8 (a + 32) x 65535 + 8 a x 65535 while a stays below 2000.
    bool wide = false;
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    wide = avx2 && a <= 2000 && min >= (isSigned ? -32768 : 0) && max <= (isSigned ? 32767 : 65535) && min <= max;
#endif
    Engine(
        dst, dstBits, src, srcBits, roi, true,
        [&](const BYTE* ra, const BYTE* r, const BYTE* rb, BYTE* out, int pixels, int) {
            int i = 0;
#if defined(__x86_64__) || defined(__i386__)
            if (wide)
                i = isSigned ? SharpenRow16Avx2<true>(ra, r, rb, out, pixels, int(a), min, max)
                             : SharpenRow16Avx2<false>(ra, r, rb, out, pixels, int(a), min, max);
#endif
            for (; i < pixels; ++i) {
                auto at = [&](const BYTE* row, int k) {
                    const BYTE* p = row + 2 * (i + k);
                    return (long long)(isSigned ? DibRead16<true>(p) : DibRead16<false>(p));
                };
                long long s8 =
                    at(ra, -1) + at(ra, 0) + at(ra, 1) + at(r, -1) + at(r, 1) + at(rb, -1) + at(rb, 0) + at(rb, 1);
                long long v = (8 * (a + 32) * at(r, 0) - a * s8) >> 8;
                DibWrite16(out + 2 * i, int(v < min ? min : v > max ? max : v));
            }
        },
        true);
}

// ---- Custom 3 x 3 ---------------------------------------------------------

namespace {

// multiplier x sum, / divisor (a divisor of 0 divides by nothing), + offset;
// a result past 64 bits (a client's kernel of huge weights) stays at its end.
inline long long Custom(long long sum, int multiplier, int divisor, int offset) {
    long long v = 0;
    if (__builtin_mul_overflow((long long)multiplier, sum, &v))
        v = (multiplier < 0) != (sum < 0) ? LLONG_MIN : LLONG_MAX;
    if (divisor == -1) v = v == LLONG_MIN ? LLONG_MAX : -v;
    else if (divisor != 1 && divisor != 0) v /= divisor;
    long long out = 0;
    if (__builtin_add_overflow(v, (long long)offset, &out)) out = offset < 0 ? LLONG_MIN : LLONG_MAX;
    return out;
}

inline BYTE Clamp8(long long v) { return BYTE(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void Filter33Table8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                    const int c[9], int multiplier, int divisor, int offset) {
    if (!c) return;
    static thread_local long long table[9][256];
    for (int k = 0; k < 9; ++k)
        for (int v = 0; v < 256; ++v) table[k][v] = (long long)c[k] * v;
    Engine(dst, dstBits, src, srcBits, roi, false,
           [&](const BYTE* a, const BYTE* r, const BYTE* b, BYTE* out, int pixels, int step) {
               int count = pixels * step;
               for (int i = 0; i < count; ++i) {
                   long long sum = table[0][a[i - step]] + table[1][a[i]] + table[2][a[i + step]] +
                                   table[3][r[i - step]] + table[4][r[i]] + table[5][r[i + step]] +
                                   table[6][b[i - step]] + table[7][b[i]] + table[8][b[i + step]];
                   out[i] = Clamp8(Custom(sum, multiplier, divisor, offset));
               }
           });
}

void Filter33Direct8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                     const int c[9], int multiplier, int divisor, int offset) {
    if (!c) return;
    Engine(dst, dstBits, src, srcBits, roi, false,
           [&](const BYTE* a, const BYTE* r, const BYTE* b, BYTE* out, int pixels, int step) {
               int count = pixels * step;
               for (int i = 0; i < count; ++i) {
                   long long sum =
                       (long long)c[0] * a[i - step] + (long long)c[1] * a[i] + (long long)c[2] * a[i + step] +
                       (long long)c[3] * r[i - step] + (long long)c[4] * r[i] + (long long)c[5] * r[i + step] +
                       (long long)c[6] * b[i - step] + (long long)c[7] * b[i] + (long long)c[8] * b[i + step];
                   out[i] = Clamp8(Custom(sum, multiplier, divisor, offset));
               }
           });
}

void Filter33Apply16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                     const int c[9], int multiplier, int divisor, int offset, BOOL isSigned, int min, int max) {
    if (!c) return;
    Engine(dst, dstBits, src, srcBits, roi, true,
           [&](const BYTE* ra, const BYTE* r, const BYTE* rb, BYTE* out, int pixels, int) {
               for (int i = 0; i < pixels; ++i) {
                   const BYTE* rows[3] = {ra, r, rb};
                   long long sum = 0;
                   for (int k = 0; k < 9; ++k) {
                       const BYTE* p = rows[k / 3] + 2 * (i + k % 3 - 1);
                       sum += (long long)c[k] * (isSigned ? DibRead16<true>(p) : DibRead16<false>(p));
                   }
                   long long v = Custom(sum, multiplier, divisor, offset);
                   DibWrite16(out + 2 * i, int(v < min ? min : v > max ? max : v));
               }
           });
}
