// Typed tables of 32-bit handles. A handle carries its kind, a generation and
// a slot: a value of another kind, a freed one or a made-up one resolves to
// nothing, so a stale handle is an error return, never a crash.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/wintypes.h"

namespace orvo {

enum class HandleKind : uint32_t {
    None = 0,
    Global,
    Bitmap,
    DC,
    Pen,
    Brush,
    Font,
    Region,
    Palette,
    EnhMetaFile,
    MetaFile,
    Window,
    Menu,
    Cursor,
    Icon,
    Key,
    Module,
    File,
    Monitor,
    Pointer,  // address tokens (PointerToken32, addresses across COM)
    Resource,
    Find,
    Other,
    Count
};

// Layout: kind in bits 27..31, generation in bits 19..26, slot in bits 0..18.
constexpr uint32_t kHandleKindShift = 27;
constexpr uint32_t kHandleGenShift = 19;
constexpr uint32_t kHandleSlotMask = (1u << kHandleGenShift) - 1;
constexpr uint32_t kHandleGenMask = 0xFFu;

inline HandleKind HandleKindOf(uint32_t h) {
    uint32_t k = h >> kHandleKindShift;
    return k < uint32_t(HandleKind::Count) ? HandleKind(k) : HandleKind::None;
}

// Untyped core: stores an object pointer with its deleter per slot.
class HandleTableBase {
public:
    using Deleter = void (*)(void*);
    HandleTableBase(HandleKind kind, Deleter deleter);
    ~HandleTableBase();
    HandleTableBase(const HandleTableBase&) = delete;
    HandleTableBase& operator=(const HandleTableBase&) = delete;

    uint32_t insert(void* object);   // 0 when the table is full (object not taken)
    void* lookup(uint32_t h) const;  // nullptr when stale, foreign or 0
    void* release(uint32_t h);       // removes and returns the object; nullptr when invalid
    bool destroy(uint32_t h);        // removes and deletes; false when invalid
    size_t live() const;
    HandleKind kind() const { return kind_; }

private:
    struct Impl;
    HandleKind kind_;
    Deleter deleter_;
    std::unique_ptr<Impl> impl_;
};

template <class T>
class HandleTable : public HandleTableBase {
public:
    explicit HandleTable(HandleKind kind) : HandleTableBase(kind, [](void* p) { delete static_cast<T*>(p); }) {}

    uint32_t add(std::unique_ptr<T> object) {
        uint32_t h = insert(object.get());
        if (h) object.release();
        return h;
    }
    T* get(uint32_t h) const { return static_cast<T*>(lookup(h)); }
    std::unique_ptr<T> take(uint32_t h) { return std::unique_ptr<T>(static_cast<T*>(release(h))); }
};

// Address tokens: a 32-bit stand-in for a pointer that crosses a 32-bit field.
// The owner registers the address and revokes it before the memory goes away.
// The plain resolve serves every kind but data sets (see PointerKind).
uint32_t RegisterPointer(void* p);
void* ResolvePointer(uint32_t token);
void RevokePointer(uint32_t token);

// What a token addresses. A receiver asks for the kind it expects, so a token
// of another kind (or one registered without a kind) resolves to nothing.
enum class PointerKind : uint8_t {
    Any = 0,       // registered through the plain form above
    Bytes,         // caller memory read as bytes
    Bits,          // pixel rows of a DIB
    BitmapInfo,    // BITMAPINFO block (header, masks, colour table)
    DataSet,       // a sequence item's data set (owned by the data set around it)
    OwnedDataSet,  // a whole data set handed out to the caller, who gives it back
    AviFrame,      // a packed frame of the AVI reader
};

// size: bytes of the block (0 when unknown); owner: the scope that revokes it
// (null for none). 0 when the table is full.
uint32_t RegisterPointer(void* p, PointerKind kind, size_t size, const void* owner = nullptr);
// The address when the token is live, of that kind, and its block holds at
// least size bytes (a block of unknown size holds none); else nullptr.
void* ResolvePointer(uint32_t token, PointerKind kind, size_t size);
// Bytes of the token's block; 0 when unknown or not live.
size_t PointerBlockSize(uint32_t token);
// Revokes every token registered with that owner.
void RevokePointers(const void* owner);

// Tokens that live no longer than their scope: everything it registered is
// revoked at once by RevokeAll and when the scope goes.
class PointerScope {
public:
    PointerScope() = default;
    ~PointerScope() { RevokeAll(); }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;
    uint32_t Register(void* p, PointerKind kind, size_t size) { return RegisterPointer(p, kind, size, this); }
    void RevokeAll() { RevokePointers(this); }
};

}  // namespace orvo
