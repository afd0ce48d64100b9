// What the full-screen player is given for a media record. A video file goes
// by its checked local path; an MPEG-2 DICOM object by "vdicommpeg2:" and its
// checked path, a name only our own opener serves: it takes the MPEG-2 stream
// out of the object's encapsulated pixel data, so the demuxer reads those
// bytes and never a URL or a name from the exam file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

inline constexpr char16_t kDicomVideoPrefix[] = u"vdicommpeg2:";

// nullopt when the file is no regular local file inside cdFolder (links followed).
std::optional<orvo::forms::String> FullScreenMediaName(const orvo::forms::String& fileName, bool mpeg2Dicom,
                                                       const orvo::forms::String& cdFolder);

// The MPEG-2 elementary stream of a DICOM video object (its fragments in
// order). False, with error set, for any other or a damaged file.
bool ReadDicomVideoStream(const std::vector<uint8_t>& file, std::vector<uint8_t>& out, std::string* error);

// Serves "vdicommpeg2:" names for the player; once per process is enough.
void RegisterDicomVideoSource();

}  // namespace orvoview::viewer
