/*
 * Moves fixed-width values between memory and a byte sequence that stores the lowest byte first.
 * The typed reads all end in ReadBytes, which checks the bound; it and Skip keep pos_ at or below
 * size_, so size_ - pos_ cannot wrap.
 */
#include "kivra/overlay/PHByteStream.h"

#include <cstring>

// The bytes are not copied, so the buffer must outlive the stream. A null pointer counts as an
// empty stream.
PHInStream::PHInStream(const void* data, size_t size)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

bool PHInStream::ReadBytes(void* out, size_t n) {
    if (n > size_ - pos_) {
        // A short read gives up the leftover bytes, so later non-empty reads fail too and a caller
        // may check Fail once after several fields.
        eof_ = fail_ = true;
        pos_ = size_;
        return false;
    }
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
}

bool PHInStream::ReadI8(int8_t& v) {
    uint8_t b;
    if (!ReadU8(b)) return false;
    v = int8_t(b);
    return true;
}

bool PHInStream::ReadU8(uint8_t& v) { return ReadBytes(&v, 1); }

bool PHInStream::ReadU16(uint16_t& v) {
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    v = uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool PHInStream::ReadI16(int16_t& v) {
    uint16_t u;
    if (!ReadU16(u)) return false;
    v = int16_t(u);
    return true;
}

bool PHInStream::ReadU32(uint32_t& v) {
    uint8_t b[4];
    if (!ReadBytes(b, 4)) return false;
    // Each byte is widened before its shift, as b[3] << 24 could overflow an int. Bytes 78 56 34
    // 12 give 0x12345678.
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool PHInStream::ReadI32(int32_t& v) {
    uint32_t u;
    if (!ReadU32(u)) return false;
    v = int32_t(u);
    return true;
}

bool PHInStream::ReadF32(float& v) {
    uint32_t u;
    if (!ReadU32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
}

void PHInStream::Skip(int64_t n) {
    if (n < 0) {
        fail_ = true;
        return;
    }
    // Comparing with the rest avoids an overflowing sum. Passing the end sets eof but not fail.
    if (uint64_t(n) > size_ - pos_) {
        pos_ = size_;
        eof_ = true;
        return;
    }
    pos_ += size_t(n);
}

void PHOutStream::WriteBytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
}

void PHOutStream::WriteU8(uint8_t v) { buf_.push_back(v); }

void PHOutStream::WriteU16(uint16_t v) {
    buf_.push_back(uint8_t(v));
    buf_.push_back(uint8_t(v >> 8));
}

void PHOutStream::WriteU32(uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(uint8_t(v >> (8 * i)));
}

void PHOutStream::WriteF32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteU32(u);
}
