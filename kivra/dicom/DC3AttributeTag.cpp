/*
 * Reads, prints and writes an element whose value is a list of tags, 4 bytes each. ReadTags fills
 * the list, a cursor moved by Seek, Rewind and Next selects the tag that GetInt returns, and Write
 * derives the length from the list again.
 */
#include "kivra/dicom/DC3AttributeTag.h"
#include <ostream>
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"

int DC3AttributeTag::ReadTags(DC3istream& in, uint32_t length) {
    // Checked before reserve, so the memory asked for is bounded by what the stream still holds.
    // The old list is kept in this case.
    if (length > in.Remaining()) {
        in.Skip(length);
        return 0;
    }
    // A length of 10 gives 2 tags and leaves 2 bytes to skip.
    const uint32_t count = length / 4;
    m_values.clear();
    m_values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        DC3Tag t;
        t.Read(in);
        if (!in.Good()) return 0;
        m_values.push_back(t);
    }
    // Keep the stream in step with the element's length.
    if (length % 4) in.Skip(length % 4);
    m_cursor = 0;
    return in.Good();
}

void DC3AttributeTag::PrintValues(std::ostream& out) {
    for (uint32_t i = 0; i < Count(); ++i) {
        if (i) out << ',';
        // The numbers are not padded: tag (0028,0010) prints as (28,10).
        out << '(' << std::hex << m_values[i].group << ',' << m_values[i].element << ')' << std::dec;
    }
}

void DC3AttributeTag::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    PrintValues(out);
    out << '\n';
}

int DC3AttributeTag::Write(DC3ostream& out) {
    // Tags may have been appended since the length was set, and the header needs the current
    // value.
    m_length = Count() * 4;
    WriteElementHeader(*this, out);
    return WriteValue(out, 0);
}

int DC3AttributeTag::WriteValue(DC3ostream& out, int) {
    for (const DC3Tag& t : m_values) {
        out.WriteU16(t.group);
        out.WriteU16(t.element);
    }
    return 1;
}

// An index past the end selects the last tag: 5 in a list of 3 gives 2.
void DC3AttributeTag::Seek(uint32_t index) { m_cursor = Count() == 0 ? 0 : (index < Count() ? index : Count() - 1); }

int32_t DC3AttributeTag::GetInt() {
    // This covers both an empty list and a cursor that Next has moved past the end.
    if (m_cursor >= Count()) return 0;
    return int32_t((uint32_t(m_values[m_cursor].group) << 16) | m_values[m_cursor].element);
}
