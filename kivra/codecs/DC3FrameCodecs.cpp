/*
 * Puts decoded samples into bottom-up sections, whichever codec they come from. FillSection pulls
 * each row through a callback, one component at a time, and converts it to the section's pixel
 * format. Its section starts with unset bits, so every row and then the padding must be written
 * before it is returned. TurnRows is for decoders that wrote into a section's bits themselves, top
 * row first.
 */
#include "kivra/codecs/DC3FrameCodecs.h"
#include <algorithm>
#include <vector>
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibTransform.h"

namespace dc3codec {

HBITMAP FillSection(const FrameLayout& layout, int width, int height, int precision, RowSource rows,
                    const void* context) {
    const int bitCount = layout.bitCount;
    if (!(layout.samples == 1 && (bitCount == 8 || bitCount == 16)) && !(layout.samples == 3 && bitCount == 24)) {
        DC3SetDecodeError("unsupported Samples per Pixel");
        return 0;
    }
    uint8_t* bits = nullptr;
    HBITMAP bm = dc3dib::CreateSection(width, height, bitCount, bitCount == 8 ? layout.colours : nullptr, &bits, true);
    if (!bm) return 0;
    const int64_t stride = orvo::DibRowStride(width, bitCount);
    // Colour wider than a byte a sample shows its top eight bits, as native data does.
    const int shift = std::max(0, precision - 8);
    std::vector<int32_t> line(size_t(width) * size_t(layout.samples));
    for (int y = 0; y < height; ++y) {
        uint8_t* out = bits + int64_t(height - 1 - y) * stride;
        // Components lie one after another in line: at width 100, red fills 0 to 99, green 100 to
        // 199 and blue 200 to 299.
        for (int c = 0; c < layout.samples; ++c) rows(context, c, y, line.data() + size_t(c) * size_t(width));
        const int32_t* v = line.data();
        if (bitCount == 16) {
            // The stored bits as native data holds them: negative values keep
            // their two's complement, which Bits Stored and the sign then read.
            auto* o = reinterpret_cast<uint16_t*>(out);
            for (int x = 0; x < width; ++x) o[x] = uint16_t(std::clamp<int32_t>(v[x], -32768, 65535));
        } else if (bitCount == 8) {
            // Values above 255 are capped, but negative ones keep their low byte: 300 becomes 255,
            // and -2 becomes 254.
            for (int x = 0; x < width; ++x) out[x] = uint8_t(v[x] < 0 ? v[x] : std::min<int32_t>(v[x], 255));
        } else {
            const int32_t* r = v;
            const int32_t* g = v + width;
            const int32_t* b = v + 2 * size_t(width);
            for (int x = 0; x < width; ++x) {
                // With 12-bit samples the shift is 4, so 4095 becomes 255; the clamp catches
                // samples outside their precision.
                out[3 * x] = uint8_t(std::clamp<int32_t>(b[x] >> shift, 0, 255));
                out[3 * x + 1] = uint8_t(std::clamp<int32_t>(g[x] >> shift, 0, 255));
                out[3 * x + 2] = uint8_t(std::clamp<int32_t>(r[x] >> shift, 0, 255));
            }
        }
    }
    dc3dib::ZeroRowPadding(bits, width, height, bitCount);
    return bm;
}

void TurnRows(uint8_t* bits, int width, int height, int bitCount) {
    BITMAPINFOHEADER h;
    DibInitHeader(&h, width, height, bitCount);
    auto* info = reinterpret_cast<BITMAPINFO*>(&h);
    DibFlipVertical(info, bits, info, bits);
    dc3dib::ZeroRowPadding(bits, width, height, bitCount);
}

}  // namespace dc3codec
