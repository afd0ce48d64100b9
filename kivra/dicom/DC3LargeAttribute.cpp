/*
 * Keeps a value either as bytes in memory or as an offset into a stream it does not own, and
 * reads, skips or writes it from whichever applies. LoadValue and ReadInMemory note offset and
 * byte order during parsing; WriteValue later sends the buffer or calls CopyFromSource. The stream
 * must stay alive while it is used, or be replaced. Piecewise reading advances m_readPos in memory
 * but the stream's own position otherwise, so AttachSource has to rewind first.
 */
#include "kivra/dicom/DC3LargeAttribute.h"
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"

void DC3LargeAttribute::LoadValue(DC3istream& in, uint32_t length) {
    m_source = &in;
    m_sourceOrder = in.ByteOrder();
    m_offset = in.Tell();
    if (length == DC3_UNDEFINED_LENGTH) {
        SkipUndefinedLength(in);
        const int64_t end = in.Tell();
        // Skipping is the only way to learn this size: a value from offset 1000 that ends at 1500
        // has an extent of 500.
        m_extent = end >= m_offset ? end - m_offset : -1;
    } else {
        in.Skip(length);
    }
}

int DC3LargeAttribute::ReadInMemory(DC3istream& in, uint32_t length) {
    if (length == 0 || length > DC3_IN_MEMORY_LIMIT || length == DC3_UNDEFINED_LENGTH) {
        LoadValue(in, length);
        return 1;
    }
    m_sourceOrder = in.ByteOrder();
    m_offset = in.Tell();
    // Tested before allocating, so a length the stream cannot supply costs no buffer and the
    // attribute stays out of memory mode.
    if (length > in.Remaining()) {
        in.Skip(length);
        return 0;
    }
    m_buffer.reset(new uint8_t[length + 1]);
    in.Read(m_buffer.get(), length);
    m_buffer[length] = 0;
    m_capacity = length;
    m_inMemory = true;
    m_readPos = 0;
    return in.Good();
}

void DC3LargeAttribute::SetInMemory(const void* bytes, uint32_t length) {
    // Widened before adding 1, as the largest 32-bit length would wrap to 0. The trailing
    // parentheses zero the buffer, which is what a null source relies on.
    m_buffer.reset(new uint8_t[size_t(length) + 1]());
    if (bytes) std::memcpy(m_buffer.get(), bytes, length);
    m_capacity = length;
    m_length = length;
    m_inMemory = true;
    m_readPos = 0;
}

uint32_t DC3LargeAttribute::GetPaddedLength() const {
    // Rounds odd lengths up, 5 to 6. The undefined length is all ones and would wrap to 0, so it
    // passes through.
    return m_length == DC3_UNDEFINED_LENGTH ? m_length : (m_length + 1) & ~1u;
}

void DC3LargeAttribute::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    out << '\n';
}

int DC3LargeAttribute::Write(DC3ostream& out) {
    WriteElementHeader(*this, out);
    return WriteValue(out, 0);
}

void DC3LargeAttribute::ConvertOrder(uint8_t* data, size_t n, int from, int to, int flipBit) const {
    const unsigned w = WordSize();
    if (w == 2) {
        const bool swap = (from == 0) != (to == 0);
        // A flipBit of 0 means no flip, so bit 0 cannot be flipped; 15 gives a mask of 0x8000. The
        // flip acts on the number, after loading in the source order.
        const uint16_t flip = flipBit ? uint16_t(1u << flipBit) : 0;
        if (!swap && !flip) return;
        for (size_t i = 0; i + 1 < n; i += 2) {
            uint16_t v = dc3::Load16(data + i, from) ^ flip;
            dc3::Store16(data + i, v, to);
        }
    } else if (w == 4 && from != to) {
        for (size_t i = 0; i + 3 < n; i += 4) dc3::Store32(data + i, dc3::Load32(data + i, from), to);
    } else if (w == 8 && from != to) {
        for (size_t i = 0; i + 7 < n; i += 8) dc3::Store64(data + i, dc3::Load64(data + i, from), to);
    }
}

