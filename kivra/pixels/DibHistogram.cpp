// Histograms, scanline statistics and contrast-limited adaptive equalisation.
#include "kivra/pixels/DibHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "kivra/pixels/Dib.h"
#include "platform/win32/dib_stride.h"

// ---- Histograms -----------------------------------------------------------

void DibHistogram8(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD counts[256]) {
    DibRows d(info, bits);
    if (!counts || !d || d.bitCount != 8) return;
    // Cleared before the ROI is resolved, so a ROI that DibRoi refuses yields all zeros, while a
    // wrong depth or missing bits returns above with the caller's counters unchanged.
    std::memset(counts, 0, 256 * sizeof(DWORD));
    RECT r;
    if (!DibRoi(info, &r, roi)) return;
    int n = r.right - r.left;
    DibForEachRow(d, r, [&](BYTE* p, int) {
        for (int i = 0; i < n; ++i) ++counts[p[i]];
    });
}

// Spreads the range lo to hi evenly over n counters. Samples outside the range are dropped, so the
// counters may add up to less than the ROI's pixels.
void DibHistogram16(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD* counts, int n, int lo, int hi,
                    BOOL isSigned) {
    DibRows d(info, bits);
    if (!counts || !d || d.bitCount != 16) return;
    if (n == 0) n = 256;
    RECT r;
    // Computed in 64 bits because hi - lo + 1 can pass the int range when the limits lie far
    // apart.
    long long span = (long long)hi - lo + 1;
    // Unlike the 8-bit version, a refused ROI leaves counts as it was, since the clearing comes
    // after this test.
    if (n < 0 || span <= 0 || !DibRoi(info, &r, roi)) return;
    std::memset(counts, 0, size_t(n) * sizeof(DWORD));
    int w = r.right - r.left;
    DibForEachRow(d, r, [&](BYTE* p, int) {
        for (int i = 0; i < w; ++i, p += 2) {
            uint16_t s;
            std::memcpy(&s, p, 2);
            int v = isSigned ? int(int16_t(s)) : int(s);
            // The product is formed before the division to keep precision, and v - lo is at most
            // span - 1, so the index stays below n. With lo 0, hi 4095 and n 256, sample 16 goes
            // to counter 1 and 4095 to 4095 * 256 / 4096 = 255.
            if (v >= lo && v <= hi) ++counts[(long long)(v - lo) * n / span];
        }
    });
}

void DibHistogramRgb(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD counts[768]) {
    DibRows d(info, bits);
    if (!counts || !d || (d.bitCount != 24 && d.bitCount != 32)) return;
    std::memset(counts, 0, 768 * sizeof(DWORD));
    RECT r;
    if (!DibRoi(info, &r, roi)) return;
    int n = r.right - r.left, bpp = d.bytesPerPixel();
    DibForEachRow(d, r, [&](BYTE* p, int) {
        for (int i = 0; i < n; ++i, p += bpp) {
            // DIB pixels are stored blue, green, red, so counters 0-255 hold red, 256-511 green
            // and 512-767 blue. A fourth byte in 32-bit pixels is skipped by the step of bpp.
            ++counts[p[2]];
            ++counts[256 + p[1]];
            ++counts[512 + p[0]];
        }
    });
}

// Picks the variant by depth, so counts must have room for 256 entries at 8 bits and 768 at 24 or
// 32. For 16-bit images nothing is written, as DibHistogram16 needs a range and a bin count that
// this signature lacks.
void DibHistogram(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD* counts) {
    if (!info) return;
    int b = info->bmiHeader.biBitCount;
    if (b == 8) DibHistogram8(info, bits, roi, counts);
    else if (b == 24 || b == 32) DibHistogramRgb(info, bits, roi, counts);
}

// ---- Scanline statistics ----------------------------------------------------

