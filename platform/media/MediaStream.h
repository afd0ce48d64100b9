// The bytes the media player's demuxer reads. FFmpeg only ever sees one of
// these through an I/O context of ours: a plain local file opened by us, or a
// stream our own code made (the MPEG-2 of a DICOM video object). A name with a
// URL or protocol prefix that nobody registered is refused, never passed on.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvo::media {

class MediaStream {
public:
    virtual ~MediaStream() = default;
    // Bytes copied into buffer, 0 at the end, -1 on a read error.
    virtual int Read(uint8_t* buffer, int size) = 0;
    // The new absolute position, -1 when the stream cannot go there.
    virtual int64_t Seek(int64_t position) = 0;
    // Total size in bytes, -1 when unknown.
    virtual int64_t Size() const = 0;
};

// A regular local file (UTF-8 name); null with *error set otherwise.
std::unique_ptr<MediaStream> OpenMediaFile(const std::string& path, std::string* error);
// A stream over bytes held in memory.
std::unique_ptr<MediaStream> MemoryMediaStream(std::vector<uint8_t> bytes);

// A name prefix of ours ("vdicommpeg2:") and the code that turns the rest of
// the name into a stream. Registering a prefix again replaces its opener.
using MediaStreamOpener = std::function<std::unique_ptr<MediaStream>(const std::string& rest, std::string* error)>;
void RegisterMediaPrefix(const std::string& prefix, MediaStreamOpener opener);

// What a player's FileName refers to: a registered prefix goes to its opener
// (compared case-insensitively), any other "scheme:" prefix is refused, the
// rest is a local file.
std::unique_ptr<MediaStream> ResolveMediaName(const std::string& name, std::string* error);

}  // namespace orvo::media
