// Image files against ImageMagick: files it makes in each format and depth are
// read to the pixels of its own decode; files we write decode in ImageMagick to
// the DIB's pixels and read back through our readers unchanged.
#include <gtest/gtest.h>

#include <cstring>

#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/winbase.h"
#include "tests/kivra/support/imagefile_support.h"

using namespace imagetest;

namespace {

// The number in a name is the colour count that SourcePicture passes to Known, which decides
// whether a picture fits a 1, 4 or 8-bit palette without loss.
enum Source { kColour40, kColour16, kColour4, kBilevel, kGray40, kGray4 };

// All sources are 13 by 7. The odd width leaves rows that need padding at the usual depths (13
// pixels of 24 bits take 39 bytes, padded to 40), so mistakes in row length show up as wrong
// pixels.
Picture SourcePicture(Source s) {
    switch (s) {
    case kColour40: return Known(13, 7, 40);
    case kColour16: return Known(13, 7, 16);
    case kColour4: return Known(13, 7, 4);
    case kBilevel: return Known(13, 7, 2);
    case kGray40: return Known(13, 7, 40, true);
    case kGray4: return Known(13, 7, 4, true);
    }
    // Reached by no enumerator. It gives a value outside the enum an empty picture.
    return {};
}

// One file for ImageMagick to make and what our loader must return for it. A negative bit count
// marks a file that the loader must refuse, in which case the tolerance is not used.
struct ReadCase {
    const char* file;  // the extension picks ImageMagick's coder
    Source source;
    const char* options;  // ImageMagick options
    int bits;             // expected DIB bit count (0: any)
    int tolerance;        // per-channel difference from ImageMagick's decode
};

// The expected depth is that of the DIB, not of the file: the 2-bit PNGs load as 8 bits. Tolerance
// is 0 for lossless coding. The entries with JPEG compression, including the TIFF, allow for
// differences between decoders.
const ReadCase kReadCases[] = {
    {"bmp24.bmp", kColour40, "-type TrueColor -define bmp:format=bmp3", 24, 0},
    {"bmp8.bmp", kColour40, "-type Palette -compress None -define bmp:format=bmp3", 8, 0},
    {"bmp8rle.bmp", kColour40, "-type Palette -compress RLE -define bmp:format=bmp3", -1, 0},
    {"bmp4.bmp", kColour16, "-type Palette -define bmp:format=bmp3", 0, 0},
    {"bmp1.bmp", kBilevel, "-type Bilevel -define bmp:format=bmp3", 1, 0},
    {"bmp32.bmp", kColour40, "-type TrueColorAlpha -define bmp:format=bmp4", 32, 0},
    {"gif8.gif", kColour40, "", 8, 0},
    {"gif4.gif", kColour4, "", 4, 0},
    {"gif1.gif", kBilevel, "", 1, 0},
    {"gifinterlaced.gif", kColour40, "-interlace GIF", 8, 0},
    {"png24.png", kColour40, "-define png:color-type=2", 24, 0},
    {"png8.png", kColour40, "-define png:color-type=3", 8, 0},
    {"pnggray.png", kGray40, "-define png:color-type=0 -define png:bit-depth=8", 8, 0},
    {"pnggray2.png", kGray4, "-define png:color-type=0 -define png:bit-depth=2", 8, 0},
    {"pngpal2.png", kColour4, "-define png:exclude-chunks=bKGD -define png:color-type=3 -define png:bit-depth=2", 8, 0},
    {"pnginterlaced.png", kColour40, "-interlace PNG -define png:color-type=2", 24, 0},
    {"tifnone.tif", kColour40, "-type TrueColor -compress None", 24, 0},
    {"tiflzw.tif", kColour40, "-type TrueColor -compress LZW", 24, 0},
    {"tifzip.tif", kColour40, "-type TrueColor -compress Zip", 24, 0},
    {"tifpackbits.tif", kColour40, "-type TrueColor -compress RLE", 24, 0},
    {"tifpalette.tif", kColour40, "-type Palette", 8, 0},
    {"tifwhite.tif", kGray40, "-type Grayscale -define tiff:photometric=min-is-white", 8, 0},
    {"tiftiled.tif", kColour40, "-type TrueColor -define tiff:tile-geometry=16x16", 24, 0},
    {"tiftiledalpha.tif", kColour40, "-type TrueColorAlpha -define tiff:tile-geometry=16x16", 32, 0},
    {"tifplanes.tif", kColour40, "-type TrueColor -interlace Plane", 24, 0},
    {"tifg4.tif", kBilevel, "-type Bilevel -compress Group4", 1, 0},
    {"tifjpeg.tif", kColour40, "-type TrueColor -compress JPEG -quality 95", 24, 40},
    {"tga24.tga", kColour40, "-type TrueColor -compress None", 24, 0},
    {"tgarle.tga", kColour40, "-type TrueColor -compress RLE", 24, 0},
    {"tga8.tga", kColour40, "-type Palette", 8, 0},
    {"tgagray.tga", kGray40, "-type Grayscale", 8, 0},
    {"pcx24.pcx", kColour40, "-type TrueColor", 24, 0},
    {"pcx8.pcx", kColour40, "-type Palette", 8, 0},
    {"pcx1.pcx", kBilevel, "-type Bilevel", 0, 0},
    {"jpg24.jpg", kColour40, "-quality 95", 24, 12},
    {"jpggray.jpg", kGray40, "-type Grayscale -quality 95", 8, 12},
    {"jpgprogressive.jpg", kColour40, "-quality 95 -interlace JPEG", 24, 12},
};

// Skipping in SetUp keeps the test body from running, so the tests in this group need no check of
// their own.
class ImageFileFormats : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveMagick()) GTEST_SKIP() << "ImageMagick (convert, identify) not installed";
    }
};

