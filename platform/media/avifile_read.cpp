// Reading AVI files: our own header parse (the handler FOURCCs exactly as
// stored), libavformat over an AVIOContext of ours for the samples, libavcodec
// for compressed frames. Uncompressed DIB frames are handed out as stored.
#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/media/avifile_internal.h"
#include "platform/win32/dib_stride.h"

namespace avifile {
namespace {

// Turns a stored AVI file into samples and decoded frames. ReaderOpen parses the headers itself,
// then hands the same FILE to libavformat through ReadPacket and Seek. AVIStreamRead returns
// samples as stored, while AVIStreamGetFrame builds a bottom-up packed DIB, either directly from
// raw rows or through a decoder. Both share the file's single demuxer position, so a seek bumps
// file->generation, and a get-frame object reuses its cached frame or reads on in sequence only
// while its own copy of that number still matches.
constexpr int kIoBuffer = 64 * 1024;

// The top byte is widened first: shifted as an int, a value of 0x80 or more would run into the
// sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

int ReadPacket(void* opaque, uint8_t* buf, int size) {
    auto* f = static_cast<FILE*>(opaque);
    size_t n = std::fread(buf, 1, size_t(size), f);
    // A short read is passed on as it is. Zero bytes must become AVERROR_EOF, which is how
    // libavformat expects the end to be told.
    return n == 0 ? AVERROR_EOF : int(n);
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* f = static_cast<FILE*>(opaque);
    // A size query must not move the file, so the old position is put back after measuring.
    if (whence & AVSEEK_SIZE) {
        long here = std::ftell(f);
        if (std::fseek(f, 0, SEEK_END) != 0) return -1;
        long size = std::ftell(f);
        std::fseek(f, here, SEEK_SET);
        return size;
    }
    // AVSEEK_FORCE is a flag added to whence, and fseek knows only the plain SEEK values.
    whence &= ~AVSEEK_FORCE;
    if (std::fseek(f, long(offset), whence) != 0) return -1;
    return std::ftell(f);
}

// One list level: chunks until 'end'. Stops at the movi list.
bool ParseList(FILE* f, long end, MainHeader* main, std::vector<StreamHeader>* streams, int depth) {
    uint8_t h[12];
    // Fewer than 8 bytes left cannot hold another chunk header, so they end the list without an
    // error.
    while (std::ftell(f) + 8 <= end) {
        long at = std::ftell(f);
        if (std::fread(h, 1, 8, f) != 8) return false;
        uint32_t id = Le32(h), size = Le32(h + 4);
        // Chunks are padded to an even length: one at 100 with size 5 puts the next at 100 + 8 + 5
        // + 1 = 114.
        long next = at + 8 + long(size) + long(size & 1);
        if (long(size) > end - at - 8) return false;  // a chunk cannot outgrow its list
        if (id == MAKEFOURCC('L', 'I', 'S', 'T')) {
            if (size < 4 || std::fread(h + 8, 1, 4, f) != 4) return false;
            uint32_t type = Le32(h + 8);
            // The samples are libavformat's business, and the stream headers come before them, so
            // parsing ends here with success.
            if (type == MAKEFOURCC('m', 'o', 'v', 'i')) return true;
            // Each strl opens a new entry, and the strh, strf and strn that follow fill the last
            // one. Entries therefore stand in file order, which lets their position serve as the
            // stream number for libavformat.
            if (type == MAKEFOURCC('s', 't', 'r', 'l')) streams->emplace_back();
            // hdrl is entered from depth 0 and strl from depth 1. Other lists are stepped over,
            // and the depth limit bounds the recursion on nested input.
            if ((type == MAKEFOURCC('h', 'd', 'r', 'l') || type == MAKEFOURCC('s', 't', 'r', 'l')) && depth < 3) {
                if (!ParseList(f, at + 8 + long(size), main, streams, depth + 1)) return false;
            }
        } else if (id == MAKEFOURCC('a', 'v', 'i', 'h') && size >= 40) {
            uint8_t b[40];
            if (std::fread(b, 1, 40, f) != 40) return false;
            main->microSecPerFrame = Le32(b);
            main->maxBytesPerSec = Le32(b + 4);
            main->flags = Le32(b + 12);
            main->totalFrames = Le32(b + 16);
            main->initialFrames = Le32(b + 20);
            main->streams = Le32(b + 24);
            main->suggestedBufferSize = Le32(b + 28);
            main->width = Le32(b + 32);
            main->height = Le32(b + 36);
        } else if (id == MAKEFOURCC('s', 't', 'r', 'h') && size >= 48 && !streams->empty()) {
            uint8_t b[56] = {};
            // A strh may stop after 48 bytes, before the frame rectangle; rcFrame then stays zero,
            // as it does for sizes up to 55.
            size_t want = std::min<size_t>(size, 56);
            if (std::fread(b, 1, want, f) != want) return false;
            AVISTREAMINFO& s = streams->back().info;
            s.fccType = Le32(b);
            s.fccHandler = Le32(b + 4);
            s.dwFlags = Le32(b + 8);
            s.wPriority = Le16(b + 12);
            s.wLanguage = Le16(b + 14);
            s.dwInitialFrames = Le32(b + 16);
            s.dwScale = Le32(b + 20);
            s.dwRate = Le32(b + 24);
            s.dwStart = Le32(b + 28);
            s.dwLength = Le32(b + 32);
            s.dwSuggestedBufferSize = Le32(b + 36);
            s.dwQuality = Le32(b + 40);
            s.dwSampleSize = Le32(b + 44);
            if (want >= 56) {
                // The rectangle is stored as signed 16-bit values: 0xFFFF has to become -1, not
                // 65535.
                s.rcFrame = {int16_t(Le16(b + 48)), int16_t(Le16(b + 50)), int16_t(Le16(b + 52)),
                             int16_t(Le16(b + 54))};
            }
        } else if (id == MAKEFOURCC('s', 't', 'r', 'f') && !streams->empty() && size <= (1u << 20)) {
            auto& fmt = streams->back().format;
            fmt.resize(size);
            if (size && std::fread(fmt.data(), 1, size, f) != size) return false;
        } else if (id == MAKEFOURCC('s', 't', 'r', 'n') && !streams->empty()) {
            char* name = streams->back().info.szName;
            // Cut at 63 bytes, so that the terminator lands at index 63 at the latest.
            size_t want = std::min<size_t>(size, 63);
            if (std::fread(name, 1, want, f) != want) return false;
            name[want] = 0;
        }
        // Seeks to the computed position, not onward from the last read, so chunks read in part,
        // in full or not at all end up at the same place.
        if (std::fseek(f, next, SEEK_SET) != 0) return false;
    }
    return true;
}

bool IsMjpegAlias(uint32_t tag) {
    return tag == MAKEFOURCC('P', 'I', 'M', 'J') || tag == MAKEFOURCC('P', 'M', 'I', 'J');
}

}  // namespace

bool ParseHeaders(FILE* f, MainHeader* main, std::vector<StreamHeader>* streams) {
    uint8_t h[12];
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long fileSize = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(h, 1, 12, f) != 12) return false;
    if (Le32(h) != MAKEFOURCC('R', 'I', 'F', 'F') || Le32(h + 8) != MAKEFOURCC('A', 'V', 'I', ' ')) return false;
    // The list ends at the declared size or the real end of the file, whichever is first: a RIFF
    // size of 1000 gives 1008, but 600 in a file of 600 bytes.
    long end = std::min<long>(fileSize, 8 + long(Le32(h + 4)));
    bool ok = ParseList(f, end, main, streams, 0);
    // libavformat reads through the same FILE next and must find it at the start.
    std::fseek(f, 0, SEEK_SET);
    return ok;
}