int DC3LargeAttribute::CopyFromSource(DC3ostream& out, int flipBit) {
    if (!m_source || m_offset < 0) return 0;
    // An earlier read may have left the stream at its end or failed; the state is cleared before
    // the position is noted, and that position is restored after copying.
    m_source->ClearState();
    const int64_t back = m_source->Tell();
    m_source->SeekTo(m_offset);
    if (!m_source->Good()) {
        m_source->ClearState();
        return 0;
    }
    int64_t left = m_length;
    if (m_length == DC3_UNDEFINED_LENGTH) left = m_extent >= 0 ? m_extent : m_source->Size() - m_offset;
    // A value that runs past the end of its file (a truncated or damaged file)
    // cannot be copied: padding it would write up to 4 GB of made-up zeros.
    if (m_offset + left > m_source->Size()) {
        if (back >= 0) m_source->SeekTo(back);
        return 0;
    }
    // Words are whole in every block; a byte that cannot be read is written as zero.
    std::vector<uint8_t> block(8192);
    const int to = out.ByteOrder();
    while (left > 0) {
        const size_t n = size_t(left < int64_t(block.size()) ? left : int64_t(block.size()));
        size_t got = 0;
        if (m_source->Good()) {
            m_source->Read(block.data(), int64_t(n));
            got = size_t(m_source->GetStream() ? m_source->GetStream()->gcount() : 0);
        }
        if (got < n) std::memset(block.data() + got, 0, n - got);
        // An undefined-length value holds item tags and lengths among its data, so it is copied
        // byte for byte and not swapped as words.
        if (m_length != DC3_UNDEFINED_LENGTH) ConvertOrder(block.data(), n, m_sourceOrder, to, flipBit);
        out.Write(block.data(), int64_t(n));
        left -= int64_t(n);
    }
    if (m_length != DC3_UNDEFINED_LENGTH && (m_length & 1)) {
        const uint8_t zero = 0;
        out.Write(&zero, 1);
    }
    m_source->ClearState();
    if (back >= 0) m_source->SeekTo(back);
    return 1;
}

int DC3LargeAttribute::WriteValue(DC3ostream& out, int flipBit) {
    if (m_inMemory) {
        const uint32_t n = m_capacity < m_length ? m_capacity : m_length;
        if (WordSize() > 1 && m_sourceOrder != out.ByteOrder()) {
            // Converted in a copy, since the buffer must stay in m_sourceOrder for later reads and
            // writes.
            std::vector<uint8_t> copy(m_buffer.get(), m_buffer.get() + n);
            ConvertOrder(copy.data(), n, m_sourceOrder, out.ByteOrder(), 0);
            out.Write(copy.data(), n);
        } else {
            out.Write(m_buffer.get(), n);
        }
        // Fills up to the padded length: with 5 bytes held and a length of 7, three zeros follow
        // to make 8.
        for (uint32_t i = n; i < GetPaddedLength(); ++i) {
            const uint8_t zero = 0;
            out.Write(&zero, 1);
        }
        return 1;
    }
    if (m_length == 0) return 1;
    return CopyFromSource(out, flipBit);
}

void DC3LargeAttribute::AttachSource(DC3istream* stream) {
    m_readPos = 0;
    // Bytes in memory need no stream, so only the read position is reset.
    if (m_inMemory) return;
    m_source = stream;
    if (m_source && m_offset >= 0) {
        m_source->ClearState();
        m_source->SeekTo(m_offset);
    }
}

void DC3LargeAttribute::SkipValueBytes(uint32_t n) {
    if (m_inMemory) {
        // Clamped to what is left, so m_readPos never passes m_capacity.
        const uint32_t left = m_capacity - m_readPos;
        m_readPos += n < left ? n : left;
    } else if (m_source) {
        m_source->Skip(n);
    }
}

uint32_t DC3LargeAttribute::ReadValueBytes(uint32_t n, void* dst) {
    if (m_inMemory) {
        const uint32_t left = m_capacity - m_readPos;
        const uint32_t take = n < left ? n : left;
        std::memcpy(dst, m_buffer.get() + m_readPos, take);
        m_readPos += take;
        return take;
    }
    if (!m_source) return 0;
    m_source->Read(dst, n);
    std::istream* s = m_source->GetStream();
    // The count actually read, which is below n when the stream ends early.
    return s ? uint32_t(s->gcount()) : 0;
}
