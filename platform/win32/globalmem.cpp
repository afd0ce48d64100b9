// Global memory blocks behind 32-bit handles. A block remembers exactly the
// size asked for (writers save GlobalSize bytes), its flags and lock count.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/win32/handles.h"
#include "platform/win32/winbase.h"

namespace {

constexpr DWORD kErrorDiscarded = 157;
constexpr DWORD kErrorNotLocked = 158;
// Far beyond any image the program handles; larger requests are refused up front.
constexpr SIZE_T kMaxBlock = SIZE_T(1) << 34;

struct GlobalBlock {
    void* memory = nullptr;  // at least one byte, so a 0-byte fixed block still has an address
    SIZE_T size = 0;
    UINT flags = 0;
    UINT locks = 0;
    ~GlobalBlock() { free(memory); }
};

struct GlobalTable {
    std::mutex mutex;  // guards the blocks' fields and the address index
    orvo::HandleTable<GlobalBlock> blocks{orvo::HandleKind::Global};
    std::unordered_map<const void*, HGLOBAL> byAddress;
};

GlobalTable& table() {
    static GlobalTable* t = new GlobalTable;
    return *t;
}

bool discarded(const GlobalBlock& b) { return (b.flags & GMEM_MOVEABLE) && b.size == 0; }

// The block behind a handle, the table locked while this lives; null (with
// ERROR_INVALID_HANDLE set) for a handle that names no block.
struct BlockRef {
    GlobalTable& t = table();
    std::lock_guard<std::mutex> lock{t.mutex};
    GlobalBlock* block;
    explicit BlockRef(HGLOBAL mem) : block(t.blocks.get(mem)) {
        if (!block) SetLastError(ERROR_INVALID_HANDLE);
    }
};

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto block = std::make_unique<GlobalBlock>();
    block->memory = (flags & GMEM_ZEROINIT) ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1);
    if (!block->memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    block->size = bytes;
    block->flags = flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE | GMEM_DDESHARE | GMEM_ZEROINIT);
    const void* address = block->memory;
    GlobalTable& t = table();
    std::lock_guard lock(t.mutex);
    HGLOBAL h = t.blocks.add(std::move(block));
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    t.byAddress[address] = h;
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    BlockRef ref(mem);
    GlobalBlock* b = ref.block;
    if (!b) return 0;
    if (flags & GMEM_MODIFY) {
        if (flags & GMEM_MOVEABLE) b->flags |= GMEM_MOVEABLE;
        b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        return mem;
    }
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // A locked block's address is in use: it may only move when the caller allows it.
    bool mayMove = (flags & GMEM_MOVEABLE) || ((b->flags & GMEM_MOVEABLE) && b->locks == 0);
    if (bytes > b->size && !mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (bytes > b->size) {
        void* grown = realloc(b->memory, bytes);
        if (!grown) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        if (flags & GMEM_ZEROINIT) memset(static_cast<uint8_t*>(grown) + b->size, 0, bytes - b->size);
        ref.t.byAddress.erase(b->memory);
        b->memory = grown;
        ref.t.byAddress[grown] = mem;
    }
    b->size = bytes;  // shrinking keeps the block in place
    return mem;
}

LPVOID GlobalLock(HGLOBAL mem) {
    BlockRef ref(mem);
    GlobalBlock* b = ref.block;
    if (!b) return nullptr;
    if (discarded(*b)) {
        SetLastError(kErrorDiscarded);
        return nullptr;
    }
    if ((b->flags & GMEM_MOVEABLE) && b->locks < GMEM_LOCKCOUNT) ++b->locks;
    return b->memory;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    BlockRef ref(mem);
    GlobalBlock* b = ref.block;
    if (!b) return FALSE;
    if (!(b->flags & GMEM_MOVEABLE)) return TRUE;
    if (b->locks == 0) {
        SetLastError(kErrorNotLocked);
        return FALSE;
    }
    if (--b->locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    BlockRef ref(mem);
    GlobalBlock* b = ref.block;
    if (!b) return 0;
    return b->size;
}

UINT GlobalFlags(HGLOBAL mem) {
    BlockRef ref(mem);
    GlobalBlock* b = ref.block;
    if (!b) return GMEM_INVALID_HANDLE;
    UINT f = b->locks & GMEM_LOCKCOUNT;
    if (b->flags & GMEM_DISCARDABLE) f |= GMEM_DISCARDABLE;
    if (discarded(*b)) f |= GMEM_DISCARDED;
    return f;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    GlobalTable& t = table();
    std::lock_guard lock(t.mutex);
    std::unique_ptr<GlobalBlock> b = t.blocks.take(mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    t.byAddress.erase(b->memory);
    return 0;
}

HGLOBAL GlobalHandle(LPCVOID locked) {
    GlobalTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.byAddress.find(locked);
    if (it == t.byAddress.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second;
}
