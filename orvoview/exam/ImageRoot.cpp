/*
 * Builds the absolute names under which embedded images and thumbnails are unpacked, and makes
 * their folders on the way. Names are turned to "/" first, because withFolder looks only for that
 * separator.
 */
#include "orvoview/exam/ImageRoot.h"

#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/mdlClassTools.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

namespace {
// The storage names use "\"; the file system here takes "/".
String slashes(String path) {
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    return path;
}

String withFolder(const String& file) {
    // Cut after the last "/", so "r/image/12/12345.dcm" makes "r/image/12/"; a bare name makes no
    // folder.
    size_t slash = file.find_last_of(u'/');
    if (slash != String::npos) CreateDirTree(file.substr(0, slash + 1));
    return file;
}
}  // namespace

String UnpackRoot() { return slashes(WorkFolder()); }

String UnpackedFileName(const String& root, int32_t id, int32_t fileType, const String& extension) {
    return withFolder(root + u"image/" + slashes(ImageSubPath(id)) +
                      (extension.empty() ? FileTypeExtension(long(fileType)) : extension));
}

String UnpackedThumbnailName(const String& root, int32_t id) {
    return withFolder(root + u"image/thumb/" + slashes(ThumbSubPath(id)) + u".jpg");
}

}  // namespace orvoview
