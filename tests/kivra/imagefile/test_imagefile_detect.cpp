// Choosing readers and writers, the header probe, error codes, and the
// byte-level rules of the formats that ImageMagick cannot show.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/winbase.h"
#include "tests/kivra/support/imagefile_support.h"

using namespace imagetest;

namespace {

// Builds a file image byte by byte in little-endian order, so a test can set header fields that an
// image writer would not produce. The methods return the object itself, which lets one chain read
// like the field list of the format.
struct Le {
    std::vector<uint8_t> b;
    Le& u8(int v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    // Low byte first: u16(0x0421) appends 0x21, then 0x04. u32 relies on the same order for its
    // two halves, so u32(0xF800) appends 00 F8 00 00.
    Le& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Le& u32(uint32_t v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    Le& bytes(std::initializer_list<int> l) {
        for (int v : l) u8(v);
        return *this;
    }
};

// 18-byte TGA header.
Le Tga(int mapType, int type, int mapLength, int mapBits, int w, int h, int depth, int descriptor) {
    Le t;
    // The fields add up to 18 bytes. The first zero is the length of the ID text, so whatever the
    // caller appends next, a colour map or pixels, starts straight after the header.
    t.u8(0).u8(mapType).u8(type).u16(0).u16(mapLength).u8(mapBits).u16(0).u16(0).u16(w).u16(h).u8(depth).u8(descriptor);
    return t;
}

// Returns the full path so that a call can be passed straight to Load or ImageFileInfo.
std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = Temp(name);
    WriteBytes(path, bytes);
    return path;
}

// A dot counts only after the last separator, whether that is a backslash or a slash, so "out.d"
// lends its "d" to nothing. A trailing dot gives a null pointer, not an empty string, so callers
// have one case to test for a missing extension.
TEST(ImageFileNames, ExtensionIsAfterTheLastDotOfTheLastElement) {
    struct {
        const char* name;
        const char* ext;
    } cases[] = {{"C:\\out\\picture.bmp", "bmp"},
                 {"C:\\out\\picture", nullptr},
                 {"C:\\out\\picture.", nullptr},
                 {"C:\\out.d\\picture", nullptr},
                 {"/tmp/out.d/picture", nullptr},
                 {"a.tar.gz", "gz"},
                 {"noext", nullptr}};
    for (const auto& c : cases) {
        const char* got = FileNameExtension(c.name);
        // Null has to be handled apart, because EXPECT_STREQ on a null result would not tell which
        // name failed, and the ASSERT stops before the text is compared.
        if (c.ext) {
            ASSERT_NE(got, nullptr) << c.name;
            EXPECT_STREQ(got, c.ext) << c.name;
        } else {
            EXPECT_EQ(got, nullptr) << c.name;
        }
    }
    EXPECT_EQ(FileNameExtension(nullptr), nullptr);
}

// The codes run without a gap from 3000 to 3010. 2999 and 3011 lie just outside both ends and
// catch a table lookup that is off by one.
TEST(ImageFileNames, ErrorTexts) {
    struct {
        int code;
        const char* text;
    } cases[] = {{3000, "Ready"},
                 {3001, "Not enough memory."},
                 {3002, "Not valid BMP file."},
                 {3003, "Could not open file."},
                 {3004, "Error writing on hard disk."},
                 {3005, "Premature EOF in file"},
                 {3006, "Not valid GIF file."},
                 {3007, "Not valid TGA file."},
                 {3008, "Not valid TIF file."},
                 {3009, "Could not handle that type of image."},
                 {3010, "Unknown file format."},
                 {2999, "Unknown error"},
                 {3011, "Unknown error"}};
    for (const auto& c : cases) EXPECT_STREQ(ImageFileErrorText(c.code), c.text);
}

TEST(ImageFileSave, NamesWithoutExtensionBecomeBmp) {
    HGLOBAL dib = MakeDib(Known(5, 3, 4), 8);
    // The dot in the directory name is deliberate: a search for the last dot in the whole path
    // would find "d/picture" and add no extension.
    std::filesystem::create_directories(Temp("out.d"));
    struct {
        std::string name, written;
    } cases[] = {{Temp("picture"), Temp("picture.bmp")},
                 {Temp("dotted."), Temp("dotted.bmp")},
                 {Temp("out.d/picture"), Temp("out.d/picture.bmp")}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Save(dib, c.name)) << c.name;
        EXPECT_TRUE(std::filesystem::exists(c.written)) << c.written;
        // Reading the file back shows that BMP content was written, not merely that a file got the
        // name.
        HGLOBAL back = Load(c.written);
        ASSERT_NE(back, 0u);
        EXPECT_EQ(MaxDiff(FromDib(back), Known(5, 3, 4)), 0);
        GlobalFree(back);
    }
    // "jpe" is an extension, though not one with a writer, so ".bmp" is not appended and the save
    // is refused. The check below it shows that the refusal comes without leaving an empty file
    // behind.
    EXPECT_FALSE(Save(dib, Temp("picture.jpe")));
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_UNKNOWN_FORMAT);
    EXPECT_FALSE(std::filesystem::exists(Temp("picture.jpe")));
    // A name that cannot take ".bmp" within MAX_PATH is refused, not overrun.
    EXPECT_FALSE(Save(dib, Temp(std::string(300, 'n'))));
    // TGA is read only; 16-bit PCX and GIF cannot be written.
    EXPECT_FALSE(Save(dib, Temp("x.tga")));
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_UNSUPPORTED);
    // The same 16-bit DIB fails with two different codes: the PCX save reports a write error, the
    // GIF save an unsupported image. Callers that branch on the code depend on this difference.
    HGLOBAL dib16 = MakeDib(Known(5, 3, 4), 16);
    EXPECT_FALSE(Save(dib16, Temp("x16.pcx")));
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_WRITE_ERROR);
    EXPECT_FALSE(Save(dib16, Temp("x16.gif")));
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_UNSUPPORTED);
    // 4-bit JPEG fails without a code of ours; as PNG it is a 4-bit file.
    HGLOBAL dib4 = MakeDib(Known(5, 3, 16), 4);
    EXPECT_FALSE(Save(dib4, Temp("x4.jpg")));
    ASSERT_TRUE(Save(dib4, Temp("x4.png")));
    HGLOBAL back4 = Load(Temp("x4.png"));
    EXPECT_EQ(InfoOf(back4).bits, 4);
    EXPECT_FALSE(Save(dib, Temp("no/such/dir/x.bmp")));
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_CANNOT_OPEN);
    for (HGLOBAL h : {dib, dib16, dib4, back4}) GlobalFree(h);
}

