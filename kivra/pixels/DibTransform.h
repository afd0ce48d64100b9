// Geometric transforms and format conversions of whole DIBs: nearest-neighbour
// resizing (with the aspect fit of thumbnails), rotation by quarter turns and by
// any angle, flips, and conversions between bit counts. DIBs are bottom-up
// unless said otherwise; sub-byte destinations must be passed cleared.
#pragma once

#include "platform/win32/wintypes.h"

// Resizing. Rows in DibStretchRow/DibStretch are stored rows (memory order);
// coordinates are inclusive.
void DibStretchRow(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int dstX0, int dstX1,
                   int srcX0, int srcX1, int srcRow, int dstRow);
void DibStretch(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int srcX0, int srcY0,
                int srcX1, int srcY1, int dstX0, int dstY0, int dstX1, int dstY1);
void FitSize(int* width, int* height, int sourceWidth, int sourceHeight);
HBITMAP DibResample(const BITMAPINFO* src, const void* srcBits, int width, int height, BOOL letterbox);
HBITMAP DibResampleSection(const BITMAPINFO* src, const void* srcBits, int width, int height);
HGLOBAL DibResampleToGlobal(const BITMAPINFO* src, const void* srcBits, int width, int height);

// Rotation and flips. DibRotate's angle is in radians; positive turns the
// picture counter-clockwise on the screen.
int DibRotate90(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, BOOL clockwise);
HGLOBAL DibRotate(const BITMAPINFO* src, const void* srcBits, double angle, COLORREF background);
void DibFlipHorizontal(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits);
void DibFlipVertical(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits);

// Format conversions.
int DibConvertBitCount(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, int targetBits);
void DibPaletteToRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits);
void DibGrayFromPalette8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits);
void DibWiden(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi);
void DibGrayFromRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits);
void DibGrayscaleRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits);