// On failure this returns at once and leaves what it has built in the file object; openFile then
// reaches ReaderClose through DestroyFile. The header parse comes first because the codec fix-up
// at the end needs the stored handlers.
HRESULT ReaderOpen(AviFileObject* file) {
    file->file = std::fopen(file->name.c_str(), "rb");
    if (!file->file) return AVIERR_FILEOPEN;
    if (!ParseHeaders(file->file, &file->main, &file->headers)) return AVIERR_BADFORMAT;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return AVIERR_MEMORY;
    file->io = avio_alloc_context(buffer, kIoBuffer, 0, file->file, ReadPacket, nullptr, Seek);
    if (!file->io) {
        // Until the context exists nothing else knows the buffer, so ReaderClose could not free
        // it.
        av_free(buffer);
        return AVIERR_MEMORY;
    }
    file->format = avformat_alloc_context();
    if (!file->format) return AVIERR_MEMORY;
    file->format->pb = file->io;
    // Marks the I/O context as ours, so that avformat_close_input leaves it for ReaderClose to
    // free.
    file->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* avi = av_find_input_format("avi");
    if (avformat_open_input(&file->format, nullptr, avi, nullptr) < 0) {
        file->format = nullptr;  // freed by libavformat on failure
        return AVIERR_FILEREAD;
    }
    for (unsigned i = 0; i < file->format->nb_streams; ++i) {
        AVCodecParameters* par = file->format->streams[i]->codecpar;
        // libavformat may list more streams than our parse found, hence the test before indexing
        // headers.
        uint32_t handler = i < file->headers.size() ? file->headers[i].info.fccHandler : 0;
        // The tag may stand in the format or only in the stream header, so both are tried. This
        // has to happen before AVIStreamGetFrameOpen looks up a decoder by codec_id.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && (IsMjpegAlias(par->codec_tag) || IsMjpegAlias(handler))) {
            par->codec_id = AV_CODEC_ID_MJPEG;  // libavformat knows these Pegasus tags by no name
        }
    }
    return AVIERR_OK;
}

