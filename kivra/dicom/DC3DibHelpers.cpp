/*
 * Makes, inspects, resizes and recolours in-memory bitmaps for pixel decoding. CreateSection
 * allocates a bitmap, and View turns a handle into the geometry and row pointers that
 * ResampleFitted and the in-place pixel loops work on. YbrToRgb expects the byte order
 * ReverseTriples leaves, with Y in the third byte. CreateSection and ResampleFitted give a new
 * bitmap that the caller must delete, or null after setting a decode error; YbrToRgb and
 * Normalize16 report nothing and leave a view of another depth untouched.
 */
#include "kivra/dicom/DC3DibHelpers.h"
#include <cstring>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include "kivra/dicom/DC3DecodeError.h"
#include "platform/win32/windows.h"

namespace dc3dib {

namespace {
// Refuse sections beyond this: a file's dimensions must not become a huge allocation.
constexpr int64_t kMaxSectionBytes = int64_t(1) << 30;
}

void InitHeader(BITMAPINFOHEADER* h, int width, int height, int bits)
{
    std::memset(h, 0, sizeof *h);
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = WORD(bits);
    h->biCompression = BI_RGB;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits take 16 bytes, not 15, so 3 rows give 48.
    h->biSizeImage = DWORD(Stride(width, bits) * height);
}

void GrayRamp(RGBQUAD* t)
{
    for (int i = 0; i < 256; ++i)
        t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

HBITMAP CreateSection(int width, int height, int bits, const RGBQUAD* colours, uint8_t** outBits)
{
    // Cleared before the checks, so a failure leaves the caller null and not a stale pointer.
    if (outBits)
        *outBits = nullptr;
    // The product is 64-bit, so big sides cannot wrap below the limit: 40000 x 40000 at 8 bits is
    // 1.6 billion bytes and is refused.
    if (width <= 0 || height <= 0 || Stride(width, bits) * height > kMaxSectionBytes) {
        DC3SetDecodeError("image size out of range");
        return 0;
    }
    // BITMAPINFO declares one colour entry; this layout puts room for 256 straight after the
    // header, where the call reads them. Only 8-bit sections fill it.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info;
    InitHeader(&info.h, width, height, bits);
    if (bits == 8) {
        info.h.biClrUsed = 256;
        if (colours)
            std::memcpy(info.c, colours, sizeof info.c);
        else
            GrayRamp(info.c);
    }
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, 0, 0);
    if (!bm || !p) {
        if (bm)
            DeleteObject(bm);
        DC3SetDecodeError("DIB section cannot be made");
        return 0;
    }
    if (outBits)
        *outBits = static_cast<uint8_t*>(p);
    return bm;
}

bool View(HBITMAP bitmap, SectionView* out)
{
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section; a plain bitmap yields the shorter
    // BITMAP, so the size returned tells them apart.
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds))
        return false;
    out->width = ds.dsBmih.biWidth;
    out->height = ds.dsBmih.biHeight < 0 ? -ds.dsBmih.biHeight : ds.dsBmih.biHeight;
    out->bits = ds.dsBmih.biBitCount;
    out->stride = Stride(out->width, out->bits);
    out->base = static_cast<uint8_t*>(ds.dsBm.bmBits.get());
    // A negative height means top-down rows. Row() counts from the bottom, so such a section is
    // rejected although its fields are filled in.
    return out->base != nullptr && out->width > 0 && out->height > 0 && ds.dsBmih.biHeight > 0;
}

void ColourTable(HBITMAP bitmap, RGBQUAD* t)
{
    // The ramp goes in first, so the table is usable even when no DC can be made or no colours are
    // returned.
    GrayRamp(t);
    HDC dc = CreateCompatibleDC(0);
    if (!dc)
        return;
    // The colour table is read through a DC, so the bitmap is selected for the call; the old
    // object goes back before the DC is deleted, which releases the bitmap.
    HGDIOBJ old = SelectObject(dc, bitmap);
    GetDIBColorTable(dc, 0, 256, t);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// Shrinks one side of the request to keep the source's proportions. For a 512 x 256 source and a
// 100 x 100 request, 512 * 100 is not below 256 * 100, so the height becomes 256 * 100 / 512 = 50.
// A request equal to the source returns early, even with a side of 1.
void FitSize(int* width, int* height, int sw, int sh)
{
    if (*width == sw && *height == sh)
        return;
    if (sw > 0 && sh > 0) {
        if (int64_t(sw) * *height < int64_t(sh) * *width)
            *width = int(int64_t(sw) * *height / sh);
        else
            *height = int(int64_t(sh) * *width / sw);
    }
    if (*width < 2)
        *width = 2;
    if (*height < 2)
        *height = 2;
}

HBITMAP ResampleFitted(HBITMAP source, int width, int height)
{
    SectionView s;
    // Pixels are copied as whole bytes, so depths such as 1, 4 or 12 bits are refused.
    if (!View(source, &s) || s.bits < 8 || (s.bits % 8) != 0) {
        DC3SetDecodeError("bitmap cannot be resized");
        return 0;
    }
    FitSize(&width, &height, s.width, s.height);
    RGBQUAD table[256];
    if (s.bits == 8)
        ColourTable(source, table);
    uint8_t* dbits = nullptr;
    HBITMAP out = CreateSection(width, height, s.bits, s.bits == 8 ? table : nullptr, &dbits);
    if (!out)
        return 0;
    SectionView d;
    View(out, &d);
    const int bpp = s.bits / 8;
    // Byte offset of the source pixel for each output column, worked out once for all rows. From 4
    // columns to 2 at 24 bits, column 1 takes source column 2, offset 6. Rounding down keeps the
    // index below the source width.
    std::vector<int> xs(size_t(d.width));
    for (int x = 0; x < d.width; ++x)
        xs[size_t(x)] = int(int64_t(x) * s.width / d.width) * bpp;
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* sr = s.Row(int(int64_t(y) * s.height / d.height));
        uint8_t* dr = d.Row(y);
        for (int x = 0; x < d.width; ++x, dr += bpp)
            std::memcpy(dr, sr + xs[size_t(x)], size_t(bpp));
    }
    return out;
}

