// The registry API on the file-backed store: one tree per hive, loaded lazily,
// written back atomically after each change, shared by the whole process.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/file_identity.h"
#include "platform/win32/handles.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"
#include "platform/win32/winreg.h"

using orvo::reg::Key;
using orvo::reg::KeyPtr;
using orvo::reg::Value;

namespace {

// Serves registry calls from in-memory key trees, one for each root key, and writes a whole hive
// file back after a change. The A and W entry points turn names into UTF-16 and meet in shared
// functions, which take the store's mutex, then a WriteLock if they change anything, then call
// resolve. That step reloads a hive whose file changed and turns the HKEY into a node; saveHive
// ends the change. A reload replaces the tree, so handles keep a path beside their weak pointer
// and compare epochs to know when to walk it again.
constexpr LONG kErrorBadPathname = 161;
// Counted in UTF-16 units for one component of a path, not for the whole path.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxValueNameChars = 16383;

// loaded says whether tree and error reflect a read of the file; clearing it makes the next
// ensureLoaded read again. epoch tells handles that their nodes belong to an old tree, while
// generation also moves when a save changes the contents of the same tree.
struct Hive {
    Hive(HKEY r, const char* n) : root(r), name(n) {}
    HKEY root;
    const char* name;
    bool loaded = false;
    KeyPtr tree;
    std::string error;    // non-empty: the file could not be read; never overwritten
    uint64_t epoch = 1;   // bumped on every (re)load: handles then find their key again by path
    struct stat seen {};  // the file as last read or written, to notice other writers
    bool seenExists = false;
    uint64_t generation = 1;  // bumped on every load and every write
    bool marked = false;      // mark holds the store's change count when the file was last looked at
    uint64_t mark = 0;
    uint64_t lookedAt = 0;  // when (GetTickCount64)
};

// The pointer is weak so that a handle does not keep a deleted key alive: once the tree drops the
// key, lock() gives null and the caller learns of the deletion.
struct KeyHandle {
    // Index into Store::hives, as hiveIndex numbers them.
    int hive;
    std::vector<std::u16string> path;  // as opened
    std::weak_ptr<Key> node;
    // The hive's epoch when node was found; a different one means node must be looked up again.
    uint64_t epoch;
};

struct Store {
    // Helpers such as resolve, ensureLoaded and saveHive expect the caller to hold this; they must
    // not lock it themselves, as it is not recursive.
    std::mutex mutex;
    bool dirChosen = false;
    std::string dir;
    uint64_t* changes = nullptr;  // the folder's change count, shared with every process of the store
    bool changesTried = false;
    // The order must match the indexes hiveIndex returns. The names also form the file names and
    // are handed to the parser and serializer.
    Hive hives[4] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                     {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                     {HKEY_USERS, "HKEY_USERS"}};
    orvo::HandleTable<KeyHandle> handles{orvo::HandleKind::Key};
};

Store& store() {
    static Store* s = new Store;  // outlives static destructors of callers
    return *s;
}

// The first variable that is set and not empty wins. XDG_CONFIG_HOME=/a gives
// /a/orvoview/registry/, with the final slash that lets callers append a file name directly.
std::string chooseDirectory() {
    std::string dir;
    if (const char* d = getenv("ORVO_REGISTRY_DIR"); d && *d) {
        dir = d;
    } else if (const char* x = getenv("XDG_CONFIG_HOME"); x && *x) {
        dir = std::string(x) + "/orvoview/registry";
    } else {
        const char* home = getenv("HOME");
        dir = std::string(home && *home ? home : "/tmp") + "/.config/orvoview/registry";
    }
    if (dir.back() != '/') dir += '/';
    return dir;
}

// The choice is kept, so later changes of the environment count only after ReloadRegistry clears
// dirChosen.
const std::string& directory(Store& s) {
    if (!s.dirChosen) {
        s.dir = chooseDirectory();
        s.dirChosen = true;
    }
    return s.dir;
}

std::string hivePath(Store& s, const Hive& h) { return directory(s) + h.name + ".reg"; }

void loadHive(Store& s, Hive& h) {
    h.tree = std::make_shared<Key>();
    h.error.clear();
    // Set whatever the outcome: a failed load is remembered through error, not by leaving the hive
    // unloaded.
    h.loaded = true;
    ++h.epoch;
    ++h.generation;
    std::string path = hivePath(s, h);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        h.seenExists = false;
        // A missing file is simply a hive with no keys yet, and the first save creates it. Other
        // failures must block saving, since the file may hold settings that could not be read.
        if (errno != ENOENT) h.error = path + ": " + strerror(errno);
        return;
    }
    struct stat st {};
    // Taken from the open descriptor, so it describes the file being read even if a rename puts
    // another at the path meanwhile; the next look then sees the difference.
    fstat(fd, &st);
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            h.error = path + ": " + strerror(errno);
            break;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
    }
    close(fd);
    h.seen = st;
    h.seenExists = true;
    // ParseHive fills the tree and returns the reason for a failure, or an empty string.
    if (h.error.empty()) {
        std::string why = orvo::reg::ParseHive(text, h.name, *h.tree);
        if (!why.empty()) h.error = path + ": " + why;
    }
    if (!h.error.empty()) {
        // Keys parsed before the failure are thrown away, so half a hive is not mistaken for the
        // whole.
        h.tree = std::make_shared<Key>();
        fprintf(stderr, "registry: %s; the hive is left untouched\n", h.error.c_str());
    }
}

