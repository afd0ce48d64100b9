// Broken and lying files: every reader answers with its code, never a crash,
// an over-read or an allocation the file cannot justify.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/winbase.h"
#include "tests/kivra/support/imagefile_support.h"

using namespace imagetest;

namespace {

// Byte-stream builder for the hand-made files below. Each call appends at the end and returns the
// object, so a chained expression lists a header's fields in file order. The u16 and u32 calls
// write the low byte first, be16 and be32 the high byte first: u16(0x0102) gives 02 01,
// be16(0x0102) gives 01 02.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(int v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Splitting into two halves keeps each within an int, so a value with the top bit set passes
    // unchanged.
    Bytes& u32(uint32_t v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    Bytes& be16(int v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
    Bytes& be32(uint32_t v) { return be16(int(v >> 16)).be16(int(v & 0xFFFF)); }
    Bytes& str(const char* s) {
        while (*s) u8(*s++);
        return *this;
    }
    Bytes& zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& chunk(const char* type, const std::vector<uint8_t>& data) {  // a PNG chunk with its CRC
        be32(uint32_t(data.size()));
        // Taken after the length is written, because a PNG chunk's CRC covers its type and data
        // but not its length.
        size_t start = b.size();
        str(type);
        b.insert(b.end(), data.begin(), data.end());
        be32(uint32_t(crc32(0, b.data() + start, uInt(b.size() - start))));
        return *this;
    }
};

// Writes 14 bytes of file header and 40 of info header, 54 in all, with no pixels after them.
// infoSize changes only the size field and the pixel offset, never the bytes written: 99 declares
// pixels at 113, past the end. A negative h goes out as two's complement, which BMP reads as rows
// stored top down.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, int bits, uint32_t infoSize = 40, uint32_t compression = 0) {
    Bytes x;
    x.str("BM")
        .u32(0)
        .u32(0)
        .u32(14 + infoSize)
        .u32(infoSize)
        .u32(uint32_t(w))
        .u32(uint32_t(h))
        .u16(1)
        .u16(bits)
        .u32(compression)
        .zeros(20);
    return x.b;
}

// All of data goes into one sub-block whose length is a single byte, so it must not exceed 255
// bytes. Without the descriptor the file ends right after the colour table, with no image and no
// trailer.
std::vector<uint8_t> Gif(int w, int h, int minCode, const std::vector<uint8_t>& data, bool descriptor = true) {
    Bytes x;
    x.str("GIF89a").u16(w).u16(h).u8(0x81).u8(0).u8(0);  // 4-entry table: a 4-bit DIB
    for (int i = 0; i < 4; ++i) x.u8(i * 85).u8(i * 85).u8(i * 85);
    if (descriptor) {
        x.str(",").u16(0).u16(0).u16(w).u16(h).u8(0).u8(minCode);
        x.u8(int(data.size()));
        x.b.insert(x.b.end(), data.begin(), data.end());
        x.u8(0).str(";");
    }
    return x.b;
}

// raw is the stream before deflate, filter bytes included, and is not checked against w and h, so
// a caller can declare more rows than it supplies. A nonzero cut is the final length of the file:
// 40 keeps the signature (8), IHDR (25) and the first 7 bytes of the IDAT chunk.
std::vector<uint8_t> Png(uint32_t w, uint32_t h, int depth, int type, const std::vector<uint8_t>& raw, size_t cut = 0) {
    Bytes x;
    x.b = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    ihdr.be32(w).be32(h).u8(depth).u8(type).u8(0).u8(0).u8(0);
    x.chunk("IHDR", ihdr.b);
    std::vector<uint8_t> z(compressBound(uLong(raw.size())) + 16);
    uLongf zlen = uLongf(z.size());
    compress(z.data(), &zlen, raw.data(), uLong(raw.size()));
    z.resize(zlen);
    x.chunk("IDAT", z);
    x.chunk("IEND", {});
    if (cut) x.b.resize(cut);
    return x.b;
}

// An 18-byte header followed by zeros. pixelBytes has to cover the colour map as well, if there is
// one: two 16-bit entries and 2 x 2 indices make 8.
std::vector<uint8_t> Tga(int mapType, int type, int mapLength, int mapBits, int w, int h, int depth, int descriptor,
                         size_t pixelBytes) {
    Bytes x;
    x.u8(0).u8(mapType).u8(type).u16(0).u16(mapLength).u8(mapBits).u16(0).u16(0).u16(w).u16(h).u8(depth).u8(descriptor);
    x.zeros(pixelBytes);
    return x.b;
}

// The header is 128 bytes. PCX stores the last column and row rather than the size, hence w - 1
// and h - 1. data follows as given, so any run-length coding or trailing palette must already be
// in it.
std::vector<uint8_t> Pcx(int w, int h, int bpp, int planes, int bytesPerLine, const std::vector<uint8_t>& data) {
    Bytes x;
    x.u8(0x0A)
        .u8(5)
        .u8(1)
        .u8(bpp)
        .u16(0)
        .u16(0)
        .u16(w - 1)
        .u16(h - 1)
        .u16(72)
        .u16(72)
        .zeros(48)
        .u8(0)
        .u8(planes)
        .u16(bytesPerLine)
        .u16(1)
        .zeros(58);
    x.b.insert(x.b.end(), data.begin(), data.end());
    return x.b;
}

std::vector<uint8_t> Tiff(uint32_t w, uint32_t h, uint32_t stripOffset, uint32_t stripBytes, size_t fileSize) {
    // Little-endian, one IFD at 8 with the tags of an 8-bit gray strip image.
    Bytes x;
    x.str("II").u16(42).u32(8);
    struct Tag {
        int id, type;
        uint32_t value;
    } tags[] = {{256, 4, w},           {257, 4, h}, {258, 3, 8}, {259, 3, 1},         {262, 3, 1},
                {273, 4, stripOffset}, {277, 3, 1}, {278, 4, h}, {279, 4, stripBytes}};
    x.u16(int(std::size(tags)));
    // Each entry holds one value in its last four bytes. Writing a 16-bit value (type 3) as a
    // little-endian u32 still puts it in the first two of them, where a reader looks.
    for (const auto& t : tags) x.u16(t.id).u16(t.type).u32(1).u32(t.value);
    x.u32(0);
    // Header and directory take 8 + 2 + 9 x 12 + 4 = 122 bytes; fileSize only pads beyond that and
    // never shortens.
    if (x.b.size() < fileSize) x.zeros(fileSize - x.b.size());
    return x.b;
}

// Start marker, one baseline frame header for a single component, end marker: no tables and no
// scan. The frame length 11 counts itself, and height comes before width.
std::vector<uint8_t> Jpeg(int w, int h) {
    Bytes x;
    x.u8(0xFF).u8(0xD8).u8(0xFF).u8(0xC0).be16(11).u8(8).be16(h).be16(w).u8(1).u8(1).u8(0x11).u8(0);
    x.u8(0xFF).u8(0xD9);
    return x.b;
}

// One broken file. The name serves both as the temporary file's name and as the trace label when a
// check fails.
struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
    int code;  // 0: any failure without a code of the table
};