void ReaderClose(AviFileObject* file) {
    // The order follows use: the demuxer reads through io, and io reads through the FILE, so the
    // FILE is closed last.
    if (file->format) avformat_close_input(&file->format);
    if (file->io) {
        // libavformat may have replaced the buffer given at opening, so the one now in the context
        // is freed.
        av_freep(&file->io->buffer);
        avio_context_free(&file->io);
    }
    if (file->file) std::fclose(file->file);
    file->file = nullptr;
}

namespace {

// Reads packets of one stream until the one stamped 'target' (in samples).
// Returns 0 with the packet, AVERROR_EOF when there is none.
int SeekAndRead(AviFileObject* file, int stream, int64_t target, AVPacket* pkt, bool anyFrame) {
    // Bumped before the seek, so that get-frame objects give up their position even if the seek
    // fails.
    ++file->generation;
    // With ANY the seek may land on a frame that is not a key frame; without it, on the key frame
    // at or before the target.
    int flags = AVSEEK_FLAG_BACKWARD | (anyFrame ? AVSEEK_FLAG_ANY : 0);
    if (av_seek_frame(file->format, stream, target, flags) < 0) {
        // Files without an index: from the start.
        if (av_seek_frame(file->format, stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) return AVERROR_EOF;
    }
    for (;;) {
        int r = av_read_frame(file->format, pkt);
        if (r < 0) return r;
        if (pkt->stream_index == stream) {
            int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            // With anyFrame earlier packets are skipped, but the one returned may lie past the
            // target if that sample is absent, so callers compare the stamp themselves. An
            // unstamped packet compares as hugely negative and is skipped.
            if (!anyFrame || ts >= target) return 0;
        }
        // av_read_frame overwrites the packet, so the skipped one's data must be released first.
        av_packet_unref(pkt);
    }
}

}  // namespace
}  // namespace avifile

// Delivers at most one sample however many are asked for, and samplesRead tells the caller so. The
// sample is copied as stored, without decoding.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead) {
    if (bytes) *bytes = 0;
    if (samplesRead) *samplesRead = 0;
    if (!stream || stream->file->writing || !stream->file->format) return AVIERR_BADHANDLE;
    if (samples == 0) return AVIERR_OK;
    AviFileObject* file = stream->file;
    const AVISTREAMINFO& info = stream->info;
    // The valid range starts at dwStart: a start of 10 and a length of 5 accept 10 to 14.
    if (start < LONG(info.dwStart) || DWORD(start - info.dwStart) >= info.dwLength) return AVIERR_BADPARAM;
    if (stream->index >= int(file->format->nb_streams)) return AVIERR_FILEREAD;
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return AVIERR_MEMORY;
    // Packet stamps count from zero, so the stream's start is taken off: position 12 with dwStart
    // 10 looks for stamp 2.
    int64_t target = start - LONG(info.dwStart);
    int r = avifile::SeekAndRead(file, stream->index, target, pkt, true);
    HRESULT hr = AVIERR_OK;
    int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    // A stamp other than the target means that the sample itself was not found; a neighbour is not
    // handed out in its place.
    if (r < 0 || ts != target) {
        hr = AVIERR_FILEREAD;
    } else if (buffer) {
        if (pkt->size > bufferSize) {
            hr = AVIERR_BUFFERTOOSMALL;
            // Reports the size needed so that the caller can retry with a larger buffer;
            // samplesRead stays 0.
            if (bytes) *bytes = pkt->size;
        } else {
            std::memcpy(buffer, pkt->data, size_t(pkt->size));
            if (bytes) *bytes = pkt->size;
            if (samplesRead) *samplesRead = 1;
        }
    } else {
        // A null buffer is a size query: it reports the size and one sample, though nothing is
        // copied.
        if (bytes) *bytes = pkt->size;
        if (samplesRead) *samplesRead = 1;
    }
    av_packet_free(&pkt);
    return hr;
}

