// Packed DIB layout: sizes, pointers, headers, colour tables and global blocks.
#include "kivra/pixels/Dib.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/win32/dib_stride.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/winbase.h"

namespace {

bool HasBitfields(const BITMAPINFO* info) { return info->bmiHeader.biCompression == BI_BITFIELDS; }

// As the platform's bitmaps: larger images are refused rather than allocated.
constexpr long long kMaxDibBytes = 1LL << 30;

// Bytes of the rows the header describes; the largest number when they overflow it.
long long RowBytes(const BITMAPINFOHEADER& h) {
    const long long rows = h.biHeight < 0 ? -(long long)h.biHeight : h.biHeight;
    const long long stride = orvo::DibRowStride(h.biWidth, h.biBitCount);
    if (rows != 0 && stride > LLONG_MAX / rows) return LLONG_MAX;
    return rows * stride;
}

}  // namespace

UINT DibColorCountForBits(UINT bits) { return bits <= 8 ? (1u << bits) : 0; }

UINT DibColorCount(const BITMAPINFO* info) {
    if (!info) return 0;
    // A nonzero biClrUsed wins at any bit count and is not limited here; code with a fixed
    // 256-entry table caps it itself.
    if (info->bmiHeader.biClrUsed) return info->bmiHeader.biClrUsed;
    return DibColorCountForBits(info->bmiHeader.biBitCount);
}

DWORD* DibMasks(const BITMAPINFO* info) {
    // The position depends on biSize, so the header has to be filled before this or DibColorTable
    // is called on a new block.
    return reinterpret_cast<DWORD*>(const_cast<BYTE*>(reinterpret_cast<const BYTE*>(info)) + info->bmiHeader.biSize);
}

DWORD* DibMasksOrNull(const BITMAPINFO* info) { return info && HasBitfields(info) ? DibMasks(info) : nullptr; }

RGBQUAD* DibColorTable(const BITMAPINFO* info) {
    BYTE* p = reinterpret_cast<BYTE*>(DibMasks(info));
    // With a 40-byte header the table starts at 40, or at 52 behind three masks; biCompression
    // must therefore be set before colours are written.
    if (HasBitfields(info)) p += 3 * sizeof(DWORD);
    return reinterpret_cast<RGBQUAD*>(p);
}

RGBQUAD* DibColorTableOrNull(const BITMAPINFO* info) {
    return info && DibColorCount(info) ? DibColorTable(info) : nullptr;
}

DWORD DibInfoSize(const BITMAPINFO* info) {
    if (!info) return 0;
    return info->bmiHeader.biSize + (HasBitfields(info) ? 12 : 0) + 4 * DibColorCount(info);
}

DWORD DibImageSize(const BITMAPINFO* info) {
    if (!info) return 0;
    // A size already in the header is returned as it stands, without comparing it to the rows;
    // only zero is worked out from width, height and bit count.
    if (info->bmiHeader.biSizeImage) return info->bmiHeader.biSizeImage;
    // Too large for the field: the largest it holds, never a wrapped small size.
    return DWORD(std::min<long long>(RowBytes(info->bmiHeader), 0xFFFFFFFFLL));
}

DWORD DibTotalSize(const BITMAPINFO* info) { return DibInfoSize(info) + DibImageSize(info); }

BYTE* DibBits(const BITMAPINFO* info) {
    return const_cast<BYTE*>(reinterpret_cast<const BYTE*>(info)) + DibInfoSize(info);
}

LONG DibStride(const BITMAPINFO* info) {
    return LONG(orvo::DibRowStride(info->bmiHeader.biWidth, info->bmiHeader.biBitCount));
}

LONG DibRowStep(const BITMAPINFO* info) { return info->bmiHeader.biHeight > 0 ? -DibStride(info) : DibStride(info); }

BYTE* DibRowPointer(const BITMAPINFO* info, const void* bits, int y) { return DibRows(info, bits).row(y); }

BYTE* DibPixelPointer(const BITMAPINFO* info, const void* bits, int x, int y) {
    // Multiplied before the division, so below 8 bits this is the byte that holds the pixel: x = 5
    // at 4 bits gives 20 / 8 = 2.
    return DibRowPointer(info, bits, y) + (ptrdiff_t(x) * info->bmiHeader.biBitCount) / 8;
}

UINT DibRoundBitCount(UINT bits) {
    if (bits < 2) return 1;
    // Takes the first listed depth that is large enough: 12 becomes 16, 17 becomes 24, 49 and
    // above fall through to 64.
    for (UINT b : {4u, 8u, 16u, 24u, 32u, 48u})
        if (b >= bits) return b;
    return 64;
}

