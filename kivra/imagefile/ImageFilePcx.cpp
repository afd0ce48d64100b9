// ZSoft PCX files: 1-, 4-, 8- and 24-bit images read and written, run-length coded.
#include <cstring>
#include <vector>

#include "kivra/imagefile/ImageFileInternal.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

using namespace imagefile;

namespace {

// Converts between PCX files and DIB handles. Reading checks the 128-byte header before
// allocating, pulls run-length coded bytes through RunReader one plane row at a time and merges
// the planes into DIB pixels; the 256-colour palette follows the pixel data, so it is read last.
// Writing goes the other way through RunWriter, which must be flushed after each plane row. The
// request's result field holds the image in both directions: output when reading, input when
// writing.
uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Run-length decoding; runs carry over plane rows and rows.
class RunReader {
public:
    explicit RunReader(FILE* f) : f_(f) {}
    // The unfinished run stays in count_ and value_ between calls. A byte with its top two bits
    // set is a count: C5 41 yields 41 five times, while 41 on its own yields one byte. False means
    // the file ended, and out is then left untouched.
    bool Next(BYTE* out) {
        if (count_ == 0) {
            int b = std::fgetc(f_);
            if (b == EOF) return false;
            if (b >= 0xC0) {
                count_ = b & 0x3F;
                int v = std::fgetc(f_);
                if (v == EOF) return false;
                value_ = BYTE(v);
                if (count_ == 0) return Next(out);  // an empty run
            } else {
                count_ = 1;
                value_ = BYTE(b);
            }
        }
        --count_;
        *out = value_;
        return true;
    }

private:
    FILE* f_;
    int count_ = 0;
    BYTE value_ = 0;
};

// Encoder; a run is flushed at the end of every plane row.
class RunWriter {
public:
    explicit RunWriter(FILE* f) : f_(f) {}
    // Bytes reach the file only when the value changes or Flush is called, so a run still pending
    // at the end is lost without a last Flush.
    void Put(BYTE v) {
        if (count_ > 0 && v == value_) {
            ++count_;
            return;
        }
        Flush();
        value_ = v;
        count_ = 1;
    }
    // Splits the pending run into pieces of at most 63, the largest count six bits can hold: 130
    // equal bytes become runs of 63, 63 and 4. With nothing pending it writes nothing.
    void Flush() {
        int n = count_;
        while (n >= 64) {
            Emit(0xC0 + 63);
            Emit(value_);
            n -= 63;
        }
        // A lone byte of C0 or above would be read back as a count, so C5 is stored as C1 C5.
        // Lower single bytes need no prefix.
        if (n > 1 || (n == 1 && value_ >= 0xC0)) {
            Emit(BYTE(0xC0 + n));
            Emit(value_);
        } else if (n == 1) {
            Emit(value_);
        }
        count_ = 0;
    }
    bool ok() const { return ok_; }

private:
    // One failed write makes ok_ false for good and stops further output, so callers may check
    // ok() late.
    void Emit(BYTE b) { ok_ = ok_ && std::fputc(b, f_) != EOF; }
    FILE* f_;
    int count_ = 0;
    BYTE value_ = 0;
    bool ok_ = true;
};

}  // namespace

