/*
 * Decodes pictures and sound from a caller's byte stream with FFmpeg. Open wraps the stream in a
 * custom I/O context, recognizes the container, opens the best video and audio decoders and works
 * out length and frame rate. Next first takes what the decoders hold, and reads and feeds another
 * packet only when they have nothing to give. Seek moves the demuxer, empties the decoders and
 * clears the end flags, so Next can go on even after it has returned End. The FFmpeg objects live
 * in one State, which Open replaces as a whole.
 */
#include "platform/media/MediaDecoder.h"
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace orvo::media {
namespace {

constexpr int kIoBuffer = 64 * 1024;
// 67,108,864 pixels, which at 4 bytes each is 256 MiB for one picture.
constexpr int64_t kMaxPixels = 8192LL * 8192;

// The containers a CD's videos come in. Anything else (playlists, concat
// lists, image sequences) could make libavformat reach for other files.
constexpr const char* kFormats =
    "avi,mpeg,mpegts,mpegvideo,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,asf,h264,hevc,m4v,flv,ogg,wav,mp3,"
    "mjpeg,dv,rawvideo";

// Read gives a negative number on failure and 0 at the end; libavformat wants an error code for
// both, so 0 must not be passed on as a count.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    const int n = static_cast<MediaStream*>(opaque)->Read(buffer, size);
    if (n < 0) return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : n;
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
    auto* s = static_cast<MediaStream*>(opaque);
    // This flag asks for the stream's length and must not move the position.
    if (whence & AVSEEK_SIZE) return s->Size();
    // The force flag is only a hint; left in, it would make the comparison with SEEK_SET fail.
    whence &= ~AVSEEK_FORCE;
    if (whence != SEEK_SET) return -1;  // libavformat asks for absolute positions on our contexts
    return s->Seek(offset);
}

// Nested opens (playlists, segment lists) are refused: only our bytes are read.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Owns its decoder context, so a copy would free it twice. The index of -1 matches no packet, and
// a null context means the media has no usable stream of that kind.
struct Codec {
    int index = -1;
    AVCodecContext* context = nullptr;
    double timeBase = 0;
    ~Codec() { avcodec_free_context(&context); }
};

// Fills codec only after every step has worked, so a context that is set is always an opened one.
bool OpenCodec(AVFormatContext* format, AVMediaType type, Codec* codec) {
    const int index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    if (index < 0) return false;
    AVStream* st = format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) return false;
    AVCodecContext* c = avcodec_alloc_context3(decoder);
    if (!c) return false;
    if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, decoder, nullptr) < 0) {
        avcodec_free_context(&c);
        return false;
    }
    codec->index = index;
    codec->context = c;
    codec->timeBase = av_q2d(st->time_base);
    return true;
}

// One sample of any packed or planar layout as signed 16 bits.
int16_t SampleAt(const AVFrame* f, AVSampleFormat fmt, int i, int ch, int channels) {
    const bool planar = av_sample_fmt_is_planar(fmt);
    const uint8_t* base = planar ? f->extended_data[ch] : f->extended_data[0];
    // Packed samples of all channels lie side by side: in stereo, sample 3 of channel 1 is at 3 *
    // 2 + 1 = 7. In a planar layout it is entry 3 of that channel's own plane.
    const int at = planar ? i : i * channels + ch;
    switch (av_get_packed_sample_fmt(fmt)) {
    // Unsigned bytes are centred on 128, so 0 becomes -32768 and 255 becomes 32512.
    case AV_SAMPLE_FMT_U8: return int16_t((int(base[at]) - 128) << 8);
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(base)[at];
    case AV_SAMPLE_FMT_S32: return int16_t(reinterpret_cast<const int32_t*>(base)[at] >> 16);
    case AV_SAMPLE_FMT_S64: return int16_t(reinterpret_cast<const int64_t*>(base)[at] >> 48);
    case AV_SAMPLE_FMT_FLT:
        // Decoded floats can go beyond 1.0; the clamp turns 1.5 into 32767 where the bare
        // conversion would leave the 16-bit range.
        return int16_t(std::clamp(reinterpret_cast<const float*>(base)[at], -1.0f, 1.0f) * 32767.0f);
    case AV_SAMPLE_FMT_DBL: return int16_t(std::clamp(reinterpret_cast<const double*>(base)[at], -1.0, 1.0) * 32767.0);
    default: return 0;
    }
}

}  // namespace

struct MediaDecoder::State {
    std::unique_ptr<MediaStream> stream;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    Codec video, audio;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    double start = 0;  // container start time, subtracted from every stamp
    double duration = 0, rate = 0;
    int64_t frames = 0;
    bool drained = false;  // demuxer at its end, decoders flushed
    // Set when the decoder reports its end, or from the start when there is no such stream.
    bool videoDone = false, audioDone = false;

    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        // A custom I/O context is not freed along with the format, so it is released afterwards.
        // Its buffer is taken from the context because libavformat may have replaced the one it
        // was given.
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Seconds from the container's start: a stamp of 180000 at 1/90000 with a start of 0.5 gives
    // 1.5. A frame without any stamp gives -1.
    double StampOf(const AVFrame* f, const Codec& c) const {
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = f->pts;
        return ts == AV_NOPTS_VALUE ? -1 : ts * c.timeBase - start;
    }

