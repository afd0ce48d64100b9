/*
 * Writes word data either from the value itself or from callbacks that supply it in pieces, so a
 * large image need not be in memory at once.
 */
#include "kivra/dicom/DC3OtherWordString.h"
#include <vector>
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"

// The structure is copied, but what its user pointer refers to must last until the value is
// written. Null returns to the attribute's own data.
void DC3OtherWordString::SetFrameSource(const DC3FrameSource* source) {
    m_hasFrameSource = source != nullptr;
    if (source) m_frameSource = *source;
}

int DC3OtherWordString::WriteValue(DC3ostream& out, int flipBit) {
    if (!m_hasFrameSource) return DC3LargeAttribute::WriteValue(out, flipBit);
    if (m_frameSource.begin) m_frameSource.begin(m_frameSource.user);
    // 15 gives the mask 0x8000, which turns 0xFFFF into 0x7FFF; 0 means no flip.
    const uint16_t flip = flipBit ? uint16_t(1u << flipBit) : 0;
    uint32_t words = m_length / 2;
    std::vector<uint16_t> chunk(4096);
    std::vector<uint8_t> bytes(chunk.size() * 2);
    while (words > 0 && m_frameSource.read) {
        // 10000 words are requested as 4096, 4096 and 1808.
        const int32_t want = int32_t(words < chunk.size() ? words : chunk.size());
        const int32_t got = m_frameSource.read(m_frameSource.user, chunk.data(), want);
        if (got <= 0)  // -1 ends the value; 0 would never end it
            break;
        const int32_t n = got < want ? got : want;
        for (int32_t i = 0; i < n; ++i) dc3::Store16(bytes.data() + 2 * i, uint16_t(chunk[i] ^ flip), out.ByteOrder());
        out.Write(bytes.data(), 2 * n);
        words -= uint32_t(n);
    }
    return m_frameSource.end ? m_frameSource.end(m_frameSource.user) : out.Good();
}

uint32_t DC3OtherWordString::ReadValueBytes(uint32_t n, void* dst) {
    const uint32_t got = DC3LargeAttribute::ReadValueBytes(n, dst);
    if (!m_inMemory && m_sourceOrder != 0) {
        uint8_t* p = static_cast<uint8_t*>(dst);
        // An odd last byte stays as it is, so callers should read even counts to keep each word
        // within one call.
        for (uint32_t i = 0; i + 1 < got; i += 2) {
            const uint8_t t = p[i];
            p[i] = p[i + 1];
            p[i + 1] = t;
        }
    }
    return got;
}
