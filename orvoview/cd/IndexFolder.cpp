#include "orvoview/cd/IndexFolder.h"

#include <sys/stat.h>

#include <cstdlib>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"

namespace orvoview {

namespace {

String WithSlash(String folder) {
    folder = orvo::forms::Trim(folder);
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    return folder;
}

}  // namespace

std::optional<String> IndexFilePath(const String& folder) {
    const String f = WithSlash(folder);
    String root = f;
    while (root.size() > 1 && root.back() == u'/') root.pop_back();
    const std::string rootPath = orvo::forms::ToUtf8(root);
    const auto resolved = orvo::ResolveCdPath(rootPath, orvo::forms::ToUtf8(kIndexFileName));
    if (resolved) return orvo::forms::FromUtf8(*resolved);
    // A plain name in a folder that is there is refused only when it leaves the folder.
    struct stat st {};
    if (!rootPath.empty() && ::stat(rootPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
    return f + kIndexFileName;
}

String FirstSearchFolder() {
    const char* cd = std::getenv("ORVO_CD_DIR");
    if (cd && *cd) return WithSlash(orvo::forms::FromUtf8(cd));
    return WithSlash(orvo::forms::App().Path());
}

String ParentFolderName(const String& folder) {
    String path = folder;
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    const size_t slash = path.find_last_of(u'/');
    if (path == u"/" || slash == String::npos) return {};
    if (slash == 0) return u"/";
    return path.substr(0, slash);
}

String FindIndexFolder(const String& first, const std::function<bool(const String&)>& fileExists) {
    const String p = WithSlash(first);
    if (!p.empty() && fileExists(p + kIndexFileName)) return p;
    const String q = WithSlash(ParentFolderName(p));
    if (!q.empty() && fileExists(q + kIndexFileName)) return q;
    return {};
}

String FindIndexFolder(const String& first) {
    // The folder part of each asked name, with the index in any letter case.
    return FindIndexFolder(first, [](const String& path) {
        const std::optional<String> found = IndexFilePath(path.substr(0, path.size() - kIndexFileName.size()));
        // The lines below say why this index is passed over, not an earlier error.
        orvo::forms::Err().Clear();
        if (!found) {
            LogError(u"FindIndexFolder " + path, 52, u"The name leaves the CD folder.");
            return false;
        }
        const String& index = *found;
        if (FileExist(index)) return true;
        // An index that is there but no file (a FIFO, a link to a device) is not read.
        struct stat st {};
        if (::stat(orvo::forms::ToUtf8(index).c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            LogError(u"FindIndexFolder " + index, 53, u"The index is no regular file.");
        return false;
    });
}

}  // namespace orvoview
