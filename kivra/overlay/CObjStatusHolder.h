// The status word of an overlay object (creation, move, resize, selection, probe).
#pragma once

#include <cstdint>

// Keeps an object's states as separate bits of one word, written through Set, so that several can
// hold at once.
class CObjStatusHolder {
public:
    enum : uint32_t {
        kMoving = 1u << 0,
        kScaling = 1u << 1,
        kBeingCreated = 1u << 2,
        kSelected = 1u << 3,
        kProbe = 1u << 11
    };

    virtual ~CObjStatusHolder() = default;
    virtual bool IsBeingCreated() const { return status_ & kBeingCreated; }
    virtual void SetBeingCreated(bool on) { Set(kBeingCreated, on); }
    virtual bool IsMoving() const { return status_ & kMoving; }
    virtual void SetMoving(bool on) { Set(kMoving, on); }
    virtual bool IsScaling() const { return status_ & kScaling; }
    virtual void SetScaling(bool on) { Set(kScaling, on); }
    virtual bool IsSelected() const { return status_ & kSelected; }
    virtual void SetSelected(bool on) { Set(kSelected, on); }
    virtual void SetProbe(bool on) { Set(kProbe, on); }
    virtual bool IsProbe() const { return status_ & kProbe; }

    // Hands out the raw bits, so renumbering the enum changes what callers see here.
    uint32_t GetStatusWord() const { return status_; }

protected:
    // Changes only the given bit: with 0x8 (selected), turning kScaling on gives 0xA, and turning
    // it off gives 0x8 again.
    void Set(uint32_t bit, bool on) { status_ = on ? (status_ | bit) : (status_ & ~bit); }

private:
    uint32_t status_ = 0;
};