// Every writer of the store counts its replaced hives in a file of the
// folder, mapped by each process: while the count stands, no hive changed
// and a read looks at no file (a look costs a system call; a window reads
// hundreds of settings). A hive changed by other means, by hand, is noticed
// within kLookAgainMs. Null where the folder cannot hold the count: every
// read looks at the file then.
constexpr uint64_t kLookAgainMs = 1000;

uint64_t* changeCount(Store& s) {
    // A failed attempt is remembered too, so that reads do not retry the open each time. saveHive
    // and dropChangeCount allow another try.
    if (s.changes || s.changesTried) return s.changes;
    s.changesTried = true;
    const int fd = open((directory(s) + ".changes").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* p = MAP_FAILED;
    // Touching a mapped page beyond the end of its file raises SIGBUS, so the file is brought to 8
    // bytes first. ftruncate fills with zeros, which starts a new count at 0.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_size >= 8 || ftruncate(fd, 8) == 0))
        p = mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (p != MAP_FAILED) s.changes = static_cast<uint64_t*>(p);
    return s.changes;
}

// Needed when the folder may change, because the mapping belongs to the old folder's file.
void dropChangeCount(Store& s) {
    if (s.changes) munmap(s.changes, 8);
    s.changes = nullptr;
    s.changesTried = false;
}

// Loads on first use and again when another process replaced the file.
LONG ensureLoaded(Store& s, Hive& h) {
    uint64_t* count = changeCount(s);
    // Read before the file: a change after this moves the count past the mark.
    const uint64_t mark = count ? std::atomic_ref<uint64_t>(*count).load(std::memory_order_acquire) : 0;
    const uint64_t now = GetTickCount64();
    // With the last look at 5000 and the count unmoved, a read at 5600 makes no stat call, and one
    // at 6000 looks at the file again.
    const bool unchanged = count && h.loaded && h.marked && h.mark == mark && now - h.lookedAt < kLookAgainMs;
    if (h.loaded && !unchanged) {
        struct stat st {};
        bool exists = stat(hivePath(s, h).c_str(), &st) == 0;
        // A file that appeared, vanished or was replaced since it was last seen makes the tree
        // stale.
        if (exists != h.seenExists || (exists && !orvo::SameFile(st, h.seen))) h.loaded = false;
    }
    if (!h.loaded) loadHive(s, h);
    // lookedAt moves only after a real look at the file. Were it renewed by every read, steady
    // reading could put off noticing an edit by hand for ever.
    if (!unchanged) {
        h.marked = count != nullptr;
        h.mark = mark;
        h.lookedAt = now;
    }
    return h.error.empty() ? ERROR_SUCCESS : ERROR_BADDB;
}

// Makes each prefix in turn: /a/b/ needs /a/ and then /a/b/, while the lone root slash is skipped.
// A folder that exists already counts as success.
bool makeDirs(const std::string& dir) {
    std::string path;
    for (size_t i = 0; i < dir.size(); ++i) {
        path += dir[i];
        if ((dir[i] == '/' || i + 1 == dir.size()) && path.size() > 1)
            if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Temporary file, fsync, rename, fsync of the folder: a crash leaves the old or the new file.
LONG saveHive(Store& s, Hive& h) {
    // After a failed load the tree is empty; writing it would replace the unreadable file with
    // nothing.
    if (!h.error.empty()) return ERROR_BADDB;
    ++h.generation;
    const std::string& dir = directory(s);
    std::string path = hivePath(s, h);
    // The process id keeps writers apart and lets RemoveStaleRegistryTemporaries tell whose file
    // it is. Lying in the same folder keeps the rename within one file system, which it needs to
    // be atomic.
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    std::string text = orvo::reg::SerializeHive(*h.tree, h.name);
    bool ok = makeDirs(dir);
    int fd = ok ? open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    ok = fd >= 0;
    // write may accept only part of the text, so each round continues at done.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    if (fd >= 0) {
        // The data must reach the disk before the rename, or a crash could leave the new name on
        // incomplete contents.
        if (ok && fsync(fd) != 0) ok = false;
        if (close(fd) != 0) ok = false;
    }
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        h.loaded = false;  // drop the unsaved change: memory follows the file
        return ERROR_CANTWRITE;
    }
    if (!s.changes) s.changesTried = false;  // the folder may just have been made
    // Counted after the rename, so a process that sees the new count also finds the new file;
    // release pairs with the acquire load in ensureLoaded. This process's own mark goes stale as
    // well, which costs its next read one stat.
    if (uint64_t* count = changeCount(s)) std::atomic_ref<uint64_t>(*count).fetch_add(1, std::memory_order_release);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    // Recording our own file keeps the next look from taking it for another writer's and reloading
    // the hive.
    h.seenExists = stat(path.c_str(), &h.seen) == 0;
    return ERROR_SUCCESS;
}

// Serialises writers across processes (a registration tool and the program):
// each change re-reads a hive another process replaced before applying itself.
class WriteLock {
public:
    // Build this before calling resolve, so that the hive is checked and, if needed, reloaded
    // while the lock is held. Otherwise another process's change made in between could be
    // overwritten.
    explicit WriteLock(Store& s) {
        // A change is applied to the file as it is, even one made by hand a moment ago.
        for (Hive& h : s.hives) h.marked = false;
        // On the first write the folder may not exist, and the lock file needs it.
        if (!makeDirs(directory(s))) return;
        // The lock has a file of its own because saves replace the hive files: a lock on a hive
        // would stay with the old file after the rename.
        fd_ = open((directory(s) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~WriteLock() {
        if (fd_ >= 0) close(fd_);  // releases the lock
    }
    // A copy would close the same descriptor a second time.
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_ = -1;
};

// Returns -1 for anything but the four root keys; resolve then treats the value as an opened
// handle.
int hiveIndex(HKEY key) {
    switch (key) {
    case HKEY_CLASSES_ROOT: return 0;
    case HKEY_CURRENT_USER: return 1;
    case HKEY_LOCAL_MACHINE: return 2;
    case HKEY_USERS: return 3;
    default: return -1;
    }
}

// The shared pointer keeps the node alive while a call works on it. path starts below the hive's
// root and is empty for the root itself.
struct Resolved {
    Hive* hive = nullptr;
    KeyPtr node;
    std::vector<std::u16string> path;
};

// Returns null as soon as a component is missing; an empty path gives the starting key.
KeyPtr walk(const KeyPtr& from, const std::vector<std::u16string>& path) {
    KeyPtr k = from;
    for (const auto& part : path) {
        // subkeys is indexed by folded names, so a lookup must fold too. The spelling used at
        // creation is kept in Key::name.
        auto it = k->subkeys.find(orvo::reg::Fold(part));
        if (it == k->subkeys.end()) return nullptr;
        k = it->second;
    }
    return k;
}

LONG resolve(Store& s, HKEY key, Resolved& out) {
    int idx = hiveIndex(key);
    if (idx >= 0) {
        out.hive = &s.hives[idx];
        // Must come before the tree is taken, since loading replaces it.
        if (LONG e = ensureLoaded(s, *out.hive)) return e;
        out.node = out.hive->tree;
        out.path.clear();
        return ERROR_SUCCESS;
    }
    KeyHandle* kh = s.handles.get(key);
    if (!kh) return ERROR_INVALID_HANDLE;
    out.hive = &s.hives[kh->hive];
    if (LONG e = ensureLoaded(s, *out.hive)) return e;
    // The hive was loaded again since this handle last resolved, so its key is sought by path in
    // the new tree. If it is gone, walk gives null and the handle reports a deleted key below.
    if (kh->epoch != out.hive->epoch) {
        kh->node = walk(out.hive->tree, kh->path);
        kh->epoch = out.hive->epoch;
    }
    out.node = kh->node.lock();
    // Within one epoch a deleted key stays deleted for its old handles, even if a key of the same
    // name is created again.
    if (!out.node) return ERROR_KEY_DELETED;
    out.path = kh->path;
    return ERROR_SUCCESS;
}

// Splits at backslashes: A\B yields A and B, and an empty string yields no parts, which callers
// take as the key itself. Two backslashes in a row are a bad path.
LONG splitPath(const std::u16string& sub, std::vector<std::u16string>& parts) {
    parts.clear();
    if (sub.empty()) return ERROR_SUCCESS;
    if (sub[0] == u'\\') return kErrorBadPathname;
    size_t p = 0;
    while (p < sub.size()) {
        size_t next = sub.find(u'\\', p);
        if (next == std::u16string::npos) next = sub.size();
        std::u16string part = sub.substr(p, next - p);
        if (part.empty()) return kErrorBadPathname;
        if (part.size() > kMaxKeyNameChars) return ERROR_INVALID_PARAMETER;
        parts.push_back(std::move(part));
        p = next + 1;  // a trailing '\\' is allowed, as on Windows
    }
    return ERROR_SUCCESS;
}

// A null name becomes the empty one, which stands for the default value or, as a subkey, for the
// key itself.
std::u16string wide(LPCSTR s) { return s ? orvo::ToUtf16(s, CP_ACP) : std::u16string(); }
std::u16string wide(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

bool isText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Low byte first whatever the machine's byte order: U+20AC becomes AC 20.
std::vector<uint8_t> utf16Bytes(const std::u16string& w) {
    std::vector<uint8_t> b(w.size() * 2);
    for (size_t i = 0; i < w.size(); ++i) {
        b[2 * i] = uint8_t(w[i] & 0xFF);
        b[2 * i + 1] = uint8_t(w[i] >> 8);
    }
    return b;
}

// Text data of the A forms is ANSI; the store keeps UTF-16 as Windows does.
std::vector<uint8_t> ansiFromStored(const std::vector<uint8_t>& data) {
    // Whole UTF-16 units only: 5 stored bytes give 2 units and the odd last byte is left out.
    std::u16string w(data.size() / 2, u'\0');
    for (size_t i = 0; i < w.size(); ++i) w[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    std::string a = orvo::FromUtf16(w, CP_ACP);
    return std::vector<uint8_t>(a.begin(), a.end());
}

LONG openKey(HKEY key, const std::u16string& sub, bool create, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::vector<std::u16string> parts;
    // Checked before locking, so a malformed path costs no file access.
    if (LONG e = splitPath(sub, parts)) return e;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    std::optional<WriteLock> writing;
    // Plain opens do not wait for other processes. The lock, once taken, lasts until the function
    // returns and so covers the save.
    if (create) writing.emplace(s);
    Resolved r;
    if (LONG e = resolve(s, key, r)) return e;
    KeyPtr k = r.node;
    bool created = false;
    std::vector<std::u16string> path = r.path;
    for (const auto& part : parts) {
        std::u16string folded = orvo::reg::Fold(part);
        // Tested first because the operator[] below inserts an empty entry for a missing name.
        if (!create && !k->subkeys.count(folded)) return ERROR_FILE_NOT_FOUND;
        KeyPtr& slot = k->subkeys[folded];
        if (!slot) {
            slot = std::make_shared<Key>();
            slot->name = part;
            created = true;
        }
        k = slot;
        path.push_back(part);
    }
    // One save covers all the keys created along the path, and opening existing ones writes
    // nothing. If it fails, no handle is given out and the next use reloads the hive without them.
    if (created)
        if (LONG e = saveHive(s, *r.hive)) return e;
    auto h = std::make_unique<KeyHandle>();
    h->hive = int(r.hive - s.hives);
    h->path = std::move(path);
    h->node = k;
    // Taken after resolve, so it matches the tree that k belongs to.
    h->epoch = r.hive->epoch;
    HKEY out = s.handles.add(std::move(h));
    if (!out) return ERROR_NOT_ENOUGH_MEMORY;
    *result = out;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG queryValue(HKEY key, const std::u16string& name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size,
                bool ansi) {
    // Without a size the length of the buffer would be unknown.
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    Resolved r;
    if (LONG e = resolve(s, key, r)) return e;
    std::u16string folded = orvo::reg::Fold(name);
    for (const Value& v : r.node->values) {
        if (orvo::reg::Fold(v.name) != folded) continue;
        // Sizes for the A form count converted bytes: the text ab with its terminator is stored in
        // 6 bytes and reported as 3.
        std::vector<uint8_t> bytes = ansi && isText(v.type) ? ansiFromStored(v.data) : v.data;
        if (type) *type = v.type;
        if (!size) return ERROR_SUCCESS;
        // The needed size is handed back with the error, and type is already set, so the caller
        // can allocate and ask again.
        if (data && *size < bytes.size()) {
            *size = DWORD(bytes.size());
            return ERROR_MORE_DATA;
        }
        // With null data this is a size query: nothing is copied and the call succeeds with the
        // needed size.
        if (data && !bytes.empty()) memcpy(data, bytes.data(), bytes.size());
        *size = DWORD(bytes.size());
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG setValue(HKEY key, const std::u16string& name, DWORD type, const BYTE* data, DWORD size, bool ansi) {
    if (size && !data) return ERROR_INVALID_PARAMETER;
    if (name.size() > kMaxValueNameChars) return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> bytes(data, data + size);
    if (ansi && isText(type))
        bytes = utf16Bytes(orvo::ToUtf16(std::string(reinterpret_cast<const char*>(data), size), CP_ACP));
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Taken before resolve, so the comparison below is made with the file's current contents.
    WriteLock writing(s);
    Resolved r;
    if (LONG e = resolve(s, key, r)) return e;
    std::u16string folded = orvo::reg::Fold(name);
    // All entries whose folded name matches are updated, and same stays true only if each of them
    // already held this type and data.
    bool found = false, same = true;
    for (Value& v : r.node->values) {
        if (orvo::reg::Fold(v.name) != folded) continue;
        same = same && v.type == type && v.data == bytes;
        v.type = type;
        v.data = bytes;
        found = true;
    }
    // A value set again as it stands is not written again: each save waits for
    // the disk, and the program puts settings back unchanged on many actions
    // (the magnifying glass at every release, a viewer at every close).
    if (found && same) return ERROR_SUCCESS;
    // A new value keeps the caller's spelling; an existing one keeps its old spelling.
    if (!found) r.node->values.push_back(Value{name, type, std::move(bytes)});
    return saveHive(s, *r.hive);
}

LONG deleteValue(HKEY key, const std::u16string& name) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    WriteLock writing(s);
    Resolved r;
    if (LONG e = resolve(s, key, r)) return e;
    std::u16string folded = orvo::reg::Fold(name);
    auto& vals = r.node->values;
    for (auto it = vals.begin(); it != vals.end(); ++it) {
        if (orvo::reg::Fold(it->name) != folded) continue;
        // erase invalidates the iterator, so the function leaves the loop at once.
        vals.erase(it);
        return saveHive(s, *r.hive);
    }
    return ERROR_FILE_NOT_FOUND;
}

// tree: delete the subtree; with an empty subKey, only the key's contents (RegDeleteTree(key, NULL)).
LONG deleteKey(HKEY key, const std::u16string& sub, bool tree) {
    std::vector<std::u16string> parts;
    if (LONG e = splitPath(sub, parts)) return e;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    WriteLock writing(s);
    Resolved r;
    if (LONG e = resolve(s, key, r)) return e;
    if (parts.empty()) {
        if (r.path.empty()) return ERROR_ACCESS_DENIED;  // a whole hive is never emptied at once
        // The key itself remains, so handles to it stay usable; handles to its former subkeys do
        // not.
        if (tree) {
            r.node->subkeys.clear();
            r.node->values.clear();
            return saveHive(s, *r.hive);
        }
        // Deleting the key that the handle names has to go through its parent, so the search
        // restarts at the hive's root with the full path. For a handle to A\B the parent is A and
        // B is erased.
        parts = r.path;
        r.node = r.hive->tree;
    }
    std::vector<std::u16string> parentPath(parts.begin(), parts.end() - 1);
    KeyPtr parent = walk(r.node, parentPath);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    auto it = parent->subkeys.find(orvo::reg::Fold(parts.back()));
    if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    // Without tree, subkeys block the deletion; values do not.
    if (!tree && !it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
    parent->subkeys.erase(it);  // open handles below now see ERROR_KEY_DELETED
    return saveHive(s, *r.hive);
}

// len counts characters, with the terminator on input and without it on output: abc needs 4 and
// comes back as 3. When the buffer is too short, *len is left as it was. A one-byte Ch selects the
// conversion to ANSI.
template <class Ch>
LONG putName(const std::u16string& name, Ch* out, LPDWORD len) {
    if (!out || !len) return ERROR_INVALID_PARAMETER;
    if constexpr (sizeof(Ch) == 1) {
        std::string a = orvo::FromUtf16(name, CP_ACP);
        if (a.size() + 1 > *len) return ERROR_MORE_DATA;
        memcpy(out, a.c_str(), a.size() + 1);
        *len = DWORD(a.size());
    } else {
        if (name.size() + 1 > *len) return ERROR_MORE_DATA;
        memcpy(out, name.c_str(), (name.size() + 1) * sizeof(char16_t));
        *len = DWORD(name.size());
    }
    return ERROR_SUCCESS;
}

// The index follows the container's order, so keys added or deleted between calls can shift it. A
// caller that deletes while enumerating may skip keys.
template <class Ch>
LONG enumKey(HKEY key, DWORD index, Ch* name, LPDWORD nameLen, FILETIME* lastWrite) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    Resolved r;
    if (LONG e = resolve(s, key, r)) return e;
    if (index >= r.node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = r.node->subkeys.begin();
    std::advance(it, index);
    // The store gives no write times here, so callers get zero.
    if (lastWrite) *lastWrite = FILETIME{0, 0};
    return putName(it->second->name, name, nameLen);
}

template <class Ch>
LONG enumValue(HKEY key, DWORD index, Ch* name, LPDWORD nameLen, LPDWORD type, LPBYTE data, LPDWORD dataLen) {
    if (data && !dataLen) return ERROR_INVALID_PARAMETER;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    Resolved r;
    if (LONG e = resolve(s, key, r)) return e;
    if (index >= r.node->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = r.node->values[index];
    // The name comes first: if it does not fit, type and data are left untouched.
    if (LONG e = putName(v.name, name, nameLen)) return e;
    std::vector<uint8_t> bytes = sizeof(Ch) == 1 && isText(v.type) ? ansiFromStored(v.data) : v.data;
    if (type) *type = v.type;
    if (dataLen) {
        // Name and type have already been delivered when this fails, and *nameLen now holds the
        // name's length, so a retry must set it to the buffer's size again.
        if (data && *dataLen < bytes.size()) {
            *dataLen = DWORD(bytes.size());
            return ERROR_MORE_DATA;
        }
        if (data && !bytes.empty()) memcpy(data, bytes.data(), bytes.size());
        *dataLen = DWORD(bytes.size());
    }
    return ERROR_SUCCESS;
}

}  // namespace

// The unnamed options and access arguments are ignored; a KeyHandle has no field for rights.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    return openKey(key, wide(subKey), false, result, nullptr);
}
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    return openKey(key, wide(subKey), false, result, nullptr);
}
// Class, options and security attributes are ignored as well. disposition tells whether at least
// one key of the path was new.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result, LPDWORD disposition) {
    return openKey(key, wide(subKey), true, result, disposition);
}
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, PHKEY result, LPDWORD disposition) {
    return openKey(key, wide(subKey), true, result, disposition);
}

LONG RegCloseKey(HKEY key) {
    // Root keys are constants with no entry in the handle table, so closing one does nothing and
    // succeeds.
    if (hiveIndex(key) >= 0) return ERROR_SUCCESS;
    Store& s = store();
    return s.handles.destroy(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    return queryValue(key, wide(name), reserved, type, data, size, true);
}
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    return queryValue(key, wide(name), reserved, type, data, size, false);
}
// size counts the bytes as passed in. Text is widened before storing, so the stored length
// differs; a terminator is kept only if the caller counted it.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    return setValue(key, wide(name), type, data, size, true);
}
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    return setValue(key, wide(name), type, data, size, false);
}
LONG RegDeleteValueA(HKEY key, LPCSTR name) { return deleteValue(key, wide(name)); }
LONG RegDeleteValueW(HKEY key, LPCWSTR name) { return deleteValue(key, wide(name)); }
// Null is refused, but an empty string is passed on and deletes the key behind the handle, if it
// has no subkeys.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    return subKey ? deleteKey(key, wide(subKey), false) : ERROR_INVALID_PARAMETER;
}
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return subKey ? deleteKey(key, wide(subKey), false) : ERROR_INVALID_PARAMETER;
}
// Null is allowed here and empties the key without removing it.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) { return deleteKey(key, wide(subKey), true); }
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey) { return deleteKey(key, wide(subKey), true); }

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLen, LPDWORD, LPSTR cls, LPDWORD clsLen,
                   FILETIME* lastWrite) {
    // No key classes are kept, so the caller gets an empty string of length 0.
    if (cls && clsLen && *clsLen) *cls = 0;
    if (clsLen) *clsLen = 0;
    return enumKey(key, index, name, nameLen, lastWrite);
}
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD, LPWSTR cls, LPDWORD clsLen,
                   FILETIME* lastWrite) {
    if (cls && clsLen && *clsLen) *cls = 0;
    if (clsLen) *clsLen = 0;
    return enumKey(key, index, name, nameLen, lastWrite);
}
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLen, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataLen) {
    return enumValue(key, index, name, nameLen, type, data, dataLen);
}
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataLen) {
    return enumValue(key, index, name, nameLen, type, data, dataLen);
}