// Covers both ways of finding a reader. A misleading extension must not defeat the leading bytes,
// and content that matches no format must give IMAGEFILE_UNKNOWN_FORMAT, while a missing file
// gives IMAGEFILE_CANNOT_OPEN.
TEST(ImageFileLoad, ReaderFromExtensionThenLeadingBytes) {
    HGLOBAL dib = MakeDib(Known(7, 5, 40), 24);
    std::string png = Temp("really_png.jpg");
    {
        ImageFileRequest r;
        ImageFileRequestInit(&r);
        r.name = Temp("really_png.png").c_str();
        std::string n = Temp("really_png.png");
        r.name = n.c_str();
        r.result = dib;
        ASSERT_TRUE(ImageFileSave(&r));
        // The writer is picked by extension, so the PNG has to be saved as .png first and renamed
        // afterwards. Saving under the .jpg name would produce a real JPEG and the test would
        // prove nothing.
        std::filesystem::rename(n, png);
    }
    for (DWORD flags : {0u, 0x200u}) {
        HGLOBAL back = Load(png, flags);
        ASSERT_NE(back, 0u) << flags;
        EXPECT_EQ(MaxDiff(FromDib(back), Known(7, 5, 40)), 0);
        GlobalFree(back);
    }
    EXPECT_EQ(Load(Temp("missing.bmp")), 0u);
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_CANNOT_OPEN);
    // Five bytes are fewer than the header of any of the formats needs, so the probe has to cope
    // with a short read.
    EXPECT_EQ(Load(Put("five.bin", {1, 2, 3, 4, 5})), 0u);
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_UNKNOWN_FORMAT);
    // A JPEG starts with FF D8. FF D9 is the end marker, so matching on the first byte alone would
    // wrongly take this file for a JPEG.
    EXPECT_EQ(Load(Put("ffd9.bin", {0xFF, 0xD9, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20})), 0u);
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_UNKNOWN_FORMAT);
    ImageFileRequest none;
    ImageFileRequestInit(&none);
    EXPECT_EQ(ImageFileLoad(&none), 0u);
    // "BM" decides before the TGA test even when byte 2 would pass it.
    Le bm;
    // Byte 2 is 10, the TGA type for run-length true colour. The 14 bytes are a BMP file header,
    // so the 77 that follows lands in the info header's size field, where the BMP reader rejects
    // it. IMAGEFILE_BAD_BMP therefore shows which reader was chosen.
    bm.bytes({'B', 'M', 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).u32(77);
    bm.b.resize(40, 0);
    EXPECT_EQ(Load(Put("bm.bin", bm.b)), 0u);
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_BAD_BMP);
    GlobalFree(dib);
}