HGLOBAL ImageFileReadPcx(ImageFileRequest* r) {
    r->result = 0;
    FileCloser fc;
    FILE* f = OpenForReading(r, fc);
    if (!f) return 0;
    int64_t fileSize = FileSize(f);
    BYTE h[128];
    if (std::fread(h, 1, 128, f) != 128) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    // Bits per sample times planes: 8 x 3 gives 24, 1 x 4 gives 4.
    int bits = h[3] * h[65];
    // Both ends are inclusive, so 10..19 is ten pixels. If the maximum lies below the minimum, the
    // origin is ignored and the size is counted from zero.
    int xmin = Le16(h + 4), ymin = Le16(h + 6), xmax = Le16(h + 8), ymax = Le16(h + 10);
    // The window's origin counts too: the image is Xmin..Xmax by Ymin..Ymax.
    LONG width = xmax >= xmin ? xmax - xmin + 1 : xmax + 1;
    LONG height = ymax >= ymin ? ymax - ymin + 1 : ymax + 1;
    int bytesPerLine = Le16(h + 66);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return 0;
    }
    int planes = bits == 24 ? 3 : bits == 4 ? 4 : 1;
    // The bytes of a plane row that carry pixels: 13 pixels at one bit per plane need 2. Refusing
    // a shorter bytesPerLine keeps the plane[] indexes below within the buffer.
    int needed = bits == 8 || bits == 24 ? width : (width + 7) / 8;
    if (bytesPerLine < needed) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return 0;
    }
    // A run of 63 bytes takes two: the data cannot expand more than about 32 times.
    int64_t encoded = int64_t(bytesPerLine) * planes * height;
    // Must come before AllocDib, so that a tiny file cannot claim a huge image. A 1000-byte file
    // may decode to at most 97536 bytes here.
    if (!Plausible(width, height, bits, fileSize, 40) || encoded > fileSize * 32 + 65536) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    int colours = bits <= 8 ? 1 << bits : 0;
    GlobalMemory dib(AllocDib(width, height, bits, colours, 0));
    if (!dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    DibView v(dib.Get());
    if (bits == 4) {
        // The file stores red, green, blue; an RGBQUAD starts with blue.
        for (int i = 0; i < 16; ++i) v.colours[i] = {h[16 + i * 3 + 2], h[16 + i * 3 + 1], h[16 + i * 3], 0};
    } else if (bits == 1) {
        v.colours[0] = {0, 0, 0, 0};
        v.colours[1] = {255, 255, 255, 0};
    }
    RunReader runs(f);
    std::vector<BYTE> plane(static_cast<size_t>(bytesPerLine));
    // Reads the whole bytesPerLine, padding included, because the next plane starts only after the
    // padding.
    auto readPlane = [&]() {
        for (auto& b : plane) {
            if (!runs.Next(&b)) return false;
        }
        return true;
    };
    bool ok = true;
    for (LONG y = 0; y < height && ok; ++y) {
        BYTE* out = v.Row(y);
        for (int p = 0; p < planes && ok; ++p) {
            ok = readPlane();
            if (!ok) break;
            if (bits == 24) {
                // Plane 0 is red and lands at offset 2 of the pixel, since DIB pixels are stored
                // blue, green, red.
                for (LONG x = 0; x < width; ++x) out[x * 3 + (2 - p)] = plane[size_t(x)];
            } else if (bits == 8 || bits == 1) {
                std::memcpy(out, plane.data(), size_t(needed));
            } else {
                for (LONG x = 0; x < width; ++x) {
                    int bit = (plane[size_t(x / 8)] >> (7 - x % 8)) & 1;
                    BYTE& o = out[x / 2];
                    // Plane p supplies bit p of the colour index. The even pixel takes the high
                    // nibble: for p = 2, x = 4 sets bit 6 of out[2] and x = 5 sets bit 2. The OR
                    // only adds bits, so the row must be zero before plane 0.
                    o = BYTE(o | (bit << (p + ((x & 1) ? 0 : 4))));
                }
            }
        }
    }
    if (ok && bits == 8) {
        BYTE pal[768];
        // RunReader takes single bytes from the same FILE, so the position is now just past the
        // last run read. The palette must start right there with its marker byte 12.
        ok = std::fgetc(f) == 12 && std::fread(pal, 1, 768, f) == 768;
        if (ok) {
            for (int i = 0; i < 256; ++i) v.colours[i] = {pal[i * 3 + 2], pal[i * 3 + 1], pal[i * 3], 0};
        }
    }
    if (!ok) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    Progress(r, dib.Get(), width, height, height);
    r->result = dib.Release();
    return r->result;
}