    bool Convert(VideoPicture* out) {
        const int w = frame->width, h = frame->height;
        // A damaged header must not make us allocate gigabytes for one picture.
        if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPixels) return false;
        // The JPEG ("full range") formats are their plain twins with the range said apart.
        AVPixelFormat source = AVPixelFormat(frame->format);
        bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
        switch (source) {
        case AV_PIX_FMT_YUVJ420P:
            source = AV_PIX_FMT_YUV420P;
            fullRange = true;
            break;
        case AV_PIX_FMT_YUVJ422P:
            source = AV_PIX_FMT_YUV422P;
            fullRange = true;
            break;
        case AV_PIX_FMT_YUVJ444P:
            source = AV_PIX_FMT_YUV444P;
            fullRange = true;
            break;
        case AV_PIX_FMT_YUVJ440P:
            source = AV_PIX_FMT_YUV440P;
            fullRange = true;
            break;
        default: break;
        }
        // The context is reused while size and format stay the same and otherwise freed and
        // replaced, so the old pointer must be overwritten by the result.
        scaler =
            sws_getCachedContext(scaler, w, h, source, w, h, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        // Set for each picture, since the range can change while the cached context stays. The
        // output is full range; brightness 0 and 1 << 16, which is 1.0 in fixed point, leave the
        // picture's tones as they are.
        sws_setColorspaceDetails(scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        out->width = w;
        out->height = h;
        out->bgrx.resize(size_t(w) * size_t(h) * 4);
        uint8_t* planes[4] = {out->bgrx.data(), nullptr, nullptr, nullptr};
        // Rows follow each other without padding, matching the size given to bgrx.
        int strides[4] = {w * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides);
        return true;
    }

    void ConvertSound(AudioChunk* out) {
        const int channels = audio.context->ch_layout.nb_channels;
        const AVSampleFormat fmt = AVSampleFormat(frame->format);
        // Channels are interleaved: 1024 stereo samples make 2048 values. The max keeps a negative
        // channel count from turning into a huge size.
        out->samples.resize(size_t(frame->nb_samples) * size_t(std::max(channels, 0)));
        size_t k = 0;
        for (int i = 0; i < frame->nb_samples; ++i)
            for (int ch = 0; ch < channels; ++ch) out->samples[k++] = SampleAt(frame, fmt, i, ch, channels);
    }
};

MediaDecoder::MediaDecoder() : d_(std::make_unique<State>()) {}
MediaDecoder::~MediaDecoder() = default;

bool MediaDecoder::Open(std::unique_ptr<MediaStream> stream, std::string* error) {
    auto fail = [&](const char* text) {
        if (error) *error = text;
        // A fresh State releases whatever was built so far and leaves no format, so Next gives End
        // and Seek false after a failed Open.
        d_ = std::make_unique<State>();
        return false;
    };
    d_ = std::make_unique<State>();
    // Damaged frames are normal on a scratched CD; FFmpeg's chatter stays out of the log.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
    if (!stream) return fail("No media stream");
    d_->stream = std::move(stream);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return fail("Out of memory");
    d_->io = avio_alloc_context(buffer, kIoBuffer, 0, d_->stream.get(), ReadPacket, nullptr, SeekStream);
    if (!d_->io) {
        // Until the context exists the buffer belongs to this function; afterwards State's
        // destructor frees it.
        av_free(buffer);
        return fail("Out of memory");
    }
    d_->format = avformat_alloc_context();
    if (!d_->format) return fail("Out of memory");
    // Must be in place before the input is opened, since no file name is given and this is the
    // only source of bytes.
    d_->format->pb = d_->io;
    d_->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d_->format->io_open = RefuseOpen;
    // The format context frees this string itself, so it needs an allocated copy.
    d_->format->format_whitelist = av_strdup(kFormats);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(&d_->format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        d_->format = nullptr;  // libavformat frees it on failure
        return fail("Unrecognized media format");
    }
    // Reads ahead to fill in stream parameters that the header lacks, so it has to come before the
    // decoders are opened.
    if (avformat_find_stream_info(d_->format, nullptr) < 0) return fail("Cannot read the media streams");
    const bool video = OpenCodec(d_->format, AVMEDIA_TYPE_VIDEO, &d_->video);
    const bool audio = OpenCodec(d_->format, AVMEDIA_TYPE_AUDIO, &d_->audio);
    // One usable stream is enough: a video whose sound cannot be decoded still opens.
    if (!video && !audio) return fail("No decoder for this media");
    d_->packet = av_packet_alloc();
    d_->frame = av_frame_alloc();
    if (!d_->packet || !d_->frame) return fail("Out of memory");

    AVFormatContext* f = d_->format;
    if (f->start_time != AV_NOPTS_VALUE) d_->start = double(f->start_time) / AV_TIME_BASE;
    if (f->duration != AV_NOPTS_VALUE && f->duration > 0) d_->duration = double(f->duration) / AV_TIME_BASE;
    if (video) {
        AVStream* st = f->streams[d_->video.index];
        AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        d_->rate = r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
        // The video stream's own length, when known, replaces the container's, which may cover a
        // longer sound track.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) d_->duration = st->duration * av_q2d(st->time_base);
        // Without a stored count it is estimated: 10 seconds at 25 frames per second give 250.
        d_->frames = st->nb_frames > 0 ? st->nb_frames : std::llround(d_->duration * d_->rate);
    }
    d_->videoDone = !video;
    d_->audioDone = !audio;
    return true;
}

bool MediaDecoder::HasVideo() const { return d_->video.context != nullptr; }
bool MediaDecoder::HasAudio() const { return d_->audio.context != nullptr; }
int MediaDecoder::Width() const { return d_->video.context ? d_->video.context->width : 0; }
int MediaDecoder::Height() const { return d_->video.context ? d_->video.context->height : 0; }
double MediaDecoder::Duration() const { return d_->duration; }
double MediaDecoder::FrameRate() const { return d_->rate; }
int64_t MediaDecoder::FrameCount() const { return d_->frames; }
int MediaDecoder::AudioRate() const { return d_->audio.context ? d_->audio.context->sample_rate : 0; }
int MediaDecoder::AudioChannels() const { return d_->audio.context ? d_->audio.context->ch_layout.nb_channels : 0; }

// Gives one decoded item per call, or End. Both outputs must be valid for the streams the media
// has, sound even without withAudio, because audio the decoder still holds is converted before it
// is dropped.
MediaDecoder::Item MediaDecoder::Next(VideoPicture* picture, AudioChunk* sound, bool withAudio) {
    State& s = *d_;
    if (!s.format) return End;
    for (;;) {
        // Pictures and sound the decoders already hold come first.
        if (s.video.context && !s.videoDone) {
            const int r = avcodec_receive_frame(s.video.context, s.frame);
            if (r == 0) {
                picture->time = s.StampOf(s.frame, s.video);
                const bool ok = s.Convert(picture);
                av_frame_unref(s.frame);
                // A picture that cannot be converted is passed over and the loop goes on to the
                // next.
                if (ok) return Picture;
                continue;
            }
            // Other results, such as a decoder asking for more input, fall through to the packet
            // reading below.
            if (r == AVERROR_EOF) s.videoDone = true;
        }
        if (s.audio.context && !s.audioDone) {
            const int r = avcodec_receive_frame(s.audio.context, s.frame);
            if (r == 0) {
                sound->time = s.StampOf(s.frame, s.audio);
                s.ConvertSound(sound);
                av_frame_unref(s.frame);
                if (withAudio) return Sound;
                continue;
            }
            if (r == AVERROR_EOF) s.audioDone = true;
        }
        // Sound nobody asked for must not keep the loop reading after the last picture.
        const bool audioPending = s.audio.context && !s.audioDone && withAudio;
        if ((!s.video.context || s.videoDone) && !audioPending) return End;
        if (s.drained) return End;  // flushed decoders that still say "more input": nothing is coming
        if (av_read_frame(s.format, s.packet) < 0) {
            // End of the bytes: let each decoder give out what it still holds.
            if (s.video.context) avcodec_send_packet(s.video.context, nullptr);
            if (s.audio.context) avcodec_send_packet(s.audio.context, nullptr);
            // The null packets start the flush; the next rounds collect the remaining frames, and
            // this flag keeps the file from being read again until a Seek.
            s.drained = true;
            continue;
        }
        Codec* target = s.packet->stream_index == s.video.index   ? &s.video
                        : s.packet->stream_index == s.audio.index ? &s.audio
                                                                  : nullptr;
        // The decoders this feeds were asked for frames just above and had none ready, so they
        // have room for the packet.
        if (target && target->context && !(target == &s.audio && !withAudio)) {
            // A damaged packet is skipped; the next key frame recovers.
            avcodec_send_packet(target->context, s.packet);
        }
        // The packet is reused by the next read, so its data must be released each time, also when
        // no decoder took it.
        av_packet_unref(s.packet);
    }
}

bool MediaDecoder::Seek(double seconds) {
    State& s = *d_;
    if (!s.format) return false;
    // Callers count from 0, so the container's start is added back: 2.0 with a start of 0.5
    // becomes 2,500,000 microseconds. Negative times go to the beginning.
    const int64_t target = int64_t((std::max(0.0, seconds) + s.start) * AV_TIME_BASE);
    // Aims for a key frame at or before the target, so the first items from Next may be earlier
    // than asked for; their time tells. The second try accepts a frame that is not a key frame.
    if (av_seek_frame(s.format, -1, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(s.format, -1, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    // Drops frames from the old position. It is also needed after the end, since a flushed decoder
    // takes no new packets until it is reset.
    if (s.video.context) avcodec_flush_buffers(s.video.context);
    if (s.audio.context) avcodec_flush_buffers(s.audio.context);
    s.drained = false;
    s.videoDone = !s.video.context;
    s.audioDone = !s.audio.context;
    return true;
}

}  // namespace orvo::media
