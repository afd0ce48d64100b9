// Writing AVI files with libavformat's avi muxer over an AVIOContext of ours:
// uncompressed DIB frames as rawvideo samples stored as given, other handlers
// through the libavcodec encoder their FOURCC names (MJPEG for "MJPG" and the
// Pegasus tags "PIMJ"/"PMIJ", which libavformat does not know).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/media/avifile_internal.h"
#include "platform/win32/dib_stride.h"

namespace avifile {

// Carries the state of the one video stream being written to a file. WriterSetFormat opens the
// output, chooses raw storage or an encoder from the stream's compressor, writes the header, and
// attaches the Writer to the file only once all of that has worked. WriterWrite then takes whole
// frames from the owning stream, and a null encoder marks the raw path. WriterClose drains the
// encoder, writes the trailer, frees everything and lastly patches the headers of the closed file.
struct Writer {
    FILE* file = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;  // null: samples are stored as given
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* source = nullptr;  // the caller's rows copied into padded planes
    AVPacket* packet = nullptr;
    std::vector<uint8_t> header;  // BITMAPINFO of the frames handed in
    AviStreamObject* owner = nullptr;
    DWORD handler = 0;      // what the stream header must name
    DWORD compression = 0;  // what the format must name (BI_RGB for DIB frames)
    bool started = false;
    bool paletteSent = false;
};

namespace {

constexpr int kIoBuffer = 64 * 1024;

int WritePacket(void* opaque, uint8_t* buf, int size) {
    auto* f = static_cast<FILE*>(opaque);
    // A short write, as on a full disk, has to surface as an error; AVIStreamWrite or the header
    // step then returns it.
    return std::fwrite(buf, 1, size_t(size), f) == size_t(size) ? size : AVERROR(EIO);
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* f = static_cast<FILE*>(opaque);
    // Size queries are answered as unsupported.
    if (whence & AVSEEK_SIZE) return -1;
    whence &= ~AVSEEK_FORCE;
    if (std::fseek(f, long(offset), whence) != 0) return -1;
    return std::ftell(f);
}

DWORD Upper(DWORD fcc) {
    DWORD out = 0;
    for (int i = 0; i < 4; ++i) {
        // Each byte is masked to 0 to 255, the range toupper accepts, and put back in its place:
        // "mjpg" becomes "MJPG".
        out |= DWORD(std::toupper(int((fcc >> (8 * i)) & 0xFF))) << (8 * i);
    }
    return out;
}

bool IsUncompressed(DWORD fcc) {
    DWORD u = Upper(fcc);
    return fcc == 0 || u == MAKEFOURCC('D', 'I', 'B', ' ') || u == MAKEFOURCC('R', 'G', 'B', ' ') ||
           u == MAKEFOURCC('R', 'A', 'W', ' ') || fcc == MAKEFOURCC(0, 0, 0, 0);
}

// Depths outside this list, 1 and 4 bits included, give NONE, which WriterSetFormat turns into
// AVIERR_BADFORMAT.
AVPixelFormat DibFormat(int bits) {
    switch (bits) {
    case 8: return AV_PIX_FMT_PAL8;
    case 16: return AV_PIX_FMT_RGB555LE;
    case 24: return AV_PIX_FMT_BGR24;
    case 32: return AV_PIX_FMT_BGR0;
    default: return AV_PIX_FMT_NONE;
    }
}

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// libavformat stores uncompressed frames top-down with no handler, and refuses
// tags it does not know for a codec. The headers are set to what the caller
// asked for: a bottom-up DIB stream named "DIB ", or the Pegasus tag.
void PatchHeaders(const std::string& name, const Writer& w, bool bottomUp) {
    // Opened for update, so the file is not truncated; only values inside existing fields change
    // and no chunk moves.
    FILE* f = std::fopen(name.c_str(), "r+b");
    if (!f) return;
    uint8_t buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    long strh = -1, strf = -1;
    // RIFF "AVI " LIST hdrl { avih, LIST strl { strh, strf } ... }
    size_t at = 12;
    if (n >= 24 && Le32(buf + at) == MAKEFOURCC('L', 'I', 'S', 'T')) {
        // The walk ends at the header list's end or at the end of the bytes read, whichever is
        // first.
        size_t end = std::min<size_t>(n, at + 8 + Le32(buf + at + 4));
        at += 12;
        while (at + 8 <= end) {
            uint32_t id = Le32(buf + at), size = Le32(buf + at + 4);
            if (id == MAKEFOURCC('L', 'I', 'S', 'T')) {
                // Skips only the list's own 12-byte header, so its chunks are visited next; at + 8
                // + size would jump over them.
                at += 12;  // descend into strl
                continue;
            }
            if (id == MAKEFOURCC('s', 't', 'r', 'h') && strh < 0) strh = long(at);
            if (id == MAKEFOURCC('s', 't', 'r', 'f') && strf < 0) strf = long(at);
            at += 8 + size + (size & 1);
        }
    }
    // The handler follows the 8-byte chunk header and the 4-byte stream type, hence offset 12 and
    // a need for 16 bytes.
    if (strh >= 0 && size_t(strh) + 16 <= n) PutLe32(buf + strh + 12, w.handler);
    if (strf >= 0 && size_t(strf) + 28 <= n) {
        // Past the 8-byte chunk header, biCompression lies 16 bytes into the format, at 24, and
        // biHeight 8 bytes in, at 16.
        PutLe32(buf + strf + 24, w.compression);
        int32_t height = int32_t(Le32(buf + strf + 16));
        // The rows were already stored bottom-up by WriterWrite, so only the sign has to change:
        // -480 becomes 480.
        if (bottomUp && height < 0) PutLe32(buf + strf + 16, uint32_t(-height));
    }
    if (strh >= 0 || strf >= 0) {
        // C requires a reposition between reading and writing the same FILE; it also puts the
        // buffer back where it came from.
        std::fseek(f, 0, SEEK_SET);
        std::fwrite(buf, 1, n, f);
    }
    std::fclose(f);
}

// Accepts a Writer at any stage of WriterSetFormat, as unset members are null. The muxer goes
// before its I/O context, and the FILE under both goes last.
void FreeWriter(Writer* w) {
    if (w->encoder) avcodec_free_context(&w->encoder);
    if (w->scaler) sws_freeContext(w->scaler);
    if (w->frame) av_frame_free(&w->frame);
    if (w->source) av_frame_free(&w->source);
    if (w->packet) av_packet_free(&w->packet);
    if (w->format) avformat_free_context(w->format);
    if (w->io) {
        av_freep(&w->io->buffer);
        avio_context_free(&w->io);
    }
    if (w->file) std::fclose(w->file);
    delete w;
}

// Moves each finished packet from the encoder to the muxer. An empty result is normal, since an
// encoder may hold frames back until WriterClose flushes it.
HRESULT Drain(Writer* w) {
    for (;;) {
        int r = avcodec_receive_packet(w->encoder, w->packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return AVIERR_OK;
        if (r < 0) return AVIERR_COMPRESSOR;
        w->packet->stream_index = 0;
        // avformat_write_header may have changed the stream's time base, so stamps are converted
        // from the encoder's.
        av_packet_rescale_ts(w->packet, w->encoder->time_base, w->stream->time_base);
        w->packet->flags |= AV_PKT_FLAG_KEY;
        r = av_write_frame(w->format, w->packet);
        // Released before the result is tested, so that a failed write leaks nothing.
        av_packet_unref(w->packet);
        if (r < 0) return AVIERR_FILEWRITE;
    }
}

}  // namespace

HRESULT WriterSetFormat(AviStreamObject* stream, const void* format, LONG size) {
    AviFileObject* file = stream->file;
    // A file carries one writer, so once a format is set, any further one is refused, for the
    // owning stream as for others.
    if (file->writer) return file->writer->owner == stream ? AVIERR_UNSUPPORTED : AVIERR_UNSUPPORTED;
    BITMAPINFOHEADER h;
    std::memcpy(&h, format, sizeof h);
    int bits = h.biBitCount;
    int64_t height = std::abs(int64_t(h.biHeight));
    if (h.biWidth <= 0 || height == 0 || h.biWidth > 32768 || height > 32768 || DibFormat(bits) == AV_PIX_FMT_NONE ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
        return AVIERR_BADFORMAT;
    }
    // Without a usable rate in the stream information, 1/25 is assumed: 25 frames per second.
    DWORD scale = stream->info.dwScale ? stream->info.dwScale : 1;
    DWORD rate = stream->info.dwRate ? stream->info.dwRate : 25;

    auto* w = new (std::nothrow) Writer;
    if (!w) return AVIERR_MEMORY;
    w->owner = stream;
    // The whole format is copied, colour table included, because WriterWrite needs it after the
    // caller's memory may be gone.
    w->header.assign(static_cast<const uint8_t*>(format), static_cast<const uint8_t*>(format) + size);
    w->file = std::fopen(file->name.c_str(), "wb");
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    w->packet = av_packet_alloc();
    w->frame = av_frame_alloc();
    if (!w->file || !buffer || !w->packet || !w->frame) {
        // The I/O context does not own the buffer yet, so FreeWriter would not free it.
        av_free(buffer);
        HRESULT hr = w->file ? AVIERR_MEMORY : AVIERR_FILEOPEN;
        FreeWriter(w);
        return hr;
    }
    w->io = avio_alloc_context(buffer, kIoBuffer, 1, w->file, nullptr, WritePacket, Seek);
    if (!w->io ||
        avformat_alloc_output_context2(&w->format, av_guess_format("avi", nullptr, nullptr), nullptr, nullptr) < 0) {
        if (!w->io) av_free(buffer);
        FreeWriter(w);
        return AVIERR_MEMORY;
    }
    w->format->pb = w->io;
    w->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    w->stream = avformat_new_stream(w->format, nullptr);
    if (!w->stream) {
        FreeWriter(w);
        return AVIERR_MEMORY;
    }
    // One tick lasts scale/rate seconds, for example 1001/30000, so frame numbers can serve
    // directly as timestamps.
    w->stream->time_base = AVRational{int(scale), int(rate)};
    AVCodecParameters* par = w->stream->codecpar;
    DWORD handler = stream->compressor;
    if (IsUncompressed(handler)) {
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = AV_CODEC_ID_RAWVIDEO;
        par->codec_tag = 0;
        par->width = h.biWidth;
        par->height = int(height);
        par->bits_per_coded_sample = bits;
        par->format = DibFormat(bits);
        w->handler = MAKEFOURCC('D', 'I', 'B', ' ');
        w->compression = BI_RGB;
    } else {
        DWORD upper = Upper(handler);
        AVCodecID id = AV_CODEC_ID_NONE;
        if (upper == MAKEFOURCC('P', 'I', 'M', 'J') || upper == MAKEFOURCC('P', 'M', 'I', 'J') ||
            upper == MAKEFOURCC('M', 'J', 'P', 'G')) {
            id = AV_CODEC_ID_MJPEG;
        } else {
            const AVCodecTag* tags[] = {avformat_get_riff_video_tags(), nullptr};
            id = av_codec_get_id(tags, handler);
            // The handler is tried as given first, since some tags are told apart by case, and
            // then in upper case.
            if (id == AV_CODEC_ID_NONE) id = av_codec_get_id(tags, upper);
        }
        const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
        if (!codec) {
            FreeWriter(w);
            return AVIERR_NOCOMPRESSOR;
        }
        w->encoder = avcodec_alloc_context3(codec);
        if (!w->encoder) {
            FreeWriter(w);
            return AVIERR_MEMORY;
        }
        AVCodecContext* e = w->encoder;
        e->width = h.biWidth;
        e->height = int(height);
        e->time_base = w->stream->time_base;
        e->pix_fmt =
            id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : (codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P);
        e->color_range = AVCOL_RANGE_JPEG;
        // Selects a fixed quantiser of 2 in place of a target bit rate; gop_size 1 asks for every
        // frame to stand alone.
        e->flags |= AV_CODEC_FLAG_QSCALE;
        e->global_quality = FF_QP2LAMBDA * 2;
        e->gop_size = 1;
        // Must be set before avcodec_open2, which decides whether the codec headers go into the
        // extradata.
        if (w->format->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(e, codec, nullptr) < 0 || avcodec_parameters_from_context(par, e) < 0) {
            FreeWriter(w);
            return AVIERR_COMPRESSOR;
        }
        // The muxer gets a tag it accepts, while w->handler keeps the caller's: "pimj" is muxed as
        // "MJPG" and PatchHeaders later writes "PIMJ".
        par->codec_tag = id == AV_CODEC_ID_MJPEG ? MAKEFOURCC('M', 'J', 'P', 'G') : handler;
        w->handler = id == AV_CODEC_ID_MJPEG ? upper : handler;
        w->compression = w->handler;
        w->frame->format = e->pix_fmt;
        w->frame->width = e->width;
        w->frame->height = e->height;
        if (av_frame_get_buffer(w->frame, 0) < 0) {
            FreeWriter(w);
            return AVIERR_MEMORY;
        }
    }
    if (avformat_write_header(w->format, nullptr) < 0) {
        FreeWriter(w);
        return AVIERR_FILEWRITE;
    }
    w->started = true;
    // Attached last, so that after a failure the file has no writer and the format can be set
    // again.
    file->writer = w;
    return AVIERR_OK;
}

HRESULT WriterWrite(AviStreamObject* stream, LONG start, const void* data, LONG size) {
    Writer* w = stream->file->writer;
    if (!w || w->owner != stream) return AVIERR_BADFORMAT;  // no format set on this stream
    BITMAPINFOHEADER h;
    std::memcpy(&h, w->header.data(), sizeof h);
    int64_t height = std::abs(int64_t(h.biHeight));
    int64_t stride = orvo::DibRowStride(h.biWidth, h.biBitCount);
    // A longer buffer is accepted and its tail ignored.
    if (int64_t(size) < stride * height) return AVIERR_BADSIZE;
    const auto* bits = static_cast<const uint8_t*>(data);
    if (!w->encoder) {
        if (av_new_packet(w->packet, int(stride * height)) < 0) return AVIERR_MEMORY;
        for (int64_t y = 0; y < height; ++y) {  // stored bottom-up as a DIB
            // Only top-down input is turned over here: of three rows, row 2 is then stored first.
            int64_t from = h.biHeight < 0 ? height - 1 - y : y;
            std::memcpy(w->packet->data + y * stride, bits + from * stride, size_t(stride));
        }
        // The palette travels with the first packet alone, as side data for the muxer.
        if (h.biBitCount <= 8 && !w->paletteSent) {
            uint8_t* pal = av_packet_new_side_data(w->packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
            if (pal) {
                std::memset(pal, 0, AVPALETTE_SIZE);
                size_t have = w->header.size() > h.biSize ? (w->header.size() - h.biSize) / 4 : 0;
                size_t n = std::min<size_t>(have, size_t(1) << h.biBitCount);
                for (size_t i = 0; i < n; ++i) {
                    const uint8_t* q = w->header.data() + h.biSize + i * 4;
                    // Turns blue, green, red byte order into an opaque ARGB word: bytes 30 20 10
                    // become 0xFF102030.
                    uint32_t argb = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
                    std::memcpy(pal + i * 4, &argb, 4);
                }
            }
            w->paletteSent = true;
        }
        w->packet->pts = w->packet->dts = start;
        w->packet->duration = 1;
        w->packet->stream_index = 0;
        w->packet->flags |= AV_PKT_FLAG_KEY;
        int r = av_write_frame(w->format, w->packet);
        av_packet_unref(w->packet);
        return r < 0 ? AVIERR_FILEWRITE : AVIERR_OK;
    }
    // Through the encoder: the DIB rows (bottom-up) copied top first into padded
    // planes (swscale reads whole words past a row's end), then converted.
    AVPixelFormat in = DibFormat(h.biBitCount);
    // Made once and reused, since the format of an attached writer cannot change.
    if (!w->source) {
        w->source = av_frame_alloc();
        if (!w->source) return AVIERR_MEMORY;
        w->source->format = in;
        w->source->width = h.biWidth;
        w->source->height = int(height);
        if (av_frame_get_buffer(w->source, 64) < 0) return AVIERR_MEMORY;
        // The filters read past a row's last pixel into the padding: zeros, not
        // whatever the heap held, so that the same frames encode the same.
        for (AVBufferRef* b : w->source->buf)
            if (b) std::memset(b->data, 0, b->size);
    }
    w->scaler = sws_getCachedContext(w->scaler, h.biWidth, int(height), in, h.biWidth, int(height), w->encoder->pix_fmt,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The encoder may still hold a reference to the last frame's planes; this gives the frame its
    // own before they are overwritten.
    if (!w->scaler || av_frame_make_writable(w->frame) < 0) return AVIERR_MEMORY;
    // Pixel bytes only, without the DIB's row padding, so the zeros beyond them survive: 3 pixels
    // of 24 bits give 9 bytes.
    int64_t rowBytes = (int64_t(h.biWidth) * h.biBitCount + 7) / 8;
    for (int64_t y = 0; y < height; ++y) {
        // The reverse of the raw path: the encoder wants the top row first, so bottom-up input is
        // the case turned over.
        int64_t from = h.biHeight < 0 ? y : height - 1 - y;
        std::memcpy(w->source->data[0] + y * w->source->linesize[0], bits + from * stride, size_t(rowBytes));
    }
    if (h.biBitCount == 8) {
        uint32_t palette[256] = {};
        size_t have = w->header.size() > h.biSize ? (w->header.size() - h.biSize) / 4 : 0;
        for (size_t i = 0; i < std::min<size_t>(have, 256); ++i) {
            const uint8_t* q = w->header.data() + h.biSize + i * 4;
            palette[i] = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
        }
        // For PAL8 frames swscale takes the colours from the second plane.
        std::memcpy(w->source->data[1], palette, sizeof palette);
    }
    sws_scale(w->scaler, w->source->data, w->source->linesize, 0, int(height), w->frame->data, w->frame->linesize);
    w->frame->pts = start;
    w->frame->quality = w->encoder->global_quality;
    if (avcodec_send_frame(w->encoder, w->frame) < 0) return AVIERR_COMPRESSOR;
    return Drain(w);
}

void WriterClose(AviFileObject* file) {
    Writer* w = file->writer;
    // No format was ever set: the empty file made by openFile stays as it is.
    if (!w) return;
    if (w->started) {
        // A null frame tells the encoder that no more will come, so Drain collects the delayed
        // packets. They must be written before the trailer.
        if (w->encoder && avcodec_send_frame(w->encoder, nullptr) >= 0) Drain(w);
        av_write_trailer(w->format);
        avio_flush(w->io);
    }
    bool patch = w->started;
    bool raw = !w->encoder;
    // Carries the two tags past FreeWriter, which deletes w. Its pointers stay null, so it owns
    // nothing.
    Writer copy;
    copy.handler = w->handler;
    copy.compression = w->compression;
    FreeWriter(w);
    // Runs after FreeWriter because the file must be flushed and closed before it is opened again
    // by name. Raw streams are the ones whose height sign is corrected.
    if (patch) PatchHeaders(file->name, copy, raw);
    file->writer = nullptr;
}

}  // namespace avifile
