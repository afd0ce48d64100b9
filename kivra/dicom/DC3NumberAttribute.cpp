/*
 * Reads, prints and writes binary numbers for every supported value type with one template. Values
 * are converted from the stream's byte order when read and kept as native numbers, then converted
 * back when written. Two positions are kept apart: m_cursor counts values for the getters,
 * m_readPos counts bytes for ReadValueBytes and SkipValueBytes.
 */
#include "kivra/dicom/DC3NumberAttribute.h"
#include <bit>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"

namespace {
// The bytes are loaded as an unsigned word of the same size and reinterpreted, so reals and signed
// values keep their exact bits.
template <typename T>
T LoadValue(const uint8_t* p, int order) {
    if constexpr (sizeof(T) == 2) return std::bit_cast<T>(dc3::Load16(p, order));
    else if constexpr (sizeof(T) == 4) return std::bit_cast<T>(dc3::Load32(p, order));
    else return std::bit_cast<T>(dc3::Load64(p, order));
}

template <typename T>
void StoreValue(uint8_t* p, T v, int order) {
    if constexpr (sizeof(T) == 2) dc3::Store16(p, std::bit_cast<uint16_t>(v), order);
    else if constexpr (sizeof(T) == 4) dc3::Store32(p, std::bit_cast<uint32_t>(v), order);
    else dc3::Store64(p, std::bit_cast<uint64_t>(v), order);
}

void CutAtBlank(char* s) {
    if (char* b = std::strchr(s, ' ')) *b = '\0';
}
}  // namespace

void FormatFloat(char* buffer, size_t size, float value) {
    if (std::snprintf(buffer, size, "%-13.13g", double(value)) > 13)
        std::snprintf(buffer, size, "%-13.7g", double(value));
    CutAtBlank(buffer);
}

// One third gives 18 characters with 16 digits, so it is redone as 0.3333333333.
void FormatDouble(char* buffer, size_t size, double value) {
    if (std::snprintf(buffer, size, "%-16.16g", value) > 16) std::snprintf(buffer, size, "%-16.10g", value);
    CutAtBlank(buffer);
}

// Null values give count zeros. The length goes to the base as it is and is not compared with
// count.
template <typename T>
DC3NumberAttribute<T>::DC3NumberAttribute(DC3Tag tag, uint32_t length, uint32_t count, const T* values)
    : DC3Attribute(tag, length) {
    if (values) this->m_values.assign(values, values + count);
    else this->m_values.assign(count, T());
}

template <typename T>
int DC3NumberAttribute<T>::ReadNumbers(DC3istream& in, uint32_t length) {
    const uint32_t count = length / sizeof(T);
    // Tested before the buffer is allocated, so a length larger than the stream does not ask for
    // that much memory. On either failure the earlier values stay.
    if (length > in.Remaining()) {
        in.Skip(length);
        return 0;
    }
    std::vector<uint8_t> raw(size_t(count) * sizeof(T));
    in.Read(raw.data(), int64_t(raw.size()));
    if (!in.Good()) return 0;
    const int order = in.ByteOrder();
    this->m_values.resize(count);
    for (uint32_t i = 0; i < count; ++i) this->m_values[i] = LoadValue<T>(raw.data() + size_t(i) * sizeof(T), order);
    this->m_cursor = 0;
    return 1;
}

template <typename T>
void DC3NumberAttribute<T>::FormatValue(std::ostream& out, T value) const {
    if constexpr (std::is_same_v<T, float>) {
        char b[64];
        FormatFloat(b, sizeof b, value);
        out << b;
    } else if constexpr (std::is_same_v<T, double>) {
        char b[64];
        FormatDouble(b, sizeof b, value);
        out << b;
    } else {
        // 64 bits hold the full range of both the signed and the unsigned 32-bit types.
        out << int64_t(value);
    }
}

template <typename T>
void DC3NumberAttribute<T>::PrintValues(std::ostream& out) {
    for (uint32_t i = 0; i < this->Count(); ++i) {
        if (i) out << ',';
        FormatValue(out, this->m_values[i]);
    }
}

template <typename T>
void DC3NumberAttribute<T>::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    out << '[';
    PrintValues(out);
    out << "]\n";
}

template <typename T>
int DC3NumberAttribute<T>::Write(DC3ostream& out) {
    // The header states what is written, whatever length the value had when read.
    m_length = uint32_t(this->Count() * sizeof(T));
    WriteElementHeader(*this, out);
    return WriteValue(out, 0);
}

// The second parameter, the bit to flip, has no effect on these classes.
template <typename T>
int DC3NumberAttribute<T>::WriteValue(DC3ostream& out, int) {
    const int order = out.ByteOrder();
    std::vector<uint8_t> raw(this->Count() * sizeof(T));
    for (uint32_t i = 0; i < this->Count(); ++i)
        StoreValue<T>(raw.data() + size_t(i) * sizeof(T), this->m_values[i], order);
    out.Write(raw.data(), int64_t(raw.size()));
    return 1;
}

// Hands out the values as they lie in memory, in the machine's byte order. With 6 bytes in all and
// 4 already read, a request for 8 gives 2, and the next one 0.
template <typename T>
uint32_t DC3NumberAttribute<T>::ReadValueBytes(uint32_t n, void* dst) {
    const uint32_t total = uint32_t(this->Count() * sizeof(T));
    const uint32_t take = m_readPos >= total ? 0 : (n < total - m_readPos ? n : total - m_readPos);
    std::memcpy(dst, reinterpret_cast<const uint8_t*>(this->m_values.data()) + m_readPos, take);
    m_readPos += take;
    return take;
}

template <typename T>
void DC3NumberAttribute<T>::SkipValueBytes(uint32_t n) {
    const uint32_t total = uint32_t(this->Count() * sizeof(T));
    // Compares with what is left rather than adding first, so a large n cannot overflow.
    m_readPos = n < total - m_readPos ? m_readPos + n : total;
}

template <typename T>
void DC3NumberAttribute<T>::Seek(uint32_t index) {
    const uint32_t n = this->Count();
    this->m_cursor = n == 0 ? 0 : (index < n ? index : n - 1);
}

// Gives a new copy for the caller to delete[], or null when the cursor is past the last value.
// Reals are shorter here than in the dump: 0.1234567 becomes 0.123457.
template <typename T>
char* DC3NumberAttribute<T>::GetFormattedText() {
    if (this->m_cursor >= this->Count()) return nullptr;
    std::ostringstream s;
    if constexpr (std::is_floating_point_v<T>)
        s << this->m_values[this->m_cursor];  // general format, six significant digits
    else s << int64_t(this->m_values[this->m_cursor]);
    return DC3CopyText(s.str().c_str());
}

// The template bodies are only in this file, so a further value type needs a line here and an
// extern line in the header, or it will not link.
template class DC3NumberAttribute<uint16_t>;
template class DC3NumberAttribute<int16_t>;
template class DC3NumberAttribute<uint32_t>;
template class DC3NumberAttribute<int32_t>;
template class DC3NumberAttribute<float>;
template class DC3NumberAttribute<double>;
