// Windows paths from a CD resolved under the CD folder, and the work folder.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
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

// The components of a relative Windows name; nullopt for a name that may leave the folder.
std::optional<std::vector<std::string>> splitCdPath(const std::string& root, const std::string& windowsPath) {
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
    return parts;
}

// Symbolic links on the CD must not lead out of it: check the deepest existing part.
bool staysUnder(const std::string& path, const std::string& root, const std::string& canonRoot) {
    std::string probe = path;
    for (;;) {
        std::string canon = realPath(probe);
        if (!canon.empty()) return under(canon, canonRoot);
        size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos || probe.size() <= root.size()) return false;
        probe.resize(slash);
    }
}

}  // namespace

std::optional<std::string> ResolveCdPath(const std::string& root, const std::string& windowsPath) {
    std::optional<std::vector<std::string>> split = splitCdPath(root, windowsPath);
    if (!split) return std::nullopt;
    const std::vector<std::string>& parts = *split;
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
    if (!staysUnder(path, root, canonRoot)) return std::nullopt;
    return path;
}

// One folder as read: its entries (sorted, with their types) by folded name.
struct CdFolder::Listing {
    struct Entry {
        std::string name;
        unsigned char type;
    };
    std::unordered_map<std::u16string, std::vector<Entry>> folded;
};

namespace {
// Folded as FoldCase folds, without the conversions for plain ASCII names.
std::u16string foldName(const std::string& name) {
    std::u16string out(name.size(), u'\0');
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) return FoldCase(Utf16FromUtf8(name));
        out[i] = char16_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return out;
}
}  // namespace

struct CdFolder::Resolved {
    std::string path;
    bool exists = false;
    unsigned char type = DT_UNKNOWN;
    bool viaLink = false;
};

struct CdFolder::Cache {
    std::unordered_map<std::string, std::unique_ptr<Listing>> folders;
    // Folder parts of names already resolved ("Images\Thumb"): most names share a few.
    std::unordered_map<std::string, std::optional<Resolved>> prefixes;
};

CdFolder::CdFolder(std::string root) : root_(std::move(root)), cache_(std::make_unique<Cache>()) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    canonRoot_ = realPath(root_);
}

CdFolder::~CdFolder() = default;

const CdFolder::Listing* CdFolder::listing(const std::string& dir) {
    auto it = cache_->folders.find(dir);
    if (it != cache_->folders.end()) return it->second.get();
    auto list = std::make_unique<Listing>();
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            // Names equal but for case keep their sorted order: the first is the one ResolveCdPath takes.
            std::vector<Listing::Entry>& same = list->folded[foldName(name)];
            auto at = std::find_if(same.begin(), same.end(), [&](const Listing::Entry& x) { return name < x.name; });
            same.insert(at, {std::move(name), e->d_type});
        }
        closedir(d);
    }
    return cache_->folders.emplace(dir, std::move(list)).first->second.get();
}

std::optional<CdFolder::Resolved> CdFolder::resolveParts(const std::vector<std::string>& parts, Resolved r) {
    for (const std::string& part : parts) {
        if (r.exists) {
            const Listing* list = listing(r.path);
            auto found = list->folded.find(foldName(part));
            if (found == list->folded.end()) {
                r.exists = false;
                r.path += '/' + part;
                continue;
            }
            const Listing::Entry* entry = &found->second.front();  // an exact match wins
            for (const Listing::Entry& e : found->second)
                if (e.name == part) entry = &e;
            r.type = entry->type;
            if (r.type == DT_LNK || r.type == DT_UNKNOWN) r.viaLink = true;
            r.path += '/' + entry->name;
        } else {
            r.path += '/' + part;
        }
    }
    if (!r.exists) r.type = DT_UNKNOWN;
    // Only a link (or an entry of unknown type) can lead out of the folder.
    if (r.viaLink && !staysUnder(r.path, root_, canonRoot_)) return std::nullopt;
    return r;
}

std::optional<CdFolder::Resolved> CdFolder::resolve(const std::string& windowsPath) {
    if (canonRoot_.empty()) return std::nullopt;
    std::optional<std::vector<std::string>> parts = splitCdPath(root_, windowsPath);
    if (!parts) return std::nullopt;
    Resolved start;
    start.path = root_;
    start.exists = true;
    start.type = DT_DIR;
    if (parts->size() == 1) return resolveParts(*parts, start);
    // The folder part once per distinct text, then the file name in it.
    std::string key;
    for (size_t i = 0; i + 1 < parts->size(); ++i) key += (*parts)[i] + '\\';
    auto it = cache_->prefixes.find(key);
    if (it == cache_->prefixes.end()) {
        std::vector<std::string> folderParts(parts->begin(), parts->end() - 1);
        it = cache_->prefixes.emplace(key, resolveParts(folderParts, start)).first;
    }
    if (!it->second) return std::nullopt;
    return resolveParts({parts->back()}, *it->second);
}

std::optional<std::string> CdFolder::Resolve(const std::string& windowsPath) {
    std::optional<Resolved> r = resolve(windowsPath);
    if (!r) return std::nullopt;
    return r->path;
}

std::optional<std::string> CdFolder::ExistingFile(const std::string& windowsPath) {
    std::optional<Resolved> r = resolve(windowsPath);
    if (!r || !r->exists) return std::nullopt;
    if (r->type == DT_REG) return r->path;
    struct stat st {};
    if (r->type != DT_DIR && stat(r->path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return r->path;
    return std::nullopt;
}

int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        errno = folder ? EISDIR : ENODEV;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<std::string> ReadRegularFile(const std::string& path, uint64_t maxBytes) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    fstat(fd, &st);
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        errno = EFBIG;
        return std::nullopt;
    }
    std::string bytes(size_t(st.st_size), '\0');
    size_t done = 0;
    // Never more than the bound, even when the file grows while it is read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            errno = EIO;
            return std::nullopt;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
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