namespace orvo {

// Returns a copy, since ReloadRegistry can lead to another folder once the mutex is released.
std::string RegistryDirectory() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return directory(s);
}

// Handles opened earlier stay in the table: the next load raises the epoch, and they then look for
// their paths in whatever folder is chosen.
void ReloadRegistry() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.dirChosen = false;
    dropChangeCount(s);
    for (Hive& h : s.hives) {
        h.loaded = false;
        h.tree.reset();
        h.error.clear();
    }
}

// Lets a caller keep derived data until the number changes. 0 means the argument is not a root
// key, as real generations start at 1.
uint64_t RegistryGeneration(HKEY hive) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    int idx = hiveIndex(hive);
    if (idx < 0) return 0;
    // Brings in other processes' changes first, so that the number reflects them.
    ensureLoaded(s, s.hives[idx]);
    return s.hives[idx].generation;
}

// Returns the path of the saved copy of the damaged file. An empty string means there was nothing
// to repair or the repair did not succeed.
std::string RepairRegistryHive(HKEY hive) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    int idx = hiveIndex(hive);
    if (idx < 0) return {};
    Hive& h = s.hives[idx];
    WriteLock writing(s);
    ensureLoaded(s, h);
    if (h.error.empty()) return {};
    const std::string path = hivePath(s, h);
    // The file is read again because loadHive keeps only the error, not the text.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return {};
    // The damaged file is kept first: nothing of it may be lost.
    std::string copy = path + ".bad";
    struct stat st {};
    // Tries .bad, then .bad2 up to .bad999, so earlier copies are not overwritten, and gives up
    // when all are taken.
    for (int n = 2; ::stat(copy.c_str(), &st) == 0; ++n) {
        if (n > 999) return {};
        copy = path + ".bad" + std::to_string(n);
    }
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered data is pushed out here so that a failed write shows in the stream's state
        // before the damaged hive is replaced.
        out.flush();
        if (!out) {
            ::unlink(copy.c_str());
            return {};
        }
    }
    auto tree = std::make_shared<Key>();
    orvo::reg::SalvageHive(text, h.name, *tree);
    // Set aside because saveHive refuses a hive with an error; it is put back if the save fails.
    const std::string error = std::move(h.error);
    h.tree = tree;
    h.error.clear();
    // The salvaged tree has new nodes, so open handles must find their keys again by path.
    ++h.epoch;
    if (saveHive(s, h) != ERROR_SUCCESS) {
        h.error = error;
        return {};
    }
    return copy;
}

int RemoveStaleRegistryTemporaries() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const std::string& dir = directory(s);
    int removed = 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const size_t at = name.find(".reg.tmp.");
        if (at == std::string::npos) continue;
        // 9 is the length of .reg.tmp. and what follows is the writer's process id:
        // HKEY_USERS.reg.tmp.1234 gives 1234.
        const std::string digits = name.substr(at + 9);
        // Up to nine digits fit in pid_t and keep stol from throwing.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // kill with signal 0 sends nothing and only tests for the process; ESRCH means that it no
        // longer exists.
        const pid_t pid = pid_t(std::stol(digits));
        // Its writer still runs (or is another user's): not ours to touch.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (::unlink((dir + name).c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

// Loads the hive if need be, so the answer describes the file as last looked at. It is empty for a
// readable or missing file, and for a key that is not a root.
std::string RegistryLoadError(HKEY hive) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    int idx = hiveIndex(hive);
    if (idx < 0) return {};
    ensureLoaded(s, s.hives[idx]);
    return s.hives[idx].error;
}

}  // namespace orvo
