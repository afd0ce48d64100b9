// GIF files: the first image read into a 1-, 4- or 8-bit DIB, and 1-, 4- and
// 8-bit DIBs written as GIF87a, both with our own LZW coder.
#include <cstring>
#include <memory>
#include <vector>

#include "kivra/imagefile/ImageFileInternal.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

using namespace imagefile;

namespace {

// Reads the first image of a GIF into an indexed DIB and writes DIBs back as GIFs, pixel by pixel
// through a pair of LZW coders. The reader pulls: it asks the decoder for each index and stores it
// in a row, while the decoder fetches sub-blocks as it needs bits. The writer pushes: it feeds
// each index to the encoder, whose Finish must come last to flush the pending code and end the
// file. Both coders have to widen their codes at the same point of the stream.
constexpr int kMaxCodes = 4096;

// The table has 2 << s entries, so s = 0 (2 colours) fits 1 bit, s = 1 to 3 (4 to 16) takes 4, and
// s = 4 to 7 (32 to 256) takes 8.
int BitsForTableField(int s) { return s >= 4 ? 8 : s >= 1 ? 4 : 1; }

// LZW decoder over the image's data sub-blocks. Corrupt data never stops it:
// undefined codes are taken as the format's common decoders take them, and
// missing data gives index 0 for the rest of the image.
class LzwDecoder {
public:
    // Starting as if a clear code had been read lets a stream without the leading clear decode
    // too; when one is there, NextPixel skips it along with any repeats.
    LzwDecoder(FILE* f, int minCodeSize) : f_(f), m_(minCodeSize) {
        clear_ = 1 << m_;
        end_ = clear_ + 1;
        Reset();
        pendingClear_ = true;
    }

    // Gives the next index, from the stack while it holds pixels of the last code. With m_ = 2
    // (clear 4, end 5, first free 6) the codes 4, 1, 6 give 1, 1, 1: the 1 comes out directly, and
    // 6, not yet in the table, is the previous string plus its own first pixel.
    int NextPixel() {
        if (finished_) return 0;
        if (sp_ > 0) return stack_[--sp_];
        int code = pendingClear_ ? clear_ : ReadCode();
        pendingClear_ = false;
        if (code == clear_) {
            Reset();
            do {
                code = ReadCode();
            } while (code == clear_);
            if (code == end_) return Finish();
            if (code > clear_) code = 0;
            old_ = first_ = code;
            return code;
        }
        if (code == end_) return Finish();
        int in = code;
        bool beyond = false;
        if (code >= next_) {
            beyond = code > next_;
            stack_[sp_++] = BYTE(first_);
            code = old_;
        }
        // Walking the prefixes yields the string last pixel first, so it is stacked and popped in
        // reverse. The limit leaves room for the push after the loop, which is why stack_ has one
        // entry more than the table.
        while (code > clear_ && sp_ < kMaxCodes) {
            stack_[sp_++] = suffix_[code];
            code = prefix_[code];
        }
        first_ = code > clear_ ? 0 : code;
        stack_[sp_++] = BYTE(first_);
        // A full table takes no more entries, and codes stay 12 bits wide until a clear. Before
        // that the width grows as the table fills: with m_ = 8, next_ reaching 512 moves it from 9
        // to 10 bits.
        if (next_ < kMaxCodes) {
            prefix_[next_] = uint16_t(old_);
            suffix_[next_] = BYTE(first_);
            ++next_;
            if (next_ >= limit_ && codeSize_ < 12) {
                ++codeSize_;
                limit_ *= 2;
            }
        }
        old_ = beyond ? 0 : in;
        return stack_[--sp_];
    }

private:
    void Reset() {
        codeSize_ = m_ + 1;
        next_ = clear_ + 2;
        limit_ = 2 * clear_;
    }

    int Finish() {
        if (!dataOver_) {  // skip what is left of the image's sub-blocks, once
            while (NextByte() >= 0) {}
        }
        finished_ = true;
        return 0;
    }

    int NextByte() {
        if (pos_ < len_) return block_[pos_++];
        if (dataOver_) return -1;
        int n = std::fgetc(f_);
        if (n == EOF || n == 0) {
            dataOver_ = true;
            return -1;
        }
        len_ = int(std::fread(block_, 1, size_t(n), f_));
        pos_ = 0;
        if (len_ == 0) {
            dataOver_ = true;
            return -1;
        }
        return block_[pos_++];
    }