// Checks size and depth for the eight files without loading their pixels. 13 and 7 differ, so
// swapped width and height would show.
TEST(ImageFileInfo, HeaderSizesAndDepths) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick not installed";
    Picture p = Known(13, 7, 40);
    std::string pam = WritePam(p, "info.pam");
    struct {
        const char* file;
        const char* options;
        LONG bits;
    } cases[] = {{"i.jpg", "", 24},
                 {"ig.jpg", "-type Grayscale", 8},
                 {"i.bmp", "-type TrueColor", 24},
                 {"i.gif", "", 8},
                 {"i.tif", "-type TrueColor", 24},
                 {"i.png", "-define png:color-type=2", 24},
                 {"i.pcx", "-type TrueColor", 24},
                 {"i.tga", "-type TrueColor", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = Temp(c.file);
        ASSERT_TRUE(Convert(pam, c.options, file));
        LONG w = 0, h = 0, bits = 0;
        ASSERT_TRUE(ImageFileInfo(file.c_str(), &w, &h, &bits));
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 7);
        EXPECT_EQ(bits, c.bits);
    }
    // Left unset on purpose: both calls below must fail, and the values are not read afterwards.
    LONG w, h, bits;
    EXPECT_FALSE(ImageFileInfo(Temp("nothing").c_str(), &w, &h, &bits));
    EXPECT_FALSE(ImageFileInfo(Put("junk.bin", {9, 9, 9, 9, 9, 9, 9, 9, 9}).c_str(), &w, &h, &bits));
}

// The TGA files are built by hand so that the expected channel values follow from the bytes
// written here. Type 2 is plain true colour, 10 is the same with run lengths, and 1 is
// colour-mapped.
TEST(ImageFileTga, PixelsOrientationAndRuns) {
    // 16-bit pixels: 0x7FFF white, 0x0421 gray 8.
    Le t16 = Tga(0, 2, 0, 0, 2, 1, 16, 0);
    // Five bits per channel: 0x7FFF holds 31 in all three and must widen to 255, which a plain
    // shift by three (248) would miss. 0x0421 holds 1 in all three and becomes 8.
    t16.u16(0x7FFF).u16(0x0421);
    HGLOBAL d16 = Load(Put("p16.tga", t16.b));
    ASSERT_NE(d16, 0u);
    Picture p16 = FromDib(d16);
    EXPECT_EQ(InfoOf(d16).bits, 24);
    EXPECT_EQ(p16.At(0, 0)[0], 255);
    EXPECT_EQ(p16.At(0, 0)[2], 255);
    EXPECT_EQ(p16.At(1, 0)[0], 8);
    EXPECT_EQ(p16.At(1, 0)[1], 8);
    // 15 bits read as 16.
    Le t15 = Tga(0, 2, 0, 0, 2, 1, 15, 0);
    t15.u16(0x7FFF).u16(0x0421);
    HGLOBAL d15 = Load(Put("p15.tga", t15.b));
    ASSERT_NE(d15, 0u);
    EXPECT_EQ(MaxDiff(FromDib(d15), p16), 0);

    // A 3 x 2 image bottom-up, top-down and run-length coded with a run across the row end.
    const uint8_t px[6][3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {9, 8, 7}, {6, 5, 4}};  // file order, BGR
    // Descriptor bit 0x20 says that the first stored row is the top one. Without it rows are
    // stored from the bottom up.
    Le up = Tga(0, 2, 0, 0, 3, 2, 24, 0), down = Tga(0, 2, 0, 0, 3, 2, 24, 0x20), rle = Tga(0, 10, 0, 0, 3, 2, 24, 0);
    for (int i = 0; i < 6; ++i) up.bytes({px[i][0], px[i][1], px[i][2]});
    // Pixels 3 to 5 are the top row of the picture, so the top-down file stores them first. All
    // three files then describe the same image.
    for (int i : {3, 4, 5, 0, 1, 2}) down.bytes({px[i][0], px[i][1], px[i][2]});
    // The high bit of a packet byte marks a run and the low seven bits hold the count less one:
    // 0x83 is a run of 4, 0x01 is 2 literal pixels. The run covers the bottom row and one pixel of
    // the top row, so a decoder that restarts its packets at each row would go wrong.
    rle.bytes({0x83, 1, 2, 3, 0x01, 9, 8, 7, 6, 5, 4});  // 4 repeats crossing the row end, then 2 literals
    HGLOBAL a = Load(Put("up.tga", up.b)), b = Load(Put("down.tga", down.b)), c = Load(Put("rle.tga", rle.b));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(MaxDiff(FromDib(a), FromDib(b)), 0);
    EXPECT_EQ(MaxDiff(FromDib(a), FromDib(c)), 0);
    EXPECT_EQ(FromDib(a).At(0, 1)[0], 3);  // first file row is the bottom row
    // The second pixel of the top row is px[4], {9, 8, 7} in BGR order, so its red is 7.
    EXPECT_EQ(FromDib(a).At(1, 0)[0], 7);

    // Colour-mapped with 16 entries: biClrUsed 16; indexes beyond the map become 0.
    Le cm = Tga(1, 1, 16, 24, 2, 1, 8, 0);
    // Entry i is blue i, green 2i, red 3i. Pixel 5 must therefore show red 15, and pixel 200, past
    // the 16 entries, falls back to entry 0 with red 0.
    for (int i = 0; i < 16; ++i) cm.bytes({i, i * 2, i * 3});
    cm.bytes({5, 200});
    HGLOBAL dcm = Load(Put("cm.tga", cm.b));
    ASSERT_NE(dcm, 0u);
    EXPECT_EQ(InfoOf(dcm).bits, 8);
    EXPECT_EQ(InfoOf(dcm).clrUsed, 16u);
    EXPECT_EQ(FromDib(dcm).At(0, 0)[0], 15);
    EXPECT_EQ(FromDib(dcm).At(1, 0)[0], 0);
    for (HGLOBAL h : {d16, d15, a, b, c, dcm}) GlobalFree(h);
}