DibRows::DibRows(const BITMAPINFO* info, const void* bits) {
    // first stays null then, which the bool conversion reports.
    if (!info || !bits) return;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    width = h.biWidth;
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bitCount = h.biBitCount;
    stride = int(orvo::DibRowStride(width, bitCount));
    BYTE* base = const_cast<BYTE*>(static_cast<const BYTE*>(bits));
    if (h.biHeight > 0) {
        // The top image row is the last one in memory: three rows of stride 8 give first = base +
        // 16 and step = -8.
        first = base + ptrdiff_t(stride) * (height - 1);
        step = -stride;
    } else {
        first = base;
        step = stride;
    }
}

DWORD DibInitHeader(BITMAPINFOHEADER* header, LONG width, LONG height, UINT bits) {
    std::memset(header, 0, sizeof(BITMAPINFOHEADER));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = WORD(DibRoundBitCount(bits));
    header->biCompression = BI_RGB;
    // The field is zero from the memset, so DibImageSize computes it from the values set above;
    // width, height and bit count must be stored before this.
    header->biSizeImage = DibImageSize(reinterpret_cast<BITMAPINFO*>(header));
    return header->biSizeImage;
}

DWORD DibInitHeaderBitfields(BITMAPINFOHEADER* header, LONG width, LONG height, UINT bits, const DWORD masks[3]) {
    // Clears 52 bytes, so the caller's block must have room for the masks behind the header.
    std::memset(header, 0, sizeof(BITMAPINFOHEADER) + 12);
    DWORD size = DibInitHeader(header, width, height, bits);
    // Set after DibInitHeader, which writes BI_RGB.
    header->biCompression = BI_BITFIELDS;
    std::memcpy(reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER), masks, 12);
    return size;
}

void DibSetGrayColorTable(BITMAPINFO* info) {
    UINT n = DibColorCount(info);
    if (n == 0) return;
    RGBQUAD* t = DibColorTable(info);
    for (UINT i = 0; i < n; ++i) {
        // Spreads the entries evenly from 0 to 255: 16 entries step by 17, 256 give i itself. A
        // single entry stays black, avoiding a division by zero.
        BYTE v = n > 1 ? BYTE(i * 255 / (n - 1)) : 0;
        t[i] = RGBQUAD{v, v, v, 0};
    }
}

BITMAPINFO* DibCreateInfo(LONG width, LONG height, UINT bits) {
    return DibCreateInfoEx(width, height, bits, nullptr, 0, nullptr);
}

BITMAPINFO* DibCreateInfoEx(LONG width, LONG height, UINT bits, const RGBQUAD* colours, UINT count,
                            const DWORD* masks) {
    UINT rounded = DibRoundBitCount(bits);
    UINT full = DibColorCountForBits(rounded);
    UINT entries = (colours && count) ? count : full;
    if (colours && count > 256) return nullptr;
    // Masks only fit 16- and 32-bit formats; elsewhere they are ignored rather
    // than written past the block.
    bool withMasks = masks && (rounded == 16 || rounded == 32);
    size_t size = sizeof(BITMAPINFOHEADER) + (withMasks ? 12 : 0) + 4 * size_t(entries);
    auto* info = static_cast<BITMAPINFO*>(std::malloc(size));
    if (!info) return nullptr;
    if (withMasks) DibInitHeaderBitfields(&info->bmiHeader, width, height, rounded, masks);
    else DibInitHeader(&info->bmiHeader, width, height, rounded);
    if (colours && count) {
        // A count that differs from the format's full table is recorded, so DibColorCount finds it
        // again: 16 colours at 8 bits set biClrUsed to 16, 256 leave it 0.
        if (count != full) info->bmiHeader.biClrUsed = count;
        std::memcpy(DibColorTable(info), colours, 4 * size_t(count));
    } else {
        DibSetGrayColorTable(info);
    }
    return info;
}

void DibFree(void* p) { std::free(p); }

void DibCopyColorTable(BITMAPINFO* dst, const BITMAPINFO* src) {
    if (!dst || !src) return;
    UINT n = DibColorCount(dst);
    UINT m = DibColorCount(src);
    // The shorter table sets the length; further entries of dst keep their colours. memmove
    // permits the two blocks to overlap.
    if (m < n) n = m;
    if (n) std::memmove(DibColorTable(dst), DibColorTable(src), 4 * size_t(n));
}

void DibCopyMasks(BITMAPINFO* dst, const BITMAPINFO* src) {
    if (!dst || !src || !HasBitfields(dst) || !HasBitfields(src)) return;
    std::memmove(DibMasks(dst), DibMasks(src), 12);
}

void DibCopyColorInfo(BITMAPINFO* dst, const BITMAPINFO* src) {
    DibCopyMasks(dst, src);
    DibCopyColorTable(dst, src);
}

