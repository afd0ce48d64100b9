// Truevision TGA files (read only): colour-mapped and gray 8-bit, 16-, 24- and
// 32-bit true colour, uncompressed or run-length encoded.
#include <cstring>

#include "kivra/imagefile/ImageFileInternal.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

using namespace imagefile;

namespace {

// Pixel source of one file: plain or run-length packets (runs cross rows).
class PixelReader {
public:
    // At most 4 bytes per pixel, the size of pixel_. ImageFileReadTga checks this before it builds
    // the reader.
    PixelReader(FILE* f, int bytes, bool rle) : f_(f), bytes_(bytes), rle_(rle) {}

    // False at the end of the file.
    bool Next(BYTE* out) {
        if (rle_) {
            if (repeat_ > 0) {
                --repeat_;
                std::memcpy(out, pixel_, size_t(bytes_));
                return true;
            }
            // literal_ counts the stored pixels still due in the current packet. It starts at 0,
            // so the first call drops it to -1 and reads a packet header.
            if (--literal_ < 0) {
                int packet = std::fgetc(f_);
                if (packet == EOF) return false;
                // The low seven bits hold the pixel count less one. Packet 0x82 is one stored
                // pixel plus 2 repeats, and 0x02 is three stored pixels. A run leaves literal_ at
                // 0, so the call after its last repeat fetches a new header.
                if (packet & 0x80) {
                    repeat_ = packet & 0x7F;
                    literal_ = 0;
                } else {
                    literal_ = packet & 0x7F;
                }
            }
        }
        // Reached by plain pixels, literal pixels and the first pixel of a run, which stays in
        // pixel_ for the repeats.
        if (std::fread(pixel_, 1, size_t(bytes_), f_) != size_t(bytes_)) return false;
        std::memcpy(out, pixel_, size_t(bytes_));
        return true;
    }

private:
    FILE* f_;
    int bytes_;
    bool rle_;
    int literal_ = 0, repeat_ = 0;
    BYTE pixel_[4] = {};
};

}  // namespace

HGLOBAL ImageFileReadTga(ImageFileRequest* r) {
    r->result = 0;
    FileCloser fc;
    FILE* f = OpenForReading(r, fc);
    if (!f) return 0;
    int64_t fileSize = FileSize(f);
    BYTE h[18];
    if (std::fread(h, 1, 18, f) != 18) {
        Fail(r, IMAGEFILE_BAD_TGA);
        return 0;
    }
    int idLength = h[0], mapType = h[1], type = h[2];
    int mapLength = h[5] | (h[6] << 8), mapEntryBits = h[7];
    LONG width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8);
    // 15-bit pixels also fill two bytes. The unpacking below ignores the top bit for both depths.
    int depth = h[16] == 15 ? 16 : h[16];
    int descriptor = h[17];
    int bytes = depth / 8;
    if (mapType > 1 || bytes < 1 || bytes > 4 || depth % 8 != 0 || (descriptor >> 6) != 0) {
        Fail(r, IMAGEFILE_BAD_TGA);
        return 0;
    }
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3.
    bool rle = type > 8;
    if (rle) type -= 8;
    int bits = 0;
    if ((type == 1 || type == 3) && bytes == 1) {
        bits = 8;
    } else if (type == 2 && bytes >= 2) {
        bits = 24;
    } else {
        Fail(r, IMAGEFILE_BAD_TGA);
        return 0;
    }
    // A true-colour file may carry a map too. It counts here because it must be read to reach the
    // pixels behind it.
    int entries = type == 3 ? 256 : (mapType == 1 ? mapLength : 0);
    // A colour-mapped image needs its map, and an 8-bit DIB holds at most 256 colours.
    if ((type == 1 && (mapType != 1 || entries == 0)) || entries > 256 || width == 0 || height == 0) {
        Fail(r, IMAGEFILE_BAD_TGA);
        return 0;
    }
    int64_t pixelBytes = int64_t(width) * height * bytes;
    // A coarse test against the whole file before memory is taken. A file that is only slightly
    // short fails later in reader.Next.
    if (!rle && pixelBytes > fileSize) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    if (!Plausible(width, height, bits, fileSize, rle ? 512 : 4)) {
        Fail(r, IMAGEFILE_BAD_TGA);
        return 0;
    }
    GlobalMemory dib(AllocDib(width, height, bits, entries, entries == 256 ? 0 : DWORD(entries)));
    if (!dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    DibView v(dib.Get());
    // Identification text, colour map and pixels follow the header in this order and are read in
    // sequence.
    std::fseek(f, idLength, SEEK_CUR);
    if (type == 3) {
        DibSetGrayRamp(v.colours, 8, TRUE);
    } else if (mapType == 1) {
        if (mapEntryBits != 24) {
            Fail(r, IMAGEFILE_BAD_TGA);
            return 0;
        }
        for (int i = 0; i < entries; ++i) {
            BYTE c[3];
            if (std::fread(c, 1, 3, f) != 3) {
                Fail(r, IMAGEFILE_PREMATURE_EOF);
                return 0;
            }
            // Map entries are stored blue, green, red, the order of RGBQUAD.
            v.colours[i] = {c[0], c[1], c[2], 0};
        }
    }
    BYTE five[32];
    // Stretches 0..31 to 0..255: 16 becomes 131 and 31 becomes 255.
    for (int i = 0; i < 32; ++i) five[i] = BYTE(i * 255 / 31);
    // Without this bit the first stored row is the bottom one: with height 100, row 0 goes to
    // Row(99).
    bool topFirst = (descriptor & 0x20) != 0;
    PixelReader reader(f, bytes, rle);
    for (LONG row = 0; row < height; ++row) {
        PumpOnce(r);
        BYTE* out = v.Row(topFirst ? row : height - 1 - row);
        for (LONG x = 0; x < width; ++x) {
            BYTE p[4];
            if (!reader.Next(p)) {  // the file ends inside the image
                Fail(r, IMAGEFILE_PREMATURE_EOF);
                return 0;
            }
            if (bits == 8) {
                out[x] = (type == 1 && p[0] >= entries) ? 0 : p[0];  // no index beyond the map
            } else if (bytes == 2) {
                // Blue is in the low five bits, then green, then red: 0x7C00 gives 0, 0, 255.
                unsigned value = p[0] | (p[1] << 8);
                out[x * 3] = five[value & 31];
                out[x * 3 + 1] = five[(value >> 5) & 31];
                out[x * 3 + 2] = five[(value >> 10) & 31];
            } else {
                // Already in DIB order. The fourth byte of a 32-bit pixel is dropped.
                std::memcpy(out + x * 3, p, 3);
            }
        }
        Progress(r, dib.Get(), width, height, row + 1);
    }
    r->result = dib.Release();
    return r->result;
}

BOOL ImageFileWriteTga(ImageFileRequest* r) {
    Fail(r, IMAGEFILE_UNSUPPORTED);
    return FALSE;
}