// Red-green-blue rows to blue-green-red: the hot loop of native colour frames.
#if defined(__x86_64__) || defined(__i386__)
namespace {
// Each step loads 16 bytes but advances 15, so at least 6 pixels (18 bytes) must remain or it
// would run past the row. Byte 15 is stored unchanged, which keeps the next pixel intact when dst
// is src.
__attribute__((target("ssse3"))) void ReverseTriplesSsse3(uint8_t* dst, const uint8_t* src, int n)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int x = 0;
    // Five pixels a step; the sixteenth byte written belongs to the next pixel,
    // which a later step or the tail writes again.
    for (; n - x >= 6; x += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x), _mm_shuffle_epi8(v, order));
    }
    for (; x < n; ++x) {
        const uint8_t r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
        dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
    }
}
}  // namespace
#endif

void ReverseTriples(uint8_t* dst, const uint8_t* src, int n)
{
#if defined(__x86_64__) || defined(__i386__)
    // Checked once per process; the SSSE3 routine must not run on a processor that lacks those
    // instructions.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return ReverseTriplesSsse3(dst, src, n);
#endif
    for (int x = 0; x < n; ++x) {
        // All three bytes are read before any is written, as dst may be src.
        const uint8_t r = src[3 * x], g = src[3 * x + 1], b = src[3 * x + 2];
        dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
    }
}

void YbrToRgb(const SectionView& v)
{
    // Chroma contributions scaled by 4, so two fraction bits survive until the final shift. With Y
    // 100 and Cr 228, red is (400 + 560) >> 2 = 240.
    struct Tables {
        int rCr[256], gCb[256], gCr[256], bCb[256];
        Tables()
        {
            for (int i = 0; i < 256; ++i) {
                rCr[i] = int(4 * 1.402 * (i - 128));
                gCb[i] = int(4 * 0.34414 * (i - 128));
                gCr[i] = int(4 * 0.71414 * (i - 128));
                bCb[i] = int(4 * 1.772 * (i - 128));
            }
        }
    };
    static const Tables t;
    if (v.bits != 24)
        return;
    auto clamp = [](int x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); };
    for (int y = 0; y < v.height; ++y) {
        uint8_t* p = v.Row(y);
        for (int x = 0; x < v.width; ++x, p += 3) {
            const int cr = p[0], cb = p[1], y4 = 4 * p[2];
            p[0] = clamp((y4 + t.bCb[cb]) >> 2);
            p[1] = clamp((y4 - t.gCb[cb] - t.gCr[cr]) >> 2);
            p[2] = clamp((y4 + t.rCr[cr]) >> 2);
        }
    }
}

// Shifts each sample up to drop the bits above highBit, then down to bit 0, copying the sign when
// signed. With 12 bits stored and high bit 11 both shifts are 4: 0x0800 becomes 0x8000, then
// 0xF800 signed or 0x0800 unsigned. Inconsistent bit arguments leave the pixels as they were.
void Normalize16(const SectionView& v, int bitsStored, int highBit, bool isSigned, uint16_t mask)
{
    if (v.bits != 16 || bitsStored < 1 || bitsStored > 16 || highBit < bitsStored - 1 || highBit > 15)
        return;
    const int up = 15 - highBit, down = 16 - bitsStored;
    const uint16_t keep = mask;
    for (int y = 0; y < v.height; ++y) {
        uint16_t* __restrict p = reinterpret_cast<uint16_t*>(v.Row(y));
        const int n = v.width;
        int x0 = 0;
#if defined(__SSE2__)
        // Eight samples a step: this runs on every 16-bit frame shown.
        const __m128i upCount = _mm_cvtsi32_si128(up), downCount = _mm_cvtsi32_si128(down);
        const __m128i keepMask = _mm_set1_epi16(int16_t(keep));
        for (; x0 + 8 <= n; x0 += 8) {
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x0));
            const __m128i shifted = _mm_sll_epi16(old, upCount);
            const __m128i value = isSigned ? _mm_sra_epi16(shifted, downCount) : _mm_srl_epi16(shifted, downCount);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x0),
                             _mm_or_si128(value, _mm_and_si128(old, keepMask)));
        }
#endif
        // Finishes the samples left after the last full group of eight, or the whole row without
        // SSE2; x0 marks where to go on.
        if (isSigned) {
            for (int x = x0; x < n; ++x) {
                const uint16_t old = p[x];
                p[x] = uint16_t(uint16_t(int16_t(uint16_t(old << up)) >> down) | (old & keep));
            }
        } else {
            for (int x = x0; x < n; ++x) {
                const uint16_t old = p[x];
                p[x] = uint16_t(uint16_t(uint16_t(old << up) >> down) | (old & keep));
            }
        }
    }
}

}  // namespace dc3dib
