// The fast row loops onto 0xRRGGBB surfaces: nearest (FastRows) and HALFTONE
// (HalftoneRows), per source kind and raster op, with their SSE2 forms.
#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win32/gdi_blit_parts.h"

namespace orvo::gdi::blit {
namespace {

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
        // A nearest enlargement from separate memory: each row's source span
        // goes through the table once, and is spread to the pixels by permutes.
        // The rectangle's source span and where a row of it goes through the
        // table (readable 16 past it); null when the rows are not spread.
        int s0 = 0, span = 0;
        uint32_t* mapped = nullptr;
        if constexpr (K == SrcKind::Index8 && Code == 0xCC && !Contig) {
            bool spread = j.disjoint && HaveAvx2() && xb - xa >= 15;
            for (int x = xa + 1; x <= xb && spread; ++x) spread = unsigned(xt[x] - xt[x - 1]) <= 1;
            if (spread) {
                s0 = xt[xa];
                span = xt[xb] - s0 + 1;
                thread_local std::vector<uint32_t> scratch;
                if (scratch.size() < size_t(span) + 16) scratch.resize(size_t(span) + 16);
                mapped = scratch.data();
            }
        }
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
                if (mapped) {
                    const uint8_t* const src = srow + s0;
                    int i = j.ramp ? WidenRampAvx2(mapped, src, span, alpha) : 0;
                    for (; i < span; ++i) mapped[i] = device[src[i]];
                    const int n = xb - xa + 1;
                    int x = HaveAvx512() ? SpreadRow512(drow + xa, mapped, xt + xa, n) : 0;
                    x = SpreadRowAvx2(drow + xa, mapped, xt + xa, n, x);
                    for (; x < n; ++x) drow[xa + x] = mapped[xt[xa + x] - s0];
                    continue;
                }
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

// put(k, the run sum of pixel k) for pixels from..n-1 of a row. col holds
// eight readable entries past the last (weight 0 there).
template <int W, class Put>
void EachRunSumW(const TapRuns& r, const uint16_t* __restrict col, size_t from, size_t n, Put put) {
    const uint32_t* w = r.w.data() + from * W;
    for (size_t k = from; k < n; ++k, w += W) {
        const uint16_t* c = col + r.start[k];
        uint32_t g = 0;
        for (int t = 0; t < W; ++t) g += w[t] * c[t];
        put(k, g);
    }
}

template <class Put>
void EachRunSum(const TapRuns& r, const uint16_t* col, size_t from, size_t n, Put put) {
    if (r.width == 2) EachRunSumW<2>(r, col, from, n, put);
    else if (r.width == 4) EachRunSumW<4>(r, col, from, n, put);
    else EachRunSumW<8>(r, col, from, n, put);
}

// out[k] = the run sum of pixel k, for a whole row of the rectangle.
void RunSums(uint32_t* __restrict out, const TapRuns& r, const uint16_t* col, bool avx2) {
    const size_t done = avx2 ? RunSumsAvx2(out, r, col) : 0;
    EachRunSum(r, col, done, r.start.size(), [out](size_t k, uint32_t g) { out[k] = g; });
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
                if (runs.width == 2) {
                    if (runs.lerp) {
                        k = avx512 ? LerpOut512<Code>(out, runs, col, alpha) : 0;
                        k = LerpOutAvx2<Code>(out, runs, col, alpha, k);
                    } else {
                        k = PairsOutAvx2<Code>(out, runs, col, alpha);
                    }
                } else if (runs.slotPixels) {
                    if (runs.slotPixels == 2) {
                        k = avx512 ? SlotOut512<Code, 2>(out, runs, col, alpha) : 0;
                        k = SlotOutAvx2<Code, 2>(out, runs, col, alpha, k);
                    } else {
                        k = avx512 ? SlotOut512<Code, 1>(out, runs, col, alpha) : 0;
                        k = SlotOutAvx2<Code, 1>(out, runs, col, alpha, k);
                    }
                } else {
                    across.resize(size_t(n));
                    RunSums(across.data(), runs, col, avx2);
                    k = GreyOutAvx2<Code>(out, across.data(), n, alpha);
                }
                // The pixels the kernels leave, straight from their runs: their
                // sums stored for another loop to load, a vector load over the
                // scalar stores just made waited until they landed, once a row.
                EachRunSum(runs, col, size_t(k), size_t(n), [&](size_t i, uint32_t g) {
                    out[i] = RopPixel<Code>(Average(g) * 0x010101u, out[i], alpha);
                });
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

}  // namespace

void FastRowsOf(SrcKind kind, uint8_t code, bool contig, bool halftone, const FastJob& j) {
    switch (kind) {
    case SrcKind::Index1: FastRowsFor<SrcKind::Index1>(code, contig, halftone, j); break;
    case SrcKind::Index4: FastRowsFor<SrcKind::Index4>(code, contig, halftone, j); break;
    case SrcKind::Index8: FastRowsFor<SrcKind::Index8>(code, contig, halftone, j); break;
    case SrcKind::Rgb24: FastRowsFor<SrcKind::Rgb24>(code, contig, halftone, j); break;
    case SrcKind::Rgb32: FastRowsFor<SrcKind::Rgb32>(code, contig, halftone, j); break;
    case SrcKind::Fields: FastRowsFor<SrcKind::Fields>(code, contig, halftone, j); break;
    }
}

}  // namespace orvo::gdi::blit
