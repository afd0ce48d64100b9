/*
 * Prints 32- and 64-bit reals held in memory and decides at construction whether a value is held
 * there. The buffer keeps the byte order of the source, so each value is decoded with
 * m_sourceOrder when printed.
 */
#include "kivra/dicom/DC3OtherFloatString.h"
#include <bit>
#include <ostream>
#include "kivra/dicom/DC3TransferSyntax.h"

void DC3LargeFloats::PrintValues(std::ostream& out) {
    if (!m_inMemory) return;
    // An incomplete value at the end is left out: 10 bytes print two floats.
    for (uint32_t i = 0; i + 4 <= m_capacity; i += 4) {
        if (i) out << ',';
        out << std::bit_cast<float>(dc3::Load32(m_buffer.get() + i, m_sourceOrder));
    }
}

void DC3LargeFloats::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    PrintValues(out);
}

DC3OtherFloatString::DC3OtherFloatString(DC3Tag tag, uint32_t length) : DC3LargeFloats(tag, length) {
    if (length > 0 && length <= DC3_IN_MEMORY_LIMIT) SetInMemory(nullptr, length);
}

void DC3LargeDoubles::PrintValues(std::ostream& out) {
    if (!m_inMemory) return;
    for (uint32_t i = 0; i + 8 <= m_capacity; i += 8) {
        if (i) out << ',';
        out << std::bit_cast<double>(dc3::Load64(m_buffer.get() + i, m_sourceOrder));
    }
}

void DC3LargeDoubles::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    PrintValues(out);
}

// A length of 0 or above the limit sets up no buffer, and PrintValues then prints nothing.
DC3OtherDoubleString::DC3OtherDoubleString(DC3Tag tag, uint32_t length) : DC3LargeDoubles(tag, length) {
    if (length > 0 && length <= DC3_IN_MEMORY_LIMIT) SetInMemory(nullptr, length);
}
