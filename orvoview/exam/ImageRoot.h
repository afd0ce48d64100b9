// Where the exam readers unpack embedded images: under an absolute root in
// the work folder, never the process's working folder, so that nothing is
// written or later deleted relative to a folder that may change.
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// The work folder ("OrvoCD/" under the temporary folder) with its separator;
// empty when it cannot be made.
String UnpackRoot();

// root + "image/" + (id div 1000) + "/" + id + the file type's extension (or
// `extension`, with its dot, when not empty); the folder is made.
String UnpackedFileName(const String& root, int32_t id, int32_t fileType, const String& extension = {});
// root + "image/thumb/" + (id div 1000) + "/m" + id + ".jpg"; the folder is made.
String UnpackedThumbnailName(const String& root, int32_t id);

}  // namespace orvoview
