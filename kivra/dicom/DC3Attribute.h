// One data element: tag, value length and a value held by the class of its VR.
#pragma once
#include <cstdint>
#include <iosfwd>
#include "kivra/dicom/DC3Tag.h"

class DC3istream;
class DC3ostream;
struct DC3TransferSyntax;

constexpr uint32_t DC3_UNDEFINED_LENGTH = 0xFFFFFFFFu;

class DC3Attribute {
public:
    DC3Attribute(DC3Tag tag, uint32_t length) : m_tag(tag), m_length(length) {}
    virtual ~DC3Attribute() = default;
    DC3Attribute(const DC3Attribute&) = delete;
    DC3Attribute& operator=(const DC3Attribute&) = delete;

    DC3Tag GetTag() const { return m_tag; }
    uint32_t GetLength() const { return m_length; }
    void SetLength(uint32_t length) { m_length = length; }

    virtual uint16_t GetValueCount() { return 0; }
    virtual void PrintLine(std::ostream& out);
    virtual void PrintValues(std::ostream& out) = 0;
    // Header and value; 1 when everything could be written (the stream state aside).
    virtual int Write(DC3ostream& out);
    virtual int WriteValue(DC3ostream& out, int flipBit);
    virtual void AttachSource(DC3istream* /*stream*/) {}
    virtual void SkipValueBytes(uint32_t /*n*/) {}
    virtual uint32_t ReadValueBytes(uint32_t /*n*/, void* /*dst*/) { return 0; }
    virtual const char* GetVR() const { return nullptr; }
    virtual void Rewind() {}
    virtual void Next() {}
    virtual int HasCurrent() { return 0; }
    virtual void Seek(uint32_t /*index*/) {}
    virtual uint16_t GetUShort() { return 0; }
    virtual int IsBinaryNumber() const { return 0; }
    virtual int IsReal() const { return 0; }
    virtual int IsDouble() const { return 0; }
    virtual int32_t GetInt() { return 0; }
    virtual uint32_t GetUInt() { return 0; }
    virtual float GetFloat() { return 0.0f; }
    virtual double GetDouble() { return 0.0; }
    virtual void Append(double /*value*/) {}
    virtual int IsText() const { return 0; }
    virtual int IsNumericText() const { return 0; }
    // Current text, owned by the attribute, or null.
    virtual const char* GetText() { return nullptr; }
    // New copies (free with delete[]) or null.
    virtual char* GetTextCopy() { return nullptr; }
    virtual char* GetFormattedText() { return nullptr; }
    virtual void AppendText(const char* /*text*/) {}
    virtual int UsesCodePage() const { return 0; }
    virtual void SetSourceStream(DC3istream* /*stream*/) {}

protected:
    DC3Tag m_tag;
    uint32_t m_length;
};

// Tag, VR and length under the output's current syntax. vr overrides the class's VR.
void WriteElementHeader(const DC3Attribute& attribute, DC3ostream& out, const char* vr = nullptr);
// Bytes of an element header under a syntax: 8 implicit; explicit 12 for the long-form VRs, else 8.
uint32_t HeaderLength(const DC3TransferSyntax* syntax, const DC3Attribute* attribute);
// VRs whose explicit header carries a 32-bit length after two reserved bytes.
bool DC3IsLongFormVR(const char* vr);
// New text copy (delete[]), null for null.
char* DC3CopyText(const char* text);
