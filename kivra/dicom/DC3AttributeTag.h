// AT: a list of tags.
#pragma once
#include <vector>
#include "kivra/dicom/DC3Attribute.h"

// Shared storage for list values: the vector and the cursor that the derived class moves.
template <typename T>
class DC3ListofAThings {
public:
    uint32_t Count() const { return uint32_t(m_values.size()); }
    // Not range checked; i must be below Count().
    const T& At(uint32_t i) const { return m_values[i]; }

protected:
    // Protected and not virtual, so no object can be deleted through this base.
    ~DC3ListofAThings() = default;
    // Runs from 0 to Count(), where Count() means past the end.
    uint32_t m_cursor = 0;
    std::vector<T> m_values;
};

class DC3AttributeTag : public DC3Attribute, public DC3ListofAThings<DC3Tag> {
public:
    // Only records the length; the list stays empty until ReadTags or AppendTag.
    DC3AttributeTag(DC3Tag tag, uint32_t length) : DC3Attribute(tag, length) {}
    DC3AttributeTag(DC3Tag tag, DC3Tag value) : DC3Attribute(tag, 4) { m_values.push_back(value); }

    // length / 4 tags read as DC3Tag::Read; a remainder of 1-3 bytes is skipped.
    int ReadTags(DC3istream& in, uint32_t length);
    // Leaves the element length alone; Write recomputes it.
    void AppendTag(DC3Tag value) { m_values.push_back(value); }

    const char* GetVR() const override { return "AT"; }
    // Capped, because 65536 would wrap to 0 and look like an empty value.
    uint16_t GetValueCount() override { return Count() > 0xFFFF ? 0xFFFF : uint16_t(Count()); }
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream& out) override;
    int Write(DC3ostream& out) override;
    int WriteValue(DC3ostream& out, int flipBit) override;
    void Rewind() override { m_cursor = 0; }
    void Next() override {
        if (m_cursor < Count()) ++m_cursor;
    }
    int HasCurrent() override { return m_cursor < Count() ? 1 : 0; }
    void Seek(uint32_t index) override;
    int IsBinaryNumber() const override { return 1; }
    // Group in the HIGH half, element in the low half.
    int32_t GetInt() override;
    // The same 32 bits as GetInt, so groups from 0x8000 up are not negative here.
    uint32_t GetUInt() override { return uint32_t(GetInt()); }
};
