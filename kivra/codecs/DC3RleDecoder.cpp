// RLE Lossless frames: a 64-byte header (segment count and fifteen offsets) and
// one PackBits segment per byte of a pixel, most significant byte first.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "platform/win32/windows.h"

namespace {

// One segment into want bytes; what the segment does not produce stays zero.
void Unpack(const uint8_t* data, size_t pos, size_t end, uint8_t* out, size_t want) {
    // Decodes PackBits: a control byte below 128 means that c + 1 literal bytes follow, one above
    // 128 means that the next byte repeats 257 - c times, and 128 itself does nothing. Control 2
    // copies three bytes; control 254 repeats one byte three times.
    size_t n = 0;
    while (n < want && pos < end) {
        const unsigned c = data[pos++];
        if (c < 128) {
            size_t count = c + 1;
            // Two limits apply to a literal run: the room left in out and the bytes left in data.
            // With 10 bytes wanted, 8 written and a run of 5, only 2 are copied.
            if (count > want - n) count = want - n;
            if (count > end - pos) count = end - pos;
            std::memcpy(out + n, data + pos, count);
            n += count;
            // Moves on by the full coded length even when the copy was shortened. pos may then
            // pass end, which the loop condition catches.
            pos += c + 1;
        } else if (c > 128) {
            // A repeat control as the last byte has no value byte to repeat.
            if (pos >= end) break;
            size_t count = 257 - c;
            if (count > want - n) count = want - n;
            std::memset(out + n, data[pos++], count);
            n += count;
        }
    }
}

}  // namespace

// Handles pixels whose bytes each have their own segment, in bitmaps of either row order. Returns
// 1, or 0 with the decode error set; after a bad offset in a later segment the planes before it
// are already in the bitmap.
static int DecodeRleBytes(const uint8_t* data, size_t size, const BITMAPINFOHEADER* h, void* bits, int rows,
                          int columns) {
    if (!data || !h || !bits || rows <= 0 || columns <= 0 || h->biWidth != columns ||
        (h->biHeight != rows && h->biHeight != -rows)) {
        DC3SetDecodeError("RLE frame does not fit the bitmap");
        return 0;
    }
    // One segment per byte of a pixel: 1 for 8-bit grey, 2 for 16-bit grey, 3 for 24-bit colour.
    const int segments = h->biBitCount / 8;
    if (size < 64 || segments < 1 || segments > 4) {
        DC3SetDecodeError("RLE frame header is damaged");
        return 0;
    }
    const uint32_t count = dc3::Load32(data, 0);
    // More segments than needed are accepted up to the header's fifteen, and the extra ones are
    // ignored; fewer are refused.
    if (count < uint32_t(segments) || count > 15) {
        DC3SetDecodeError("RLE frame has another number of segments than the image needs");
        return 0;
    }
    const size_t plane = size_t(rows) * size_t(columns);
    std::vector<uint8_t> buffer(plane);
    const int64_t stride = orvo::DibRowStride(columns, h->biBitCount);
    auto* base = static_cast<uint8_t*>(bits);
    for (int s = 0; s < segments; ++s) {
        // The offset table follows the four-byte count, so segment 2 has its offset at byte 12.
        const uint32_t offset = dc3::Load32(data + 4 + 4 * s, 0);
        // An offset below 64 would point into the header itself.
        if (offset < 64 || offset >= size) {
            DC3SetDecodeError("RLE segment offset lies outside the frame");
            return 0;
        }
        // The buffer serves every segment in turn; without clearing, a segment that ends early
        // would show bytes of the plane before it.
        std::memset(buffer.data(), 0, plane);
        Unpack(data, offset, size, buffer.data(), plane);
        // The most significant byte comes first in the frame but last in a little-endian pixel.
        // For 16-bit grey, segment 0 goes to byte 1; for 24-bit colour, segment 0 (red) goes to
        // byte 2 of blue, green, red.
        const int byteIndex = segments - 1 - s;
        const uint8_t* p = buffer.data();
        for (int y = 0; y < rows; ++y) {
            // A positive biHeight means a bottom-up bitmap: of 512 rows, image row 0 is written at
            // row 511.
            uint8_t* row = base + (h->biHeight > 0 ? rows - 1 - y : y) * stride;
            if (segments == 1) {
                std::memcpy(row, p, size_t(columns));
                p += columns;
                continue;
            }
            uint8_t* d = row + byteIndex;
            for (int x = 0; x < columns; ++x, d += segments) *d = *p++;
        }
    }
    return 1;
}