TEST(ImageFileMalformed, EveryReaderFailsCleanly) {
    // One filter byte and four gray samples: a single row of a 4-pixel image. The 64 x 64 case
    // would need 64 x 65 = 4160 bytes and gets these 5.
    std::vector<uint8_t> gray(1 + 4, 0);
    // The huge sizes are picked to strain size arithmetic: 60000 x 60000 x 3 is 10.8 billion, past
    // 32 bits, while 30000 x 30000 x 4 is 3.6 billion, past a signed int only. In the truncated
    // TGA, 20 x 20 x 3 = 1200 bytes are due and 100 are present.
    Bad cases[] = {
        {"bmp_header_only.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, IMAGEFILE_BAD_BMP},
        {"bmp_info_size.bmp", Bmp(4, 4, 24, 99), IMAGEFILE_BAD_BMP},
        {"bmp_rle8.bmp", Bmp(4, 4, 8, 40, 1), IMAGEFILE_BAD_BMP},
        {"bmp_zero_width.bmp", Bmp(0, 4, 24), IMAGEFILE_BAD_BMP},
        {"bmp_no_bits.bmp", Bmp(4, 4, 0), IMAGEFILE_BAD_BMP},
        {"bmp_huge.bmp", Bmp(60000, 60000, 24), IMAGEFILE_BAD_BMP},
        {"bmp_huge_negative.bmp", Bmp(30000, -30000, 32), IMAGEFILE_BAD_BMP},
        {"gif_short_screen.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1}, IMAGEFILE_PREMATURE_EOF},
        {"gif_no_image.gif", Gif(4, 4, 2, {}, false), IMAGEFILE_PREMATURE_EOF},
        {"gif_code_size_0.gif", Gif(4, 4, 0, {0x04}), IMAGEFILE_BAD_GIF},
        {"gif_code_size_12.gif", Gif(4, 4, 12, {0x04}), IMAGEFILE_BAD_GIF},
        {"gif_huge.gif", Gif(65535, 65535, 2, {0x04, 0x05}), IMAGEFILE_BAD_GIF},
        {"gif_zero_size.gif", Gif(0, 5, 2, {0x04}), IMAGEFILE_BAD_GIF},
        {"png_truncated.png", Png(4, 4, 8, 0, std::vector<uint8_t>(20, 0), 40), 0},
        {"png_lying_size.png", Png(60000, 60000, 8, 0, gray), 0},
        {"png_short_data.png", Png(64, 64, 8, 0, gray), 0},
        {"tga_short_header.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, IMAGEFILE_BAD_TGA},
        {"tga_interleave.tga", Tga(0, 2, 0, 0, 2, 2, 24, 0x40, 12), IMAGEFILE_BAD_TGA},
        {"tga_depth_12.tga", Tga(0, 2, 0, 0, 2, 2, 12, 0, 12), IMAGEFILE_BAD_TGA},
        {"tga_map_without_map.tga", Tga(0, 1, 0, 0, 2, 2, 8, 0, 4), IMAGEFILE_BAD_TGA},
        {"tga_map_entries_16bit.tga", Tga(1, 1, 2, 16, 2, 2, 8, 0, 8), IMAGEFILE_BAD_TGA},
        {"tga_truncated.tga", Tga(0, 2, 0, 0, 20, 20, 24, 0, 100), IMAGEFILE_PREMATURE_EOF},
        {"tga_rle_truncated.tga", Tga(0, 10, 0, 0, 20, 20, 24, 0, 100), IMAGEFILE_PREMATURE_EOF},
        {"tga_huge_rle.tga", Tga(0, 10, 0, 0, 65535, 65535, 32, 0, 10), IMAGEFILE_BAD_TGA},
        {"pcx_short_header.pcx", {0x0A, 0x05, 1, 8, 0, 0, 0, 0}, IMAGEFILE_PREMATURE_EOF},
        {"pcx_truncated.pcx", Pcx(8, 8, 8, 1, 8, {1, 2, 3}), IMAGEFILE_PREMATURE_EOF},
        {"pcx_no_palette.pcx", Pcx(2, 1, 8, 1, 2, {1, 2}), IMAGEFILE_PREMATURE_EOF},
        {"pcx_2bit.pcx", Pcx(8, 8, 2, 1, 2, {}), IMAGEFILE_UNSUPPORTED},
        {"pcx_short_lines.pcx", Pcx(100, 2, 8, 1, 4, {}), IMAGEFILE_UNSUPPORTED},
        {"pcx_huge.pcx", Pcx(65535, 65535, 8, 1, 65535, {0xC1, 0}), IMAGEFILE_PREMATURE_EOF},
        {"tif_huge.tif", Tiff(65000, 65000, 200, 100, 300), IMAGEFILE_BAD_TIF},
        {"tif_strip_beyond_end.tif", Tiff(16, 16, 100000, 256, 300), IMAGEFILE_BAD_TIF},
        {"tif_header_only.tif", {'I', 'I', 42, 0, 8, 0, 0, 0}, 0},
        {"jpg_header_cut.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 8, 0}, 0},
        {"jpg_huge.jpg", Jpeg(65000, 65000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Temp(c.name);
        WriteBytes(path, c.bytes);
        ImageFileRequest r;
        ImageFileRequestInit(&r);
        r.name = path.c_str();
        HGLOBAL dib = ImageFileLoad(&r);
        EXPECT_EQ(dib, 0u);
        if (c.code) {
            EXPECT_EQ(ImageFileLastError(), c.code);
        }
        // For entries with code 0 this is the only check on the error: some failure must have been
        // recorded.
        EXPECT_NE(ImageFileLastError(), IMAGEFILE_READY);
        if (dib) GlobalFree(dib);
    }
}

TEST(ImageFileMalformed, CorruptLzwDataStillLoads) {
    // Codes beyond the table, codes never defined, a clear in the middle: the
    // decoder keeps going and the image comes back at its size.
    std::vector<uint8_t> noise;
    // 73 is odd, so the 200 bytes are all different (11, 84, 157, ...) and the same on every run.
    // They also fit the one sub-block Gif writes.
    for (int i = 0; i < 200; ++i) noise.push_back(uint8_t((i * 73 + 11) & 0xFF));
    // 2 matches the four-entry table; 8 lets the stream name indices up to 255, far beyond it.
    for (int minCode : {2, 8}) {
        std::string path = Temp("noise" + std::to_string(minCode) + ".gif");
        WriteBytes(path, Gif(37, 23, minCode, noise));
        ImageFileRequest r;
        ImageFileRequestInit(&r);
        r.name = path.c_str();
        HGLOBAL dib = ImageFileLoad(&r);
        ASSERT_NE(dib, 0u);
        DibInfo info = InfoOf(dib);
        EXPECT_EQ(info.width, 37);
        EXPECT_EQ(info.height, 23);
        // The table has four entries: no index beyond it may be stored.
        ASSERT_EQ(info.bits, 4);
        auto* block = static_cast<uint8_t*>(GlobalLock(dib));
        for (int y = 0; y < 23; ++y) {
            // Skips the 40-byte header and four 4-byte palette entries. A row of 37 4-bit pixels
            // needs 19 bytes, padded to 20 because DIB rows end on a 4-byte boundary.
            const uint8_t* row = block + 40 + 16 + y * 20;
            // The even pixel is in the high half of the byte, the odd one in the low half. The
            // last pixel, x = 36, is the high half of byte 18; the padding after it is not looked
            // at.
            for (int x = 0; x < 37; ++x) EXPECT_LT((row[x / 2] >> ((x & 1) ? 0 : 4)) & 15, 4);
        }
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
}

}  // namespace

namespace {

TEST(ImageFileMalformed, TruncatedJpegLoadsAndReportsOnlyWhenAsked) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick not installed";
    // Boxes shown under flag 0x4 must answer themselves in a test run.
    setenv("ORVO_MESSAGEBOX_AUTOANSWER", "OK", 0);
    std::string whole = Temp("whole.jpg");
    ASSERT_TRUE(Convert(WritePam(Smooth(64, 48, false), "whole.pam"), "-quality 90", whole));
    std::vector<uint8_t> bytes = ReadBytes(whole);
    // Half the file keeps the headers and loses the later part of the scan, so the size is known
    // but rows are lacking.
    bytes.resize(bytes.size() / 2);
    std::string cut = Temp("cut.jpg");
    WriteBytes(cut, bytes);
    // The decoder fills what it lacks and warns; the image keeps its size.
    for (DWORD flags : {0u, DWORD(IMAGEFILE_REPORT_ERRORS)}) {
        ImageFileRequest r;
        ImageFileRequestInit(&r);
        r.name = cut.c_str();
        r.flags = flags;
        HGLOBAL dib = ImageFileLoad(&r);
        // Stops the test here on failure, since the calls below need a real handle.
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(InfoOf(dib).width, 64);
        EXPECT_EQ(InfoOf(dib).height, 48);
        GlobalFree(dib);
    }
    // Failures under flag 0x4 are shown (answered at once off screen) and still fail.
    ImageFileRequest r;
    ImageFileRequestInit(&r);
    // Kept in a named string because the request holds only a pointer to its characters, which
    // must last until the load returns.
    std::string missing = Temp("missing.gif");
    r.name = missing.c_str();
    r.flags = IMAGEFILE_REPORT_ERRORS;
    EXPECT_EQ(ImageFileLoad(&r), 0u);
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_CANNOT_OPEN);
}

}  // namespace
