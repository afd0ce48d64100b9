#include "platform/win32/handles.h"

#include <mutex>
#include <vector>

namespace orvo {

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
    // reach other tables that are already gone.
}

uint32_t HandleTableBase::insert(void* object) {
    if (!object) return 0;
    std::lock_guard lock(impl_->mutex);
    uint32_t slot;
    if (!impl_->freeSlots.empty()) {
        slot = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        if (impl_->slots.size() > kHandleSlotMask) return 0;
        slot = uint32_t(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    auto& s = impl_->slots[slot];
    s.object = object;
    ++impl_->live;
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
    if (s.generation == 0) s.generation = 1;
    impl_->freeSlots.push_back(slot);
    --impl_->live;
    return object;
}

bool HandleTableBase::destroy(uint32_t h) {
    void* object = release(h);
    if (!object) return false;
    deleter_(object);
    return true;
}

size_t HandleTableBase::live() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->live;
}

namespace {
HandleTableBase& pointerTable() {
    static HandleTableBase table(HandleKind::Pointer, [](void*) {});
    return table;
}
}  // namespace

uint32_t RegisterPointer(void* p) { return pointerTable().insert(p); }
void* ResolvePointer(uint32_t token) { return pointerTable().lookup(token); }
void RevokePointer(uint32_t token) { pointerTable().release(token); }

}  // namespace orvo

void* PointerToken32::get() const { return orvo::ResolvePointer(token); }
