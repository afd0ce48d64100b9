// Windows paths from a CD resolved under the CD folder, and the work folder.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/casefold.h"
#include "platform/win32/cdpath.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"

namespace orvo {

namespace {

std::string realPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

bool under(const std::string& path, const std::string& root) {
    if (path == root) return true;
    std::string prefix = root == "/" ? root : root + '/';
    return path.compare(0, prefix.size(), prefix) == 0;
}

// The entry of `dir` that matches `name` ignoring case (an exact match wins), else empty.
std::string matchEntry(const std::string& dir, const std::string& name) {
    struct stat st {};
    if (lstat((dir + '/' + name).c_str(), &st) == 0) return name;  // exact: no listing needed
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::u16string want = FoldCase(Utf16FromUtf8(name));
    std::vector<std::string> found;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == name) {
            closedir(d);
            return entry;
        }
        if (entry != "." && entry != ".." && FoldCase(Utf16FromUtf8(entry)) == want) found.push_back(entry);
    }
    closedir(d);
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());  // the same choice every time
    return found.front();
}

}  // namespace

std::optional<std::string> ResolveCdPath(const std::string& root, const std::string& windowsPath) {
    if (windowsPath.empty() || root.empty()) return std::nullopt;
    if (windowsPath.find('\0') != std::string::npos) return std::nullopt;
    if (windowsPath[0] == '\\' || windowsPath[0] == '/') return std::nullopt;  // absolute or UNC
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= windowsPath.size()) {
        size_t j = windowsPath.find_first_of("\\/", i);
        if (j == std::string::npos) j = windowsPath.size();
        std::string part = windowsPath.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find(':') != std::string::npos) return std::nullopt;  // climbing, drives, streams
        parts.push_back(part);
    }
    if (parts.empty()) return std::nullopt;
    std::string canonRoot = realPath(root);
    if (canonRoot.empty()) return std::nullopt;

    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    bool exists = true;
    for (const std::string& part : parts) {
        std::string entry = exists ? matchEntry(path, part) : std::string();
        if (entry.empty()) exists = false;
        path += '/' + (entry.empty() ? part : entry);
    }
    // Symbolic links on the CD must not lead out of it: check the deepest existing part.
    std::string probe = path;
    std::string canon;
    for (;;) {
        canon = realPath(probe);
        if (!canon.empty()) break;
        size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos || probe.size() <= root.size()) return std::nullopt;
        probe.resize(slash);
    }
    if (!under(canon, canonRoot)) return std::nullopt;
    return path;
}

std::string WorkFolder() {
    WCHAR temp[MAX_PATH * 4];
    DWORD n = GetTempPathW(MAX_PATH * 4, temp);
    if (n == 0 || n >= MAX_PATH * 4) return {};
    std::string base = FileNameFromWide(temp);
    // The temporary folder is shared between users here (it is per user on
    // Windows): a folder of that name that is not ours is left alone.
    for (std::string name : {std::string("OrvoCD/"), "OrvoCD-" + std::to_string(getuid()) + "/"}) {
        std::string dir = base + name;
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
        struct stat st {};
        if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) return dir;
    }
    return {};
}

}  // namespace orvo
