// US, XS (US or SS until Pixel Representation decides) and the in-memory OW list.
#pragma once
#include "kivra/dicom/DC3NumberAttribute.h"

class DC3UnsignedShort : public DC3NumberAttribute<uint16_t> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    DC3UnsignedShort(DC3Tag tag, uint16_t value) : DC3NumberAttribute(tag, 2, 1, &value) {}
    const char* GetVR() const override { return "US"; }
    uint16_t GetUShort() override { return uint16_t(ValueAsInt()); }
};

class DC3USorSS : public DC3NumberAttribute<uint16_t> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    const char* GetVR() const override { return "XS"; }
    // Unresolved: not written (the file meta builder resolves it first).
    int Write(DC3ostream&) override { return 1; }
    // New US (0) or SS (1) attribute with the same tag, length and values.
    DC3Attribute* ResolveXS(int pixelRepresentation) const;
};

class DC3OtherWordList : public DC3NumberAttribute<uint16_t> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    const char* GetVR() const override { return "OW"; }
    uint16_t GetUShort() override { return uint16_t(ValueAsInt()); }
    void PrintLine(std::ostream& out) override;
};
