// Transfer syntax descriptor and the byte orders every reader and writer follows.
#pragma once
#include <cstdint>

enum DC3Codec : int32_t {
    DC3CodecNative = 0,
    DC3CodecJpegLossy = 1,
    DC3CodecJpegLossless = 2,
    DC3CodecRle = 3,
    DC3CodecMpeg2 = 4,
    DC3CodecJpegLsNear = 5,
    DC3CodecJpegLsLossless = 6,
    DC3CodecJpeg2000 = 7,
    DC3CodecJpeg2000Lossless = 8,
    DC3CodecDeflate = 9,
    DC3CodecH264 = 10,
    DC3CodecHevc = 12,
};

struct DC3TransferSyntax {
    const char* uid;  // null when a caller's UID is not in the table
    const char* name;
    int32_t byteOrder;  // 0 little, 1 big, 2 big with 32-bit values as two 16-bit halves, low half first
    int32_t explicitVR;
    int32_t native;  // pixel data not encapsulated
    int32_t codec;   // DC3Codec
};

// Table of the known syntaxes, ended by a null UID.
extern const DC3TransferSyntax g_dc3TransferSyntaxes[];
extern const char* const DC3_AUTO_SYNTAX_UID;  // "Automatically determined"

// New descriptor (caller deletes): the table entry, or Implicit VR Little Endian
// properties with a null UID for a null or unknown UID.
DC3TransferSyntax* FindTransferSyntax(const char* uid);
// The table entry itself, or null.
const DC3TransferSyntax* LookupTransferSyntax(const char* uid);

// Byte-order conversion between stored bytes and machine values.
namespace dc3 {
uint16_t Load16(const uint8_t* p, int byteOrder);
uint32_t Load32(const uint8_t* p, int byteOrder);
uint64_t Load64(const uint8_t* p, int byteOrder);
void Store16(uint8_t* p, uint16_t v, int byteOrder);
void Store32(uint8_t* p, uint32_t v, int byteOrder);
void Store64(uint8_t* p, uint64_t v, int byteOrder);
}  // namespace dc3
