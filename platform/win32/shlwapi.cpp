// Shell path helpers on Windows-style strings. Both '\\' and '/' separate;
// where a separator is added, it is the kind the path already uses ('\\' when
// it has none), so paths keep the form the caller wrote.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/win32/shlwapi.h"
#include "platform/win32/winnls.h"

namespace {

template <class Ch>
bool isSep(Ch c) {
    return c == Ch('\\') || c == Ch('/');
}

template <class Ch>
size_t len(const Ch* s) {
    return std::char_traits<Ch>::length(s);
}

template <class Ch>
Ch separatorOf(const std::basic_string<Ch>& a, const std::basic_string<Ch>& b = {}) {
    // The last separator of a decides, then that of b: C:/dir with x\y gets the slash.
    for (const auto* s : {&a, &b})
        for (size_t i = s->size(); i-- > 0;)
            if (isSep((*s)[i])) return (*s)[i];
    return Ch('\\');
}

// Length of the root: "\\" or "/", "C:\\", "C:", or 0 for a relative path.
template <class Ch>
size_t rootLength(const std::basic_string<Ch>& p) {
    if (p.size() >= 2 && p[1] == Ch(':')) return p.size() >= 3 && isSep(p[2]) ? 3 : 2;
    if (!p.empty() && isSep(p[0])) return 1;
    return 0;
}

template <class Ch>
BOOL removeFileSpec(Ch* path) {
    if (!path || !*path) return FALSE;
    std::basic_string<Ch> p(path);
    size_t root = rootLength(p);
    size_t cut = std::basic_string<Ch>::npos;
    for (size_t i = p.size(); i-- > 0;)
        if (isSep(p[i])) {
            cut = i;
            break;
        }
    // keep is the new length and never less than the root: C:\a\b has its last separator at 4 and
    // becomes C:\a, while C:\a has it at 2, inside the root of 3, and becomes C:\. A path that is
    // all root has nothing to remove and returns FALSE.
    size_t keep;
    if (cut == std::basic_string<Ch>::npos) keep = root;  // "file" -> "", "C:file" -> "C:"
    else keep = cut < root ? root : (cut + 1 == root ? root : cut);
    if (keep >= p.size()) return FALSE;
    path[keep] = 0;
    return TRUE;
}

template <class Ch>
Ch* findExtension(const Ch* path) {
    if (!path) return nullptr;
    const Ch* dot = nullptr;
    const Ch* p = path;
    for (; *p; ++p) {
        if (isSep(*p) || *p == Ch(' ')) dot = nullptr;  // an extension has no separator or space
        else if (*p == Ch('.')) dot = p;
    }
    // With no extension this is the terminating null, not a null pointer, so callers can test the
    // character, cut there or append there.
    return const_cast<Ch*>(dot ? dot : p);
}

template <class Ch>
Ch* findFileName(const Ch* path) {
    if (!path) return nullptr;
    const Ch* name = path;
    for (const Ch* p = path; *p; ++p)
        if ((isSep(*p) || *p == Ch(':')) && p[1] && !isSep(p[1])) name = p + 1;
    return const_cast<Ch*>(name);
}

template <class Ch>
bool store(Ch* dest, const std::basic_string<Ch>& s) {
    // The terminator needs a place too, so the longest path is MAX_PATH - 1 characters. The size
    // of dest is not known here: callers must supply room for MAX_PATH. On false dest is
    // unchanged.
    if (s.size() >= MAX_PATH) return false;
    std::char_traits<Ch>::copy(dest, s.c_str(), s.size() + 1);
    return true;
}

template <class Ch>
bool hasDots(const std::basic_string<Ch>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        // The dot must start a component, and the component must end after one or two dots, so
        // .git and a..b do not match.
        if (p[i] != Ch('.') || (i > 0 && !isSep(p[i - 1]))) continue;
        size_t j = i + 1;
        if (j < p.size() && p[j] == Ch('.')) ++j;
        if (j == p.size() || isSep(p[j])) return true;
    }
    return false;
}

