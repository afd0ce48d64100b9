// Objects behind the AVIFile handles. Platform-internal: FFmpeg types stay
// behind forward declarations so that this header stays light.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "platform/media/vfw.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace avifile {

// What the file's own headers say (avih, strh, strf), read by us so that the
// handler FOURCCs come through exactly as stored.
struct StreamHeader {
    AVISTREAMINFO info{};
    std::vector<uint8_t> format;  // the strf chunk
};

struct MainHeader {
    DWORD microSecPerFrame = 0, maxBytesPerSec = 0, flags = 0, totalFrames = 0;
    DWORD initialFrames = 0, streams = 0, suggestedBufferSize = 0, width = 0, height = 0;
};

// Parses RIFF "AVI " headers up to the movi list; false for anything else.
bool ParseHeaders(FILE* file, MainHeader* main, std::vector<StreamHeader>* streams);

struct Writer;  // the muxer side of a file being created

}  // namespace avifile

struct AviFileObject {
    ULONG refs = 1;
    bool writing = false;
    std::string name;
    // Reading.
    FILE* file = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    avifile::MainHeader main;
    std::vector<avifile::StreamHeader> headers;
    unsigned generation = 0;  // bumped whenever the demuxer is repositioned
    // Writing.
    avifile::Writer* writer = nullptr;
};

struct AviStreamObject {
    ULONG refs = 1;
    AviFileObject* file = nullptr;
    int index = 0;  // stream number in the file
    AVISTREAMINFO info{};
    std::vector<uint8_t> format;        // BITMAPINFO as set or read
    AviStreamObject* source = nullptr;  // compressed stream: the stream it feeds
    DWORD compressor = 0;               // compressed stream: the handler asked for
};

namespace avifile {
// Writer side, implemented in avifile_write.cpp.
HRESULT WriterSetFormat(AviStreamObject* stream, const void* format, LONG size);
HRESULT WriterWrite(AviStreamObject* stream, LONG start, const void* data, LONG size);
void WriterClose(AviFileObject* file);
// Reader side, avifile_read.cpp.
HRESULT ReaderOpen(AviFileObject* file);
void ReaderClose(AviFileObject* file);
}  // namespace avifile
