// Packed DIB helpers: the layout every pixel buffer of the imaging library
// shares (header, optional masks, colour table, rows padded to 4 bytes), and the
// small operations on it. A DIB is passed as its BITMAPINFO block and its bits.
//
// Ownership: info blocks from DibCreateInfo/DibCreateInfoEx/DibInfoFromBitmap are
// freed with DibFree; HGLOBALs with GlobalFree; HBITMAPs with DeleteObject.
// A region of interest (ROI) is a RECT in image pixels, y from the top, right and
// bottom exclusive; each routine normalises and clips a copy; null = whole image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/win32/wintypes.h"

// Sizes and pointers (none allocates).
UINT DibColorCountForBits(UINT bits);
UINT DibColorCount(const BITMAPINFO* info);
DWORD* DibMasks(const BITMAPINFO* info);
DWORD* DibMasksOrNull(const BITMAPINFO* info);
RGBQUAD* DibColorTable(const BITMAPINFO* info);
RGBQUAD* DibColorTableOrNull(const BITMAPINFO* info);
DWORD DibInfoSize(const BITMAPINFO* info);
DWORD DibImageSize(const BITMAPINFO* info);
DWORD DibTotalSize(const BITMAPINFO* info);
BYTE* DibBits(const BITMAPINFO* info);
LONG DibStride(const BITMAPINFO* info);
LONG DibRowStep(const BITMAPINFO* info);
BYTE* DibRowPointer(const BITMAPINFO* info, const void* bits, int y);
BYTE* DibPixelPointer(const BITMAPINFO* info, const void* bits, int x, int y);
UINT DibRoundBitCount(UINT bits);

// Creation and allocation.
DWORD DibInitHeader(BITMAPINFOHEADER* header, LONG width, LONG height, UINT bits);
DWORD DibInitHeaderBitfields(BITMAPINFOHEADER* header, LONG width, LONG height, UINT bits, const DWORD masks[3]);
void DibSetGrayColorTable(BITMAPINFO* info);
BITMAPINFO* DibCreateInfo(LONG width, LONG height, UINT bits);
BITMAPINFO* DibCreateInfoEx(LONG width, LONG height, UINT bits, const RGBQUAD* colours, UINT count, const DWORD* masks);
HGLOBAL DibAllocGlobal(const BITMAPINFO* templ, BOOL copyColors);
HGLOBAL DibAllocGlobalFormat(LONG width, LONG height, UINT bits, const RGBQUAD* colours, UINT count,
                             const DWORD* masks);
HGLOBAL DibAllocGlobalLike(const BITMAPINFO* info, LONG width, LONG height);
HGLOBAL DibCreateGlobal(LONG width, LONG height, UINT bits);
HBITMAP DibCreateSection(const BITMAPINFO* info, void** outBits);
HBITMAP DibCreateSectionGray(LONG width, LONG height, UINT bits);
HBITMAP DibCreateSectionFormat(LONG width, LONG height, UINT bits, const RGBQUAD* colours, UINT count,
                               const DWORD* masks);
HBITMAP DibCreateSectionLike(const BITMAPINFO* info, LONG width, LONG height);
BITMAPINFO* DibInfoFromBitmap(HBITMAP bitmap);
void DibFree(void* p);
void DibCopyColorTable(BITMAPINFO* dst, const BITMAPINFO* src);
void DibCopyMasks(BITMAPINFO* dst, const BITMAPINFO* src);
void DibCopyColorInfo(BITMAPINFO* dst, const BITMAPINFO* src);

// Rectangles. DibClipRect normalises rect and clips it to width x height; an
// empty result is (0, 0, 0, 0) and FALSE.
BOOL DibClipRect(RECT* rect, LONG width, LONG height);
BOOL ClipRectToDib(const BITMAPINFO* info, RECT* rect);
BOOL DibRoi(const BITMAPINFO* info, RECT* out, const RECT* roi);
void DibCopyRect(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi);
void DibPasteRect(BITMAPINFO* dst, void* dstBits, int x, int y, const BITMAPINFO* src, const void* srcBits,
                  const RECT* roi);
void DibCopyOutsideRect(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rect);
HGLOBAL DibCropToGlobal(const BITMAPINFO* info, const void* bits, const RECT* roi);
void DibFillRect(const BITMAPINFO* info, void* bits, const RECT* roi, DWORD value);
void DibReplaceValue(const BITMAPINFO* info, void* bits, const RECT* roi, DWORD newValue, DWORD oldValue);

