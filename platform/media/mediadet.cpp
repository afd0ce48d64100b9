#include "platform/media/mediadet.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/MediaDecoder.h"
#include "platform/media/MediaStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr HRESULT kInvalidMediaType = HRESULT(0x80040200);
thread_local char t_error[160] = "";

HRESULT Fail(HRESULT hr, const char* text) {
    std::snprintf(t_error, sizeof t_error, "%s", text);
    return hr;
}

// Owns the libavcodec objects of one decode.
struct Decoder {
    AVCodecContext* context = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~Decoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (parser) av_parser_close(parser);
        avcodec_free_context(&context);
    }
};

// 1 picture received, 0 more input needed, -1 error.
int Receive(Decoder& d) {
    const int r = avcodec_receive_frame(d.context, d.frame);
    if (r == 0) return 1;
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : -1;
}

int Send(Decoder& d, const AVPacket* packet) {
    const int r = avcodec_send_packet(d.context, packet);
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) return 0;  // a damaged packet: keep going with the next one
    return Receive(d);
}

// A zeroed packed DIB of w x h, 24 bits bottom-up, with its header written
// (and `slack` bytes to spare after it); its row stride and size.
HRESULT NewPackedDib(int w, int h, size_t slack, BYTE** block, size_t* stride, size_t* total) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return Fail(kInvalidMediaType, "picture size out of range");
    *stride = (size_t(w) * 3 + 3) & ~size_t(3);
    *total = sizeof(BITMAPINFOHEADER) + *stride * size_t(h);
    *block = static_cast<BYTE*>(std::calloc(1, *total + slack));
    if (!*block) return Fail(E_OUTOFMEMORY, "out of memory");
    BITMAPINFOHEADER hdr{};
    hdr.biSize = sizeof hdr;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = 24;
    hdr.biCompression = BI_RGB;
    hdr.biSizeImage = DWORD(*stride * size_t(h));
    std::memcpy(*block, &hdr, sizeof hdr);
    return S_OK;
}

HRESULT ToPackedDib(const AVFrame* f, BYTE** out, DWORD* size) {
    const int w = f->width, h = f->height;
    // swscale's vector code may write a little past the end of a row; the
    // first picture row is the last one in memory, so leave room after it.
    constexpr size_t kScalerSlack = 64;
    size_t stride = 0, total = 0;
    BYTE* block = nullptr;
    if (const HRESULT hr = NewPackedDib(w, h, kScalerSlack, &block, &stride, &total); FAILED(hr)) return hr;
    const BITMAPINFOHEADER hdr = *reinterpret_cast<const BITMAPINFOHEADER*>(block);
    SwsContext* sws =
        sws_getContext(w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws) {
        std::free(block);
        return Fail(kInvalidMediaType, "picture format cannot be converted");
    }
    // Bottom-up: the first picture row goes to the last memory row.
    uint8_t* dst[4] = {block + sizeof hdr + stride * size_t(h - 1), nullptr, nullptr, nullptr};
    int dstStride[4] = {-int(stride), 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, h, dst, dstStride);
    sws_freeContext(sws);
    *out = block;
    *size = DWORD(total);
    return S_OK;
}

// An MPEG program stream (what FFmpeg writes for MPEG-2 unless told
// otherwise) or transport stream, not a bare video stream.
bool InContainer(const uint8_t* d, size_t n) {
    if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0xBA) return true;
    return n > 2 * 188 && d[0] == 0x47 && d[188] == 0x47 && d[2 * 188] == 0x47;
}

