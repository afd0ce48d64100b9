// The facts the image information window shows about one image of a list
// and about the list's selection, and the text it prints from them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// What the window needs of one image record.
struct ImageInfoFacts {
    String FileName;   // full path of the image file
    String Thumbnail;  // full path of the thumbnail file
    int32_t NOF = 1;
    int32_t Width = 0, Height = 0;
    int32_t BitCount = 0;
    int32_t LargeFT = 0;  // file type code of the image file
    bool SmallNotExist = false;
};

// What the window needs of an image list (the album hands its list in through this).
class ImageInfoList {
public:
    virtual ~ImageInfoList() = default;
    // The image at 1-based index; nullopt when there is none.
    virtual std::optional<ImageInfoFacts> Facts(int32_t index) = 0;
    virtual int32_t CountSelected() = 0;
    // The summed length of the selected images' files, in bytes (64 bits: a CD
    // easily holds more than 2 GB of images).
    virtual int64_t SelectedLargeFileSize() = 0;
};

// The length of a file in bytes; nullopt when it does not exist.
std::optional<int64_t> FileLength64(const String& path);

// The information text (lines joined by CR LF); empty when it cannot be built
// (no such image), after logging the failure with the source "GetInfo".
String BuildImageInfoText(ImageInfoList& list, int32_t index);

}  // namespace orvoview
