// OB and UT: bytes held in memory up to 4096, else left in the source file.
#pragma once
#include "kivra/dicom/DC3LargeAttribute.h"

class DC3OtherByteString : public DC3LargeAttribute {
public:
    // In memory when 0 < length <= 4096 (zero-filled), else left in the source.
    DC3OtherByteString(DC3Tag tag, uint32_t length);
    // Always in memory, copying the bytes (zeros for null).
    DC3OtherByteString(DC3Tag tag, uint32_t length, const void* bytes);

    const char* GetVR() const override { return "OB"; }
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream& out) override;
};

class DC3UnlimitedText : public DC3OtherByteString {
public:
    using DC3OtherByteString::DC3OtherByteString;
    const char* GetVR() const override { return "UT"; }
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream& out) override;
    const char* GetText() override;
    int UsesCodePage() const override { return 1; }
};