namespace {

// Calls fn(value) for every pixel under the runs, clipped as DibReadRun clips.
template <class Fn>
int ForEachRunPixel(const BITMAPINFO* info, const void* bits, BOOL isSigned, const LONG* runs, int runCount, int dx,
                    int dy, Fn&& fn) {
    if (!info || !bits || !runs || runCount <= 0) return 0;
    int b = info->bmiHeader.biBitCount;
    if (b != 8 && b != 16 && b != 24 && b != 32) return 0;
    int width = info->bmiHeader.biWidth;
    // One image row at two bytes a pixel, the size of a 16-bit sample; the other depths are read
    // back below as one byte per pixel.
    std::vector<BYTE> buf(size_t(width > 0 ? width : 0) * 2);
    int total = 0;
    for (int i = 0; i < runCount; ++i) {
        // Each run is a triple of x, y and length. The offsets are added in 64 bits so that a
        // large dx or dy cannot wrap round to a valid position.
        long long x = (long long)runs[3 * i] + dx, y = (long long)runs[3 * i + 1] + dy;
        long long len = runs[3 * i + 2];
        if (y < INT32_MIN || y > INT32_MAX || len <= 0) continue;
        // Clip here first so the buffer never needs more than one row.
        if (x < 0) len += x, x = 0;
        // With a width of 100, a run at x = -3 of length 10 has become x = 0, length 7, and one at
        // x = 95 of length 10 is cut to 5. Runs wholly outside end with len <= 0 and are skipped.
        if (x + len > width) len = width - x;
        if (len <= 0) continue;
        int got = DibReadRun(info, bits, int(x), int(y), int(len), buf.data());
        for (int k = 0; k < got; ++k) {
            double v;
            if (b == 16) {
                uint16_t s;
                std::memcpy(&s, &buf[2 * size_t(k)], 2);
                v = isSigned ? double(int16_t(s)) : double(s);
            } else {
                v = buf[size_t(k)];
            }
            fn(v);
        }
        // Counts the pixels delivered, not those requested; where runs overlap, a pixel is visited
        // and counted once per run.
        total += got;
    }
    return total;
}

}  // namespace

int DibScanlinesSum(const BITMAPINFO* info, const void* bits, BOOL isSigned, const LONG* runs, int runCount, int dx,
                    int dy, double* sum) {
    double s = 0;
    int count = ForEachRunPixel(info, bits, isSigned, runs, runCount, dx, dy, [&](double v) { s += v; });
    if (sum) *sum = s;
    return count;
}

// Takes two passes over the runs: the first gives the mean, the second sums the squared distances
// from it. The divisor is count, not count - 1, so values 2 and 4 give 1. Without any pixel both
// results are 0.
int DibScanlinesStdDev(const BITMAPINFO* info, const void* bits, BOOL isSigned, const LONG* runs, int runCount, int dx,
                       int dy, double* sum, double* deviation) {
    double s = 0;
    int count = DibScanlinesSum(info, bits, isSigned, runs, runCount, dx, dy, &s);
    double dev = 0;
    // A signed region whose values cancel out (sum 0) still has its deviation.
    if (count > 0) {
        double mean = s / count, sq = 0;
        ForEachRunPixel(info, bits, isSigned, runs, runCount, dx, dy, [&](double v) { sq += (v - mean) * (v - mean); });
        dev = std::sqrt(sq / count);
    }
    if (sum) *sum = s;
    if (deviation) *deviation = dev;
    return count;
}

// ---- Adaptive equalisation --------------------------------------------------

