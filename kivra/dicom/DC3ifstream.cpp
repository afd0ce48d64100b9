/*
 * Reads bytes from a file while tracking the position and the transfer syntax that governs
 * decoding. Open takes the syntax from a UID or detects it from the first bytes, in which case the
 * stream is left at the first element. A pending descriptor can later take over from the initial
 * one. m_current only borrows a descriptor, so code that frees one must also redirect it. m_pos
 * mirrors the stream's position and has to change with every move. Inflate swaps the file for
 * memory while keeping earlier positions valid.
 */
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3FileBuffer.h"
#include "platform/win32/winnls.h"
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <zlib.h>

namespace {
// Inflated data sets are bounded (deflate bombs): 1 GiB, and no more than a
// generous multiple of the compressed size.
constexpr int64_t kMaxInflated = int64_t(1) << 30;
constexpr int64_t kMaxRatio = 256;
constexpr int64_t kMinBound = int64_t(64) << 20;

bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

// Gives 0 on a failed stream too, since Tell then returns -1.
int64_t DC3istream::Remaining() {
    const int64_t pos = Tell();
    if (pos < 0 || pos >= Size()) return 0;
    return Size() - pos;
}

uint16_t DC3istream::ReadU16() {
    // Zeroed so that a read at the end of the data yields zeros instead of indeterminate bytes.
    uint8_t b[2] = {0, 0};
    Read(b, 2);
    return dc3::Load16(b, ByteOrder());
}

uint32_t DC3istream::ReadU32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return dc3::Load32(b, ByteOrder());
}

// Tries the layouts from the least to the most bytes needed: bare "DICM", bare meta group, bare
// group 0008, then the 128-byte preamble. On success the stream stands at the first element and
// the caller owns the descriptor.
DC3TransferSyntax* DC3istream::DetectTransferSyntax() {
    uint8_t b[8];
    ReadRaw(b, 8);
    if (!Good()) return nullptr;
    bool meta = std::memcmp(b, "DICM", 4) == 0;
    if (meta) {
        // "DICM" without preamble: the meta group follows at offset 4.
        ClearState();
        SeekTo(4);
        uint8_t h[6];
        ReadRaw(h, 6);
        if (!Good()) return nullptr;
        DC3TransferSyntax* d =
            FindTransferSyntax(IsUpper(h[4]) && IsUpper(h[5]) ? "1.2.840.10008.1.2.1" : "1.2.840.10008.1.2");
        SeekTo(4);
        return d;
    }
    if (b[0] == 0x02 && b[1] == 0x00) {
        // Meta group without preamble and prefix (written by some tools).
        ClearState();
        SeekTo(0);
        return FindTransferSyntax(IsUpper(b[4]) && IsUpper(b[5]) ? "1.2.840.10008.1.2.1" : "1.2.840.10008.1.2");
    }
    // Group 0008 opens a data set without meta group, and the order of its two bytes shows the
    // byte order.
    if ((b[0] == 0x00 && b[1] == 0x08) || (b[0] == 0x08 && b[1] == 0x00)) {
        // A null UID yields a fresh descriptor that may be overwritten here, unlike the shared
        // table entries.
        DC3TransferSyntax* d = FindTransferSyntax(nullptr);
        d->uid = DC3_AUTO_SYNTAX_UID;
        d->name = DC3_AUTO_SYNTAX_UID;
        d->explicitVR = IsUpper(b[4]) && IsUpper(b[5]) ? 1 : 0;
        d->native = 1;
        d->codec = 0;
        if (b[0] == 0x08) {
            d->byteOrder = 0;
        } else {
            d->byteOrder = 1;
            // Takes whichever reading gives the smaller length. Bytes 00 0A 00 00 are 655360 in
            // order 1 but 10 in order 2, so order 2 is chosen; 00 00 00 0A gives 10 in order 1,
            // which stays.
            if (!d->explicitVR && dc3::Load32(b + 4, 2) < dc3::Load32(b + 4, 1)) d->byteOrder = 2;
        }
        ClearState();
        SeekTo(0);
        return d;
    }
    // With the 8 bytes already read this completes the 128-byte preamble.
    uint8_t rest[120];
    ReadRaw(rest, 120);
    uint8_t magic[4];
    ReadRaw(magic, 4);
    if (!Good() || std::memcmp(magic, "DICM", 4) != 0) return nullptr;
    ClearState();
    uint8_t h[6];
    ReadRaw(h, 6);
    if (!Good()) return nullptr;
    // Back to the first meta element, just after the prefix at 128 to 131.
    SeekTo(132);
    return FindTransferSyntax(IsUpper(h[4]) && IsUpper(h[5]) ? "1.2.840.10008.1.2.1" : "1.2.840.10008.1.2");
}

DC3ifstream::~DC3ifstream() {
    Close();
    FreeSyntaxes();
}

void DC3ifstream::FreeSyntaxes() {
    m_initial.reset();
    m_pending.reset();
    // It may point into either descriptor just freed.
    m_current = nullptr;
}