    // Codes are packed from the low bits up: at width 3 the byte 0x8C holds 4, then 1, and leaves
    // two bits for the next code. Data that runs out reads as the end code, which closes the
    // image.
    int ReadCode() {
        while (bits_ < codeSize_) {
            int b = NextByte();
            if (b < 0) return end_;
            acc_ |= uint32_t(b) << bits_;
            bits_ += 8;
        }
        int code = int(acc_ & ((1u << codeSize_) - 1));
        acc_ >>= codeSize_;
        bits_ -= codeSize_;
        return code;
    }

    FILE* f_;
    int m_, clear_, end_, codeSize_ = 0, next_ = 0, limit_ = 0;
    int old_ = 0, first_ = 0, sp_ = 0;
    bool pendingClear_ = false, finished_ = false, dataOver_ = false;
    uint16_t prefix_[kMaxCodes] = {};
    BYTE suffix_[kMaxCodes] = {};
    BYTE stack_[kMaxCodes + 1] = {};
    BYTE block_[256] = {};
    int pos_ = 0, len_ = 0;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

bool ReadTable(FILE* f, RGBQUAD* table, int count) {
    for (int i = 0; i < count; ++i) {
        BYTE c[3];
        if (std::fread(c, 1, 3, f) != 3) return false;
        table[i] = {c[2], c[1], c[0], 0};
    }
    return true;
}

bool SkipSubBlocks(FILE* f) {
    for (;;) {
        int n = std::fgetc(f);
        if (n == EOF) return false;
        if (n == 0) return true;
        if (std::fseek(f, n, SEEK_CUR) != 0) return false;
    }
}

// Pixels must come in ascending x: an even pixel of a 4-bit row overwrites the whole byte, so 3
// then 5 gives 0x30 then 0x35, and the first pixel of each byte in a 1-bit row clears it.
void StorePixel(BYTE* row, LONG x, int bits, int v) {
    switch (bits) {
    case 8: row[x] = BYTE(v); break;
    case 4:
        if (x & 1) {
            row[x >> 1] = BYTE((row[x >> 1] & 0xF0) | (v & 15));
        } else {
            row[x >> 1] = BYTE((v & 15) << 4);
        }
        break;
    default:
        if ((x & 7) == 0) row[x >> 3] = 0;
        if (v & 1) row[x >> 3] |= BYTE(0x80 >> (x & 7));
    }
}

}  // namespace

HGLOBAL ImageFileReadGif(ImageFileRequest* r) {
    r->result = 0;
    FileCloser fc;
    FILE* f = OpenForReading(r, fc);
    if (!f) return 0;
    int64_t fileSize = FileSize(f);
    BYTE sig[6], sd[7];
    if (std::fread(sig, 1, 6, f) != 6 || std::memcmp(sig, "GIF", 3) != 0) {
        Fail(r, IMAGEFILE_BAD_GIF);
        return 0;
    }
    if (std::fread(sd, 1, 7, f) != 7) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    int field = sd[4] & 7;
    int bits = BitsForTableField(field);
    int tableSize = 2 << field;
    RGBQUAD table[256] = {};
    if ((sd[4] & 0x80) && !ReadTable(f, table, tableSize)) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) {
            Fail(r, IMAGEFILE_PREMATURE_EOF);
            return 0;
        }
        if (c == ',') break;
        if (c == '!') {
            if (std::fgetc(f) == EOF || !SkipSubBlocks(f)) {
                Fail(r, IMAGEFILE_PREMATURE_EOF);
                return 0;
            }
        }
    }
    BYTE id[9];
    if (std::fread(id, 1, 9, f) != 9) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    LONG width = id[4] | (id[5] << 8), height = id[6] | (id[7] << 8);
    if (id[8] & 0x80) {
        field = id[8] & 7;
        bits = BitsForTableField(field);
        tableSize = 2 << field;
        if (!ReadTable(f, table, tableSize)) {
            Fail(r, IMAGEFILE_PREMATURE_EOF);
            return 0;
        }
    }
    bool interlaced = (id[8] & 0x40) != 0;
    int m = std::fgetc(f);
    if (m == EOF) {
        Fail(r, IMAGEFILE_PREMATURE_EOF);
        return 0;
    }
    // Codes start at m + 1 bits and may reach 12, so 11 is the largest size that fits the
    // 4096-entry tables.
    if (m < 1 || m > 11 || width == 0 || height == 0) {
        Fail(r, IMAGEFILE_BAD_GIF);
        return 0;
    }
    // LZW expands at most a few thousand times; a bigger claim is a lie.
    if (!Plausible(width, height, 8, fileSize, 4096)) {
        Fail(r, IMAGEFILE_BAD_GIF);
        return 0;
    }
    GlobalMemory dib(AllocDib(width, height, bits, tableSize, DWORD(tableSize)));
    auto decoder = std::unique_ptr<LzwDecoder>(new (std::nothrow) LzwDecoder(f, m));
    if (!dib || !decoder) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    {
        DibView v(dib.Get());
        std::memcpy(v.colours, table, size_t(tableSize) * 4);
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        int pass = 0;
        LONG y = 0;
        for (LONG row = 0; row < height; ++row) {
            PumpOnce(r);
            BYTE* out = v.Row(y);
            for (LONG x = 0; x < width; ++x) {
                int p = decoder->NextPixel();
                StorePixel(out, x, bits, p < tableSize ? p : 0);  // no index beyond the table
            }
            Progress(r, dib.Get(), width, height, row + 1);
            if (!interlaced) {
                ++y;
            } else {
                // Interlaced rows arrive in four passes; 10 rows come as 0, 8, then 4, then 2, 6,
                // then 1, 3, 5, 7, 9. Small images need the loop rather than a single test: with 3
                // rows, row 0 is followed by 2, since the pass that starts at 4 is empty.
                y += kStep[pass];
                while (y >= height && pass < 3) {
                    ++pass;
                    y = kStart[pass];
                }
            }
        }
    }
    r->result = dib.Release();
    return r->result;
}