namespace {

void ClipHistogram(std::vector<long long>& h, long long limit) {
    long long bins = (long long)h.size();
    long long excess = 0;
    for (long long c : h)
        if (c > limit) excess += c - limit;
    // Every bin is first offered an equal part of the excess. Counts {10, 2, 1, 3} with limit 5
    // have excess 5, increment 1 and upper 4; this loop makes them {5, 3, 2, 4} with 2 left, and
    // the loop after it ends at {5, 4, 3, 4}.
    long long increment = excess / bins, upper = limit - increment;
    for (long long& c : h) {
        if (c > limit) {
            c = limit;
        } else if (c > upper) {
            excess -= c - upper;
            c = limit;
        } else {
            excess -= increment;
            c += increment;
        }
    }
    // Spread what is left; stop when no bin can take more (a limit below the
    // mean count would otherwise never run out of excess).
    while (excess > 0) {
        long long before = excess;
        for (long long start = 0; start < bins && excess > 0; ++start) {
            // Spaces the remaining units over the whole histogram instead of filling the low bins
            // first: 3 units in 128 bins go 42 bins apart. The step is worked out anew for each
            // start because excess shrinks.
            long long step = bins / excess;
            if (step < 1) step = 1;
            for (long long i = start; i < bins && excess > 0; i += step)
                if (h[size_t(i)] < limit) {
                    ++h[size_t(i)];
                    --excess;
                }
        }
        if (excess == before) break;
    }
}

// Rows of T with a stride in elements; read() turns a stored element into a value.
template <class T, class Read>
int ClaheCore(T* dst, const T* src, ptrdiff_t stride, int width, int height, int min, int max, int rx, int ry, int bins,
              float clipLimit, Read read) {
    // Exactly 1 means no equalisation: success is returned and dst is not written.
    if (clipLimit == 1.0f) return 0;
    if (bins <= 0) bins = 128;
    int xs = width / rx, ys = height / ry;
    if (xs <= 0 || ys <= 0) return 0;  // no region to equalise
    long long p = (long long)xs * ys;
    long long limit = 16384;
    if (clipLimit > 0) {
        // A positive clipLimit is a multiple of the mean count per bin: 64 x 64 regions with 128
        // bins and 2.0 give 2 * 4096 / 128 = 64. Zero or a negative value keeps the fixed limit
        // above.
        limit = (long long)(clipLimit * float(p) / float(bins));
        if (limit < 1) limit = 1;
    }
    try {
        int range = max - min;
        std::vector<int> binOf(size_t(range) + 1);
        // The + 1 keeps the highest bin below bins: a range of 255 with 128 bins gives div 2, and
        // 255 / 2 = 127.
        int div = range / bins + 1;
        for (int v = 0; v <= range; ++v) binOf[size_t(v)] = v / div;
        auto bin = [&](const T* at) {
            int v = read(*at);
            // Samples outside [min, max] count as the nearer limit; without this the index into
            // binOf could leave the table.
            v = v < min ? min : v > max ? max : v;
            return binOf[size_t(v - min)];
        };

        std::vector<int> maps(size_t(rx) * ry * bins);
        std::vector<long long> h(static_cast<size_t>(bins));
        float scale = float(max - min) / float(p);
        for (int gy = 0; gy < ry; ++gy)
            for (int gx = 0; gx < rx; ++gx) {
                std::fill(h.begin(), h.end(), 0);
                for (int y = gy * ys; y < (gy + 1) * ys; ++y) {
                    const T* row = src + stride * y;
                    for (int x = gx * xs; x < (gx + 1) * xs; ++x) ++h[size_t(bin(row + x))];
                }
                ClipHistogram(h, limit);
                int* map = &maps[(size_t(gy) * rx + gx) * bins];
                long long s = 0;
                for (int i = 0; i < bins; ++i) {
                    s += h[size_t(i)];
                    // The running total of the clipped histogram becomes the output level. For 0
                    // to 255 and 4096 pixels, a total of 2048 gives 127.5, cut to 127.
                    int v = int(float(min) + scale * float(s));
                    map[i] = v > max ? max : v;
                }
            }

        auto mapOf = [&](int gx, int gy) { return &maps[(size_t(gy) * rx + gx) * bins]; };
        int y0 = 0;
        // The output is walked in tiles that run between region centres, hence one more tile than
        // regions each way and half-size tiles at the borders. For 8 regions of 32 rows that is
        // 16, seven times 32, and 16. All maps are complete by now and each pixel is read before
        // it is written, so dst may be the same buffer as src.
        for (int by = 0; by <= ry; ++by) {
            int h2 = (by == 0 || by == ry) ? ys / 2 : ys;
            // At the image border there is no region beyond, so both neighbours are the same one
            // and the blend in that direction has no effect.
            int up = by == 0 ? 0 : by - 1, down = by == ry ? ry - 1 : by;
            int x0 = 0;
            for (int bx = 0; bx <= rx; ++bx) {
                int w2 = (bx == 0 || bx == rx) ? xs / 2 : xs;
                int left = bx == 0 ? 0 : bx - 1, right = bx == rx ? rx - 1 : bx;
                const int* lu = mapOf(left, up);
                const int* ru = mapOf(right, up);
                const int* lb = mapOf(left, down);
                const int* rb = mapOf(right, down);
                long long area = (long long)w2 * h2;
                // Dividing by area becomes a shift when area is a power of two, 10 for 32 x 32; -1
                // selects the division. An area of 0 never reaches it, because one of the loops
                // below is then empty.
                int shift = -1;
                if (area > 0 && (area & (area - 1)) == 0)
                    for (shift = 0; (1LL << shift) < area; ++shift) {}
                for (int y = 0; y < h2; ++y) {
                    const T* srow = src + stride * (y0 + y) + x0;
                    T* drow = dst + stride * (y0 + y) + x0;
                    for (int x = 0; x < w2; ++x) {
                        int b = bin(srow + x);
                        // Bilinear blend of the four maps' values for this bin, with weights that
                        // add up to area. In a 4 x 4 tile at x = 2, y = 0, with lu 100 and ru 200,
                        // num is 4 * (2 * 100 + 2 * 200) = 2400, and 2400 / 16 = 150.
                        long long num = (long long)(h2 - y) * ((long long)(w2 - x) * lu[b] + (long long)x * ru[b]) +
                                        (long long)y * ((long long)(w2 - x) * lb[b] + (long long)x * rb[b]);
                        long long v = shift >= 0 ? (num >> shift) : num / area;
                        drow[x] = T(v);
                    }
                }
                x0 += w2;
            }
            y0 += h2;
        }
    } catch (const std::bad_alloc&) {
        // All the vectors are allocated before the first output pixel, so dst is untouched when
        // this is returned.
        return -8;
    }
    return 0;
}

// Accepts 2 to 16 regions each way. 0 means go on; callers pass any other value straight back as
// their own result.
int CommonChecks(int rx, int ry) {
    if (rx > 16) return -1;
    if (ry > 16) return -2;
    if (rx < 2 || ry < 2) return -7;
    return 0;
}

}  // namespace

