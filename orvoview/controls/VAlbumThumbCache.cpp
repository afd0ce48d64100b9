#include "orvoview/controls/VAlbumThumbCache.h"

#include <sys/stat.h>
#include <time.h>

#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/win32/global_lock.h"

namespace orvoview {

namespace {

constexpr size_t kMaxBytes = size_t(32) << 20;
constexpr size_t kMaxPictures = 4096;

// What tells a changed file from the one whose picture is kept: where it is,
// its size and its two times (a rewrite moves them, a replacement changes the
// file). One stat, where reading the bytes was most of a full album's fill.
struct Stamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const Stamp&) const = default;
};

constexpr uint64_t kMaxFileBytes = uint64_t(4) << 20;
// A file written this recently may be written again within its time's tick,
// same size and all: its picture is not kept until it is older.
constexpr int64_t kSettledNs = int64_t(2) * 1000 * 1000 * 1000;

int64_t Ns(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::optional<Stamp> StampOf(const String& path) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(orvo::forms::ToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_size) > kMaxFileBytes)
        return std::nullopt;
    return Stamp{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), Ns(st.st_mtim), Ns(st.st_ctim)};
}

// Far from now either way: a file dated ahead (a CD burnt by a machine whose
// clock ran fast) cannot be rewritten into its own tick now.
bool Settled(const Stamp& s) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = Ns(now) - s.modified;
    return age >= kSettledNs || age <= -kSettledNs;
}

using Key = std::tuple<String, int16_t, int16_t, bool>;
Key KeyOf(const AlbumThumbKey& k) { return {k.path, k.width, k.height, k.gray}; }

struct Picture {
    Stamp stamp;
    std::vector<uint8_t> bytes;
};

struct Cache {
    std::mutex lock;
    std::map<Key, Picture> pictures;
    std::deque<Key> order;  // oldest stored first
    size_t bytes = 0;

    void Drop(const Key& k) {
        auto it = pictures.find(k);
        if (it == pictures.end()) return;
        bytes -= it->second.bytes.size();
        pictures.erase(it);
    }
    void Trim() {
        while (!order.empty() && (bytes > kMaxBytes || pictures.size() > kMaxPictures)) {
            Drop(order.front());
            order.pop_front();
        }
        // Keys replaced in place stay queued once per store: drop the stale ones now and then.
        if (order.size() > 2 * pictures.size() + 64) {
            std::deque<Key> kept;
            for (const Key& k : order)
                if (pictures.count(k)) kept.push_back(k);
            order.swap(kept);
        }
    }
};

Cache& Shared() {
    static Cache cache;
    return cache;
}

}  // namespace

bool AlbumThumbHeld(const AlbumThumbKey& key) {
    Cache& c = Shared();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.pictures.count(KeyOf(key)) != 0;
}

uint32_t AlbumThumbCopy(const AlbumThumbKey& key) {
    // A picture never stored needs no look at its file.
    if (!AlbumThumbHeld(key)) return 0;
    Cache& c = Shared();
    const std::optional<Stamp> stamp = StampOf(key.path);
    if (!stamp) return 0;
    std::lock_guard<std::mutex> hold(c.lock);
    auto it = c.pictures.find(KeyOf(key));
    if (it == c.pictures.end()) return 0;
    if (!(it->second.stamp == *stamp)) {
        c.Drop(KeyOf(key));
        return 0;
    }
    const std::vector<uint8_t>& bytes = it->second.bytes;
    GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
    {
        GlobalLockScope<uint8_t> dst{mem.Get()};
        if (!dst) return 0;
        std::memcpy(dst.Get(), bytes.data(), bytes.size());
    }
    return uint32_t(mem.Release());
}

void AlbumThumbStore(const AlbumThumbKey& key, uint32_t dib) {
    if (dib == 0) return;
    const std::optional<Stamp> stamp = StampOf(key.path);
    if (!stamp || !Settled(*stamp)) return;
    Picture p{*stamp, {}};
    {
        GlobalLockScope<const uint8_t> src{HGLOBAL(dib)};
        const SIZE_T size = src.Size();
        if (size == 0 || size > kMaxBytes / 8) return;
        p.bytes.assign(src.Get(), src.Get() + size);
    }
    Cache& c = Shared();
    std::lock_guard<std::mutex> hold(c.lock);
    const Key k = KeyOf(key);
    c.Drop(k);
    c.bytes += p.bytes.size();
    c.pictures.emplace(k, std::move(p));
    c.order.push_back(k);
    c.Trim();
}

void AlbumThumbForget(const String& path) {
    Cache& c = Shared();
    std::lock_guard<std::mutex> hold(c.lock);
    for (auto it = c.pictures.lower_bound(Key{path, INT16_MIN, INT16_MIN, false});
         it != c.pictures.end() && std::get<0>(it->first) == path;) {
        c.bytes -= it->second.bytes.size();
        it = c.pictures.erase(it);
    }
}

void AlbumThumbForgetUnder(const String& folder) {
    if (folder.empty()) return;
    Cache& c = Shared();
    std::lock_guard<std::mutex> hold(c.lock);
    // The map is ordered by path: the folder's files stand together from its name on.
    for (auto it = c.pictures.lower_bound(Key{folder, INT16_MIN, INT16_MIN, false});
         it != c.pictures.end() && std::get<0>(it->first).compare(0, folder.size(), folder) == 0;) {
        c.bytes -= it->second.bytes.size();
        it = c.pictures.erase(it);
    }
}

void AlbumThumbClear() {
    Cache& c = Shared();
    std::lock_guard<std::mutex> hold(c.lock);
    c.pictures.clear();
    c.order.clear();
    c.bytes = 0;
}

}  // namespace orvoview