// An already open stream is rewound and fileName is ignored. An unknown uid still opens, with
// Implicit VR Little Endian properties; only failed detection closes the stream again.
int DC3ifstream::Open(const char* fileName, const char* uid) {
    if (m_stream) {
        m_stream->clear();
        m_stream->seekg(0);
        m_pos = 0;
    } else {
        if (!fileName) return 0;
        int64_t size = -1;
        auto f = dc3::OpenFileStream(orvo::FileNameFromAnsi(fileName).c_str(), size);
        if (!f) return 0;
        m_size = size;
        m_stream = std::move(f);
        m_pos = 0;
    }
    FreeSyntaxes();
    m_initial.reset(uid ? FindTransferSyntax(uid) : DetectTransferSyntax());
    m_current = m_initial.get();
    m_switched = 0;
    if (!m_initial) {
        Close();
        return 0;
    }
    return 1;
}

void DC3ifstream::SetPendingSyntax(DC3TransferSyntax* descriptor) {
    // Compared before the reset, which deletes the old descriptor; a replaced one in force hands
    // over to its successor.
    const bool wasCurrent = m_current && m_current == m_pending.get();
    m_pending.reset(descriptor);
    if (wasCurrent) m_current = m_pending.get();
}

void DC3ifstream::SwitchToPendingSyntax() {
    if (m_pending) {
        m_current = m_pending.get();
        m_switched = 1;
    }
}

// Leaves size and descriptors alone, which Inflate relies on when it replaces the stream.
void DC3ifstream::Close() { m_stream.reset(); }

void DC3ifstream::ClearState() {
    if (m_stream) {
        m_stream->clear();
        // Failed reads and seeks can leave m_pos out of step, so it is taken anew from the stream.
        m_pos = int64_t(m_stream->tellg());
    }
}

int DC3ifstream::Good() const { return m_stream && m_stream->good() ? 1 : 0; }

int DC3ifstream::AtEnd() const { return !m_stream || m_stream->eof() ? 1 : 0; }

void DC3ifstream::Skip(int64_t n) {
    if (!m_stream) return;
    // A seek within what the file's buffer holds costs nothing (dc3::FileBuffer),
    // and one beyond it reads none of the bytes skipped.
    while (n > 0) {
        // Moves at most 1 GiB per seek: 2.5 GiB takes steps of 1, 1 and 0.5. Zero or negative
        // counts do nothing.
        const int64_t step = n > 0x40000000 ? 0x40000000 : n;
        m_stream->seekg(step, std::ios::cur);
        m_pos += step;
        n -= step;
    }
}

void DC3ifstream::Back(int64_t n) {
    if (m_stream) {
        m_stream->seekg(-n, std::ios::cur);
        m_pos -= n;
    }
}

void DC3ifstream::Seek(int64_t offset, int origin) {
    if (m_stream) {
        m_stream->seekg(offset, origin == 0 ? std::ios::beg : std::ios::cur);
        // Any origin other than 0 counts from the current position.
        m_pos = origin == 0 ? offset : m_pos + offset;
    }
}

void DC3ifstream::SeekTo(int64_t position) {
    if (m_stream) {
        m_stream->seekg(position, std::ios::beg);
        m_pos = position;
    }
}

int64_t DC3ifstream::Tell() {
    // A failed stream has no position, as tellg says.
    return m_stream && !m_stream->fail() ? m_pos : -1;
}

void DC3ifstream::ReadRaw(void* buffer, int64_t n) {
    if (m_stream) {
        m_stream->read(static_cast<char*>(buffer), std::streamsize(n));
        // Counts the bytes delivered, not those asked for, so a short read keeps the position
        // right.
        m_pos += int64_t(m_stream->gcount());
    }
}

int DC3ifstream::Inflate() {
    if (!m_stream || !m_stream->good()) return 0;
    const int64_t start = Tell();
    if (start < 0 || start > m_size) return 0;
    // Keep the bytes before the deflated part so that positions stay valid.
    std::string head(size_t(start), '\0');
    m_stream->seekg(0);
    m_stream->read(head.data(), std::streamsize(start));
    std::string packed(size_t(m_size - start), '\0');
    m_stream->read(packed.data(), std::streamsize(packed.size()));
    if (!m_stream->good() && !m_stream->eof()) return 0;

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)  // raw deflate, no zlib header
        return 0;
    // At least 64 MiB and at most 1 GiB: 100 KiB packed allows 64 MiB, 1 MiB allows 256 MiB, and 4
    // MiB or more the full 1 GiB. The kept head counts towards it.
    const int64_t bound = std::min(kMaxInflated, std::max(kMinBound, int64_t(packed.size()) * kMaxRatio));
    std::string out = std::move(head);
    z.next_in = reinterpret_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    int rc = Z_OK;
    char chunk[65536];
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (int64_t(out.size()) > bound) {
            rc = Z_MEM_ERROR;
            break;
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated stream: keep what inflated
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END && rc != Z_BUF_ERROR) return 0;
    // The file is given up only once inflating succeeded.
    Close();
    m_size = int64_t(out.size());
    m_stream = std::make_unique<std::istringstream>(std::move(out), std::ios::in | std::ios::binary);
    // With 400 bytes kept and 5000 inflated, the size is now 5400 and reading resumes at 400.
    m_stream->seekg(start);
    m_pos = start;
    return 1;
}

int IsDicomFile(const char* fileName) {
    // Detection alone decides, as no UID is given; the stream closes on return.
    DC3ifstream s;
    return s.Open(fileName, nullptr);
}
