// Where the program stores images it unpacks and their thumbnails:
// "image\<ID \ 1000>\<ID><ext>" and "image\thumb\<ID \ 1000>\m<ID><ext>",
// relative to the current folder (the image root is empty).
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// 0 ".bmp", 1 ".jpg", 2 ".tif", 3 ".gif", 4 ".dcm", 5 ".png", 6 ".raw",
// 7 ".pcx", 8 ".tga", 9 ".avi", 10 ".mpg"; "" for any other code.
String FileTypeExtension(long fileType);
String ImageSubPath(int32_t id);  // "12\12345" for 12345
String ThumbSubPath(int32_t id);  // "12\m12345"
// The prefix of stored image names: empty, so names are relative.
const String& ImageRoot();

// The image-file naming options (one global instance).
class clsImageOptions {
public:
    int32_t LargeFT = 0;  // default type of stored images (".bmp")
    int32_t SmallFT = 1;  // type of thumbnails (".jpg")
    int32_t ThumbnailWidth = 112;
    int32_t ThumbnailHeight = 84;
    bool ShowImageNumber = false;

    // The storage name; fileType -1 becomes the default (in the caller's
    // variable too). The folder is created on demand; failures are ignored.
    String NewFileNameLarge(int32_t id, int32_t& fileType) const;
    String NewFileNameSmall(int32_t id, int32_t& fileType) const;
};
clsImageOptions& ImageOptions();

}  // namespace orvoview
