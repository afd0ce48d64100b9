#include "platform/win32/pixel_memory.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/background.h"
#include "platform/win32/sanitizer.h"

namespace orvo::gdi {

namespace {

constexpr bool kPooled = !kAddressSanitizer;  // the sanitizer sees each buffer's bounds only in its own allocations

constexpr size_t kSmall = size_t(128) << 10;  // below: the C library's
constexpr size_t kGrain = size_t(16) << 10;   // pooled sizes are multiples of this
constexpr size_t kHuge = size_t(2) << 20;     // the kernel's large page
constexpr size_t kRegion = size_t(64) << 20;  // one region of the pool
constexpr size_t kAlone = kRegion / 4;        // above: a mapping of its own
constexpr size_t kPage = size_t(4) << 10;
constexpr size_t kAhead = size_t(8) << 20;  // faulted in beyond what a region has handed out

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Anonymous memory that may take large pages; null when none is left.
uint8_t* MapLarge(size_t bytes, size_t align) {
    void* p = mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Trimmed to the alignment, so that whole large pages fit.
    const uintptr_t start = uintptr_t(p), aligned = RoundUp(start, align);
    if (aligned > start) munmap(p, aligned - start);
    if (align > aligned - start) munmap(reinterpret_cast<void*>(aligned + bytes), align - (aligned - start));
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // a refusal leaves small pages
    return reinterpret_cast<uint8_t*>(aligned);
}

struct Region {
    uint8_t* base = nullptr;
    std::map<size_t, size_t> free;  // offset -> length, neighbours merged
    size_t used = 0;
    size_t untouched = 0;  // from here on the region was never handed out: still zero
    size_t asked = 0;      // to be faulted in up to here
    size_t faulted = 0;    // faulted in, or being, up to here
    bool busy = false;     // being faulted in: not unmapped meanwhile
};

// The thread spends a processor on what it saves the interface thread;
// ORVO_FAULT_IN=0 leaves every page to its first writer, for benchmarks to
// weigh the two.
std::atomic<bool> populating{BackgroundThreadOn("ORVO_FAULT_IN")};

// Faults pages in as their first write would, without changing a byte: an
// atomic or of zero, so it may run while the owner of the memory writes to
// it. Not madvise(MADV_POPULATE_WRITE): that holds the process's memory map
// lock for the whole call, and a large page takes milliseconds in a virtual
// machine, while every other thread's mmap, munmap and mprotect (the C
// library's, growing a heap) waited for it, and a thread holding a heap's lock
// meanwhile made the interface thread wait too. A plain fault locks only the
// mapping it falls in.
void Touch(uint8_t* from, uint8_t* to) {
    for (uint8_t* p = from; p < to; p += kPage) std::atomic_ref<uint8_t>(*p).fetch_or(0, std::memory_order_relaxed);
}

// How much of a region's memory was touched or faulted in.
size_t Warmth(const Region& r) { return std::max(r.untouched, r.faulted); }

struct Pool {
    std::mutex lock;
    std::vector<std::unique_ptr<Region>> regions;
    std::condition_variable wake;
    bool faulter = false;
    bool spareWanted = false;  // the regions are nearly handed out: the thread maps the next one

    void* Take(size_t n, bool zero, size_t size) {
        std::unique_lock<std::mutex> hold(lock);
        Region* region = nullptr;
        size_t offset = 0;
        for (auto& r : regions) {
            for (auto it = r->free.begin(); it != r->free.end(); ++it) {
                if (it->second < n) continue;
                region = r.get();
                offset = it->first;
                const size_t rest = it->second - n;
                r->free.erase(it);
                if (rest) r->free.emplace(offset + n, rest);
                break;
            }
            if (region) break;
        }
        if (!region) {
            auto r = std::make_unique<Region>();
            r->base = MapLarge(kRegion, kHuge);
            if (!r->base) return nullptr;
            r->free.emplace(n, kRegion - n);
            region = r.get();
            regions.push_back(std::move(r));
        }
        region->used += n;
        const size_t dirty = offset < region->untouched ? region->untouched - offset : 0;
        if (offset + n > region->untouched) region->untouched = offset + n;
        AskAhead(*region);
        hold.unlock();
        uint8_t* p = region->base + offset;
        if (zero && dirty) std::memset(p, 0, dirty < size ? dirty : size);
        return p;
    }