// Removes "." and ".." components without climbing above the root. Paths
// without them are left exactly as written.
template <class Ch>
std::basic_string<Ch> canonical(const std::basic_string<Ch>& p, Ch sep) {
    if (!hasDots(p)) return p;
    size_t root = rootLength(p);
    std::vector<std::basic_string<Ch>> parts;
    size_t i = root;
    while (i <= p.size()) {
        size_t j = i;
        while (j < p.size() && !isSep(p[j])) ++j;
        std::basic_string<Ch> part = p.substr(i, j - i);
        if (part == std::basic_string<Ch>(1, Ch('.'))) {
        } else if (part == std::basic_string<Ch>(2, Ch('.'))) {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() || j == p.size()) {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::basic_string<Ch> out = p.substr(0, root);
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += sep;
        out += parts[k];
    }
    return out;
}

template <class Ch>
Ch* combine(Ch* dest, const Ch* dir, const Ch* file) {
    if (!dest) return nullptr;
    if (!dir && !file) {
        dest[0] = 0;
        return nullptr;
    }
    // The inputs are copied before dest is written, so dest may be the same buffer as dir or file.
    std::basic_string<Ch> d = dir ? dir : std::basic_string<Ch>();
    std::basic_string<Ch> f = file ? file : std::basic_string<Ch>();
    Ch sep = separatorOf(d, f);
    // A file with a drive replaces dir, and one starting with a separator keeps just the drive of
    // dir: C:\dir with \x gives C:\x. Otherwise the two are joined, with a separator added unless
    // dir ends in one.
    std::basic_string<Ch> joined;
    if (f.size() >= 2 && f[1] == Ch(':')) joined = f;                                          // "C:..." stands alone
    else if (!f.empty() && isSep(f[0])) joined = d.substr(0, rootLength(d) >= 2 ? 2 : 0) + f;  // root of dir
    else if (d.empty()) joined = f;
    else if (f.empty()) joined = d;
    else joined = d + (isSep(d.back()) ? std::basic_string<Ch>() : std::basic_string<Ch>(1, sep)) + f;
    std::basic_string<Ch> c = canonical(joined, sep);
    if (!store(dest, c)) {
        // A result that does not fit leaves dest empty, even where dest was also the dir buffer.
        dest[0] = 0;
        return nullptr;
    }
    return dest;
}

template <class Ch>
BOOL append(Ch* path, const Ch* more) {
    if (!path || !more) return FALSE;
    while (isSep(*more)) ++more;  // "\\x" is appended as "x"
    std::basic_string<Ch> p(path);
    // The result is built apart from path, so a failed append leaves path as it was; combine would
    // empty it.
    Ch buf[MAX_PATH];
    return combine(buf, p.empty() ? nullptr : path, more) && store(path, std::basic_string<Ch>(buf)) ? TRUE : FALSE;
}

template <class Ch>
Ch* addBackslash(Ch* path) {
    if (!path) return nullptr;
    size_t n = len(path);
    // The result points at the terminating null, where more text can be written. An empty path
    // stays empty, since a lone separator would turn it into the root.
    if (n == 0 || isSep(path[n - 1])) return path + n;
    if (n + 1 >= MAX_PATH) return nullptr;
    path[n] = separatorOf(std::basic_string<Ch>(path));
    path[n + 1] = 0;
    return path + n + 1;
}

template <class Ch>
BOOL addExtension(Ch* path, const Ch* ext) {
    if (!path) return FALSE;
    // Spelled out by character because a string literal has one fixed character type. Used when
    // ext is null or empty.
    static const Ch exe[] = {Ch('.'), Ch('e'), Ch('x'), Ch('e'), 0};
    if (*findExtension(path)) return FALSE;  // has one already
    std::basic_string<Ch> s = std::basic_string<Ch>(path) + (ext && *ext ? ext : exe);
    return store(path, s) ? TRUE : FALSE;
}

template <class Ch>
BOOL renameExtension(Ch* path, const Ch* ext) {
    if (!path || !ext) return FALSE;
    // Without an extension dot is the end of the path, so ext is simply appended. ext brings its
    // own dot, and an empty one removes the extension.
    Ch* dot = findExtension(path);
    std::basic_string<Ch> s = std::basic_string<Ch>(path, size_t(dot - path)) + ext;
    return store(path, s) ? TRUE : FALSE;
}

BOOL statIs(const std::string& name, bool directory) {
    struct stat st {};
    // stat follows symbolic links, so a link whose target is missing counts as not there.
    if (name.empty() || stat(name.c_str(), &st) != 0) return FALSE;
    if (!directory) return TRUE;
    // Success is 16 here, not TRUE, so callers must test for nonzero.
    return S_ISDIR(st.st_mode) ? BOOL(0x10) : FALSE;  // FILE_ATTRIBUTE_DIRECTORY, as Windows returns
}

}  // namespace

BOOL PathRemoveFileSpecA(LPSTR path) { return removeFileSpec(path); }
BOOL PathRemoveFileSpecW(LPWSTR path) { return removeFileSpec(path); }
BOOL PathAppendA(LPSTR path, LPCSTR more) { return append(path, more); }
BOOL PathAppendW(LPWSTR path, LPCWSTR more) { return append(path, more); }
BOOL PathAddExtensionA(LPSTR path, LPCSTR ext) { return addExtension(path, ext); }
BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext) { return addExtension(path, ext); }
BOOL PathRenameExtensionA(LPSTR path, LPCSTR ext) { return renameExtension(path, ext); }
BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR ext) { return renameExtension(path, ext); }
void PathRemoveExtensionA(LPSTR path) {
    // Without an extension this writes the terminator over itself, so the path stays the same.
    if (path) *findExtension(path) = 0;
}
void PathRemoveExtensionW(LPWSTR path) {
    if (path) *findExtension(path) = 0;
}
// The result points into the caller's string and lives no longer than it does.
LPSTR PathFindExtensionA(LPCSTR path) { return findExtension(path); }
LPWSTR PathFindExtensionW(LPCWSTR path) { return findExtension(path); }
LPSTR PathFindFileNameA(LPCSTR path) { return findFileName(path); }
LPWSTR PathFindFileNameW(LPCWSTR path) { return findFileName(path); }
BOOL PathFileExistsA(LPCSTR path) { return path ? statIs(orvo::FileNameFromAnsi(path), false) : FALSE; }
BOOL PathFileExistsW(LPCWSTR path) { return path ? statIs(orvo::FileNameFromWide(path), false) : FALSE; }
BOOL PathIsDirectoryA(LPCSTR path) { return path ? statIs(orvo::FileNameFromAnsi(path), true) : FALSE; }
BOOL PathIsDirectoryW(LPCWSTR path) { return path ? statIs(orvo::FileNameFromWide(path), true) : FALSE; }
LPSTR PathAddBackslashA(LPSTR path) { return addBackslash(path); }
LPWSTR PathAddBackslashW(LPWSTR path) { return addBackslash(path); }
LPSTR PathCombineA(LPSTR dest, LPCSTR dir, LPCSTR file) { return combine(dest, dir, file); }
LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file) { return combine(dest, dir, file); }
