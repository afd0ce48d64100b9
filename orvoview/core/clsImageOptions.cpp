/*
 * Builds the storage names of images and thumbnails from their ID and file type. The ID's
 * thousands choose the subfolder, and asking for a name also creates its folder, so a file can be
 * written there next.
 */
#include "orvoview/core/clsImageOptions.h"

#include "orvoview/core/mdlClassTools.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview {
namespace {

// ID \ 1000 as the runtime divides: rounded down.
String Thousands(int32_t id) {
    // C++ division truncates towards zero, so a negative remainder takes one more off: -1 gives
    // -1, -1000 gives -1 and -1001 gives -2.
    const int32_t q = id / 1000 - (id % 1000 < 0 ? 1 : 0);
    return orvo::forms::CStr(long(q));
}

String WithFolder(const String& name) {
    const size_t at = name.find_last_of(u"\\/");
    // Only the part up to the last separator is passed, so the file name never becomes a folder.
    if (at != String::npos) CheckFolderPath(name.substr(0, at + 1));  // failures show when the file is written
    return name;
}

}  // namespace

String FileTypeExtension(long fileType) {
    static const char16_t* const kExtensions[] = {u".bmp", u".jpg", u".tif", u".gif", u".dcm", u".png",
                                                  u".raw", u".pcx", u".tga", u".avi", u".mpg"};
    return fileType >= 0 && fileType <= 10 ? kExtensions[fileType] : u"";
}

String ImageSubPath(int32_t id) { return Thousands(id) + u"\\" + orvo::forms::CStr(long(id)); }
String ThumbSubPath(int32_t id) { return Thousands(id) + u"\\m" + orvo::forms::CStr(long(id)); }

const String& ImageRoot() {
    static const String root;
    return root;
}

String clsImageOptions::NewFileNameLarge(int32_t id, int32_t& fileType) const {
    // The default is written back through the reference, so the caller learns which type the name
    // was built for.
    if (fileType == -1) fileType = LargeFT;
    return WithFolder(ImageRoot() + u"image\\" + ImageSubPath(id) + FileTypeExtension(fileType));
}

String clsImageOptions::NewFileNameSmall(int32_t id, int32_t& fileType) const {
    if (fileType == -1) fileType = SmallFT;
    return WithFolder(ImageRoot() + u"image\\thumb\\" + ThumbSubPath(id) + FileTypeExtension(fileType));
}

clsImageOptions& ImageOptions() {
    static clsImageOptions options;
    return options;
}

}  // namespace orvoview
