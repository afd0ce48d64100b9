// OF and OD: 32- and 64-bit reals, in memory up to 4096 bytes, else in the source file.
#pragma once
#include "kivra/dicom/DC3LargeAttribute.h"

// Splits large real values into a base for each word size, which prints the values, and a final
// class that adds the VR and the choice to hold short values in memory.
class DC3LargeFloats : public DC3LargeAttribute {
public:
    using DC3LargeAttribute::DC3LargeAttribute;
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream& out) override;

protected:
    unsigned WordSize() const override { return 4; }
};

class DC3OtherFloatString : public DC3LargeFloats {
public:
    DC3OtherFloatString(DC3Tag tag, uint32_t length);
    const char* GetVR() const override { return "OF"; }
};

class DC3LargeDoubles : public DC3LargeAttribute {
public:
    using DC3LargeAttribute::DC3LargeAttribute;
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream& out) override;

protected:
    // Matches the step of PrintValues, which decodes eight bytes for each value.
    unsigned WordSize() const override { return 8; }
};

class DC3OtherDoubleString : public DC3LargeDoubles {
public:
    DC3OtherDoubleString(DC3Tag tag, uint32_t length);
    const char* GetVR() const override { return "OD"; }
};