// Pixel reads and colour look-ups.
DWORD DibGetPixel(const BITMAPINFO* info, const void* bits, int x, int y);
int DibReadRun(const BITMAPINFO* info, const void* bits, int x, int y, int length, BYTE* out);
BOOL DibIsGrayPalette(const BITMAPINFO* info);
BOOL DibIsInverseGrayPalette(const BITMAPINFO* info);
int DibNearestColorIndex(const BITMAPINFO* info, COLORREF colour);

// Comparison: 1 when equal; reason 3 width, 2 height, 1 bit count, 4 compression,
// 5 colour table, 6 pixel (x, y of the first difference, y from the top).
int DibCompare(const BITMAPINFO* lhs, const void* lhsBits, const BITMAPINFO* rhs, const void* rhsBits, int* reason,
               int* x, int* y);

// Full-range YCbCr (Y in red, Cb in green, Cr in blue) to BGR, in place, 24-bit.
void DibYbrToRgb(const BITMAPINFO* info, void* bits);

// The one way to reach a DIB's rows: image row y (from the top) in either
// orientation, with the stride of the DIB. Every routine that walks rows uses it,
// so padding bytes are never touched.
struct DibRows {
    BYTE* first = nullptr;  // image row 0
    ptrdiff_t step = 0;     // bytes from image row y to y + 1
    int width = 0;
    int height = 0;  // |biHeight|
    int bitCount = 0;
    int stride = 0;

    DibRows() = default;
    DibRows(const BITMAPINFO* info, const void* bits);
    explicit operator bool() const { return first != nullptr && width > 0 && height > 0; }
    BYTE* row(int y) const { return first + step * y; }
    // Stored row m (memory order: the bottom image row first when bottom-up).
    BYTE* stored(int m) const { return row(step < 0 ? height - 1 - m : m); }
    BYTE* at(int x, int y) const { return row(y) + ptrdiff_t(x) * bitCount / 8; }
    int bytesPerPixel() const { return bitCount / 8; }
};

// Calls fn(row, y) for each image row top..bottom-1 of r, row pointing at pixel r.left
// (byte-aligned bit counts only).
template <class Fn>
inline void DibForEachRow(const DibRows& d, const RECT& r, Fn&& fn) {
    for (int y = r.top; y < r.bottom; ++y) fn(d.at(r.left, y), y);
}

// The same over two DIBs in step (same ROI in both).
template <class Fn>
inline void DibForEachRow2(const DibRows& a, const DibRows& b, const RECT& r, Fn&& fn) {
    for (int y = r.top; y < r.bottom; ++y) fn(a.at(r.left, y), b.at(r.left, y), y);
}

// Sub-byte pixels: 1 bit most significant first, 4 bits even pixel in the high nibble.
inline UINT DibSubPixel(const BYTE* row, int x, int bits) {
    if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
}
// Writes a pixel value (the other bits of the byte are kept).
inline void DibSetSubPixel(BYTE* row, int x, int bits, UINT v) {
    if (bits == 1) {
        BYTE m = BYTE(0x80 >> (x & 7));
        row[x >> 3] = BYTE((row[x >> 3] & ~m) | ((v & 1u) ? m : 0));
    } else {
        BYTE& b = row[x >> 1];
        b = (x & 1) ? BYTE((b & 0xF0) | (v & 0x0Fu)) : BYTE((b & 0x0F) | ((v & 0x0Fu) << 4));
    }
}

// 16-bit samples at any byte address (a row's samples need not be aligned).
template <bool Signed>
inline int DibRead16(const BYTE* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return Signed ? int(int16_t(w)) : int(w);
}
inline void DibWrite16(BYTE* p, int v) {
    uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}

// Copies pixel x of one row to pixel x' of another of the same bit count.
inline void DibCopyPixel(BYTE* dRow, int dx, const BYTE* sRow, int sx, int bits) {
    if (bits >= 8) {
        int n = bits / 8;
        const BYTE* s = sRow + ptrdiff_t(sx) * n;
        BYTE* d = dRow + ptrdiff_t(dx) * n;
        for (int i = 0; i < n; ++i) d[i] = s[i];
    } else {
        DibSetSubPixel(dRow, dx, bits, DibSubPixel(sRow, sx, bits));
    }
}

// Copies the pixels of one row (width pixels) without touching padding bits.
void DibCopyRowPixels(BYTE* dRow, const BYTE* sRow, int width, int bits);

// Intersection of a normalised ROI with both DIBs; false when empty.
BOOL DibRoi2(const DibRows& a, const DibRows& b, RECT* out, const RECT* roi);

// Integer linear map rounded to nearest: num / den with half of den added in the
// direction of the quotient's sign (den != 0).
inline long long DibRoundDiv(long long num, long long den) {
    long long half = (den + 1) / 2;
    if (half < 0) half = -half;
    if (num < 0) half = -half;
    return (num + half) / den;
}
