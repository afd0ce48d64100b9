// Where the exam readers unpack embedded images: under an absolute root in
// the work folder, never the process's working folder, so that nothing is
// written or later deleted relative to a folder that may change. Image ids
// restart at 1 in every exam, so each exam opening unpacks into a folder of
// its own, which lives as long as some record names a file in it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// One exam opening's folder under the work folder ("exam.XXXXXX/", made
// owner-only). Records whose files lie in it hold it (clsImage::Unpacked);
// the folder and everything in it are deleted with the last holder.
class UnpackFolder {
public:
    // A new folder; null, with errno, when the work folder cannot hold one.
    static std::shared_ptr<const UnpackFolder> Make();
    // Make fails with errno `error` (0: it makes folders again), as a full or
    // read-only disk makes it fail where a test cannot make one.
    static void FailMakeForTesting(int error);
    ~UnpackFolder();
    UnpackFolder(const UnpackFolder&) = delete;
    UnpackFolder& operator=(const UnpackFolder&) = delete;
    const String& Path() const { return path_; }  // ends in "/"

private:
    explicit UnpackFolder(String path) : path_(std::move(path)) {}
    String path_;
};
using UnpackFolderPtr = std::shared_ptr<const UnpackFolder>;

// While one lives, UnpackRoot() is its folder's path: the readers and the
// thumbnail maker name what they write there. Scopes nest (GUI thread only).
class UnpackingInto {
public:
    explicit UnpackingInto(UnpackFolderPtr folder);
    ~UnpackingInto();
    UnpackingInto(const UnpackingInto&) = delete;
    UnpackingInto& operator=(const UnpackingInto&) = delete;

private:
    UnpackFolderPtr folder_;
    const UnpackFolder* previous_;
};

// The error that says the work folder (named by its path) cannot take what
// is written there: 61 when errno `error` says it is full, else 75.
orvo::forms::RuntimeError WorkFolderError(int error);

// The folder of the reading in progress (UnpackingInto), else the work folder
// ("OrvoCD/" under the temporary folder), with its separator; empty when it
// cannot be made.
String UnpackRoot();

// root + "image/" + (id div 1000) + "/" + id + the file type's extension (or
// `extension`, with its dot, when not empty); the folder is made.
String UnpackedFileName(const String& root, int32_t id, int32_t fileType, const String& extension = {});
// root + "image/thumb/" + (id div 1000) + "/m" + id + ".jpg"; the folder is made.
String UnpackedThumbnailName(const String& root, int32_t id);

// Deletes every exam folder under the work folder that no record of this
// process holds (a crashed run's, or all of them once the windows are gone),
// and the work folder's own "image/" root. False when some of it stayed.
// The clean-up of the work folder at start and exit calls this.
bool RemoveUnheldUnpackFolders();

}  // namespace orvoview