int DecodeRleFrame(HGLOBAL block, const BITMAPINFOHEADER* header, void* bits, int rows, int columns) {
    const SIZE_T size = block ? GlobalSize(block) : 0;
    const void* p = size ? GlobalLock(block) : nullptr;
    if (!p) {
        DC3SetDecodeError("RLE frame is empty");
        return 0;
    }
    // The lock is held just for the decoding and given back on success and failure alike.
    const int ok = DecodeRleBytes(static_cast<const uint8_t*>(p), size, header, bits, rows, columns);
    GlobalUnlock(block);
    return ok;
}

// Colour of 16 or 32 bits a sample: the segments of a sample come most
// significant byte first, red's before green's; each sample is brought to its
// top eight stored bits, red landing in the last byte of the pixel.
int DecodeRleWideFrame(HGLOBAL block, const BITMAPINFOHEADER* h, void* bits, int bytesPerSample, int bitsStored) {
    const SIZE_T size = block ? GlobalSize(block) : 0;
    const auto* data = static_cast<const uint8_t*>(size ? GlobalLock(block) : nullptr);
    if (!data) {
        DC3SetDecodeError("RLE frame is empty");
        return 0;
    }
    // A null header turns into zero samples and sizes, which the range check below refuses before
    // h is read again.
    const int samples = h ? h->biBitCount / 8 : 0;
    const int columns = h ? int(h->biWidth) : 0, rows = h ? std::abs(int(h->biHeight)) : 0;
    const int segments = samples * bytesPerSample;
    int ok = 0;
    // bitsStored of at least 8 keeps the later shift by bitsStored - 8 from going negative.
    if (!bits || samples < 1 || samples > 4 || bytesPerSample < 2 || bytesPerSample > 4 || rows <= 0 || columns <= 0 ||
        bitsStored < 8 || bitsStored > 8 * bytesPerSample) {
        DC3SetDecodeError("RLE frame does not fit the bitmap");
    } else if (size < 64 || segments > 15 || dc3::Load32(data, 0) < uint32_t(segments) || dc3::Load32(data, 0) > 15) {
        DC3SetDecodeError("RLE frame has another number of segments than the image needs");
    } else {
        const size_t plane = size_t(rows) * size_t(columns);
        std::vector<uint64_t> values(plane);
        std::vector<uint8_t> buffer(plane);
        const int64_t stride = orvo::DibRowStride(columns, h->biBitCount);
        // With 12 bits stored the mask is 0xFFF, so a sample of 0x0ABC comes out as 0xABC >> 4 =
        // 0xAB.
        const uint64_t mask = (uint64_t(1) << bitsStored) - 1;
        ok = 1;
        for (int c = 0; c < samples && ok; ++c) {
            std::fill(values.begin(), values.end(), 0);
            for (int b = 0; b < bytesPerSample; ++b) {
                // Segments run by sample, then by byte: with two bytes a sample, green's low byte
                // is segment 1 * 2 + 1 = 3.
                const uint32_t offset = dc3::Load32(data + 4 + 4 * (c * bytesPerSample + b), 0);
                if (offset < 64 || offset >= size) {
                    DC3SetDecodeError("RLE segment offset lies outside the frame");
                    // Clearing ok skips the row loop and ends the sample loop, so control still
                    // reaches the unlock at the end.
                    ok = 0;
                    break;
                }
                std::memset(buffer.data(), 0, plane);
                Unpack(data, offset, size, buffer.data(), plane);
                // Builds the sample from its high byte down: 0x0A, then 0xBC gives 0x0ABC.
                for (size_t i = 0; i < plane; ++i) values[i] = (values[i] << 8) | buffer[i];
            }
            const uint64_t* v = values.data();
            for (int y = 0; y < rows && ok; ++y) {
                uint8_t* d =
                    static_cast<uint8_t*>(bits) + (h->biHeight > 0 ? rows - 1 - y : y) * stride + (samples - 1 - c);
                for (int x = 0; x < columns; ++x, d += samples) *d = uint8_t((*v++ & mask) >> (bitsStored - 8));
            }
        }
    }
    GlobalUnlock(block);
    return ok;
}
