// The DIB-section routines the pixel decoders need beyond the imaging layer's
// (kivra/image: DibInitHeader, FitSize, DibYbrToRgb, DibNormalize16KeepBits…):
// sections bounded in size that report through the decode error, a view of a
// bottom-up section, and the decoders' own resampling and byte order.
#pragma once
#include <cstdint>

#include "platform/win32/dib_stride.h"
#include "platform/win32/wintypes.h"

namespace dc3dib {

// 256 gray entries, entry i = (i, i, i).
void GrayRamp(RGBQUAD* table256);

// DIB section; for 8 bits the colour table is the given 256 entries, else the
// gray ramp. Null (with a decode error set) when it cannot be made. The bits are
// zero unless overwrite is set: then they are unset and the caller writes every
// byte, row padding included.
HBITMAP CreateSection(int width, int height, int bits, const RGBQUAD* colours, uint8_t** outBits,
                      bool overwrite = false);
// The bytes after each row's used ones zeroed, in a section's bits laid out as
// CreateSection lays them: what a decoder that overwrote every row still owes.
void ZeroRowPadding(uint8_t* bits, int width, int height, int bitCount);

// Width, height, bit count, stride and bits of a DIB section; false for anything else.
struct SectionView {
    int width = 0, height = 0, bits = 0;
    int64_t stride = 0;
    uint8_t* base = nullptr;    // memory row 0 (the bottom image row)
    BITMAPINFOHEADER header{};  // the section's own, for the imaging layer's routines
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
    uint8_t* Row(int y) const { return base + (height - 1 - y) * stride; }  // image row y
};
bool View(HBITMAP bitmap, SectionView* out);
// The colour table of an 8-bit section (gray ramp when it has none).
void ColourTable(HBITMAP bitmap, RGBQUAD* table256);

// Nearest-neighbour copy of a section fitted (FitSize) into width x height; the
// source is kept. Null, with a decode error set, when it cannot be made.
HBITMAP ResampleFitted(HBITMAP source, int width, int height);

// n pixels of three bytes with the first and third byte exchanged (red-green-blue
// to blue-green-red); dst may be src.
void ReverseTriples(uint8_t* dst, const uint8_t* src, int n);

}  // namespace dc3dib
