// Demuxing and decoding for the media player: libavformat over one of our
// MediaStreams (FFmpeg never opens a name itself), libavcodec for the first
// video and first audio stream, pictures as 32-bit BGRX rows top-down, sound
// as interleaved signed 16-bit samples. Times are seconds from the start.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/media/MediaStream.h"

namespace orvo::media {

struct VideoPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgrx;  // width * 4 bytes per row, top row first
    double time = 0;            // presentation time
};

struct AudioChunk {
    std::vector<int16_t> samples;  // interleaved, channels() per sample frame
    double time = 0;
};

class MediaDecoder {
public:
    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // False with *error set when the bytes are no media we can decode.
    bool Open(std::unique_ptr<MediaStream> stream, std::string* error);
    bool HasVideo() const;
    bool HasAudio() const;
    int Width() const;
    int Height() const;
    double Duration() const;     // seconds; 0 when the container does not say
    double FrameRate() const;    // frames per second of the video, 0 when unknown
    int64_t FrameCount() const;  // frames of the video stream
    int AudioRate() const;
    int AudioChannels() const;

    enum Item { End = 0, Picture = 1, Sound = 2, Failed = -1 };
    // Decodes up to the next picture or sound chunk. withAudio false skips sound.
    Item Next(VideoPicture* picture, AudioChunk* sound, bool withAudio);
    // Repositions at or before 'seconds' (a key frame); the caller drops
    // pictures that end before the time it wants.
    bool Seek(double seconds);

private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace orvo::media
