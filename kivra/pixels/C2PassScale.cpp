/*
 * Resizes a bitmap with a filter kernel in two passes, first along the rows into a temporary image
 * and then down the columns. BuildContributions works out for one axis which source pixels feed an
 * output position and with what weights, and both passes apply such a table. DibScaleTwoPass picks
 * the sample type from the bit depth; DibResampleImage sits on top, decides between filtering and
 * plain resampling and makes the target section.
 */
#include "kivra/pixels/C2PassScale.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/win32/dib_stride.h"

// Describes a pixel format to the passes: Sample is how one channel is stored, kChannels how many
// samples lie side by side in a pixel.
struct CDataBYTE {
    using Sample = uint8_t;
    static constexpr int kChannels = 1;
};
struct CDataWORD {
    using Sample = uint16_t;
    static constexpr int kChannels = 1;
};
// Signed, so that a stored -5 enters the sums as -5 and not as 65531.
struct CDataInt16 {
    using Sample = int16_t;
    static constexpr int kChannels = 1;
};
// The channels are summed separately, so their order in memory does not matter to the passes.
struct CDataRGB_UBYTE {
    using Sample = uint8_t;
    static constexpr int kChannels = 3;
};
// The fourth byte is filtered exactly like the three others.
struct CDataRGBA_UBYTE {
    using Sample = uint8_t;
    static constexpr int kChannels = 4;
};

namespace {

// One output position: source indexes first..first + count - 1 and their weights
// at weights[i * window]. Built once per pass, shared by every row or column.
struct Contributions {
    // Row length of the weights table; an output position may use fewer entries, and count says
    // how many.
    int window = 0;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<double> weights;