// Each case goes from the known picture through a PAM file to ImageMagick's coder, and the result
// is decoded twice, by ImageMagick and by our loader. The two decodes are compared with each
// other, and for lossless cases ours is compared with the source as well.
TEST_F(ImageFileFormats, ReadsWhatImageMagickWrote) {
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.file);
        Picture known = SourcePicture(c.source);
        std::string pam = WritePam(known, std::string(c.file) + ".pam");
        std::string file = Temp(c.file);
        ASSERT_TRUE(Convert(pam, c.options, file));
        // ImageMagick keeps a TGA's rows as stored and notes the orientation
        // instead (and writes top rows first under a bottom-up header).
        bool tga = std::strstr(c.file, ".tga") != nullptr;
        bool ok = false;
        // Orientation is applied on the decoding side for TGA, since our loader returns rows
        // already in place and the two pictures would otherwise be upside down to each other.
        Picture oracle = MagickDecode(file, &ok, tga ? "-auto-orient" : "");
        ASSERT_TRUE(ok);
        HGLOBAL dib = Load(file);
        // This has to come before the ASSERT below, which treats an empty handle as a failure.
        // There is no handle to free here, so continuing leaks nothing.
        if (c.bits < 0) {  // run-length BMPs are not read
            EXPECT_EQ(dib, 0u);
            EXPECT_EQ(ImageFileLastError(), IMAGEFILE_BAD_BMP);
            continue;
        }
        ASSERT_NE(dib, 0u) << ImageFileLastError();
        DibInfo info = InfoOf(dib);
        if (c.bits) {
            EXPECT_EQ(info.bits, c.bits);
        }
        EXPECT_GT(info.height, 0);  // always bottom-up
        Picture ours = FromDib(dib);
        EXPECT_LE(MaxDiff(ours, oracle), c.tolerance);
        // Agreement between the two decoders could still hide a conversion that lost colours, and
        // the comparison with the source rules that out. TGA is left out because its rows may have
        // changed order on the way.
        if (c.tolerance == 0 && !tga) {
            EXPECT_EQ(MaxDiff(ours, known), 0);  // lossless: the picture itself
        }
        GlobalFree(dib);
    }
}

