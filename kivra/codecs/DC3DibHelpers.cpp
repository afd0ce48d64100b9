/*
 * Makes, inspects and resamples the bottom-up sections that decoders write their pixels into.
 * CreateSection bounds the size, builds the header and hands back both the bitmap and its bits;
 * View goes the other way and recovers size, stride and bits from a bitmap. ResampleFitted joins
 * the two: it views the source, makes a fitted section and copies pixels by image row. Failures of
 * CreateSection and ResampleFitted leave their reason in the thread's decode error.
 */
#include "kivra/codecs/DC3DibHelpers.h"
#include <cstring>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibTransform.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/windows.h"

namespace dc3dib {

namespace {
// Refuse sections beyond this: a file's dimensions must not become a huge allocation.
constexpr int64_t kMaxSectionBytes = int64_t(1) << 30;
}  // namespace

void GrayRamp(RGBQUAD* t) {
    for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

HBITMAP CreateSection(int width, int height, int bits, const RGBQUAD* colours, uint8_t** outBits, bool overwrite) {
    if (outBits) *outBits = nullptr;
    if (width <= 0 || height <= 0 || orvo::DibRowStride(width, bits) * height > kMaxSectionBytes) {
        DC3SetDecodeError("image size out of range");
        return 0;
    }
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info;
    DibInitHeader(&info.h, width, height, bits);
    if (bits == 8) {
        info.h.biClrUsed = 256;
        if (colours) std::memcpy(info.c, colours, sizeof info.c);
        else GrayRamp(info.c);
    }
    void* p = nullptr;
    // The owner deletes the bitmap on the error return below; only Release hands it on.
    GdiObject bm(overwrite ? orvo::CreateDIBSectionForOverwrite(reinterpret_cast<BITMAPINFO*>(&info), &p)
                           : CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, 0, 0));
    if (!bm || !p) {
        DC3SetDecodeError("DIB section cannot be made");
        return 0;
    }
    if (outBits) *outBits = static_cast<uint8_t*>(p);
    return bm.Release();  // the caller's
}

void ZeroRowPadding(uint8_t* bits, int width, int height, int bitCount) {
    // Used bytes are rounded up to whole bytes. A row of 5 pixels at 24 bits uses 15 bytes of a
    // 16-byte stride, so one byte is cleared.
    const int64_t stride = orvo::DibRowStride(width, bitCount), used = (int64_t(width) * bitCount + 7) / 8;
    if (stride > used)
        for (int y = 0; y < height; ++y) std::memset(bits + y * stride + used, 0, size_t(stride - used));
}

bool View(HBITMAP bitmap, SectionView* out) {
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
    // returns a smaller size, which is refused here.
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds)) return false;
    out->width = ds.dsBmih.biWidth;
    out->height = ds.dsBmih.biHeight < 0 ? -ds.dsBmih.biHeight : ds.dsBmih.biHeight;
    out->bits = ds.dsBmih.biBitCount;
    out->stride = orvo::DibRowStride(out->width, out->bits);
    out->base = static_cast<uint8_t*>(ds.dsBm.bmBits.get());
    out->header = ds.dsBmih;
    // A top-down section (negative height) is refused because Row counts image rows up from the
    // bottom. The fields are already filled in by then, so callers must go by the result.
    return out->base != nullptr && out->width > 0 && out->height > 0 && ds.dsBmih.biHeight > 0;
}

void ColourTable(HBITMAP bitmap, RGBQUAD* t) {
    // The ramp goes in first, so entries that GetDIBColorTable does not write, or all of them when
    // there is no DC, stay gray.
    GrayRamp(t);
    OwnedDC dc(CreateCompatibleDC(0));
    if (!dc) return;
    SelectedObject held(dc.Get(), bitmap);
    GetDIBColorTable(dc.Get(), 0, 256, t);
}

HBITMAP ResampleFitted(HBITMAP source, int width, int height) {
    SectionView s;
    if (!View(source, &s) || s.bits < 8 || (s.bits % 8) != 0) {
        DC3SetDecodeError("bitmap cannot be resized");
        return 0;
    }
    FitSize(&width, &height, s.width, s.height);
    RGBQUAD table[256];
    if (s.bits == 8) ColourTable(source, table);
    uint8_t* dbits = nullptr;
    // Made zeroed, not for overwrite: the loop below copies pixels only and leaves the row padding
    // alone.
    HBITMAP out = CreateSection(width, height, s.bits, s.bits == 8 ? table : nullptr, &dbits);
    if (!out) return 0;
    SectionView d;
    View(out, &d);
    const int bpp = s.bits / 8;
    std::vector<int> xs(size_t(d.width));
    // Byte offset of the source pixel for each output column, worked out once for all rows. From
    // 10 columns to 4, the columns taken are 0, 2, 5 and 7; the 64-bit product cannot overflow.
    for (int x = 0; x < d.width; ++x) xs[size_t(x)] = int(int64_t(x) * s.width / d.width) * bpp;
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sr = s.Row(int(int64_t(y) * s.height / d.height));
        uint8_t* dr = d.Row(y);
        for (int x = 0; x < d.width; ++x, dr += bpp) std::memcpy(dr, sr + xs[size_t(x)], size_t(bpp));
    }
    return out;
}

// Red-green-blue rows to blue-green-red: the hot loop of native colour frames.
#if defined(__x86_64__) || defined(__i386__)
namespace {
__attribute__((target("ssse3"))) void ReverseTriplesSsse3(uint8_t* dst, const uint8_t* src, int n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    // Five pixels a block; the sixteenth byte written belongs to the next pixel,
    // which a later block or the tail writes again (so dst may be src). Four
    // blocks a step keep the loop overhead off the hot path.
    const auto block = [&](int at) __attribute__((target("ssse3"))) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * at), _mm_shuffle_epi8(v, order));
    };
    // The last of the four blocks touches bytes up to 3x + 60, so 61 bytes must remain: 20 pixels
    // give 60, 21 give 63.
    for (; n - x >= 21; x += 20) {
        block(x);
        block(x + 5);
        block(x + 10);
        block(x + 15);
    }
    // A block touches 16 bytes but advances 15, so a sixth pixel must exist; the last one to five
    // pixels go one by one.
    for (; n - x >= 6; x += 5) block(x);
    for (; x < n; ++x) {
        const uint8_t r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
        dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
    }
}
}  // namespace
#endif

void ReverseTriples(uint8_t* dst, const uint8_t* src, int n) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return ReverseTriplesSsse3(dst, src, n);
#endif
    for (int x = 0; x < n; ++x) {
        const uint8_t r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
        dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
    }
}

}  // namespace dc3dib