namespace {

class LzwEncoder {
public:
    LzwEncoder(FILE* f, int c) : f_(f), c_(c) {
        clear_ = 1 << c_;
        end_ = clear_ + 1;
        ResetTable();
        Output(clear_);
    }

    // Extends the pending string by p while the table knows the result, and writes the string's
    // code once it does not. Pixels 1, 1, 1 at c_ = 2 send 1, enter (1, 1) as 6, and leave 6 for
    // Finish.
    void Pixel(int p) {
        if (first_) {
            first_ = false;
            prefix_ = p;
            return;
        }
        int i = p * 16 + prefix_;
        if (i >= kHash) i -= kHash;
        if (slots_[i].used && slots_[i].prefix == prefix_ && slots_[i].suffix == p) {
            prefix_ = slots_[i].code;
            return;
        }
        if (slots_[i].used) {
            // The step is never 0 and 5003 is prime, so probing can reach every slot; fewer than
            // 4096 are in use, so it ends at a free one if the string is absent.
            int disp = i == 0 ? 1 : kHash - i;
            for (;;) {
                i -= disp;
                if (i < 0) i += kHash;
                if (!slots_[i].used) break;
                if (slots_[i].prefix == prefix_ && slots_[i].suffix == p) {
                    prefix_ = slots_[i].code;
                    return;
                }
            }
        }
        Output(prefix_);
        if (next_ <= 4095) {
            slots_[i] = {true, uint16_t(next_++), uint16_t(prefix_), BYTE(p)};
        } else {
            for (auto& s : slots_) s.used = false;
            // The clear code still goes out at the old width, which is what a decoder expects at
            // that point; only then does the table restart.
            Output(clear_);
            ResetTable();
        }
        prefix_ = p;
    }

    // Remaining bits go out as a last byte padded with zeros, then the partly filled sub-block,
    // the empty one that ends the image data, and the file's trailer.
    void Finish() {
        if (!first_) Output(prefix_);
        Output(end_);
        if (bits_ > 0) Byte(BYTE(acc_));
        if (fill_ > 0) WriteBlock();
        std::fputc(0, f_);
        std::fputc(';', f_);
    }

private:
    static constexpr int kHash = 5003;
    struct Slot {
        bool used;
        uint16_t code;
        uint16_t prefix;
        BYTE suffix;
    };

    void ResetTable() {
        size_ = c_ + 1;
        maxCode_ = (1 << size_) - 1;
        next_ = clear_ + 2;
    }

