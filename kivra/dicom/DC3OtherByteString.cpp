/*
 * Sets up and prints byte values and long text. Only a value held in memory is printed; for one
 * left in the source file PrintValues writes nothing.
 */
#include "kivra/dicom/DC3OtherByteString.h"
#include <iomanip>
#include <ostream>

DC3OtherByteString::DC3OtherByteString(DC3Tag tag, uint32_t length) : DC3LargeAttribute(tag, length) {
    if (length > 0 && length <= DC3_IN_MEMORY_LIMIT) SetInMemory(nullptr, length);
}

DC3OtherByteString::DC3OtherByteString(DC3Tag tag, uint32_t length, const void* bytes)
    : DC3LargeAttribute(tag, length) {
    SetInMemory(bytes, length);
}

void DC3OtherByteString::PrintValues(std::ostream& out) {
    if (!m_inMemory) return;
    out << std::hex << std::setfill('0');
    for (uint32_t i = 0; i < m_capacity; ++i) {
        if (i) out << ',';
        // The cast makes the stream print a number instead of a character, and the width holds for
        // one output only, so it is set each time: bytes 10 and 255 give 0a,ff.
        out << std::setw(2) << unsigned(m_buffer[i]);
    }
    out << std::dec << std::setfill(' ');
}

void DC3OtherByteString::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    out << '[';
    PrintValues(out);
    out << "]\n";
}

void DC3UnlimitedText::PrintValues(std::ostream& out) {
    if (m_inMemory) out.write(reinterpret_cast<const char*>(m_buffer.get()), m_capacity);
}

void DC3UnlimitedText::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    PrintValues(out);
}

// Null for text left in the file, so DC3ListofAttributes::GetText then returns its default.
const char* DC3UnlimitedText::GetText() { return m_inMemory ? reinterpret_cast<const char*>(m_buffer.get()) : nullptr; }