// State behind a get-frame handle, freed by AVIStreamGetFrameClose. The pointer AVIStreamGetFrame
// returns points into dib, so it holds only until the next frame is built or the object is closed.
struct AviGetFrameObject {
    AviStreamObject* stream = nullptr;
    AVCodecContext* decoder = nullptr;  // null for uncompressed DIB frames
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> dib;
    BITMAPINFOHEADER source{};     // the stream's own header
    std::vector<RGBQUAD> palette;  // from the stream format
    int64_t last = -1;             // last frame decoded (stream-relative)
    // The file's generation when this object last positioned or read the demuxer.
    unsigned generation = 0;
};

namespace {

// Frames for which this is true get no decoder and go through RawToDib. BI_BITFIELDS is not among
// them, so such streams need a decoder.
bool IsRawDib(const BITMAPINFOHEADER& h) {
    return h.biCompression == BI_RGB && (h.biBitCount == 8 || h.biBitCount == 16 || h.biBitCount == 24 ||
                                         h.biBitCount == 32 || h.biBitCount == 1 || h.biBitCount == 4);
}

// The packed DIB of an uncompressed sample: stream header, palette, rows bottom-up.
bool RawToDib(AviGetFrameObject* g, const uint8_t* data, int size) {
    const BITMAPINFOHEADER& s = g->source;
    // Widened before abs, since the lowest 32-bit height has no positive counterpart.
    int64_t width = s.biWidth, height = std::abs(int64_t(s.biHeight));
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    int64_t stride = orvo::DibRowStride(width, s.biBitCount);
    // The row copy below reads exactly this many bytes; surplus bytes at the end of a sample are
    // ignored.
    if (stride * height > int64_t(size)) return false;  // a sample shorter than its frame
    // The full table for the depth is laid out: 8 bits give 256 colours, so the rows start at 40 +
    // 256 * 4 = 1064.
    size_t colours = s.biBitCount <= 8 ? (size_t(1) << s.biBitCount) : 0;
    size_t info = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    g->dib.assign(info + size_t(stride * height), 0);
    BITMAPINFOHEADER h = s;
    // Only the basic header is copied, so biSize must say so even if the stream's own header was
    // longer. biClrUsed is zeroed below because zero means the full table, which is what is laid
    // out here.
    h.biSize = sizeof h;
    h.biHeight = LONG(height);
    h.biSizeImage = DWORD(stride * height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    std::memcpy(g->dib.data(), &h, sizeof h);
    for (size_t i = 0; i < colours && i < g->palette.size(); ++i) {
        std::memcpy(g->dib.data() + sizeof h + i * 4, &g->palette[i], 4);
    }
    uint8_t* bits = g->dib.data() + info;
    for (int64_t y = 0; y < height; ++y) {
        // A negative height means rows stored top first. With three rows, output row 0 then comes
        // from row 2.
        int64_t from = s.biHeight < 0 ? height - 1 - y : y;
        std::memcpy(bits + y * stride, data + from * stride, size_t(stride));
    }
    return true;
}

// Gives an 8-bit DIB with 256 colours for palette and grey frames, and a 24-bit one for everything
// else. Either way the result is bottom-up with a positive height.
bool FrameToDib(AviGetFrameObject* g, const AVFrame* f) {
    int width = f->width, height = f->height;
    if (width <= 0 || height <= 0) return false;
    bool pal = f->format == AV_PIX_FMT_PAL8 || f->format == AV_PIX_FMT_GRAY8;
    int bits = pal ? 8 : 24;
    int64_t stride = orvo::DibRowStride(width, bits);
    size_t info = sizeof(BITMAPINFOHEADER) + (pal ? 256 * 4 : 0);
    // swscale stores whole words: room past the last row for what it writes beyond it.
    g->dib.assign(info + size_t(stride * height) + 64, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(stride * height);
    std::memcpy(g->dib.data(), &h, sizeof h);
    uint8_t* bits0 = g->dib.data() + info;
    if (pal) {
        auto* table = reinterpret_cast<RGBQUAD*>(g->dib.data() + sizeof h);
        for (int i = 0; i < 256; ++i) {
            if (f->format == AV_PIX_FMT_PAL8) {
                uint32_t argb;
                std::memcpy(&argb, f->data[1] + i * 4, 4);
                // RGBQUAD holds blue first: 0xFF102030 becomes blue 0x30, green 0x20, red 0x10,
                // and the alpha is dropped.
                table[i] = {BYTE(argb), BYTE(argb >> 8), BYTE(argb >> 16), 0};
            } else {
                table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
            }
        }
        for (int y = 0; y < height; ++y) {
            // The decoder's rows run top first, so row 0 goes to the last place. Only width bytes
            // are copied, as linesize may include padding.
            std::memcpy(bits0 + int64_t(height - 1 - y) * stride, f->data[0] + int64_t(y) * f->linesize[0],
                        size_t(width));
        }
        return true;
    }
    // Returns the same context while size and format stay the same and otherwise frees it for a
    // new one, so the result must replace the old pointer.
    g->scaler = sws_getCachedContext(g->scaler, width, height, AVPixelFormat(f->format), width, height,
                                     AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!g->scaler) return false;
    // Starting at the last row with a negative stride makes swscale write the picture upside down:
    // for 480 rows the first goes to row 479.
    uint8_t* dst[4] = {bits0 + (height - 1) * stride, nullptr, nullptr, nullptr};
    int dstStride[4] = {-int(stride), 0, 0, 0};
    sws_scale(g->scaler, f->data, f->linesize, 0, height, dst, dstStride);
    return true;
}

// May still return AV_NOPTS_VALUE, which AVIStreamGetFrame takes as a match.
int64_t FrameStamp(const AVFrame* f) {
    if (f->best_effort_timestamp != AV_NOPTS_VALUE) return f->best_effort_timestamp;
    if (f->pts != AV_NOPTS_VALUE) return f->pts;
    return f->pkt_dts;
}

}  // namespace

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* /*wanted*/) {
    if (!stream || stream->file->writing || !stream->file->format) return nullptr;
    if (stream->info.fccType != streamtypeVIDEO || stream->format.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
    if (stream->index >= int(stream->file->format->nb_streams)) return nullptr;
    auto* g = new (std::nothrow) AviGetFrameObject;
    if (!g) return nullptr;
    g->stream = stream;
    // Keeps the stream, and through it the file and demuxer, alive until AVIStreamGetFrameClose.
    ++stream->refs;
    std::memcpy(&g->source, stream->format.data(), sizeof(BITMAPINFOHEADER));
    // Bytes after the header, where the colour table lies: 1064 - 40 = 1024, or 256 entries. The
    // min keeps the subtraction from wrapping when biSize exceeds the format.
    size_t tableBytes = stream->format.size() - std::min<size_t>(stream->format.size(), g->source.biSize);
    if (g->source.biSize >= sizeof(BITMAPINFOHEADER) && g->source.biBitCount <= 8) {
        size_t n = std::min<size_t>(tableBytes / 4, size_t(1) << g->source.biBitCount);
        // Sized for the full depth, so colours that the format leaves out stay zero.
        g->palette.resize(size_t(1) << g->source.biBitCount);
        std::memcpy(g->palette.data(), stream->format.data() + g->source.biSize, n * 4);
    }
    g->packet = av_packet_alloc();
    g->frame = av_frame_alloc();
    bool ok = g->packet && g->frame;
    // The decoder stays null for raw frames, and AVIStreamGetFrame chooses its path by that.
    if (ok && !IsRawDib(g->source)) {
        const AVCodecParameters* par = stream->file->format->streams[stream->index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        ok = codec && (g->decoder = avcodec_alloc_context3(codec)) &&
             avcodec_parameters_to_context(g->decoder, par) >= 0 && avcodec_open2(g->decoder, codec, nullptr) >= 0;
    }
    if (!ok) {
        // Close copes with a partly built object and also returns the stream reference taken
        // above.
        AVIStreamGetFrameClose(g);
        return nullptr;
    }
    return g;
}

LPVOID AVIStreamGetFrame(PGETFRAME g, LONG position) {
    if (!g) return nullptr;
    AviStreamObject* stream = g->stream;
    AviFileObject* file = stream->file;
    const AVISTREAMINFO& info = stream->info;
    if (position < LONG(info.dwStart) || DWORD(position - info.dwStart) >= info.dwLength) return nullptr;
    int64_t target = position - LONG(info.dwStart);
    // Asking again for the same frame costs nothing, provided nobody has moved the demuxer since.
    if (target == g->last && g->generation == file->generation && !g->dib.empty()) return g->dib.data();
    if (!g->decoder) {
        int r = avifile::SeekAndRead(file, stream->index, target, g->packet, true);
        // Taken after SeekAndRead, which has just raised the file's number.
        g->generation = file->generation;
        int64_t ts = g->packet->dts != AV_NOPTS_VALUE ? g->packet->dts : g->packet->pts;
        bool ok = r == 0 && ts == target && RawToDib(g, g->packet->data, g->packet->size);
        av_packet_unref(g->packet);
        // After a failure dib may hold an older frame, so it must not count as a cached one.
        g->last = ok ? target : -1;
        return ok ? g->dib.data() : nullptr;
    }
    // Compressed: continue when the next frame is asked for, else seek to the
    // key frame before it and decode forward.
    bool sequential = g->last >= 0 && target == g->last + 1 && g->generation == file->generation;
    if (!sequential) {
        ++file->generation;
        // Drops frames still held from the old position, which would otherwise come out first, and
        // lets a decoder that was drained at the end accept packets again.
        avcodec_flush_buffers(g->decoder);
        if (av_seek_frame(file->format, stream->index, target, AVSEEK_FLAG_BACKWARD) < 0) {
            av_seek_frame(file->format, stream->index, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        }
    }
    g->generation = file->generation;
    // Stays -1 unless a frame is delivered, so that a failure on the way makes the next call seek
    // afresh.
    g->last = -1;
    bool draining = false;
    for (;;) {
        // Asks for a frame before feeding a packet, since the decoder may still hold some from
        // earlier input.
        int r = avcodec_receive_frame(g->decoder, g->frame);
        if (r == 0) {
            int64_t ts = FrameStamp(g->frame);
            // Frames before the target are decoded only because later ones depend on them. With a
            // key frame at 5 and target 7, frames 5 and 6 are dropped and 7 is converted.
            if (ts == AV_NOPTS_VALUE || ts >= target) {
                bool ok = FrameToDib(g, g->frame);
                av_frame_unref(g->frame);
                if (!ok) return nullptr;
                g->last = target;
                return g->dib.data();
            }
            av_frame_unref(g->frame);
            continue;
        }
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && draining)) return nullptr;
        if (r != AVERROR(EAGAIN)) return nullptr;
        int rr = av_read_frame(file->format, g->packet);
        if (rr < 0) {
            // At the end of the file a null packet makes the decoder give up its delayed frames,
            // then AVERROR_EOF, which ends the loop.
            avcodec_send_packet(g->decoder, nullptr);
            draining = true;
            continue;
        }
        if (g->packet->stream_index == stream->index) {
            avcodec_send_packet(g->decoder, g->packet);  // a damaged packet only loses its frame
        }
        av_packet_unref(g->packet);
    }
}

HRESULT AVIStreamGetFrameClose(PGETFRAME g) {
    if (!g) return AVIERR_BADHANDLE;
    if (g->decoder) avcodec_free_context(&g->decoder);
    if (g->scaler) sws_freeContext(g->scaler);
    if (g->packet) av_packet_free(&g->packet);
    if (g->frame) av_frame_free(&g->frame);
    // May destroy the stream and close the file, so the decoder and scaler are freed first.
    AVIStreamRelease(g->stream);
    delete g;
    return AVIERR_OK;
}