    void Output(int code) {
        acc_ |= uint32_t(code) << bits_;
        bits_ += size_;
        while (bits_ >= 8) {
            Byte(BYTE(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
        // The decoder's table runs one entry behind, so the width grows only after a code has gone
        // out with next_ past the limit. At 12 bits the limit is 4096, which next_ never exceeds.
        if (next_ > maxCode_) {
            ++size_;
            maxCode_ = size_ >= 12 ? 4096 : (1 << size_) - 1;
        }
    }

    void Byte(BYTE b) {
        block_[fill_++] = b;
        if (fill_ == 255) WriteBlock();
    }

    void WriteBlock() {
        std::fputc(fill_, f_);
        std::fwrite(block_, 1, size_t(fill_), f_);
        fill_ = 0;
    }

    FILE* f_;
    int c_, clear_, end_, size_ = 0, maxCode_ = 0, next_ = 0;
    int prefix_ = 0;
    bool first_ = true;
    uint32_t acc_ = 0;
    int bits_ = 0;
    BYTE block_[255] = {};
    int fill_ = 0;
    Slot slots_[kHash] = {};
};

int PixelAt(const BYTE* row, LONG x, int bits) {
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: return row[x];
    }
}

}  // namespace

BOOL ImageFileWriteGif(ImageFileRequest* r) {
    HGLOBAL source = r->result;
    HGLOBAL quantised = 0;
    {
        DibView v(source);
        if (!v.ok() || v.bitCount == 16) {
            Fail(r, IMAGEFILE_UNSUPPORTED);
            return FALSE;
        }
        if (v.bitCount == 24 || v.bitCount == 32) {
            quantised = Quantize(source, true, false);
            if (!quantised) {
                Fail(r, IMAGEFILE_NO_MEMORY);
                return FALSE;
            }
        } else if (v.bitCount != 1 && v.bitCount != 4 && v.bitCount != 8) {
            Fail(r, IMAGEFILE_UNSUPPORTED);
            return FALSE;
        }
    }
    // Declared before the view so that it is destroyed after it: the DIB is unlocked first, then
    // freed. It holds nothing when the source was already indexed.
    const GlobalMemory freer(quantised);
    DibView v(quantised ? quantised : source);
    if (!v.ok() || v.width > 65535 || v.height > 65535) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return FALSE;
    }
    FILE* f = OpenForWriting(r);
    if (!f) return FALSE;
    int bits = v.bitCount;
    BYTE head[13] = {'G', 'I', 'F', '8', '7', 'a'};
    head[6] = BYTE(v.width), head[7] = BYTE(v.width >> 8);
    head[8] = BYTE(v.height), head[9] = BYTE(v.height >> 8);
    head[10] = BYTE(0x80 | (bits - 1) * 16 | (bits - 1));
    std::fwrite(head, 1, 13, f);
    for (int i = 0; i < (1 << bits); ++i) {
        RGBQUAD q = i < v.colourCount ? v.colours[i] : RGBQUAD{0, 0, 0, 0};
        BYTE c[3] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
        std::fwrite(c, 1, 3, f);
    }
    BYTE desc[10] = {','};
    desc[5] = BYTE(v.width), desc[6] = BYTE(v.width >> 8);
    desc[7] = BYTE(v.height), desc[8] = BYTE(v.height >> 8);
    std::fwrite(desc, 1, 10, f);
    // The format allows no code size below 2, so 1-bit images are coded as if they had 2 bits.
    int c = bits < 2 ? 2 : bits;
    std::fputc(c, f);
    auto encoder = std::unique_ptr<LzwEncoder>(new (std::nothrow) LzwEncoder(f, c));
    if (!encoder) {
        std::fclose(f);
        Fail(r, IMAGEFILE_NO_MEMORY);
        return FALSE;
    }
    for (LONG y = 0; y < v.height; ++y) {
        const BYTE* row = v.Row(y);
        for (LONG x = 0; x < v.width; ++x) encoder->Pixel(PixelAt(row, x, bits));
    }
    encoder->Finish();
    // The error flag sticks, so this one test covers the unchecked writes above, including the
    // encoder's.
    bool ok = !std::ferror(f);
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        Fail(r, IMAGEFILE_WRITE_ERROR);
        return FALSE;
    }
    return TRUE;
}