// Takes a plain BMP as the base and patches single header fields, then builds two headers from
// nothing for cases that depend on the colour table or masks.
TEST(ImageFileBmp, HeaderRules) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick not installed";
    Picture p = Known(13, 7, 40);
    std::string file = Temp("rules.bmp");
    ASSERT_TRUE(Convert(WritePam(p, "rules.pam"), "-type TrueColor -define bmp:format=bmp3", file));
    std::vector<uint8_t> bmp = ReadBytes(file);
    uint32_t offset;
    // Bytes 10 to 13 of the file header give the position of the pixels. Using it keeps the row
    // copy right whatever size of header was written.
    std::memcpy(&offset, bmp.data() + 10, 4);
    // Top-down: negative height, rows reversed.
    std::vector<uint8_t> td = bmp;
    int32_t h = -7;
    // Height sits at file offset 22: 14 bytes of file header, then 8 into the info header.
    std::memcpy(td.data() + 22, &h, 4);
    // Rows are padded to 4 bytes: 13 pixels of 24 bits are 312 bits, (312 + 31) / 32 is 10, so 40
    // bytes for 39 bytes of pixels.
    size_t stride = ((13 * 24 + 31) / 32) * 4;
    // Row 0 takes row 6, row 1 takes row 5, and so on. The rows come from the untouched copy,
    // since reversing within one buffer would overwrite rows still to be read. Together with the
    // negative height this leaves the picture the same.
    for (int y = 0; y < 7; ++y)
        std::memcpy(td.data() + offset + y * stride, bmp.data() + offset + (6 - y) * stride, stride);
    HGLOBAL d = Load(Put("topdown.bmp", td));
    ASSERT_NE(d, 0u);
    EXPECT_GT(InfoOf(d).height, 0);
    EXPECT_EQ(MaxDiff(FromDib(d), p), 0);
    GlobalFree(d);
    // biSizeImage far too small: the block still holds the whole image.
    std::vector<uint8_t> small = bmp;
    uint32_t tiny = 4;
    // Offset 34 is biSizeImage. The real size is 7 rows of 40 bytes, 280, so a reader that trusted
    // the 4 would allocate too little.
    std::memcpy(small.data() + 34, &tiny, 4);
    d = Load(Put("small.bmp", small));
    ASSERT_NE(d, 0u);
    EXPECT_EQ(MaxDiff(FromDib(d), p), 0);
    GlobalFree(d);

    // 8-bit with biClrUsed 300: the full 256-entry table.
    Le b8;
    b8.bytes({'B', 'M'})
        .u32(0)
        .u32(0)
        .u32(14 + 40 + 1024)
        .u32(40)
        .u32(2)
        .u32(1)
        .u16(1)
        .u16(8)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(300)
        .u32(0);
    for (int i = 0; i < 256; ++i) b8.bytes({i, i, i, 0});
    // Two pixels, then two bytes to pad the row to 4.
    b8.bytes({7, 250, 0, 0});
    d = Load(Put("clr300.bmp", b8.b));
    ASSERT_NE(d, 0u);
    // For 8 bits a biClrUsed of 0 means a full table of 256, so the out-of-range 300 must not be
    // passed on to code that sizes the table from this field.
    EXPECT_EQ(InfoOf(d).clrUsed, 0u);
    EXPECT_EQ(FromDib(d).At(1, 0)[0], 250);
    GlobalFree(d);

    // 16-bit BI_BITFIELDS keeps its masks.
    Le b16;
    // Compression 3 is BI_BITFIELDS: three 32-bit masks follow the 40-byte header, which puts the
    // pixels at 14 + 40 + 12 = 66.
    b16.bytes({'B', 'M'})
        .u32(0)
        .u32(0)
        .u32(14 + 40 + 12)
        .u32(40)
        .u32(2)
        .u32(1)
        .u16(1)
        .u16(16)
        .u32(3)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0);
    b16.u32(0xF800).u32(0x07E0).u32(0x001F).u16(0xF800).u16(0x001F);
    d = Load(Put("bf.bmp", b16.b));
    ASSERT_NE(d, 0u);
    auto* block = static_cast<uint8_t*>(GlobalLock(d));
    uint32_t masks[3];
    // The loaded block has no file header, so the masks start at byte 40 and the pixels at 52.
    // Dropping the masks would shift the pixels and change the meaning of their bits.
    std::memcpy(masks, block + 40, 12);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x07E0u);
    EXPECT_EQ(masks[2], 0x001Fu);
    uint16_t first;
    std::memcpy(&first, block + 52, 2);
    EXPECT_EQ(first, 0xF800);
    GlobalUnlock(d);
    GlobalFree(d);
}

