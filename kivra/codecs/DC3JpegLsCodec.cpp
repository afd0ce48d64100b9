// JPEG-LS frames (lossless and near-lossless): lossless frames of one
// component by our own decoder (DC3JpegLsGray.cpp), the rest through CharLS's
// C interface, which reports failures as codes rather than exceptions.
#include <charls/charls.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameCodecs.h"
#include "platform/win32/gdi_owner.h"

namespace {

struct DecoderFree {
    void operator()(charls_jpegls_decoder* d) const { charls_jpegls_decoder_destroy(d); }
};

// The decoder's output: one byte a sample up to 8 bits, else two (host order);
// components in planes when the scan is not interleaved, else pixel by pixel.
struct Decoded {
    const uint8_t* data = nullptr;
    size_t width = 0, height = 0, components = 1, bytes = 1;
    bool planar = false;
};

void Row(const void* context, int component, int y, int32_t* out) {
    const Decoded& d = *static_cast<const Decoded*>(context);
    const size_t c = size_t(component);
    const size_t first = d.planar ? (c * d.height + size_t(y)) * d.width : size_t(y) * d.width * d.components + c;
    const size_t step = d.planar ? 1 : d.components;
    if (d.bytes == 1) {
        for (size_t x = 0; x < d.width; ++x) out[x] = d.data[first + x * step];
        return;
    }
    for (size_t x = 0; x < d.width; ++x) {
        uint16_t v;
        std::memcpy(&v, d.data + 2 * (first + x * step), 2);
        out[x] = v;
    }
}

HBITMAP Fail(const char* reason) {
    DC3SetDecodeError(reason);
    return 0;
}

// A stream cut short without its end-of-image marker can keep CharLS busy for
// seconds before it gives up; with the marker after the last byte it fails at once.
bool EndsWithEoi(const uint8_t* data, size_t length) {
    size_t end = length;
    while (end > 2 && length - end < 8 && data[end - 1] == 0) --end;  // an even-length pad or two
    return end >= 2 && data[end - 2] == 0xFF && data[end - 1] == 0xD9;
}

HBITMAP Fail(charls_jpegls_errc code) {
    return Fail((std::string("JPEG-LS decoding failed: ") + charls_get_error_message(code)).c_str());
}

}  // namespace

HBITMAP DecodeJpegLsFrame(const uint8_t* data, size_t length, const FrameLayout& layout) {
    bool declined = true;
    if (HBITMAP bm = dc3codec::DecodeJpegLsGray(data, length, layout, &declined); !declined) return bm;
    return dc3codec::DecodeJpegLsWithLibrary(data, length, layout);
}

HBITMAP dc3codec::DecodeJpegLsWithLibrary(const uint8_t* data, size_t length, const FrameLayout& layout) {
    if (!data || length == 0) return Fail("JPEG-LS frame is empty");
    std::unique_ptr<charls_jpegls_decoder, DecoderFree> decoder(charls_jpegls_decoder_create());
    if (!decoder) return Fail("JPEG-LS decoder cannot be made");
    std::vector<uint8_t> ended;
    if (!EndsWithEoi(data, length)) {
        try {
            ended.assign(data, data + length);
            ended.insert(ended.end(), {0xFF, 0xD9});
        } catch (const std::bad_alloc&) {
            return Fail("not enough memory for the JPEG-LS frame");
        }
        data = ended.data();
        length = ended.size();
    }
    constexpr auto ok = charls::jpegls_errc::success;
    charls_jpegls_errc code = charls_jpegls_decoder_set_source_buffer(decoder.get(), data, length);
    if (code == ok) code = charls_jpegls_decoder_read_header(decoder.get());
    charls_frame_info frame{};
    if (code == ok) code = charls_jpegls_decoder_get_frame_info(decoder.get(), &frame);
    charls_interleave_mode mode{};
    if (code == ok) code = charls_jpegls_decoder_get_interleave_mode(decoder.get(), &mode);
    if (code != ok) return Fail(code);
    // The data set's dimensions decide the picture; a stream of another shape is not this frame.
    if (frame.width != uint32_t(layout.columns) || frame.height != uint32_t(layout.rows))
        return Fail("JPEG-LS frame size differs from Rows and Columns");
    if (frame.component_count != layout.samples) return Fail("JPEG-LS components differ from Samples per Pixel");
    if (frame.bits_per_sample < 2 || frame.bits_per_sample > 16) return Fail("JPEG-LS sample precision out of range");
    const int width = int(frame.width), height = int(frame.height);
    const int bytes = frame.bits_per_sample > 8 ? 2 : 1;
    if (layout.samples == 1 && layout.bitCount == 8 * bytes) {
        // One sample a pixel as the section holds it: decoded straight into the
        // section, with no copy of the frame on the way.
        uint8_t* bits = nullptr;
        GdiObject section(dc3dib::CreateSection(width, height, layout.bitCount,
                                                layout.bitCount == 8 ? layout.colours : nullptr, &bits, true));
        if (!section) return 0;
        const int64_t stride = orvo::DibRowStride(width, layout.bitCount);
        code = charls_jpegls_decoder_decode_to_buffer(decoder.get(), bits, size_t(stride) * size_t(height),
                                                      uint32_t(stride));
        if (code != ok) return Fail(code);
        dc3codec::TurnRows(bits, width, height, layout.bitCount);
        return HBITMAP(section.Release());
    }
    size_t size = 0;
    code = charls_jpegls_decoder_get_destination_size(decoder.get(), 0, &size);
    if (code != ok) return Fail(code);
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the JPEG-LS frame");
    }
    code = charls_jpegls_decoder_decode_to_buffer(decoder.get(), pixels.data(), size, 0);
    if (code != ok) return Fail(code);
    Decoded d;
    d.data = pixels.data();
    d.width = frame.width;
    d.height = frame.height;
    d.components = size_t(frame.component_count);
    d.bytes = frame.bits_per_sample > 8 ? 2 : 1;
    d.planar = d.components > 1 && mode == charls::interleave_mode::none;
    return dc3codec::FillSection(layout, int(frame.width), int(frame.height), frame.bits_per_sample, Row, &d);
}
