// HandleOwner<Free>: frees a handle with Free at scope exit. Every handle kind
// is a 32-bit value here, so an owner is named by the function that frees it
// (gdi_owner.h and global_lock.h name the usual ones).
#pragma once

#include <cstdint>
#include <utility>

template <auto Free>
class HandleOwner {
public:
    HandleOwner() noexcept = default;
    explicit HandleOwner(uint32_t h) noexcept : h_(h) {}
    HandleOwner(HandleOwner&& other) noexcept : h_(std::exchange(other.h_, 0)) {}
    HandleOwner& operator=(HandleOwner&& other) noexcept {
        Reset(std::exchange(other.h_, 0));
        return *this;
    }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    ~HandleOwner() { Reset(); }

    uint32_t Get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != 0; }
    // Frees what is held and takes h over.
    void Reset(uint32_t h = 0) noexcept {
        if (uint32_t old = std::exchange(h_, h)) Free(old);
    }
    // Hands the handle to the caller.
    [[nodiscard]] uint32_t Release() noexcept { return std::exchange(h_, 0); }

private:
    uint32_t h_ = 0;
};
