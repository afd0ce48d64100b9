/*
 * Gives each reading its own folder under the work folder and builds the paths of images and
 * thumbnails unpacked there. Make creates the folder and records it in a process-wide set;
 * UnpackingInto makes it current, so that UnpackRoot, and the file names built on its result, lead
 * into it. The folder's destructor removes both folder and record, while RemoveUnheldUnpackFolders
 * consults the same set to spare the folders still held. Neither the set nor the current folder is
 * locked.
 */
#include "orvoview/cd/ImageRoot.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "orvoview/controls/VAlbumThumbCache.h"
#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/mdlClassTools.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

namespace {

constexpr char kExamFolderPrefix[] = "exam.";

// The storage names use "\"; the file system here takes "/".
String slashes(String path) {
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    return path;
}

String withFolder(const String& file) {
    size_t slash = file.find_last_of(u'/');
    if (slash != String::npos) CreateDirTree(file.substr(0, slash + 1));
    return file;
}

// Never destroyed: records may outlive static destruction at exit.
std::set<std::string>& liveFolders() {
    static auto* live = new std::set<std::string>;
    return *live;
}

const UnpackFolder*& currentFolder() {
    static const UnpackFolder* current = nullptr;
    return current;
}

int gMakeFails = 0;

}  // namespace

std::shared_ptr<const UnpackFolder> UnpackFolder::Make() {
    if (gMakeFails != 0) {
        errno = gMakeFails;
        return nullptr;
    }
    // Cleared first, so that the test below sees an error of WorkFolder and not a stale one.
    errno = 0;
    const String work = slashes(WorkFolder());
    if (work.empty()) {
        if (errno == 0 || errno == EEXIST) errno = ENOTDIR;  // a name there that is no folder of ours
        return nullptr;
    }
    // mkdtemp replaces the six X in place, so afterwards pattern holds the real folder name.
    std::string pattern = orvo::forms::ToUtf8(work) + kExamFolderPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) return nullptr;  // mkdtemp makes it owner-only
    liveFolders().insert(pattern);
    return std::shared_ptr<const UnpackFolder>(new UnpackFolder(orvo::forms::FromUtf8(pattern + "/")));
}

void UnpackFolder::FailMakeForTesting(int error) { gMakeFails = error; }

UnpackFolder::~UnpackFolder() {
    std::string path = orvo::forms::ToUtf8(path_);
    // The set holds paths without the slash Path() ends in; with it, the erase would match
    // nothing.
    path.pop_back();
    liveFolders().erase(path);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    // Its thumbnails' names never come again: the shared album cache lets them go.
    AlbumThumbForgetUnder(path_);
}

// A null folder leaves the current one in force, and the destructor then restores that same one.
UnpackingInto::UnpackingInto(UnpackFolderPtr folder) : folder_(std::move(folder)), previous_(currentFolder()) {
    if (folder_) currentFolder() = folder_.get();
}

UnpackingInto::~UnpackingInto() { currentFolder() = previous_; }

orvo::forms::RuntimeError WorkFolderError(int error) {
    String folder = slashes(WorkFolder());
    // No work folder at all: the one it would be.
    if (folder.empty()) folder = slashes(GetTempDir()) + u"OrvoCD/";
    const int plain = WriteErrorIn(folder, error);
    return orvo::forms::RuntimeError(WorkFolderErrorNumber(plain), WorkFolderMessage(folder, plain), kWorkFolderSource);
}

String UnpackRoot() { return currentFolder() ? currentFolder()->Path() : slashes(WorkFolder()); }

// With root "/w/" and id 12345 the file goes into "/w/image/12/".
String UnpackedFileName(const String& root, int32_t id, int32_t fileType, const String& extension) {
    return withFolder(root + u"image/" + slashes(ImageSubPath(id)) +
                      (extension.empty() ? FileTypeExtension(long(fileType)) : extension));
}

String UnpackedThumbnailName(const String& root, int32_t id) {
    return withFolder(root + u"image/thumb/" + slashes(ThumbSubPath(id)) + u".jpg");
}

bool RemoveUnheldUnpackFolders() {
    const String work = slashes(WorkFolder());
    if (work.empty()) return true;
    namespace fs = std::filesystem;
    const fs::path root(orvo::forms::ToUtf8(work));
    bool all = true;
    std::error_code error;
    fs::remove_all(root / "image", error);
    // Noted at once, because the iterator below reuses error and would wipe this failure.
    if (error) all = false;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Other names in the work folder are left alone, and so are folders a live UnpackFolder
        // still owns.
        if (name.rfind(kExamFolderPrefix, 0) != 0 || liveFolders().count(it->path().string())) continue;
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
        if (removeError) all = false;
    }
    return all && !error;
}

}  // namespace orvoview
