/*
 * Holds the table of known transfer syntaxes with its lookups, and the byte order helpers that
 * turn raw bytes into integers and back. Order 0 is little endian, 1 is big endian and 2 is a
 * mixed order whose layout depends on the value's width. The helpers work byte by byte, so neither
 * the host's byte order nor the alignment of the pointer matters. They check no bounds: the caller
 * must supply 2, 4 or 8 bytes.
 */
#include "kivra/dicom/DC3TransferSyntax.h"
#include <cstring>

const char* const DC3_AUTO_SYNTAX_UID = "Automatically determined";

// Two positions matter here: FindTransferSyntax copies the first row as its default, and the row
// with the null uid ends the lookup loop, so new rows go between them. The extern is needed
// because a const array at namespace scope would otherwise be visible in this source file only.
extern const DC3TransferSyntax g_dc3TransferSyntaxes[] = {
    {"1.2.840.10008.1.2", "Implicit VR Little Endian", 0, 0, 1, 0},
    {"1.2.840.10008.1.2.1", "Explicit VR Little Endian", 0, 1, 1, 0},
    {"1.2.840.10008.1.2.2", "Explicit VR Big Endian", 1, 1, 1, 0},
    {"1.2.840.10008.1.2.4.50", "JPEG Baseline", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.51", "JPEG Extended", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.52", "JPEG Extended (Process 3 & 5)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.53", "JPEG Spectral Selection, Non-hierarchical (Process 6 & 8)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.54", "JPEG Spectral Selection, Non-hierarchical (Process 7 & 9)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.55", "JPEG Full Progression, Non-hierarchical (Process 10 & 12)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.56", "JPEG Full Progression, Non-hierarchical (Process 11 & 13)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.57", "JPEG Lossless, Non-hierarchical", 0, 1, 0, 2},
    {"1.2.840.10008.1.2.4.58", "JPEG Lossless, Non-hierarchical (Process 15)", 0, 1, 0, 2},
    {"1.2.840.10008.1.2.4.59", "JPEG Extended, Hierarchical (Process 16 & 18)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.60", "JPEG Extended, Hierarchical (Process 17 & 19)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.61", "JPEG Spectral Selection, Hierarchical (Process 20 & 22)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.62", "JPEG Spectral Selection, Hierarchical (Process 21 & 23)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.63", "JPEG Full Progression, Hierarchical (Process 24 & 26)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.64", "JPEG Full Progression, Hierarchical (Process 25 & 27)", 0, 1, 0, 1},
    {"1.2.840.10008.1.2.4.65", "JPEG Lossless, Hierarchical (Process 28)", 0, 1, 0, 2},
    {"1.2.840.10008.1.2.4.66", "JPEG Lossless, Hierarchical (Process 29)", 0, 1, 0, 2},
    {"1.2.840.10008.1.2.4.70", "JPEG Lossless, Non-hierarchical, 1st Order Prediction", 0, 1, 0, 2},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless Image Compression", 0, 1, 0, 6},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS Lossy (Near-Lossless) Image Compression", 0, 1, 0, 5},
    {"1.2.840.10008.1.2.5", "RLE Encoded", 0, 1, 0, 3},
    {"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian", 0, 1, 1, 9},
    {"1.2.840.10008.1.2.4.90", "JPEG 2000 Image Compression (Lossless Only)", 0, 1, 0, 8},
    {"1.2.840.10008.1.2.4.91", "JPEG 2000 Image Compression (Lossless or Lossy)", 0, 1, 0, 7},
    {"1.2.840.10008.1.2.4.100", "MPEG2 Main Profile/Main Level", 0, 1, 0, 4},
    {"1.2.840.10008.1.2.4.101", "MPEG2 Main Profile/High Level", 0, 1, 0, 4},
    {"1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264 High Profile/Level 4.1", 0, 1, 0, 10},
    {"1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-Compatible High Profile/Level 4.1", 0, 1, 0, 10},
    {"1.2.840.10008.1.2.4.104", "MPEG4 AVC/H.264 High Profile/Level 4.2 For 2D Video", 0, 1, 0, 10},
    {"1.2.840.10008.1.2.4.105", "MPEG4 AVC/H.264 High Profile/Level 4.2 For 3D Video", 0, 1, 0, 10},
    {"1.2.840.10008.1.2.4.106", "MPEG4 AVC/H.264 Stereo High Profile/Level 4.2", 0, 1, 0, 10},
    {"1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile/Level 5.1", 0, 1, 0, 12},
    {"1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile/Level 5.1", 0, 1, 0, 12},
    {"1.2.840.10008.1.2.4.92", "JPEG 2000 Part 2 Multi-component Image Compression (Lossless Only)", 0, 1, 0, 8},
    {"1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component Image Compression", 0, 1, 0, 7},
    // High-Throughput JPEG 2000 (ISO/IEC 15444-15): the same decoder reads its block coder.
    {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Image Compression (Lossless Only)", 0, 1, 0, 8},
    {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 with RPCL Options Image Compression (Lossless Only)", 0, 1,
     0, 8},
    {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000 Image Compression", 0, 1, 0, 7},
    {"1.2.840.10008.1.2.4.94", "JPIP Referenced", 0, 1, 1, 0},
    {"1.2.840.10008.1.2.4.95", "JPIP Referenced Deflate", 0, 1, 1, 9},
    {"1.2.840.10008.1.2.6.1", "RFC 2557 MIME encapsulation", 0, 1, 1, 0},
    {"1.2.840.10008.1.2.6.2", "XML Encoding", 0, 1, 1, 0},
    {nullptr, nullptr, 0, 0, 0, 0},
};

// Compares the whole string exactly, so a UID with trailing blanks finds nothing. The result
// points into the static table and must not be deleted.
const DC3TransferSyntax* LookupTransferSyntax(const char* uid) {
    if (!uid) return nullptr;
    for (const DC3TransferSyntax* t = g_dc3TransferSyntaxes; t->uid; ++t)
        if (std::strcmp(t->uid, uid) == 0) return t;
    return nullptr;
}

// Unlike LookupTransferSyntax this returns a new object on every path, even for a null uid, and
// the caller has to delete it.
DC3TransferSyntax* FindTransferSyntax(const char* uid) {
    if (const DC3TransferSyntax* t = LookupTransferSyntax(uid)) return new DC3TransferSyntax(*t);
    DC3TransferSyntax* d = new DC3TransferSyntax(g_dc3TransferSyntaxes[0]);
    // The default keeps the other fields of the implicit little endian row; the null uid is what
    // tells it from a real match.
    d->uid = nullptr;
    return d;
}

namespace dc3 {

uint16_t Load16(const uint8_t* p, int order) {
    // Any order but 0 is big endian here, so orders 1 and 2 agree: bytes 12 34 give 0x1234, while
    // order 0 gives 0x3412.
    return order == 0 ? uint16_t(p[0] | (p[1] << 8)) : uint16_t((p[0] << 8) | p[1]);
}

uint32_t Load32(const uint8_t* p, int order) {
    switch (order) {
    // Each byte is widened before shifting, because a byte promoted to int and shifted by 24 could
    // reach the sign bit.
    case 0: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    case 1: return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    default:  // B1 B0 B3 B2: low 16-bit half first, each half big endian
        // Bytes 33 44 11 22 give 0x11223344: 3344 is the low half and 1122 the high half.
        return (uint32_t(p[0]) << 8) | uint32_t(p[1]) | (uint32_t(p[2]) << 24) | (uint32_t(p[3]) << 16);
    }
}

uint64_t Load64(const uint8_t* p, int order) {
    // The mixed order differs from the 32-bit one: the 16-bit units run from high to low, each
    // little endian. Two Load32 calls therefore cannot replace this. Bytes 22 11 44 33 66 55 88 77
    // are rearranged to 88 77 66 55 44 33 22 11 and load as 0x1122334455667788.
    if (order == 2) {  // V6 V7 V4 V5 V2 V3 V0 V1
        uint8_t le[8] = {p[6], p[7], p[4], p[5], p[2], p[3], p[0], p[1]};
        return Load64(le, 0);
    }
    uint64_t v = 0;
    // Step i fills bits 8*i and up, lowest byte first, so little endian takes p[i] and big endian
    // p[7 - i].
    for (int i = 0; i < 8; ++i) v |= uint64_t(p[order == 0 ? i : 7 - i]) << (8 * i);
    return v;
}

void Store16(uint8_t* p, uint16_t v, int order) {
    if (order == 0) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    } else {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    }
}

// Mirrors Load32 case by case, and the two must change together or values no longer survive a
// round trip. For 0x11223344, order 0 stores 44 33 22 11, order 1 stores 11 22 33 44 and the
// default stores 33 44 11 22.
void Store32(uint8_t* p, uint32_t v, int order) {
    switch (order) {
    case 0:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
        break;
    case 1:
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
        break;
    default:
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
        p[2] = uint8_t(v >> 24);
        p[3] = uint8_t(v >> 16);
        break;
    }
}

void Store64(uint8_t* p, uint64_t v, int order) {
    if (order == 2) {
        uint8_t le[8];
        Store64(le, v, 0);
        // The same index pattern as in Load64 serves both directions because applying it twice
        // restores the original order. The inner call uses order 0, so the recursion stops after
        // one level.
        const uint8_t out[8] = {le[6], le[7], le[4], le[5], le[2], le[3], le[0], le[1]};
        std::memcpy(p, out, 8);
        return;
    }
    for (int i = 0; i < 8; ++i) p[order == 0 ? i : 7 - i] = uint8_t(v >> (8 * i));
}

}  // namespace dc3