TEST(ImageFileGif, WriterCodesAndShortData) {
    // 1-bit image: code size 2 (clear 4, end 5).
    HGLOBAL one = MakeDib(Known(10, 3, 2), 1, true);
    std::string file = Temp("one.gif");
    ASSERT_TRUE(Save(one, file));
    std::vector<uint8_t> g = ReadBytes(file);
    // 13 bytes of signature and screen descriptor, 6 of colour table, 10 of image descriptor and 1
    // of code size. The ASSERT guards the fixed indexes below.
    ASSERT_GT(g.size(), 13u + 6 + 10 + 1);
    EXPECT_EQ(std::string(g.begin(), g.begin() + 6), "GIF87a");
    EXPECT_EQ(g[10], 0x80);  // global table of 2 entries, resolution 1 bit
    size_t desc = 13 + 6;
    EXPECT_EQ(g[desc], ',');
    EXPECT_EQ(g[desc + 10], 2);         // LZW minimum code size
    // Byte desc + 11 is the length of the first data block, so the codes start at desc + 12. They
    // are packed from the lowest bit up and begin one bit wider than the minimum code size, hence
    // the 3-bit mask.
    EXPECT_EQ(g[desc + 12] & 0x07, 4);  // first code: clear (4), 3 bits
    EXPECT_EQ(g.back(), ';');
    // Cut into the image data: the rest of the image is index 0.
    HGLOBAL big = MakeDib(Known(40, 30, 40), 8);
    std::string whole = Temp("whole.gif");
    ASSERT_TRUE(Save(big, whole));
    std::vector<uint8_t> cut = ReadBytes(whole);
    // Keeps 40 bytes after the code size: a block length and 39 bytes of data, which hold 34 codes
    // of 9 bits. Even with strings growing by one pixel per code, these cannot reach the end of
    // the 1200 pixels, so the last pixel is certain to be missing.
    cut.resize(13 + 256 * 3 + 10 + 1 + 40);
    HGLOBAL part = Load(Put("cut.gif", cut));
    ASSERT_NE(part, 0u);
    Picture pp = FromDib(part), full = FromDib(big);
    // The colour table follows the 40-byte header with entries in blue, green, red order, so
    // table[2] is the red of entry 0. The block must stay locked until the comparison is done.
    auto* table = static_cast<uint8_t*>(GlobalLock(big)) + 40;
    EXPECT_EQ(pp.At(39, 29)[0], table[2]);  // index 0's red
    EXPECT_EQ(pp.At(0, 0)[0], full.At(0, 0)[0]);
    GlobalUnlock(big);
    // A 24-bit image goes through the median-cut quantiser; the caller's DIB is unchanged.
    HGLOBAL rgb = MakeDib(Known(4, 4, 40), 24);
    // Copies the whole block, header included, so that a change to any field is caught later. The
    // two GlobalLock calls raise the lock count twice, hence the two unlocks.
    std::vector<uint8_t> before(static_cast<uint8_t*>(GlobalLock(rgb)),
                                static_cast<uint8_t*>(GlobalLock(rgb)) + GlobalSize(rgb));
    GlobalUnlock(rgb);
    GlobalUnlock(rgb);
    ASSERT_TRUE(Save(rgb, Temp("rgb.gif")));
    HGLOBAL gif = Load(Temp("rgb.gif"));
    ASSERT_NE(gif, 0u);
    EXPECT_EQ(InfoOf(gif).bits, 8);
    EXPECT_LE(MaxDiff(FromDib(gif), Known(4, 4, 40)), 8);
    GlobalFree(gif);
    auto* after = static_cast<uint8_t*>(GlobalLock(rgb));
    EXPECT_EQ(std::memcmp(after, before.data(), before.size()), 0);
    GlobalUnlock(rgb);
    for (HGLOBAL h : {one, big, part, rgb}) GlobalFree(h);
}

