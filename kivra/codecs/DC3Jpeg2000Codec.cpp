// JPEG 2000 frames through OpenJPEG: a bare codestream, as the standard has
// it, or one inside a JP2 file, as some writers put it.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3FrameCodecs.h"

namespace {

// The decoder asks more of a frame than this only for a picture no screen shows.
constexpr int64_t kMaxSampleBytes = int64_t(1) << 30;
constexpr int64_t kThreadedPixels = 256 * 256;

struct Memory {
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    if (m.at >= m.size) return OPJ_SIZE_T(-1);
    const size_t n = std::min<size_t>(count, m.size - m.at);
    std::memcpy(buffer, m.data + m.at, n);
    m.at += n;
    return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    const OPJ_OFF_T to = std::clamp<OPJ_OFF_T>(OPJ_OFF_T(m.at) + count, 0, OPJ_OFF_T(m.size));
    const OPJ_OFF_T moved = to - OPJ_OFF_T(m.at);
    m.at = size_t(to);
    return moved;
}

OPJ_BOOL Seek(OPJ_OFF_T to, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    if (to < 0 || uint64_t(to) > m.size) return OPJ_FALSE;
    m.at = size_t(to);
    return OPJ_TRUE;
}

// The library's first complaint names the failure; warnings and notes go nowhere.
void OnError(const char* message, void* user) {
    auto& first = *static_cast<std::string*>(user);
    if (first.empty() && message) first = message;
    while (!first.empty() && (first.back() == '\n' || first.back() == ' ')) first.pop_back();
}
void Quiet(const char*, void*) {}

struct CodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

void Row(const void* context, int component, int y, int32_t* out) {
    const opj_image_comp_t& c = static_cast<const opj_image_t*>(context)->comps[component];
    std::memcpy(out, c.data + size_t(y) * c.w, size_t(c.w) * sizeof(int32_t));
}

HBITMAP Fail(const char* reason) {
    DC3SetDecodeError(reason);
    return 0;
}

HBITMAP Fail(const std::string& said, const char* otherwise) {
    return Fail(("JPEG 2000 decoding failed: " + (said.empty() ? std::string(otherwise) : said)).c_str());
}

// Resolution levels dropped: each halves both sides, as long as the result still covers the target.
OPJ_UINT32 Reduction(const FrameLayout& layout, opj_codec_t* codec) {
    if (layout.targetWidth <= 0 || layout.targetHeight <= 0) return 0;
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    OPJ_UINT32 levels = 1;  // the fewest any component has
    if (info && info->m_default_tile_info.tccp_info && info->nbcomps > 0) {
        levels = info->m_default_tile_info.tccp_info[0].numresolutions;
        for (OPJ_UINT32 c = 1; c < info->nbcomps; ++c)
            levels = std::min(levels, info->m_default_tile_info.tccp_info[c].numresolutions);
    }
    opj_destroy_cstr_info(&info);
    OPJ_UINT32 r = 0;
    while (r + 1 < levels && (layout.columns >> (r + 1)) >= layout.targetWidth &&
           (layout.rows >> (r + 1)) >= layout.targetHeight)
        ++r;
    return r;
}

// reduced: whether resolution levels may be dropped for a small target.
HBITMAP Decode(OPJ_CODEC_FORMAT format, const uint8_t* data, size_t length, const FrameLayout& layout, bool reduced) {
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(format));
    if (!codec) return Fail("JPEG 2000 decoder cannot be made");
    std::string said;
    opj_set_error_handler(codec.get(), OnError, &said);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return Fail(said, "the decoder refused its set-up");
    // Wavelet decoding is slow: a frame of a CT slice's size or more shares its code-blocks
    // among a few threads of the library's own, all done when the decode returns.
    if (int64_t(layout.rows) * layout.columns >= kThreadedPixels)
        opj_codec_set_threads(codec.get(), int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));

    Memory memory{data, length, 0};
    std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) return Fail("JPEG 2000 decoder cannot be made");
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), length);
    opj_stream_set_read_function(stream.get(), Read);
    opj_stream_set_skip_function(stream.get(), Skip);
    opj_stream_set_seek_function(stream.get(), Seek);

    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    std::unique_ptr<opj_image_t, ImageFree> image(raw);
    if (!header || !image) return Fail(said, "the header cannot be read");
    // The data set's dimensions decide the picture; a codestream of another shape is not this frame.
    if (image->x1 - image->x0 != OPJ_UINT32(layout.columns) || image->y1 - image->y0 != OPJ_UINT32(layout.rows))
        return Fail("JPEG 2000 frame size differs from Rows and Columns");
    if (image->numcomps != OPJ_UINT32(layout.samples))
        return Fail("JPEG 2000 components differ from Samples per Pixel");
    const OPJ_UINT32 precision = image->comps[0].prec;
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.dx != 1 || comp.dy != 1) return Fail("subsampled JPEG 2000 components are not supported");
        if (comp.prec < 1 || comp.prec > 16 || comp.prec != precision)
            return Fail("JPEG 2000 sample precision out of range");
    }
    const OPJ_UINT32 reduce = reduced ? Reduction(layout, codec.get()) : 0;
    if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), reduce))
        return Fail(said, "the resolution cannot be reduced");
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return Fail(said, "the codestream is damaged");

    const OPJ_UINT32 width = image->comps[0].w, height = image->comps[0].h;
    if (width == 0 || height == 0 || width > OPJ_UINT32(layout.columns) || height > OPJ_UINT32(layout.rows))
        return Fail("JPEG 2000 frame size differs from Rows and Columns");
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c)
        if (!image->comps[c].data || image->comps[c].w != width || image->comps[c].h != height)
            return Fail("JPEG 2000 components differ in size");
    return dc3codec::FillSection(layout, int(width), int(height), int(precision), Row, image.get());
}

}  // namespace

HBITMAP DecodeJpeg2000Frame(const uint8_t* data, size_t length, const FrameLayout& layout) {
    static const uint8_t kJp2[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
    OPJ_CODEC_FORMAT format;
    if (data && length >= sizeof kJp2 && std::memcmp(data, kJp2, sizeof kJp2) == 0) format = OPJ_CODEC_JP2;
    else if (data && length >= 2 && data[0] == 0xFF && data[1] == 0x4F) format = OPJ_CODEC_J2K;
    else return Fail("JPEG 2000 frame does not start with a codestream");
    if (int64_t(layout.rows) * layout.columns * layout.samples * int64_t(sizeof(int32_t)) > kMaxSampleBytes)
        return Fail("image size out of range");
    // Tiles may hold fewer resolution levels than the first one tells: a
    // reduced decode that fails is done again at full size.
    if (layout.targetWidth > 0 && layout.targetHeight > 0)
        if (HBITMAP bm = Decode(format, data, length, layout, true)) return bm;
    return Decode(format, data, length, layout, false);
}
