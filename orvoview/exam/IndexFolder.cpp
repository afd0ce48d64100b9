/*
 * Finds the folder that holds the CD index: the search starts at FirstSearchFolder, tries that
 * folder and then its parent, and gives an empty text when neither has the file.
 */
#include "orvoview/exam/IndexFolder.h"

#include <cstdlib>

#include "orvoview/core/mdlClassTools.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

namespace {

String WithSlash(String folder) {
    folder = orvo::forms::Trim(folder);
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    return folder;
}

}  // namespace

String FirstSearchFolder() {
    const char* cd = std::getenv("ORVO_CD_DIR");
    // A variable that is set but empty counts as not set.
    if (cd && *cd) return WithSlash(orvo::forms::FromUtf8(cd));
    return WithSlash(orvo::forms::App().Path());
}

String ParentFolderName(const String& folder) {
    // "/media/cd/" gives "/media", "/cd" gives "/"; "/" itself and a name without a slash give
    // nothing, which ends the search in FindIndexFolder.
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
    return FindIndexFolder(first, [](const String& path) { return FileExist(path); });
}

}  // namespace orvoview
