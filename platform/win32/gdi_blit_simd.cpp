// The AVX2 and AVX-512 row kernels, each compiled for its own target and
// picked at run time (HaveAvx2, HaveAvx512); the callers keep the plainer forms.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi_blit_parts.h"

namespace orvo::gdi::blit {

// Whole-row copies the image paths spend most of a paint in. AVX2 where the
// processor has it (picked once); the callers keep an SSE2 or scalar form.
#if defined(__x86_64__) || defined(__i386__)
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

// out[x] = row[at[x] - at[0]] where at steps by 0 or 1 (a nearest enlargement):
// the eight (sixteen) pixels of a block come from the eight (sixteen) at
// their first's column, picked by a dword permute. Return the pixels done.
ORVO_AVX2 int SpreadRowAvx2(uint32_t* __restrict out, const uint32_t* __restrict row, const int* __restrict at, int n,
                            int from) {
    int x = from;
    for (; x + 8 <= n; x += 8) {
        const int b = at[x] - at[0];
        const __m256i idx =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + x)), _mm256_set1_epi32(at[x]));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permutevar8x32_epi32(v, idx));
    }
    return x;
}
#else
int WidenRampAvx2(uint32_t*, const uint8_t*, int, uint32_t) { return 0; }
int CopyRgb32Avx2(uint32_t*, const uint8_t*, int, uint32_t) { return 0; }
int SpreadRowAvx2(uint32_t*, const uint32_t*, const int*, int, int from) { return from; }
#endif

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

ORVO_AVX512 int SpreadRow512(uint32_t* __restrict out, const uint32_t* __restrict row, const int* __restrict at,
                             int n) {
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const int b = at[x] - at[0];
        const __m512i idx = _mm512_sub_epi32(_mm512_loadu_si512(at + x), _mm512_set1_epi32(at[x]));
        // (Masked: GCC 12 takes the plain permute's undefined source for uninitialised.)
        _mm512_storeu_si512(out + x, _mm512_maskz_permutexvar_epi32(0xFFFF, idx, _mm512_loadu_si512(row + b)));
    }
    return x;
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
#else
int SpreadRow512(uint32_t*, const uint32_t*, const int*, int) { return 0; }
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

// The raster ops' forms HalftoneRows calls.
#define ORVO_BLIT_KERNELS(Code)                                                                   \
    template int GreyOutAvx2<Code>(uint32_t*, const uint32_t*, int, uint32_t);                    \
    template int PairsOutAvx2<Code>(uint32_t*, const TapRuns&, const uint16_t*, uint32_t);        \
    template int LerpOutAvx2<Code>(uint32_t*, const TapRuns&, const uint16_t*, uint32_t, int);    \
    template int SlotOutAvx2<Code, 1>(uint32_t*, const TapRuns&, const uint16_t*, uint32_t, int); \
    template int SlotOutAvx2<Code, 2>(uint32_t*, const TapRuns&, const uint16_t*, uint32_t, int); \
    template int LerpOut512<Code>(uint32_t*, const TapRuns&, const uint16_t*, uint32_t);          \
    template int SlotOut512<Code, 1>(uint32_t*, const TapRuns&, const uint16_t*, uint32_t);       \
    template int SlotOut512<Code, 2>(uint32_t*, const TapRuns&, const uint16_t*, uint32_t);
ORVO_BLIT_KERNELS(0xCC)
ORVO_BLIT_KERNELS(0x88)
ORVO_BLIT_KERNELS(0xEE)
ORVO_BLIT_KERNELS(0x66)
#undef ORVO_BLIT_KERNELS

}  // namespace orvo::gdi::blit
