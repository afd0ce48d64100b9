// A video file name from an exam file reaches the media player only as a
// checked local path: no URL or protocol prefix, an existing regular file,
// and (with a root given) inside that folder or the program's work folder
// once links are resolved.
#pragma once

#include <optional>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

std::optional<orvo::forms::String> CheckedVideoPath(const orvo::forms::String& fileName,
                                                    const orvo::forms::String& root);

}  // namespace orvoview::viewer