BOOL ImageFileWritePcx(ImageFileRequest* r) {
    DibView v(r->result);
    if (!v.ok()) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return FALSE;
    }
    int bits = v.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        Fail(r, IMAGEFILE_WRITE_ERROR);
        return FALSE;
    }
    // Width and height less one go into two-byte header fields, so larger images are refused
    // before the file is opened.
    if (v.width > 65535 || v.height > 65535) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return FALSE;
    }
    FILE* f = OpenForWriting(r);
    if (!f) return FALSE;
    int perPlane = bits < 8 ? 1 : 8;
    // Below 24 bits the row length is rounded up to an even number of bytes: 17 pixels at one bit
    // per plane take 4 bytes, 5 pixels at 8 bits take 6.
    int bytesPerLine = bits < 8 ? ((v.width + 15) / 8) & ~1 : bits == 8 ? (v.width + 1) & ~1 : v.width;
    int planes = bits == 1 ? 1 : bits == 4 ? 4 : bits == 8 ? 1 : 3;
    BYTE h[128] = {0x0A, 5, 1, BYTE(perPlane)};
    // Xmin and Ymin stay zero, so the inclusive maximum is the size less one.
    h[8] = BYTE(v.width - 1), h[9] = BYTE((v.width - 1) >> 8);
    h[10] = BYTE(v.height - 1), h[11] = BYTE((v.height - 1) >> 8);
    if (bits == 4) {
        for (int i = 0; i < 16 && i < v.colourCount; ++i) {
            h[16 + i * 3] = v.colours[i].rgbRed;
            h[16 + i * 3 + 1] = v.colours[i].rgbGreen;
            h[16 + i * 3 + 2] = v.colours[i].rgbBlue;
        }
    } else if (bits == 1) {
        // The second palette entry becomes white; the first stays black from the zeroed header.
        std::memset(h + 19, 255, 3);
    }
    h[65] = BYTE(planes);
    h[66] = BYTE(bytesPerLine), h[67] = BYTE(bytesPerLine >> 8);
    bool ok = std::fwrite(h, 1, 128, f) == 128;
    // The file's 1-bit palette is black then white: a DIB with white first is inverted.
    BYTE invert = 0;
    if (bits == 1 && v.colourCount >= 2) {
        auto level = [](RGBQUAD q) { return q.rgbRed * 30 + q.rgbGreen * 59 + q.rgbBlue * 11; };
        // Weighted brightness decides, so any two colours are reduced to a darker and a lighter
        // one. White first gives 25500 against 0 and flips every bit.
        if (level(v.colours[0]) > level(v.colours[1])) invert = 0xFF;
    }
    RunWriter runs(f);
    std::vector<BYTE> plane(size_t(std::max(bytesPerLine, 1)));
    for (LONG y = 0; y < v.height && ok; ++y) {
        const BYTE* row = v.Row(y);
        if (bits >= 24) {
            int step = bits / 8;
            for (int p = 0; p < 3; ++p) {
                for (LONG x = 0; x < v.width; ++x) runs.Put(row[x * step + (2 - p)]);
                runs.Flush();
            }
        } else if (bits == 4) {
            for (int p = 0; p < 4; ++p) {
                std::fill(plane.begin(), plane.end(), 0);
                for (LONG x = 0; x < v.width; ++x) {
                    int value = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
                    // The leftmost pixel is the top bit: x = 10 sets 0x20 in plane[1].
                    if (value & (1 << p)) plane[size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
                }
                for (int i = 0; i < bytesPerLine; ++i) runs.Put(plane[size_t(i)]);
                runs.Flush();
            }
        } else {
            // Bytes beyond the DIB's stride are written as padding, so the row always has the
            // length given in the header.
            for (int i = 0; i < bytesPerLine; ++i) runs.Put(BYTE((i < v.stride ? row[i] : 0) ^ invert));
            runs.Flush();
        }
        ok = runs.ok();
    }
    if (ok && bits == 8) {
        // Colours missing from the DIB stay black, as the full 768 bytes are written after the
        // marker in any case.
        BYTE pal[769] = {12};
        for (int i = 0; i < 256 && i < v.colourCount; ++i) {
            pal[1 + i * 3] = v.colours[i].rgbRed;
            pal[2 + i * 3] = v.colours[i].rgbGreen;
            pal[3 + i * 3] = v.colours[i].rgbBlue;
        }
        ok = std::fwrite(pal, 1, 769, f) == 769;
    }
    // fclose stands first so that the file is closed even after an error; it can also report a
    // failure of buffered data.
    ok = (std::fclose(f) == 0) && ok && runs.ok();
    if (!ok) {
        Fail(r, IMAGEFILE_WRITE_ERROR);
        return FALSE;
    }
    return TRUE;
}