TEST_F(ImageFileFormats, AlphaAndSixteenBitPngAndTiff) {
    // RGBA PNG: 32-bit with alpha under flag 0x400, else 24-bit over black.
    Picture known = Known(9, 5, 40);
    // Alpha climbs by 6 per pixel, from 0 to 252 over the first 43 of the 45 pixels. The last two
    // wrap to 2 and 8. This covers transparent, partial and nearly opaque pixels.
    for (int i = 0; i < known.width * known.height; ++i) known.rgba[size_t(i) * 4 + 3] = uint8_t(i * 6);
    std::string png = Temp("rgba.png");
    // The excluded chunks keep a stored background, gamma or colour profile data out of the file,
    // so the expected values depend on the samples and alpha alone.
    ASSERT_TRUE(Convert(WritePam(known, "rgba.pam", true),
                        "-define png:color-type=6 -define png:exclude-chunks=bKGD,gAMA,sRGB,cHRM", png));
    HGLOBAL withAlpha = Load(png, IMAGEFILE_KEEP_ALPHA);
    ASSERT_NE(withAlpha, 0u);
    EXPECT_EQ(InfoOf(withAlpha).bits, 32);
    EXPECT_EQ(MaxDiff(FromDib(withAlpha), known, true), 0);
    HGLOBAL flat = Load(png);
    ASSERT_NE(flat, 0u);
    EXPECT_EQ(InfoOf(flat).bits, 24);
    Picture over = known;
    for (size_t i = 0; i < over.rgba.size(); i += 4) {
        // Blending over black is colour times alpha over 255, and the 127 rounds to nearest: 200
        // at alpha 6 is (1200 + 127) / 255 = 5. Alpha itself stays as it was, so the loop can read
        // it for all three channels.
        for (int k = 0; k < 3; ++k) over.rgba[i + k] = uint8_t((over.rgba[i + k] * over.rgba[i + 3] + 127) / 255);
    }
    // One step of difference is allowed, since the reader may round the same product another way.
    EXPECT_LE(MaxDiff(FromDib(flat), over), 1);
    GlobalFree(withAlpha);
    GlobalFree(flat);

    // 16-bit gray in PNG and TIFF: the samples come through unchanged, and are written back so.
    std::vector<uint16_t> samples;
    // The 33 samples run from 5 to 63589 without wrapping. Both bytes vary, so cutting to 8 bits
    // or swapping the bytes would be noticed.
    for (int i = 0; i < 11 * 3; ++i) samples.push_back(uint16_t(i * 1987 + 5));
    Picture shape;
    // The picture supplies just the dimensions here. The gray values come from the samples handed
    // to MakeDib.
    shape.width = 11, shape.height = 3;
    shape.rgba.assign(11 * 3 * 4, 0);
    for (const char* name : {"gray16.png", "gray16.tif"}) {
        SCOPED_TRACE(name);
        HGLOBAL dib = MakeDib(shape, 16, false, &samples);
        std::string file = Temp(name);
        ASSERT_TRUE(Save(dib, file));
        bool ok = false;
        // Checked through ImageMagick before our own reader, because a byte-order mistake made by
        // both our writer and our reader would cancel out in a round trip.
        EXPECT_EQ(MagickGray16(file, &ok), samples);
        HGLOBAL back = Load(file);
        ASSERT_NE(back, 0u);
        EXPECT_EQ(InfoOf(back).bits, 16);
        EXPECT_EQ(Gray16Of(back), samples);
        GlobalFree(dib);
        GlobalFree(back);
    }
}

// One DIB to build and save. The format is taken from the extension of the file name, and grayRamp
// asks for a gray table instead of a colour one.
struct WriteCase {
    const char* file;
    int bits;
    bool grayRamp;
    int tolerance;  // JPEG only
};

const WriteCase kWriteCases[] = {
    {"w1.bmp", 1, false, 0},   {"w4.bmp", 4, false, 0},    {"w8.bmp", 8, false, 0},    {"w24.bmp", 24, false, 0},
    {"w32.bmp", 32, false, 0}, {"w1.gif", 1, false, 0},    {"w4.gif", 4, false, 0},    {"w8.gif", 8, false, 0},
    {"w1.png", 1, false, 0},   {"w4.png", 4, false, 0},    {"w8.png", 8, false, 0},    {"w8g.png", 8, true, 0},
    {"w24.png", 24, false, 0}, {"w32.png", 32, false, 0},  {"w1.tif", 1, false, 0},    {"w4.tif", 4, false, 0},
    {"w8.tif", 8, false, 0},   {"w8g.tif", 8, true, 0},    {"w24.tif", 24, false, 0},  {"w32.tif", 32, false, 0},
    {"w1.pcx", 1, false, 0},   {"w4.pcx", 4, false, 0},    {"w8.pcx", 8, false, 0},    {"w24.pcx", 24, false, 0},
    {"w32.pcx", 32, false, 0}, {"w24.jpg", 24, false, 16}, {"w32.jpg", 32, false, 16}, {"w8.jpg", 8, false, 16},
    {"w8g.jpg", 8, true, 4},
};