// The first picture of a stream in a container, demuxed as the player demuxes it.
HRESULT FirstPictureDemuxed(const uint8_t* data, size_t length, BYTE** out, DWORD* size) {
    orvo::media::MediaDecoder decoder;
    std::string error;
    if (!decoder.Open(orvo::media::MemoryMediaStream(std::vector<uint8_t>(data, data + length)), &error))
        return Fail(kInvalidMediaType, error.empty() ? "video stream cannot be demuxed" : error.c_str());
    if (!decoder.HasVideo()) return Fail(kInvalidMediaType, "video stream holds no picture");
    orvo::media::VideoPicture picture;
    for (;;) {
        const auto item = decoder.Next(&picture, nullptr, false);
        if (item == orvo::media::MediaDecoder::Picture) break;
        if (item != orvo::media::MediaDecoder::Sound) return Fail(kInvalidMediaType, "video stream holds no picture");
    }
    const int w = picture.width, h = picture.height;
    if (w > 0 && h > 0 && picture.bgrx.size() < size_t(w) * 4 * size_t(h))
        return Fail(kInvalidMediaType, "picture size out of range");
    size_t stride = 0, total = 0;
    BYTE* block = nullptr;
    if (const HRESULT hr = NewPackedDib(w, h, 0, &block, &stride, &total); FAILED(hr)) return hr;
    // Bottom-up rows of blue, green, red.
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = picture.bgrx.data() + size_t(y) * size_t(w) * 4;
        BYTE* dst = block + sizeof(BITMAPINFOHEADER) + stride * size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) std::memcpy(dst + size_t(x) * 3, src + size_t(x) * 4, 3);
    }
    *out = block;
    *size = DWORD(total);
    return S_OK;
}

}  // namespace

const char* MediaDetLastError() { return t_error; }

void MediaDetFree(void* block) { std::free(block); }

HRESULT MediaDetFirstPicture(const uint8_t* data, size_t length, int codec, BYTE** packedDib, DWORD* size) {
    t_error[0] = 0;
    if (!packedDib || !size) return Fail(E_POINTER, "no output");
    *packedDib = nullptr;
    *size = 0;
    if (!data || length == 0 || length > (size_t(1) << 31)) return Fail(E_INVALIDARG, "no video data");
    AVCodecID id;
    switch (codec) {
    case MEDIADET_MPEG2: id = AV_CODEC_ID_MPEG2VIDEO; break;
    case MEDIADET_H264: id = AV_CODEC_ID_H264; break;
    case MEDIADET_HEVC: id = AV_CODEC_ID_HEVC; break;
    default: return Fail(E_INVALIDARG, "unknown video codec");
    }
    if (InContainer(data, length)) return FirstPictureDemuxed(data, length, packedDib, size);
    const AVCodec* c = avcodec_find_decoder(id);
    if (!c) return Fail(kInvalidMediaType, "no decoder for the video codec");
    Decoder d;
    d.context = avcodec_alloc_context3(c);
    d.parser = av_parser_init(id);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.context || !d.parser || !d.packet || !d.frame) return Fail(E_OUTOFMEMORY, "out of memory");
    d.context->thread_count = 1;
    if (avcodec_open2(d.context, c, nullptr) < 0) return Fail(kInvalidMediaType, "video decoder cannot be opened");
    // The parser may read past the end of its input: give it the padding it expects.
    std::vector<uint8_t> input(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(input.data(), data, length);
    const uint8_t* p = input.data();
    size_t left = length;
    int got = 0;
    for (int guard = 0; !got; ++guard) {
        if (guard > (1 << 24)) return Fail(kInvalidMediaType, "video stream cannot be parsed");
        uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(d.parser, d.context, &out, &outSize, left ? p : nullptr, int(left),
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) return Fail(kInvalidMediaType, "video stream cannot be parsed");
        p += used;
        left -= size_t(used);
        if (outSize > 0) {
            d.packet->data = out;
            d.packet->size = outSize;
            got = Send(d, d.packet);
            if (got < 0) return Fail(kInvalidMediaType, "video stream cannot be decoded");
        } else if (!left) {
            // End of input: drain what the decoder holds.
            avcodec_send_packet(d.context, nullptr);
            got = Receive(d);
            if (got <= 0) return Fail(kInvalidMediaType, "video stream holds no picture");
        }
    }
    return ToPackedDib(d.frame, packedDib, size);
}