int Clahe8(BYTE* dst, const BYTE* src, int width, int height, int min, int max, int regionsX, int regionsY, int bins,
           float clipLimit) {
    if (int e = CommonChecks(regionsX, regionsY)) return e;
    // Only the low byte of each limit counts, and it is taken before the comparison: a max of 256
    // becomes 0 and ends in -6.
    min &= 0xFF;
    max &= 0xFF;
    if (min >= max) return -6;
    if (!dst || !src || width <= 0 || height <= 0) return 0;
    ptrdiff_t stride = ptrdiff_t(orvo::DibRowStride(width, 8));
    return ClaheCore(dst, src, stride, width, height, min, max, regionsX, regionsY, bins, clipLimit,
                     [](BYTE v) { return int(v); });
}

// Rows are taken as packed, width samples apart, and the regions must divide the image exactly: a
// width of 100 with 8 regions leaves 4 over and returns -3.
int Clahe16(WORD* dst, const WORD* src, int width, int height, int min, int max, int regionsX, int regionsY, int bins,
            float clipLimit) {
    if (int e = CommonChecks(regionsX, regionsY)) return e;
    if (width % regionsX || width < regionsX) return -3;
    if (height % regionsY || height < regionsY) return -4;
    if (min >= max) return -6;
    if (!dst || !src) return 0;
    // Unsigned images above 32767 are read unsigned so that every sample has a bin.
    if (max > 32767)
        return ClaheCore(dst, src, width, width, height, min, max, regionsX, regionsY, bins, clipLimit,
                         [](WORD v) { return int(v); });
    // Samples are read as signed here; a negative result is stored by its low 16 bits, so -5 is
    // written as 65531.
    return ClaheCore(dst, src, width, width, height, min, max, regionsX, regionsY, bins, clipLimit,
                     [](WORD v) { return int(int16_t(v)); });
}

int DibEqualizeAdaptive8(const BITMAPINFO* src, const void* srcBits, BITMAPINFO* dst, void* dstBits) {
    DibRows s(src, srcBits), d(dst, dstBits);
    if (!s || s.bitCount != 8 || !d || d.bitCount != 8 || d.width != s.width || d.height != s.height) return -9;
    // An image under 8 pixels wide or high has no whole region, so the call returns 0 without
    // writing dst.
    return Clahe8(static_cast<BYTE*>(dstBits), static_cast<const BYTE*>(srcBits), s.width, s.height, 0, 255, 8, 8, 128,
                  2.0f);
}

int DibEqualizeAdaptive16(const BITMAPINFO* src, const void* srcBits, BITMAPINFO* dst, void* dstBits, int min,
                          int max) {
    DibRows s(src, srcBits), d(dst, dstBits);
    if (!s || s.bitCount != 16 || !d || d.bitCount != 16 || d.width != s.width || d.height != s.height) return -9;
    // With 8 regions across, Clahe16 accepts only widths that are multiples of 8. Such rows are
    // multiples of 16 bytes and need no DIB padding, which is why its packed stride fits here;
    // changing the region count would affect that.
    return Clahe16(static_cast<WORD*>(dstBits), static_cast<const WORD*>(srcBits), s.width, s.height, min, max, 8, 8,
                   128, 2.0f);
}
