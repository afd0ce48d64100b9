// The few DIB-section routines the pixel decoders need. The imaging layer has
// fuller versions; these stay here because that layer is built on this one.
#pragma once
#include <cstdint>
#include "platform/win32/wintypes.h"

namespace dc3dib {

// Bytes per row, padded to 4.
inline int64_t Stride(int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

// Bottom-up header of 40 bytes, 1 plane, BI_RGB, image size filled in.
void InitHeader(BITMAPINFOHEADER* header, int width, int height, int bits);
void GrayRamp(RGBQUAD* table256);

// DIB section; for 8 bits the colour table is the given 256 entries, else the
// gray ramp. Null (with a decode error set) when it cannot be made.
HBITMAP CreateSection(int width, int height, int bits, const RGBQUAD* colours, uint8_t** outBits);

// Width, height, bit count, stride and bits of a DIB section; false for anything else.
struct SectionView {
    int width = 0, height = 0, bits = 0;
    int64_t stride = 0;
    uint8_t* base = nullptr;   // memory row 0 (the bottom image row)
    uint8_t* Row(int y) const { return base + (height - 1 - y) * stride; }  // image row y
};
bool View(HBITMAP bitmap, SectionView* out);
// The colour table of an 8-bit section (gray ramp when it has none).
void ColourTable(HBITMAP bitmap, RGBQUAD* table256);

// Fits the requested size to the source's aspect ratio, each side at least 2.
void FitSize(int* width, int* height, int sourceWidth, int sourceHeight);
// Nearest-neighbour copy of a section fitted into width x height; the source is
// kept. Null when it cannot be made.
HBITMAP ResampleFitted(HBITMAP source, int width, int height);

// n pixels of three bytes with the first and third byte exchanged (red-green-blue
// to blue-green-red); dst may be src.
void ReverseTriples(uint8_t* dst, const uint8_t* src, int n);
// Full-range YCbCr (Y in the red byte, Cb green, Cr blue) to BGR, in place.
void YbrToRgb(const SectionView& view);
// Stored bits to the low end, sign-extended when signed; mask bits kept as they were.
void Normalize16(const SectionView& view, int bitsStored, int highBit, bool isSigned, uint16_t mask);

}  // namespace dc3dib
