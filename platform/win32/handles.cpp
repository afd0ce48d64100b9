/*
 * Issues 32-bit values that stand for object pointers and resolves them again, through one
 * mutex-guarded slot array per table. A value packs the table's kind, the slot's generation and
 * the slot index; freeing a slot advances its generation, so the old value stops matching. Address
 * tokens are built on one such table: each leads to a heap record of address, kind, size and
 * owner, and a map from owner to tokens lets one call revoke all that an owner registered.
 * Resolving hands back the stored address as it is, so a token must be revoked before its memory
 * goes away.
 */
#include "platform/win32/handles.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace orvo {

// A slot is in use exactly while its object is non-null; a free one keeps its generation for the
// next issue.
struct HandleTableBase::Impl {
    struct Slot {
        void* object = nullptr;
        uint32_t generation = 1;
    };
    mutable std::mutex mutex;
    std::vector<Slot> slots{1};  // slot 0 is never issued
    std::vector<uint32_t> freeSlots;
    size_t live = 0;
};

HandleTableBase::HandleTableBase(HandleKind kind, Deleter deleter)
    : kind_(kind), deleter_(deleter), impl_(std::make_unique<Impl>()) {}

HandleTableBase::~HandleTableBase() {
    // Objects still alive at process exit are left to the OS: their deleters may
    // reach other tables that are already gone. Their slots stay reachable, so
    // a leak checker counts them as kept (stock objects, windows still open),
    // not as lost.
    if (impl_->live == 0) return;
    // Allocated and never deleted, so a table destroyed late in shutdown can still add to it.
    static auto* kept = new std::vector<Impl*>;
    kept->push_back(impl_.release());
}

uint32_t HandleTableBase::insert(void* object) {
    if (!object) return 0;
    std::lock_guard lock(impl_->mutex);
    uint32_t slot;
    if (!impl_->freeSlots.empty()) {
        slot = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        // Index 0x7FFFF is the last that fits the slot field, so with slot 0 unused a table holds
        // at most 524287 objects.
        if (impl_->slots.size() > kHandleSlotMask) return 0;
        slot = uint32_t(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    auto& s = impl_->slots[slot];
    s.object = object;
    ++impl_->live;
    // Example: Bitmap (2), generation 1, slot 1 gives 0x10000000 | 0x00080000 | 1 = 0x10080001.
    return (uint32_t(kind_) << kHandleKindShift) | ((s.generation & kHandleGenMask) << kHandleGenShift) | slot;
}

void* HandleTableBase::lookup(uint32_t h) const {
    if (HandleKindOf(h) != kind_) return nullptr;
    uint32_t slot = h & kHandleSlotMask;
    uint32_t gen = (h >> kHandleGenShift) & kHandleGenMask;
    std::lock_guard lock(impl_->mutex);
    if (slot == 0 || slot >= impl_->slots.size()) return nullptr;
    const auto& s = impl_->slots[slot];
    if (!s.object || (s.generation & kHandleGenMask) != gen) return nullptr;
    // The lock ends here, so the pointer is good only until someone releases or destroys the
    // handle.
    return s.object;
}

void* HandleTableBase::release(uint32_t h) {
    if (HandleKindOf(h) != kind_) return nullptr;
    uint32_t slot = h & kHandleSlotMask;
    uint32_t gen = (h >> kHandleGenShift) & kHandleGenMask;
    std::lock_guard lock(impl_->mutex);
    if (slot == 0 || slot >= impl_->slots.size()) return nullptr;
    auto& s = impl_->slots[slot];
    if (!s.object || (s.generation & kHandleGenMask) != gen) return nullptr;
    void* object = s.object;
    s.object = nullptr;
    // Generation 0 is skipped so a handle value is never 0.
    s.generation = (s.generation + 1) & kHandleGenMask;
    // 255 + 1 masks to 0 and becomes 1, so a slot cycles through 255 generations.
    if (s.generation == 0) s.generation = 1;
    impl_->freeSlots.push_back(slot);
    --impl_->live;
    return object;
}

bool HandleTableBase::destroy(uint32_t h) {
    void* object = release(h);
    if (!object) return false;
    // Runs after release has dropped the lock, so a deleter may use this table again without
    // deadlock.
    deleter_(object);
    return true;
}

size_t HandleTableBase::live() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->live;
}

namespace {

// One registered address with what the receiver checks.
struct PointerRecord {
    void* address;
    PointerKind kind;
    size_t size;
    const void* owner;
};

struct PointerTable {
    // Frees the record only; the memory at its address stays with whoever registered it.
    HandleTableBase table{HandleKind::Pointer, [](void* r) { delete static_cast<PointerRecord*>(r); }};
    std::mutex mutex;  // guards owners
    std::unordered_multimap<const void*, uint32_t> owners;
};

PointerTable& pointers() {
    static PointerTable* t = new PointerTable;  // outlives every static owner
    return *t;
}

const PointerRecord* Record(uint32_t token) {
    return static_cast<const PointerRecord*>(pointers().table.lookup(token));
}

}  // namespace

uint32_t RegisterPointer(void* p) { return RegisterPointer(p, PointerKind::Any, 0, nullptr); }

uint32_t RegisterPointer(void* p, PointerKind kind, size_t size, const void* owner) {
    if (!p) return 0;
    PointerTable& t = pointers();
    auto* r = new PointerRecord{p, kind, size, owner};
    const uint32_t token = t.table.insert(r);
    if (!token) {
        // A full table does not take the record, so it is freed here.
        delete r;
        return 0;
    }
    if (owner) {
        std::lock_guard lock(t.mutex);
        t.owners.emplace(owner, token);
    }
    return token;
}

void* ResolvePointer(uint32_t token) {
    const PointerRecord* r = Record(token);
    // A data set is an object, not bytes: only a receiver that asks for one gets it.
    if (!r || r->kind == PointerKind::DataSet || r->kind == PointerKind::OwnedDataSet) return nullptr;
    return r->address;
}

void* ResolvePointer(uint32_t token, PointerKind kind, size_t size) {
    const PointerRecord* r = Record(token);
    if (!r || r->kind != kind || size > r->size) return nullptr;
    return r->address;
}

size_t PointerBlockSize(uint32_t token) {
    const PointerRecord* r = Record(token);
    return r ? r->size : 0;
}

void RevokePointer(uint32_t token) {
    PointerTable& t = pointers();
    const PointerRecord* r = Record(token);
    if (!r) return;
    // The owner is read and its map entry removed first, because destroy deletes the record.
    if (const void* owner = r->owner) {
        std::lock_guard lock(t.mutex);
        auto [first, last] = t.owners.equal_range(owner);
        for (auto it = first; it != last; ++it)
            if (it->second == token) {
                t.owners.erase(it);
                break;
            }
    }
    t.table.destroy(token);
}

void RevokePointers(const void* owner) {
    if (!owner) return;
    PointerTable& t = pointers();
    // Tokens are copied out so that the owners lock and the table's own lock are never held
    // together.
    std::vector<uint32_t> tokens;
    {
        std::lock_guard lock(t.mutex);
        auto [first, last] = t.owners.equal_range(owner);
        for (auto it = first; it != last; ++it) tokens.push_back(it->second);
        t.owners.erase(owner);
    }
    for (uint32_t token : tokens) t.table.destroy(token);
}

}  // namespace orvo

void* PointerToken32::get() const { return orvo::ResolvePointer(token); }