// Our writer is judged by two readers: ImageMagick, which shares no code with it, and our own,
// which must accept what we write. Both results are held against the DIB that was saved.
TEST_F(ImageFileFormats, WrittenFilesDecodeInImageMagickAndReadBack) {
    for (const auto& c : kWriteCases) {
        SCOPED_TRACE(c.file);
        // Limits the picture to what the depth can hold: 2 colours for 1 bit, 16 for 4 bits.
        // Depths of 8 and above get 40, which fits a 256-entry table.
        int colours = c.bits == 1 ? 2 : c.bits == 4 ? 16 : 40;
        Picture known = c.grayRamp ? Known(13, 7, 52, true) : Known(13, 7, colours);
        // Hard colour changes would cost far more than the tolerance in lossy coding, so the
        // picture is replaced before the DIB is built from it.
        if (c.tolerance) known = Smooth(13, 7, c.grayRamp);  // JPEG: no colour noise
        HGLOBAL dib = MakeDib(known, c.bits, c.grayRamp);
        // Taken from the DIB and not from the source picture, so that the test measures the file
        // code and not the way MakeDib stores colours.
        Picture expected = FromDib(dib);
        std::string file = Temp(c.file);
        ASSERT_TRUE(Save(dib, file)) << ImageFileLastError();
        bool ok = false;
        Picture oracle = MagickDecode(file, &ok);
        ASSERT_TRUE(ok);
        // ImageMagick reads a 1-bit PCX with set bits black whatever the header's
        // palette says; our reader and writer keep 0 black, 1 white.
        if (std::string(c.file) != "w1.pcx") {
            EXPECT_LE(MaxDiff(oracle, expected), c.tolerance);
        }
        HGLOBAL back = Load(file);
        ASSERT_NE(back, 0u) << ImageFileLastError();
        // Alpha joins the comparison for lossless 32-bit cases. A JPEG has no alpha channel to
        // give back, so w32.jpg is compared by colour alone.
        EXPECT_LE(MaxDiff(FromDib(back), expected, c.bits == 32 && c.tolerance == 0), c.tolerance);
        GlobalFree(back);
        GlobalFree(dib);
    }
}

// Uses the pictures with sharp colour changes that the lossy JPEG cases avoid, and still demands a
// difference of 0 at 8, 16 and 24 bits.
TEST_F(ImageFileFormats, LosslessJpegKeepsEverySample) {
    Picture known = Known(13, 7, 40);
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        HGLOBAL dib = MakeDib(known, bits, false);
        std::string file = Temp("lossless" + std::to_string(bits) + ".jpg");
        ASSERT_TRUE(Save(dib, file, IMAGEFILE_LOSSLESS));
        HGLOBAL back = Load(file);
        ASSERT_NE(back, 0u) << ImageFileLastError();
        EXPECT_EQ(MaxDiff(FromDib(back), FromDib(dib)), 0);
        GlobalFree(back);
        GlobalFree(dib);
    }
    std::vector<uint16_t> samples;
    // The 91 samples reach 90 * 701 = 63090, well above 4095. A save that fell back to 12-bit
    // lossy coding could not return them unchanged.
    for (int i = 0; i < 13 * 7; ++i) samples.push_back(uint16_t(i * 701));
    HGLOBAL dib16 = MakeDib(known, 16, false, &samples);
    std::string file = Temp("lossless16.jpg");
    ASSERT_TRUE(Save(dib16, file, IMAGEFILE_LOSSLESS));
    HGLOBAL back = Load(file);
    ASSERT_NE(back, 0u) << ImageFileLastError();
    EXPECT_EQ(Gray16Of(back), samples);
    GlobalFree(back);
    GlobalFree(dib16);
}

TEST_F(ImageFileFormats, RawFilesAreTopRowFirstRgb) {
    Picture p = Known(3, 2, 6);
    HGLOBAL dib24 = MakeDib(p, 24);
    std::string file = Temp("three.raw");
    ASSERT_TRUE(Save(dib24, file));
    std::vector<uint8_t> bytes = ReadBytes(file);
    // 3 pixels * 2 rows * 3 bytes. DIB rows would be padded from 9 to 12 bytes and give 24, so 18
    // shows that the padding is dropped. The ASSERT also guards the indexing below.
    ASSERT_EQ(bytes.size(), 18u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The last byte is index (1 * 3 + 2) * 3 + 2 = 17. Matching k to the channel order of
            // the picture checks the swap from the DIB's BGR to RGB.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(bytes[size_t((y * 3 + x) * 3 + k)], p.At(x, y)[k]);
        }
    }
    // A top-down DIB gives the same file (it used to give an empty one).
    HGLOBAL topDown = MakeDib(p, 24, false, nullptr, true);
    std::string file2 = Temp("three_topdown.raw");
    ASSERT_TRUE(Save(topDown, file2));
    EXPECT_EQ(ReadBytes(file2), bytes);
    // 1 bit, width 10: 2 bytes per row.
    HGLOBAL one = MakeDib(Known(10, 3, 2), 1);
    std::string file3 = Temp("ten.raw");
    ASSERT_TRUE(Save(one, file3));
    // Ten bits round up to 2 bytes, and 3 rows make 6. The DIB itself pads these rows to 4 bytes,
    // which would make 12.
    EXPECT_EQ(ReadBytes(file3).size(), 6u);
    GlobalFree(dib24);
    GlobalFree(topDown);
    GlobalFree(one);
}

}  // namespace

