// The plausibility bound on image size against file size counts what the
// compressed stream must hold, not the image after expansion: valid, highly
// compressed PNG and TIFF files load; a stream that claims more than its bytes
// can make is still refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <tiffio.h>
#include <zlib.h>

#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/winbase.h"

namespace {

void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    Be32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Be32(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A flat PNG: every row filter 0 and all samples 0.
std::vector<uint8_t> FlatPng(uint32_t width, uint32_t height, int depth, int type, bool transparency) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, width);
    Be32(ihdr, height);
    ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(type), 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    if (type == 3) Chunk(png, "PLTE", {0, 0, 0, 255, 255, 255});
    if (transparency) Chunk(png, "tRNS", {0});
    const int channels = type == 2 ? 3 : type == 6 ? 4 : type == 4 ? 2 : 1;
    const size_t row = (size_t(width) * size_t(depth) * size_t(channels) + 7) / 8 + 1;
    std::vector<uint8_t> raw(row * height, 0);
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
    packed.resize(packedSize);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

HGLOBAL Load(const std::string& name, DWORD flags) {
    ImageFileRequest r;
    ImageFileRequestInit(&r);
    r.name = name.c_str();
    r.flags = flags;
    return ImageFileLoad(&r);
}

}  // namespace

TEST(ImageFileLimits, HighlyCompressedPngsLoad) {
    struct Case {
        const char* name;
        uint32_t width, height;
        int depth, type;
        bool transparency;
        DWORD flags;
    };
    const Case cases[] = {
        {"palette-1bit-trns.png", 600, 600, 1, 3, true, IMAGEFILE_KEEP_ALPHA},  // expands to 32 bits
        {"palette-1bit-trns-flat.png", 600, 600, 1, 3, true, 0},
        {"gray-2bit.png", 2000, 2000, 2, 0, false, 0},  // expands to 8 bits
        {"gray-1bit.png", 3000, 3000, 1, 0, false, 0},
    };
    for (const Case& k : cases) {
        const std::vector<uint8_t> png = FlatPng(k.width, k.height, k.depth, k.type, k.transparency);
        const std::string file = dicomtest::WriteTempFile(k.name, png);
        HGLOBAL dib = Load(file, k.flags);
        EXPECT_NE(dib, HGLOBAL(0)) << k.name << " (" << png.size() << " bytes): error " << ImageFileLastError();
        if (dib) GlobalFree(dib);
    }
}

TEST(ImageFileLimits, PngClaimingMoreThanItsStreamCanHoldIsRefused) {
    // 60000 x 60000 RGBA rows from a few hundred bytes: more than deflate can make.
    std::vector<uint8_t> png = FlatPng(64, 64, 8, 6, false);
    // Rewrite the size in IHDR (and its CRC): the stream cannot fill these rows.
    std::vector<uint8_t> ihdr(png.begin() + 12, png.begin() + 12 + 4 + 13);
    const uint8_t big[4] = {0, 0, 0xEA, 0x60};  // 60000
    std::memcpy(ihdr.data() + 4, big, 4);
    std::memcpy(ihdr.data() + 8, big, 4);
    std::memcpy(png.data() + 12, ihdr.data(), ihdr.size());
    const uint32_t crc = uint32_t(crc32(0, ihdr.data(), uInt(ihdr.size())));
    for (int i = 0; i < 4; ++i) png[12 + 17 + i] = uint8_t(crc >> (24 - 8 * i));
    const std::string file = dicomtest::WriteTempFile("bomb.png", png);
    EXPECT_EQ(Load(file, 0), HGLOBAL(0));
    EXPECT_EQ(ImageFileLastError(), IMAGEFILE_UNSUPPORTED);
}

namespace {

// A bilevel fax page, Group 4, written by libtiff: small whatever its size.
std::string FaxPage(const char* name, uint32_t width, uint32_t length, uint16_t photometric) {
    const std::string file = (dicomtest::TempDir() / name).string();
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, length);
    std::vector<uint8_t> row((width + 7) / 8, 0);
    for (uint32_t y = 0; y < length; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
    return file;
}

// An uncompressed bilevel image of width x length without SamplesPerPixel:
// a header, a directory and one strip (or, tiled, one tile as large as the
// image) of 16 bytes.
std::string BareBilevel(const char* name, uint16_t width, uint16_t length, bool tiled = false) {
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) t.push_back(uint8_t(v >> (8 * i)));
    };
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const std::vector<Entry> entries =
        tiled ? std::vector<Entry>{{256, 3, width}, {257, 3, length}, {258, 3, 1}, {259, 3, 1}, {262, 3, 0},
                                   {322, 3, width}, {323, 3, length}, {324, 4, 0}, {325, 4, 16}}
              : std::vector<Entry>{{256, 3, width}, {257, 3, length}, {258, 3, 1},      {259, 3, 1},
                                   {262, 3, 0},     {273, 4, 0},      {278, 3, length}, {279, 4, 16}};
    le(uint32_t(entries.size()), 2);
    // The value of the strip's or the tile's offset.
    const size_t offsetAt = t.size() + 12 * (tiled ? 7 : 5) + 8;
    for (const auto& e : entries) {
        le(e.tag, 2);
        le(e.type, 2);
        le(1, 4);  // one value, held in the entry
        le(e.value, 4);
    }
    le(0, 4);
    const uint32_t data = uint32_t(t.size());
    std::memcpy(&t[offsetAt], &data, 4);
    t.resize(t.size() + 16, 0);
    const std::string file = (dicomtest::TempDir() / name).string();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return {};
    std::fwrite(t.data(), 1, t.size(), f);
    std::fclose(f);
    return file;
}

}  // namespace

TEST(ImageFileLimits, BlankFaxPageWithoutSamplesPerPixelLoads) {
    // A4 at 300 dpi, Group 4, no SamplesPerPixel tag: one sample, as the format
    // says, so it is read as the bilevel image it is.
    const uint32_t width = 2480, length = 3508;
    const std::string file = FaxPage("a4-g4.tif", width, length, PHOTOMETRIC_MINISWHITE);
    ASSERT_FALSE(file.empty());
    ASSERT_LT(std::filesystem::file_size(file), 20000u);
    HGLOBAL dib = Load(file, 0);
    EXPECT_NE(dib, HGLOBAL(0)) << std::filesystem::file_size(file) << " bytes: error " << ImageFileLastError();
    if (dib) {
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
        EXPECT_EQ(h->biWidth, LONG(width));
        EXPECT_EQ(h->biBitCount, 1);
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
}

TEST(ImageFileLimits, TinyTiffsDeclaringHugeImagesFailWithoutMakingRoomForThem) {
    // Each declares about 99 million 1-bit pixels in a few hundred bytes. As
    // 32-bit pixels for libtiff's RGBA reader they would take 400 MB twice over.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a layout the RGBA reader refuses", FaxPage("unknown-photometric.tif", 10000, 9900, 126)},
        {"no SamplesPerPixel, the strip cut short", BareBilevel("bare-bilevel.tif", 10000, 9900)},
        // Below the floor kept for fax strips, but a tile gets none.
        {"tiled, the one tile cut short", BareBilevel("bare-tiled.tif", 10000, 9904, true)},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.what;
        ASSERT_LT(std::filesystem::file_size(c.file), 20000u) << c.what;
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        EXPECT_EQ(Load(c.file, 0), HGLOBAL(0)) << c.what;
        EXPECT_EQ(ImageFileLastError(), IMAGEFILE_BAD_TIF) << c.what;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // The peak only ever rises: room made for the pixels lifts it by hundreds of MB.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L * 1024) << c.what << " (KiB)";
    }
}