    // False when p is not in a region.
    bool Give(void* p, size_t n) {
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < regions.size(); ++i) {
            Region& r = *regions[i];
            const auto* b = static_cast<const uint8_t*>(p);
            if (b < r.base || b >= r.base + kRegion) continue;
            size_t offset = size_t(b - r.base), length = n;
            auto next = r.free.lower_bound(offset);
            if (next != r.free.end() && offset + length == next->first) {
                length += next->second;
                next = r.free.erase(next);
            }
            if (next != r.free.begin()) {
                auto prev = std::prev(next);
                if (prev->first + prev->second == offset) {
                    offset = prev->first;
                    length += prev->second;
                    r.free.erase(prev);
                }
            }
            r.free.emplace(offset, length);
            r.used -= n;
            // One empty region stays for the next images, the one more of whose
            // memory was touched (a spare mapped ahead has only its first pages
            // in); a second empty one goes back.
            if (r.used == 0 && !r.busy)
                for (size_t j = 0; j < regions.size(); ++j) {
                    const Region& o = *regions[j];
                    if (j == i || o.used != 0 || o.busy) continue;
                    const size_t drop = Warmth(o) > Warmth(r) ? i : j;
                    munmap(regions[drop]->base, kRegion);
                    regions.erase(regions.begin() + ptrdiff_t(drop));
                    break;
                }
            return true;
        }
        return false;
    }

    // A fresh page costs a fault when first written: tens of microseconds
    // for 4 KB, and milliseconds for a 2 MB page in a virtual machine. A
    // frame cache filling up met one every few slices on the interface
    // thread; a thread of the pool faults the region's next pages in first.
    void AskAhead(Region& r) {
        if (!populating.load(std::memory_order_relaxed)) return;
        const size_t goal = std::min(kRegion, RoundUp(r.untouched, kHuge) + kAhead);
        if (goal <= r.asked) return;
        if (!faulter) {
            try {
                std::thread([this] { Fault(); }).detach();
            } catch (...) {
                populating = false;
                return;
            }
            faulter = true;
        }
        r.asked = goal;
        // The last pages of the region go soon: the next region is mapped and
        // its first pages faulted in ahead too, or its first buffer would
        // meet a fresh large page on the interface thread.
        if (goal == kRegion &&
            std::none_of(regions.begin(), regions.end(), [&](const auto& x) { return x.get() != &r && x->used == 0; }))
            spareWanted = true;
        wake.notify_one();
    }

    void Fault() {
        // Woken as buffers are handed out, the thread must not take the
        // processor from the thread that is running there mid-step.
        TakeTurnsAsBatch();
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            Region* next = nullptr;
            wake.wait(hold, [&] {
                for (auto& r : regions)
                    if (r->asked > r->faulted) next = r.get();
                return next != nullptr || spareWanted;
            });
            if (spareWanted) {
                spareWanted = false;
                hold.unlock();
                uint8_t* base = MapLarge(kRegion, kHuge);
                hold.lock();
                if (base) {
                    auto spare = std::make_unique<Region>();
                    spare->base = base;
                    spare->free.emplace(0, kRegion);
                    spare->asked = kAhead;
                    regions.push_back(std::move(spare));
                }
                continue;
            }
            // Never the large page the pool hands out from now, nor one before
            // it: the interface thread writes there, and would wait for this
            // thread, which a busy processor may not be running, to finish it.
            // A region nothing was handed out from yet is faulted from its start.
            const size_t handed = next->untouched ? RoundUp(next->untouched + 1, kHuge) : 0;
            const size_t from = std::max(next->faulted, handed);
            if (from >= next->asked) {
                next->faulted = next->asked;
                continue;
            }
            const size_t to = std::min(next->asked, from + kHuge);
            next->faulted = to;
            next->busy = true;
            hold.unlock();
            Touch(next->base + from, next->base + to);
            hold.lock();
            next->busy = false;
        }
    }
};

Pool& ThePool() {
    static Pool* pool = [] {
        auto* made = new Pool;  // never destroyed: bitmaps may be freed during exit
        // A child forked while the faulting thread held the lock would wait for it
        // forever; the child has no such thread, and starts its own when it needs one.
        pthread_atfork([] { ThePool().lock.lock(); }, [] { ThePool().lock.unlock(); },
                       [] {
                           ThePool().faulter = false;
                           ThePool().lock.unlock();
                       });
        return made;
    }();
    return *pool;
}

}  // namespace

void* AllocPixels(size_t size, bool zero) {
    if (!kPooled || size < kSmall) return zero ? std::calloc(1, size) : std::malloc(size);
    const size_t n = RoundUp(size, kGrain);
    if (n > kAlone) return MapLarge(RoundUp(size, kPage), kPage);  // fresh mappings are zero
    return ThePool().Take(n, zero, size);
}

void FreePixels(void* p, size_t size) {
    if (!p) return;
    if (!kPooled || size < kSmall) {
        std::free(p);
        return;
    }
    const size_t n = RoundUp(size, kGrain);
    if (n > kAlone) munmap(p, RoundUp(size, kPage));
    else ThePool().Give(p, n);
}

}  // namespace orvo::gdi
