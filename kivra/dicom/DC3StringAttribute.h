// Text VRs: the multi-valued text classes (AE AS CS DA DS DT IS LO PN SH TM UI)
// and the one-text classes LT and ST.
#pragma once
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3ListofStrings.h"

// Abstract base of the multi-valued text classes; its VR is null.
class DC3StringAttribute : public DC3Attribute, public DC3ListofStrings {
public:
    DC3StringAttribute(DC3Tag tag, uint32_t length) : DC3Attribute(tag, length) {}
    DC3StringAttribute(DC3Tag tag, const char* text);
    DC3StringAttribute(DC3Tag tag, uint32_t count, const char* const* texts);

    // Reads length bytes from the stream and splits them. 0 when the value
    // could not be read (bytes missing or more than the stream holds).
    virtual int ReadText(DC3istream& in, uint32_t length);

    uint16_t GetValueCount() override { return uint16_t(Count()); }
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream& out) override;
    int Write(DC3ostream& out) override;
    int WriteValue(DC3ostream& out, int flipBit) override;
    void Rewind() override { RewindValues(); }
    void Next() override { NextValue(); }
    int HasCurrent() override { return HasCurrentValue(); }
    void Seek(uint32_t index) override { SeekValue(index); }
    int32_t GetInt() override;
    uint32_t GetUInt() override;
    float GetFloat() override;
    double GetDouble() override;
    int IsText() const override { return 1; }
    const char* GetText() override { return CurrentText(); }
    char* GetTextCopy() override { return DC3CopyText(CurrentText()); }
    char* GetFormattedText() override { return DC3CopyText(CurrentText()); }
    void AppendText(const char* text) override;

protected:
    virtual char PadByte() const { return ' '; }
    // Reads length bytes terminated at the first NUL; false when they cannot be had.
    static bool ReadBytes(DC3istream& in, uint32_t length, std::string& out);
};

#define DC3_TEXT_CLASS(Name, Vr, CodePage)                     \
    class Name : public DC3StringAttribute {                   \
    public:                                                    \
        using DC3StringAttribute::DC3StringAttribute;          \
        const char* GetVR() const override { return Vr; }      \
        int UsesCodePage() const override { return CodePage; } \
    };

DC3_TEXT_CLASS(DC3ApplicationEntity, "AE", 0)
DC3_TEXT_CLASS(DC3AgeString, "AS", 0)
DC3_TEXT_CLASS(DC3CodeString, "CS", 0)
DC3_TEXT_CLASS(DC3Date, "DA", 0)
DC3_TEXT_CLASS(DC3DateTime, "DT", 0)
DC3_TEXT_CLASS(DC3LongString, "LO", 1)
DC3_TEXT_CLASS(DC3PersonName, "PN", 1)
DC3_TEXT_CLASS(DC3ShortString, "SH", 1)
DC3_TEXT_CLASS(DC3Time, "TM", 0)
#undef DC3_TEXT_CLASS

class DC3UniqueIdentifier : public DC3StringAttribute {
public:
    using DC3StringAttribute::DC3StringAttribute;
    const char* GetVR() const override { return "UI"; }
    void PrintValues(std::ostream& out) override;  // known UIDs as "[name]"
protected:
    char PadByte() const override { return '\0'; }
};

class DC3IntegerString : public DC3StringAttribute {
public:
    using DC3StringAttribute::DC3StringAttribute;
    // Each number appended as decimal text.
    DC3IntegerString(DC3Tag tag, uint32_t count, const int32_t* values);
    const char* GetVR() const override { return "IS"; }
    int IsNumericText() const override { return 1; }
};

class DC3DecimalString : public DC3StringAttribute {
public:
    using DC3StringAttribute::DC3StringAttribute;
    const char* GetVR() const override { return "DS"; }
    int IsNumericText() const override { return 1; }
    int IsReal() const override { return 1; }
    int IsDouble() const override { return 1; }
};

// One text, trailing blanks stripped (leading blanks kept); its VR is null.
class DC3Text : public DC3StringAttribute {
public:
    DC3Text(DC3Tag tag, uint32_t length) : DC3StringAttribute(tag, length) {}
    DC3Text(DC3Tag tag, const char* text);
    int ReadText(DC3istream& in, uint32_t length) override;
    int32_t GetInt() override { return 0; }
    uint32_t GetUInt() override { return 0; }
    float GetFloat() override { return 0.0f; }
    double GetDouble() override { return 0.0; }
    int UsesCodePage() const override { return 1; }
    // Sets an empty value, else appends the text without its trailing blanks.
    void AppendText(const char* text) override;
};

class DC3LongText : public DC3Text {
public:
    using DC3Text::DC3Text;
    const char* GetVR() const override { return "LT"; }
};

class DC3ShortText : public DC3Text {
public:
    using DC3Text::DC3Text;
    const char* GetVR() const override { return "ST"; }
};