HGLOBAL DibAllocGlobal(const BITMAPINFO* templ, BOOL copyColors) {
    if (!templ) return 0;
    // The rows are reached by width, height and bit count: the block holds them
    // all, and no more than a bitmap may (their size in 32 bits would wrap).
    const BITMAPINFOHEADER& h = templ->bmiHeader;
    const long long image = std::max<long long>(RowBytes(h), h.biSizeImage);
    if (image > kMaxDibBytes) return 0;
    UINT flags = GMEM_MOVEABLE;
    // From 8 bits up the pixels hold arbitrary bytes until the caller writes them.
    if (templ->bmiHeader.biBitCount < 8) flags |= GMEM_ZEROINIT;
    GlobalMemory mem(GlobalAlloc(flags, SIZE_T(DibInfoSize(templ)) + SIZE_T(image)));
    {
        const GlobalLockScope<BITMAPINFO> lock{mem.Get()};
        BITMAPINFO* info = lock.Get();
        if (!info) return 0;
        // Copies biSize bytes, so a larger header keeps its full length, and puts biSize and
        // biCompression in place for the mask and colour pointers that follow.
        std::memcpy(info, templ, templ->bmiHeader.biSize);
        if (HasBitfields(templ)) std::memcpy(DibMasks(info), DibMasks(templ), 12);
        if (copyColors) DibCopyColorTable(info, templ);
        else DibSetGrayColorTable(info);
    }
    return mem.Release();
}

HGLOBAL DibAllocGlobalFormat(LONG width, LONG height, UINT bits, const RGBQUAD* colours, UINT count,
                             const DWORD* masks) {
    BITMAPINFO* info = DibCreateInfoEx(width, height, bits, colours, count, masks);
    if (!info) return 0;
    HGLOBAL mem = DibAllocGlobal(info, TRUE);
    DibFree(info);
    return mem;
}

HGLOBAL DibAllocGlobalLike(const BITMAPINFO* info, LONG width, LONG height) {
    if (!info) return 0;
    // The result has a 40-byte header whatever the size of the source's; a source table of more
    // than 256 entries makes the call return null.
    return DibAllocGlobalFormat(width, height, info->bmiHeader.biBitCount, DibColorTableOrNull(info),
                                DibColorCount(info), DibMasksOrNull(info));
}

HGLOBAL DibCreateGlobal(LONG width, LONG height, UINT bits) {
    BITMAPINFO* info = DibCreateInfo(width, height, bits);
    if (!info) return 0;
    HGLOBAL mem = DibAllocGlobal(info, FALSE);
    DibFree(info);
    return mem;
}

BOOL DibRoi2(const DibRows& a, const DibRows& b, RECT* out, const RECT* roi) {
    // Without a roi the size of a is the start, then clipping to the smaller sides follows: 100 x
    // 50 and 80 x 60 give (0, 0, 80, 50). out is written even when the result is empty.
    RECT r = roi ? *roi : RECT{0, 0, a.width, a.height};
    int w = a.width < b.width ? a.width : b.width;
    int h = a.height < b.height ? a.height : b.height;
    BOOL ok = DibClipRect(&r, w, h);
    *out = r;
    return ok;
}

void DibYbrToRgb(const BITMAPINFO* info, void* bits) {
    // Factors are kept in quarters of a level, so a pixel costs table look-ups, sums and a shift.
    // The tables are built once, on the first call, even when that call then finds nothing to
    // convert.
    struct Tables {
        int rCr[256], gCb[256], gCr[256], bCb[256];
        Tables() {
            for (int v = 0; v < 256; ++v) {
                rCr[v] = int(4 * 1.402 * (v - 128));
                gCb[v] = int(4 * 0.34414 * (v - 128));
                gCr[v] = int(4 * 0.71414 * (v - 128));
                bCb[v] = int(4 * 1.772 * (v - 128));
            }
        }
    };
    static const Tables t;
    DibRows d(info, bits);
    if (!d || d.bitCount != 24) return;
    auto clamp = [](int v) { return BYTE(v < 0 ? 0 : v > 255 ? 255 : v); };
    DibForEachRow(d, RECT{0, 0, d.width, d.height}, [&](BYTE* p, int) {
        for (int x = 0; x < d.width; ++x, p += 3) {
            // All three bytes are read before the first is overwritten, since the conversion is
            // done in place.
            int cr = p[0], cb = p[1], y4 = 4 * p[2];
            // floor division by 4 of possibly negative sums
            p[0] = clamp((y4 + t.bCb[cb]) >> 2);
            p[1] = clamp((y4 - t.gCb[cb] - t.gCr[cr]) >> 2);
            // For Y = 100 and Cr = 200 the table holds int(5.608 * 72) = 403, and (400 + 403) >> 2
            // = 200.
            p[2] = clamp((y4 + t.rCr[cr]) >> 2);
        }
    });
}
