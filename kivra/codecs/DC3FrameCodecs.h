// JPEG-LS and JPEG 2000 frames to DIB sections, in the layouts the native
// decoder makes: 8-bit gray (the given colours for palette colour), 16-bit
// gray holding the stored values as native data does, or 24-bit
// blue-green-red. Null with the reason in DC3GetDecodeError() on failure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/win32/wintypes.h"

struct FrameLayout {
    int rows = 0, columns = 0, samples = 1;
    int bitCount = 16;                 // the section's: 8 or 16 for gray, 24 for colour
    const RGBQUAD* colours = nullptr;  // 8-bit palette colour
    // JPEG 2000 only: decoded at the smallest resolution level that still
    // covers the target (0: full size); the caller resizes.
    int targetWidth = 0, targetHeight = 0;
};

HBITMAP DecodeJpegLsFrame(const uint8_t* data, size_t length, const FrameLayout& layout);
HBITMAP DecodeJpeg2000Frame(const uint8_t* data, size_t length, const FrameLayout& layout);

namespace dc3codec {
// Row y of one component (samples counted from 0, in red-green-blue order),
// width values of the given precision, into out.
using RowSource = void (*)(const void* context, int component, int y, int32_t* out);
// A section of width x height in the layout above, filled row by row; null
// (with the reason set) when it cannot be made.
HBITMAP FillSection(const FrameLayout& layout, int width, int height, int precision, RowSource rows,
                    const void* context);
// Rows a decoder wrote top-down at a section's stride, turned over in place
// into the section's bottom-up order, the bytes after each row's used ones zeroed.
void TurnRows(uint8_t* bits, int width, int height, int bitCount);
// Our own decoder of lossless JPEG-LS frames of one component, into the
// section DecodeJpegLsFrame makes, with exactly CharLS's samples; declined (and
// null) for any stream it does not take whole, which CharLS then decodes or reports.
HBITMAP DecodeJpegLsGray(const uint8_t* data, size_t length, const FrameLayout& layout, bool* declined);
// DecodeJpegLsFrame through CharLS alone.
HBITMAP DecodeJpegLsWithLibrary(const uint8_t* data, size_t length, const FrameLayout& layout);
}  // namespace dc3codec
