// Shared implementation of the binary number classes (US XS SS UL XL SL FL FD, OW list).
#pragma once
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3ListofNThings.h"

template <typename T>
class DC3NumberAttribute : public DC3Attribute, public DC3ListofNThings<T> {
public:
    DC3NumberAttribute(DC3Tag tag, uint32_t length) : DC3Attribute(tag, length) {}
    DC3NumberAttribute(DC3Tag tag, uint32_t length, uint32_t count, const T* values);

    // Reads length / sizeof(T) values in the stream's byte order. Every value is
    // kept (the count seen through GetValueCount saturates at 0xFFFF). 0 when the
    // bytes cannot be read.
    int ReadNumbers(DC3istream& in, uint32_t length);

    uint16_t GetValueCount() override { return this->Count() > 0xFFFF ? 0xFFFF : uint16_t(this->Count()); }
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream& out) override;
    int Write(DC3ostream& out) override;
    int WriteValue(DC3ostream& out, int flipBit) override;
    uint32_t ReadValueBytes(uint32_t n, void* dst) override;
    void SkipValueBytes(uint32_t n) override;
    void AttachSource(DC3istream*) override { m_readPos = 0; }
    void Rewind() override { this->m_cursor = 0; }
    void Next() override {
        if (this->m_cursor < this->Count()) ++this->m_cursor;
    }
    int HasCurrent() override { return this->m_cursor < this->Count() ? 1 : 0; }
    void Seek(uint32_t index) override;
    int IsBinaryNumber() const override { return 1; }
    int32_t GetInt() override { return this->ValueAsInt(); }
    uint32_t GetUInt() override { return uint32_t(this->ValueAsInt()); }
    void Append(double value) override { this->m_values.push_back(T(value)); }
    char* GetFormattedText() override;

protected:
    virtual void FormatValue(std::ostream& out, T value) const;
    uint32_t m_readPos = 0;
};

// Text forms used by the dump: "%-13.13g" (else "%-13.7g") and "%-16.16g"
// (else "%-16.10g"), cut at the first blank.
void FormatFloat(char* buffer, size_t size, float value);
void FormatDouble(char* buffer, size_t size, double value);

extern template class DC3NumberAttribute<uint16_t>;
extern template class DC3NumberAttribute<int16_t>;
extern template class DC3NumberAttribute<uint32_t>;
extern template class DC3NumberAttribute<int32_t>;
extern template class DC3NumberAttribute<float>;
extern template class DC3NumberAttribute<double>;
