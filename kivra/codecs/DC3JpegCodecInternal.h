// Plain interface between the JPEG dispatcher and the per-library translation
// units: the IJG-interface libraries share one include guard, so each unit holds
// exactly one of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/win32/wintypes.h"

namespace dc3jpeg {

struct FrameHeader {
    int marker = -1;  // SOFn marker byte (0xC0..0xCF), -1 when none was found
    int precision = 0;
    int width = 0, height = 0, components = 0;
    bool Lossless() const { return marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF; }
};
// Walks the markers up to the first frame header; false when there is none.
bool ParseFrameHeader(const uint8_t* data, size_t length, FrameHeader* out);

struct DecodeRequest {
    const uint8_t* data = nullptr;
    size_t length = 0;
    int targetWidth = 0, targetHeight = 0;
    bool asStored = false;  // no colour conversion of 3 components
    // The image says RGB: a stream whose YCbCr is only the library's guess (no
    // JFIF marker, no Adobe marker asking for a transform) is taken as stored.
    bool rgbImage = false;
    const RGBQUAD* colours = nullptr;  // 256 entries for an 8-bit result, else the gray ramp
};

// libjpeg-turbo: 8-bit DCT (baseline, extended, progressive), 8-bit lossy encoding.
HBITMAP DecodeTurbo(const DecodeRequest& request);
HGLOBAL EncodeLossyTurbo(const BITMAPINFO* header, const void* bits, int quality);
// IJG 6b with the lossless extension, 8-, 12- and 16-bit samples.
HBITMAP DecodeIjg8(const DecodeRequest& request);
HBITMAP DecodeIjg12(const DecodeRequest& request);
HBITMAP DecodeIjg16(const DecodeRequest& request);
// Our own decoder of lossless (Huffman) frames of one 9- to 16-bit component,
// exactly as DecodeIjg16 decodes them; declined (and null) for any stream it
// does not take whole, which DecodeIjg16 then decodes or reports.
HBITMAP DecodeLosslessGray(const DecodeRequest& request, bool* declined);
// Our own decoder of 12-bit sequential DCT frames of one component, exactly as
// DecodeIjg12 decodes them; declined (and null) for any stream it does not take
// whole, which DecodeIjg12 then decodes or reports.
HBITMAP DecodeDct12Gray(const DecodeRequest& request, bool* declined);
// Its inverse DCT of a block (row-major coefficients and quantization values)
// into 8 x 8 samples: the one for this processor, or the one any processor runs.
void InverseDct12(const int16_t* block, const int32_t* quant, uint16_t* out, bool anyProcessor);
HGLOBAL EncodeLossless8(const BITMAPINFO* header, const void* bits, int predictor, int pointTransform);
HGLOBAL EncodeLossless16(const BITMAPINFO* header, const void* bits, int predictor, int pointTransform);
HGLOBAL EncodeLossy12(const BITMAPINFO* header, const void* bits, int quality);

// The DIB's image row y (from the top), or null.
const uint8_t* DibRow(const BITMAPINFO* header, const void* bits, int y);
// Whether all 256 entries of an 8-bit DIB's colour table are the gray ramp.
bool IsGrayRamp(const BITMAPINFO* header);
// Movable global block holding a copy of the bytes; null (reason set) when empty or out of memory.
HGLOBAL GlobalCopy(const uint8_t* data, size_t length);

}  // namespace dc3jpeg

namespace dc3jpeg {
// Decodes with the library that the stream's frame header calls for.
HBITMAP DecodeWith(const DecodeRequest& request);
}  // namespace dc3jpeg
