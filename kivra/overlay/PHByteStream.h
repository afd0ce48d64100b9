// Byte streams that object records are read from and written to. Fields are
// little-endian and packed whatever the host; the input stream never reads
// past its end and reports short reads through its state, like an iostream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PHInStream {
public:
    PHInStream(const void* data, size_t size);

    // State, as an iostream keeps it: end reached, a read failed, the data is bad.
    bool Eof() const { return eof_; }
    bool Fail() const { return fail_ || bad_; }
    bool Bad() const { return bad_; }
    bool Good() const { return !eof_ && !fail_ && !bad_; }
    void Clear() { eof_ = fail_ = bad_ = false; }
    void SetFailBad() { fail_ = bad_ = true; }

    // Each read either fills its value completely or sets eof and fail and
    // leaves the value unchanged.
    bool ReadBytes(void* out, size_t n);
    bool ReadI8(int8_t& v);
    bool ReadU8(uint8_t& v);
    bool ReadI16(int16_t& v);
    bool ReadU16(uint16_t& v);
    bool ReadI32(int32_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadF32(float& v);

    // Moves forward by n bytes; past the end it stops there and sets eof.
    void Skip(int64_t n);
    void SeekEnd() { pos_ = size_; }
    size_t Tell() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool eof_ = false, fail_ = false, bad_ = false;
};

class PHOutStream {
public:
    void WriteBytes(const void* p, size_t n);
    void WriteI8(int8_t v) { WriteU8(uint8_t(v)); }
    void WriteU8(uint8_t v);
    void WriteI16(int16_t v) { WriteU16(uint16_t(v)); }
    void WriteU16(uint16_t v);
    void WriteI32(int32_t v) { WriteU32(uint32_t(v)); }
    void WriteU32(uint32_t v);
    void WriteF32(float v);

    const std::vector<uint8_t>& Data() const { return buf_; }
    size_t Size() const { return buf_.size(); }

private:
    std::vector<uint8_t> buf_;
};
