/*
 * Writes pixel data values as native bytes, as one encapsulated frame, or as a multi-frame value
 * built in steps. Bytes come from memory, from a frame source pulled in chunks, or from the base
 * class's WriteValue. For multi-frame data, WriteValue must run first because it reserves the
 * offset table and records its position; AddFragment then collects the lengths from which Finish
 * fills that table. The output must therefore be seekable.
 */
#include "kivra/dicom/DC3PixelData.h"
#include <vector>
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"
#include "platform/win32/windows.h"

namespace {
// Emits 8 bytes, tag and length; Finish counts the same 8 for each fragment when it computes
// offsets.
void WriteItem(DC3ostream& out, uint16_t element, uint32_t length) {
    out.WriteU16(0xFFFE);
    out.WriteU16(element);
    out.WriteU32(length);
}

// Pulls up to length bytes from the source. A last single byte after a larger
// chunk is written as zero (the value stays even).
void PullBytes(DC3ostream& out, const DC3FrameSource& src, uint32_t length) {
    std::vector<uint8_t> chunk(65536);
    uint32_t left = length;
    while (left > 0 && src.read) {
        const int32_t want = int32_t(left < chunk.size() ? left : chunk.size());
        const int32_t got = src.read(src.user, chunk.data(), want);
        if (got <= 0) break;
        const uint32_t n = uint32_t(got) < left ? uint32_t(got) : left;
        out.Write(chunk.data(), n);
        left -= n;
        // With length 10 and a read of 9, the tenth byte becomes zero and the source is not asked
        // again. A source delivering single bytes is still asked for its last one.
        if (left == 1 && got != 1) {
            const uint8_t zero = 0;
            out.Write(&zero, 1);
            left = 0;
        }
    }
}
}  // namespace

int DC3PixelBytes::WriteValue(DC3ostream& out, int /*flipBit*/) {
    if (!m_hasFrameSource) return DC3LargeAttribute::WriteValue(out, 0);
    if (m_frameSource.begin) m_frameSource.begin(m_frameSource.user);
    PullBytes(out, m_frameSource, m_length);
    return m_frameSource.end ? m_frameSource.end(m_frameSource.user) : out.Good();
}

DC3EncapsulatedFrame::DC3EncapsulatedFrame(DC3Tag tag, uint32_t fragmentLength)
    : DC3OtherByteString(tag, 0u), m_fragmentLength(fragmentLength) {
    // The value's length is undefined because items wrap the frame; the real byte count stays in
    // m_fragmentLength.
    m_length = DC3_UNDEFINED_LENGTH;
}

DC3EncapsulatedFrame::DC3EncapsulatedFrame(DC3Tag tag, uint32_t fragmentLength, const void* bytes)
    : DC3OtherByteString(tag, fragmentLength, bytes), m_fragmentLength(fragmentLength) {
    m_length = DC3_UNDEFINED_LENGTH;
}

void DC3EncapsulatedFrame::SetFrameSource(const DC3FrameSource* source) {
    m_hasFrameSource = source != nullptr;
    if (source) m_frameSource = *source;
}

int DC3EncapsulatedFrame::WriteValue(DC3ostream& out, int /*flipBit*/) {
    if (!m_hasFrameSource && !m_inMemory) return DC3LargeAttribute::WriteValue(out, 0);
    WriteItem(out, 0xE000, 0);
    const uint32_t n = m_fragmentLength;
    // The item length is rounded up to even, so 5 is declared as 6 and the zero byte after the
    // data makes up the difference.
    WriteItem(out, 0xE000, (n + 1) & ~1u);
    int result = 1;
    if (m_inMemory) {
        out.Write(m_buffer.get(), n < m_capacity ? n : m_capacity);
    } else {
        if (m_frameSource.begin) m_frameSource.begin(m_frameSource.user);
        PullBytes(out, m_frameSource, n);
        result = m_frameSource.end ? m_frameSource.end(m_frameSource.user) : 1;
    }
    if (n & 1) {
        const uint8_t zero = 0;
        out.Write(&zero, 1);
    }
    WriteItem(out, 0xE0DD, 0);
    return result && out.Good();
}

DC3EncapsulatedFrames::DC3EncapsulatedFrames(DC3Tag tag, uint32_t frameCount)
    : DC3OtherByteString(tag, 0u), m_lengths(frameCount, 0) {
    m_length = DC3_UNDEFINED_LENGTH;
}

int DC3EncapsulatedFrames::WriteValue(DC3ostream& out, int) {
    const uint32_t tableBytes = uint32_t(m_lengths.size() * 4);
    WriteItem(out, 0xE000, tableBytes);
    // Finish seeks back here to overwrite the zeros.
    m_tablePosition = out.Tell();
    std::vector<uint8_t> placeholder(tableBytes, 0);
    out.Write(placeholder.data(), tableBytes);
    m_written = 0;
    return out.Good();
}

int DC3EncapsulatedFrames::AddFragment(DC3ostream& out, const void* bytes, uint32_t length) {
    if (m_tablePosition < 0 || m_written >= m_lengths.size()) return -1;
    // Keeps the unpadded length; Finish repeats the rounding.
    m_lengths[m_written++] = length;
    WriteItem(out, 0xE000, (length + 1) & ~1u);
    out.Write(bytes, length);
    if (length & 1) {
        const uint8_t zero = 0;
        out.Write(&zero, 1);
    }
    return int(m_written);
}

int DC3EncapsulatedFrames::AddFragmentFromGlobal(DC3ostream& out, HGLOBAL handle) {
    const void* p = GlobalLock(handle);
    // A handle that cannot be locked gives -1 before anything is written or counted.
    if (!p) return -1;
    const int r = AddFragment(out, p, uint32_t(GlobalSize(handle)));
    GlobalUnlock(handle);
    return r;
}

int DC3EncapsulatedFrames::Finish(DC3ostream& out) {
    if (m_tablePosition < 0) return 0;
    WriteItem(out, 0xE0DD, 0);
    const int64_t end = out.Tell();
    out.SeekTo(m_tablePosition);
    // Offsets from the first fragment's item tag; frames planned but not written keep 0.
    uint32_t offset = 0;
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        // Lengths 5 and 8 put the second fragment at 6 + 8 = 14 and a third at 14 + 8 + 8 = 30.
        if (i > 0) offset += ((m_lengths[i - 1] + 1) & ~1u) + 8;
        out.WriteU32(i == 0 || m_lengths[i] ? offset : 0);
    }
    // Back to the end, so that whatever is written next follows the delimiter instead of
    // overwriting the first fragment.
    out.SeekTo(end);
    return out.Good();
}
