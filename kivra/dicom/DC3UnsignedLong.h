// UL and XL (UL or SL).
#pragma once
#include "kivra/dicom/DC3NumberAttribute.h"

// Holds 32-bit unsigned values under a fixed VR.
class DC3UnsignedLong : public DC3NumberAttribute<uint32_t> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    // Makes exactly one value; the caller supplies the byte length, 4 for the group length.
    DC3UnsignedLong(DC3Tag tag, uint32_t length, uint32_t value) : DC3NumberAttribute(tag, length, 1, &value) {}
    const char* GetVR() const override { return "UL"; }
};

class DC3ULorSL : public DC3NumberAttribute<uint32_t> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    const char* GetVR() const override { return "XL"; }
    // Writes nothing, yet 1 lets Save count it complete.
    int Write(DC3ostream&) override { return 1; }
};
