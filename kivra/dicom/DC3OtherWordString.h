// OW (16-bit words left in the source file) and UN (bytes left in the source file).
#pragma once
#include "kivra/dicom/DC3LargeAttribute.h"

// Pulls a value from a producer instead of the source file (pixel data writers).
struct DC3FrameSource {
    void* user = nullptr;
    void (*begin)(void* user) = nullptr;
    // Count delivered, or -1 at the end.
    int32_t (*read)(void* user, void* out, int32_t maximum) = nullptr;
    int (*end)(void* user) = nullptr;  // its result is the write's result
};

class DC3OtherWordString : public DC3LargeAttribute {
public:
    using DC3LargeAttribute::DC3LargeAttribute;
    const char* GetVR() const override { return "OW"; }
    int WriteValue(DC3ostream& out, int flipBit) override;
    // Words in the machine's order.
    uint32_t ReadValueBytes(uint32_t n, void* dst) override;
    void SetFrameSource(const DC3FrameSource* source);

protected:
    unsigned WordSize() const override { return 2; }
    DC3FrameSource m_frameSource;
    bool m_hasFrameSource = false;
};

class DC3Unknown : public DC3OtherWordString {
public:
    using DC3OtherWordString::DC3OtherWordString;
    const char* GetVR() const override { return "UN"; }
    uint32_t ReadValueBytes(uint32_t n, void* dst) override { return DC3LargeAttribute::ReadValueBytes(n, dst); }

protected:
    // Content unknown: bytes copied as they are.
    unsigned WordSize() const override { return 1; }
};