namespace {

// The image is halved as long as the longer side stays at 128 or more, so a result can exceed the
// limit: 600 becomes 150, since the next step would be 75. 1024 reaches exactly 128 at one eighth,
// and 100 is not enlarged.
TEST_F(ImageFileFormats, JpegThumbnailsScaleByPowersOfTwo) {
    struct {
        int w, h;
        LONG outW, outH;
    } cases[] = {{1024, 768, 128, 96}, {600, 400, 150, 100}, {100, 100, 100, 100}, {300, 300, 150, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string file = Temp("thumb" + std::to_string(c.w) + ".jpg");
        ASSERT_TRUE(Convert(WritePam(Smooth(c.w, c.h, false), "thumb.pam"), "", file));
        HGLOBAL dib = Load(file, IMAGEFILE_SCALE);  // no limit given: 128 x 128
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(InfoOf(dib).width, c.outW);
        EXPECT_EQ(InfoOf(dib).height, c.outH);
        GlobalFree(dib);
    }
}

TEST_F(ImageFileFormats, TwelveBitJpegAndPngFromMemory) {
    // A 16-bit image saved lossy becomes a 12-bit JPEG, read back as 16-bit.
    std::vector<uint16_t> samples;
    // A gentle slope from 1000 to 1000 + 15 * 60 + 15 * 40 = 2500. It fits within 4095, the
    // largest 12-bit value, and has no sharp edges that lossy coding would blur.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) samples.push_back(uint16_t(1000 + x * 60 + y * 40));
    }
    Picture shape;
    shape.width = shape.height = 16;
    shape.rgba.assign(16 * 16 * 4, 0);
    HGLOBAL dib = MakeDib(shape, 16, false, &samples);
    std::string file = Temp("twelve.jpg");
    ASSERT_TRUE(Save(dib, file));
    LONG w = 0, h = 0, bpp = 0;
    // The probe reports the precision stored in the file, 12, whereas the loaded DIB below has 16
    // bits. Code that sizes a buffer from the probe has to allow for this.
    EXPECT_TRUE(ImageFileProbeJpeg(file.c_str(), &w, &h, &bpp));
    EXPECT_EQ(bpp, 12);
    EXPECT_EQ(w, 16);
    HGLOBAL back = Load(file);
    ASSERT_NE(back, 0u) << ImageFileLastError();
    EXPECT_EQ(InfoOf(back).bits, 16);
    std::vector<uint16_t> got = Gray16Of(back);
    // Sizes must agree before the loop, which indexes both vectors by the length of one.
    ASSERT_EQ(got.size(), samples.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(samples[i])));
    EXPECT_LE(worst, 40);
    GlobalFree(back);
    GlobalFree(dib);

    // PNG bytes in memory (no name), and the same bytes cut short.
    HGLOBAL rgb = MakeDib(Known(9, 4, 40), 24);
    std::string png = Temp("memory.png");
    ASSERT_TRUE(Save(rgb, png));
    std::vector<uint8_t> bytes = ReadBytes(png);
    ImageFileRequest r;
    ImageFileRequestInit(&r);
    // The request points into the vector, so bytes must stay alive and unresized until the last
    // read below.
    r.memoryPointer = bytes.data();
    r.memorySize = LONG(bytes.size());
    HGLOBAL fromMemory = ImageFileReadPng(&r);
    ASSERT_NE(fromMemory, 0u);
    // The returned handle and r.result are the same block, so it is freed once, through
    // fromMemory.
    EXPECT_EQ(r.result, fromMemory);
    EXPECT_EQ(MaxDiff(FromDib(fromMemory), Known(9, 4, 40)), 0);
    // Half of the data still has a valid signature, so the reader starts decoding and runs out on
    // the way. It must then return 0 and not a partly filled image, unlike the GIF reader, which
    // fills the rest with index 0.
    r.memorySize = LONG(bytes.size() / 2);
    EXPECT_EQ(ImageFileReadPng(&r), 0u);
    GlobalFree(fromMemory);
    GlobalFree(rgb);
}

}  // namespace