TEST(ImageFilePcx, RunLengthCoding) {
    // 130 equal bytes in one 8-bit row: FF v FF v C4 v.
    Picture p;
    p.width = 130, p.height = 1;
    p.rgba.assign(130 * 4, 0);
    // One colour throughout, so MakeDib gives all pixels index 0. The runs below therefore repeat
    // 0, not 77.
    for (int x = 0; x < 130; ++x) p.At(x, 0)[0] = 77, p.At(x, 0)[3] = 255;
    HGLOBAL dib = MakeDib(p, 8);
    ASSERT_TRUE(Save(dib, Temp("run.pcx")));
    std::vector<uint8_t> f = ReadBytes(Temp("run.pcx"));
    std::vector<uint8_t> data(f.begin() + 128, f.begin() + 134);
    // A run byte is 0xC0 plus the count, and six bits limit the count to 63: 130 is 63 + 63 + 4,
    // giving FF, FF and C4.
    EXPECT_EQ(data, (std::vector<uint8_t>{0xFF, 0, 0xFF, 0, 0xC4, 0}));
    // An 8-bit PCX ends with 768 bytes of palette, preceded by the marker byte 12.
    EXPECT_EQ(f[f.size() - 769], 12);
    // A lone byte 0xC5 (index 0xC5 of a 1-pixel row, padded to 2): C1 C5, then the pad.
    Picture q;
    q.width = 1, q.height = 1;
    q.rgba = {1, 2, 3, 255};
    HGLOBAL d1 = MakeDib(q, 8);
    auto* block = static_cast<uint8_t*>(GlobalLock(d1));
    // Overwrites the single pixel behind the header and the 256-entry table. 0xC5 as a bare byte
    // would be read as a run of 5, so even a single one needs the prefix C1, a run of one.
    block[40 + 1024] = 0xC5;
    GlobalUnlock(d1);
    ASSERT_TRUE(Save(d1, Temp("c5.pcx")));
    std::vector<uint8_t> g = ReadBytes(Temp("c5.pcx"));
    EXPECT_EQ(g[128], 0xC1);
    EXPECT_EQ(g[129], 0xC5);
    EXPECT_EQ(g[130], 0x00);
    GlobalFree(dib);
    GlobalFree(d1);
}

TEST(ImageFileTiff, NonSquarePixelsAreMadeSquare) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick not installed";
    std::string file = Temp("aspect.tif");
    // At 300 by 150 dots per inch a pixel is twice as tall as it is wide. Keeping the width and
    // doubling the 10 rows to 20 makes the pixels square.
    ASSERT_TRUE(Convert(WritePam(Known(10, 10, 40), "aspect.pam"),
                        "-type TrueColor -units PixelsPerInch -density 300x150", file));
    HGLOBAL d = Load(file);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(InfoOf(d).width, 10);
    EXPECT_EQ(InfoOf(d).height, 20);
    GlobalFree(d);
}

}  // namespace
