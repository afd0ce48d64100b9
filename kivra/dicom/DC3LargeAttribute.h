// Values that may stay in the source file (OB OW OF OD UN UT): the attribute
// remembers the stream and the offset of the value and reads or copies on demand.
#pragma once
#include <memory>
#include "kivra/dicom/DC3Attribute.h"

constexpr uint32_t DC3_IN_MEMORY_LIMIT = 4096;

class DC3LargeAttribute : public DC3Attribute {
public:
    DC3LargeAttribute(DC3Tag tag, uint32_t length) : DC3Attribute(tag, length) {}

    // Remembers the stream and position, then moves past the value (items up to
    // the sequence delimiter for an undefined length).
    void LoadValue(DC3istream& in, uint32_t length);
    // Values of 1-4096 bytes are read into memory, others loaded. 0 when the
    // in-memory bytes could not be read.
    int ReadInMemory(DC3istream& in, uint32_t length);
    // Holds the given bytes (zeros for null) in memory.
    void SetInMemory(const void* bytes, uint32_t length);

    uint32_t GetPaddedLength() const;
    int IsInMemory() const { return m_inMemory ? 1 : 0; }
    const uint8_t* Buffer() const { return m_buffer.get(); }
    int64_t GetValueOffset() const { return m_offset; }
    DC3istream* GetSourceStream() const { return m_source; }

    uint16_t GetValueCount() override { return 1; }
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream&) override {}
    int Write(DC3ostream& out) override;
    // In memory: the bytes (+ one zero for an odd length). From the source: the
    // value copied. 0 when there is no good source to copy from.
    int WriteValue(DC3ostream& out, int flipBit) override;
    void AttachSource(DC3istream* stream) override;
    void SkipValueBytes(uint32_t n) override;
    uint32_t ReadValueBytes(uint32_t n, void* dst) override;
    void SetSourceStream(DC3istream* stream) override { m_source = stream; }

protected:
    // Size of the numbers the value is made of: values are re-ordered when the
    // output byte order differs from the source's (1 = bytes, never re-ordered).
    virtual unsigned WordSize() const { return 1; }
    // Copies the value from the source, re-ordering words; flipBit XORs 1 << flipBit into 16-bit words.
    int CopyFromSource(DC3ostream& out, int flipBit);
    void ConvertOrder(uint8_t* data, size_t n, int fromOrder, int toOrder, int flipBit) const;

    DC3istream* m_source = nullptr;
    int64_t m_offset = -1;
    int m_sourceOrder = 0;
    int64_t m_extent = -1;  // bytes of an undefined-length value, delimiter included
    bool m_inMemory = false;
    uint32_t m_capacity = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_readPos = 0;
};