    const double* WeightsOf(int i) const { return weights.data() + size_t(i) * window; }
};

// Fills the table for n output positions over s source pixels. False for an empty axis or when
// memory runs out.
bool BuildContributions(Contributions* c, int n, int s, const CGenericFilter& filter) {
    if (n <= 0 || s <= 0) return false;
    double scale = double(n) / double(s);
    double width = filter.GetWidth();
    double fscale = 1.0;
    if (scale < 1.0) {
        // Shrinking widens the kernel so that every source pixel contributes.
        width = width / scale;
        // Halving 8 pixels to 4 with a kernel half-width of 1 gives scale 0.5, width 2 and a
        // window of 5; output 1 is centred on source 2 and takes pixels 0 to 4.
        fscale = scale;
    }
    double window = 2.0 * std::ceil(width) + 1.0;
    // A window wider than the source adds nothing but zero weights.
    if (window > 2.0 * s + 1.0) window = 2.0 * s + 1.0;
    c->window = int(window);
    try {
        c->first.assign(size_t(n), 0);
        c->count.assign(size_t(n), 0);
        c->weights.assign(size_t(n) * size_t(c->window), 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // Output 0 falls exactly on source 0, with no half-pixel shift.
        double center = double(i) / scale;
        int left = int(std::floor(center - width));
        if (left < 0) left = 0;
        int right = int(std::ceil(center + width));
        if (right > s - 1) right = s - 1;
        // Rounding outward on both sides can give one pixel too many. With width 1 and centre 2.5
        // the range is 1 to 4, but the window is 3; pixel 1 lies 1.5 away, outside the kernel, and
        // is dropped.
        if (right - left + 1 > c->window) {
            if (left < s) ++left;
            else --right;
        }
        // Keeps the writes below inside this position's row of the table.
        if (right - left + 1 > c->window) right = left + c->window - 1;
        double* w = c->weights.data() + size_t(i) * c->window;
        double sum = 0.0;
        int k = 0;
        for (int j = left; j <= right; ++j, ++k) {
            // Distances are shrunk by the same factor that widened the kernel: at scale 0.5 a
            // pixel 2 away is evaluated at 1.
            w[k] = fscale * filter.Filter(fscale * (center - double(j)));
            sum += w[k];
        }
        if (sum > 0.0) {
            // Makes the weights add up to 1, so a flat area keeps its value even where the image
            // border cuts the kernel off.
            for (int m = 0; m < k; ++m) w[m] /= sum;
        } else if (k > 0) {
            // No weight at all (Blackman is 0 at its edge, half-way between two
            // pixels): the nearest source pixel, never a black output.
            int nearest = int(std::floor(center + 0.5));
            if (nearest < left) nearest = left;
            if (nearest > right) nearest = right;
            w[nearest - left] = 1.0;
        }
        c->first[size_t(i)] = left;
        c->count[size_t(i)] = k;
    }
    return true;
}

// Truncation toward zero, low bits kept; the int range bounds only guard the
// conversion itself.
template <class S>
inline S StoreSample(float v) {
    // Written as a negated comparison so that NaN is caught here too.
    if (!(v > -2147483648.0f)) v = -2147483648.0f;
    // The largest float below 2 to the 31st; the next one up would not fit an int32_t.
    if (v > 2147483520.0f) v = 2147483520.0f;
    return S(int32_t(v));
}

}  // namespace

// Changes only the width, so both images need the same height. Reports progress from 0 up to 49; a
// callback that returns false ends the pass with the target partly written.
template <class T>
bool C2PassScale<T>::HorizontalPass(const DibRows& src, const DibRows& dst) {
    using S = typename T::Sample;
    constexpr int C = T::kChannels;
    if (!m_filter || src.height != dst.height) return false;
    Contributions c;
    if (!BuildContributions(&c, dst.width, src.width, *m_filter)) return false;
    const int n = dst.width;
    // Rows are taken four at a time: four independent sums per tap keep the
    // processor busy where one sum would wait on its own previous addition.
    constexpr int R = 4;
    for (int y0 = 0; y0 < src.height; y0 += R) {
        const int rows = src.height - y0 < R ? src.height - y0 : R;
        const S* in[R];
        S* out[R];
        for (int r = 0; r < R; ++r) {
            // In a short last batch the spare slots repeat the batch's first row, so the fixed
            // loop over R reads valid memory. With 10 rows the last batch holds rows 8 and 9 and
            // reads row 8 twice more; only real rows are stored.
            const int y = y0 + (r < rows ? r : 0);
            in[r] = reinterpret_cast<const S*>(src.row(y));
            out[r] = reinterpret_cast<S*>(dst.row(y));
        }
        for (int r = 0; r < rows; ++r)
            if (m_progress && !m_progress(m_user, int(double(y0 + r) / src.height * 50.0))) return false;
        for (int i = 0; i < n; ++i) {
            const double* w = c.WeightsOf(i);
            const size_t first = size_t(c.first[size_t(i)]) * C;
            const int cnt = c.count[size_t(i)];
            float acc[R][C] = {};
            for (int k = 0; k < cnt; ++k) {
                const double wk = w[k];
                const size_t at = first + size_t(k) * C;
                for (int r = 0; r < R; ++r)
                    for (int ch = 0; ch < C; ++ch) acc[r][ch] += float(in[r][at + ch]) * wk;
            }
            for (int r = 0; r < rows; ++r)
                for (int ch = 0; ch < C; ++ch) out[r][size_t(i) * C + ch] = StoreSample<S>(acc[r][ch]);
        }
    }
    return true;
}

// Changes only the height and needs equal widths. Progress goes on from 50, up to 99.
template <class T>
bool C2PassScale<T>::VerticalPass(const DibRows& src, const DibRows& dst) {
    using S = typename T::Sample;
    constexpr int C = T::kChannels;
    if (!m_filter || src.width != dst.width) return false;
    Contributions c;
    if (!BuildContributions(&c, dst.height, src.height, *m_filter)) return false;
    const size_t samples = size_t(dst.width) * C;
    // One output row of sums, reused for all rows. The non-throwing form turns a lack of memory
    // into a false result.
    std::unique_ptr<float[]> acc(new (std::nothrow) float[samples]);
    if (!acc) return false;
    for (int i = 0; i < dst.height; ++i) {
        if (m_progress && !m_progress(m_user, 50 + int(double(i) / dst.height * 50.0))) return false;
        // Row by row over the contributing source rows: the same sums as column by
        // column, in the same order per sample, but reading memory in sequence.
        for (size_t x = 0; x < samples; ++x) acc[x] = 0.0f;
        const double* w = c.WeightsOf(i);
        for (int k = 0, cnt = c.count[size_t(i)]; k < cnt; ++k) {
            const S* in = reinterpret_cast<const S*>(src.row(c.first[size_t(i)] + k));
            const double wk = w[k];
            float* a = acc.get();
            for (size_t x = 0; x < samples; ++x) a[x] += float(in[x]) * wk;
        }
        S* out = reinterpret_cast<S*>(dst.row(i));
        for (size_t x = 0; x < samples; ++x) out[x] = StoreSample<S>(acc[x]);
    }
    return true;
}

// The pass bodies are visible only in this source, so other sources can link to just these five
// formats. A new format needs its struct and a line here.
template class C2PassScale<CDataBYTE>;
template class C2PassScale<CDataWORD>;
template class C2PassScale<CDataInt16>;
template class C2PassScale<CDataRGB_UBYTE>;
template class C2PassScale<CDataRGBA_UBYTE>;

// Lays rows over a plain buffer, which must hold stride times height bytes and outlive the result.
// DIB rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
DibRows DibRowsOfBuffer(BYTE* buffer, int width, int height, int bitCount) {
    DibRows r;
    r.first = buffer;
    r.width = width;
    r.height = height;
    r.bitCount = bitCount;
    r.stride = int(orvo::DibRowStride(width, bitCount));
    r.step = r.stride;
    return r;
}

namespace {
// The temporary image has the target's width and the source's height: going from 100 x 80 to 50 x
// 40 it is 50 x 80. The order of the passes depends on that shape.
template <class T>
bool RunPasses(const DibRows& s, const DibRows& d, const CGenericFilter* filter) {
    std::vector<BYTE> temp;
    DibRows t;
    try {
        size_t stride = size_t(orvo::DibRowStride(d.width, s.bitCount));
        temp.resize(stride * size_t(s.height));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    t = DibRowsOfBuffer(temp.data(), d.width, s.height, s.bitCount);
    C2PassScale<T> scaler(filter);
    return scaler.HorizontalPass(s, t) && scaler.VerticalPass(t, d);
}
}  // namespace

BOOL DibScaleTwoPass(const BITMAPINFO* src, const void* srcBits, BITMAPINFO* dst, void* dstBits,
                     const CGenericFilter* filter, BOOL isSigned) {
    if (!src || !dst || !srcBits || !dstBits || !filter) return FALSE;
    DibRows s(src, srcBits), d(dst, dstBits);
    if (!s || !d || s.bitCount != d.bitCount) return FALSE;
    // Other encodings than BI_RGB pass only at 32 bits. A 16-bit sample is filtered as one number,
    // which would mix up colour fields packed by masks.
    if (src->bmiHeader.biCompression != BI_RGB && src->bmiHeader.biBitCount != 32) return FALSE;
    switch (s.bitCount) {
    case 8: return RunPasses<CDataBYTE>(s, d, filter);
    // The sign matters only at this depth; the other formats ignore isSigned.
    case 16: return isSigned ? RunPasses<CDataInt16>(s, d, filter) : RunPasses<CDataWORD>(s, d, filter);
    case 24: return RunPasses<CDataRGB_UBYTE>(s, d, filter);
    case 32: return RunPasses<CDataRGBA_UBYTE>(s, d, filter);
    default: return FALSE;
    }
}

#include "kivra/pixels/DibTransform.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/windows.h"

void ResampleTargetSize(int* width, int* height, int currentWidth, int currentHeight, BOOL keepAspect) {
    if (!width || !height || !keepAspect || currentWidth <= 0 || currentHeight <= 0) return;
    // 64 bits, so that the products of two int sizes below cannot overflow.
    int64_t W = *width, H = *height;
    // Shrinks one side of the requested box to fit the current shape. A 400 x 200 image asked for
    // at 100 x 100 becomes 100 x 50, at 100 x 20 it becomes 40 x 20. Very flat images are held at
    // 2 pixels.
    if (H * currentWidth < W * currentHeight) W = H * currentWidth / currentHeight;
    else H = W * currentHeight / currentWidth;
    *width = int(W < 2 ? 2 : W);
    *height = int(H < 2 ? 2 : H);
}

// Returns a new section that the caller owns, or 0 on failure.
HBITMAP DibResampleImage(const BITMAPINFO* src, const void* srcBits, int width, int height, int filter, BOOL isGray,
                         BOOL isSigned) {
    DibRows s(src, srcBits);
    if (!s || width <= 0 || height <= 0) return 0;
    const int bits = s.bitCount;
    // Pixels of 8 bits that are not grey are palette indexes, and an average of two indexes would
    // name an unrelated colour; these go to the plain resampling.
    bool filtered = filter != 0 /* plain */ && (bits > 16 || ((bits == 8 || bits == 16) && isGray));
    if (!filtered) return DibResampleSection(src, srcBits, width, height);
    if (bits != 24 && bits != 32 && bits != 8 && bits != 16) return 0;
    std::unique_ptr<CGenericFilter> f(CreateResampleFilter(filter));
    // Takes over depth, colour table and masks, so the target's pixels are read the same way as
    // the source's.
    BITMAPINFO* info =
        DibCreateInfoEx(width, height, UINT(bits), DibColorTableOrNull(src), DibColorCount(src), DibMasksOrNull(src));
    if (!f || !info) {
        DibFree(info);
        return 0;
    }
    void* bitsOut = nullptr;
    GdiObject section(DibCreateSection(info, &bitsOut));
    // A failed scaling may leave the section partly filled, so it is dropped and 0 is returned.
    if (section && bitsOut && !DibScaleTwoPass(src, srcBits, info, bitsOut, f.get(), isSigned)) section.Reset();
    // Freed only now, because the scaling reads the target's layout from it.
    DibFree(info);
    return section.Release();
}
