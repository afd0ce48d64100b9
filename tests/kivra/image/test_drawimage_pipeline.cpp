// Display pipeline paths beyond the plain window: palette colour images
// against DCMTK, VOI LUTs made by dcmmklut, pseudo-colour tables, mask
// polygons and bands, and mask subtraction of a multi-frame sequence.
#include <gtest/gtest.h>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/LutResources.h"
#include "drawimage_util.h"

using drawtest::Colour;
using drawtest::Pixel;

namespace {

// Palette data: entry i of channel c, 16 bits.
int PaletteEntry(int c, int i, int count) {
    // Red rises from 0 to 65535 and green falls, while blue jumps from entry to entry, so an index
    // that is off by one shows up clearly. With 256 entries, entry 1 is 257, 65278, 7919. The
    // count must be at least 2 because of the division.
    const int t = i * 65535 / (count - 1);
    return c == 0 ? t : c == 1 ? 65535 - t : (i * 7919) % 65536;
}

// Writes one file of table words per channel and returns the dump text that refers to them. The
// files must still be there when the caller turns the dump into a DICOM file.
std::string PaletteDump(const std::string& dir, const std::string& name, int count, int first) {
    std::string dump;
    for (int c = 0; c < 3; ++c) {
        std::vector<int> entries;
        for (int i = 0; i < count; ++i) entries.push_back(PaletteEntry(c, i, count));
        const std::vector<uint8_t> words = drawtest::Words(entries);
        const std::string raw = dir + "/" + name + "_lut" + std::to_string(c);
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size()));
        // The descriptor gives the entry count, the first mapped value and the entry width. A
        // count of 65536 does not fit an unsigned short and is written as 0, hence the remainder.
        dump += "(0028,110" + std::to_string(1 + c) + ") US " + std::to_string(count % 65536) + "\\" +
                std::to_string(first) + "\\16\n";
        dump += "(0028,120" + std::to_string(1 + c) + ") OW =" + raw + "\n";
    }
    return dump;
}

}  // namespace

TEST(DrawImagePalette, PaletteImagesShowDcmtkColours) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    struct Case {
        const char* name;
        // The 16-bit table covers 100 to 4195, while the pixels run from 0 to 4300 and so leave it
        // at both ends.
        int bits, count, first, maxValue;
    } cases[] = {
        {"pal8", 8, 256, 0, 255}, {"pal16", 16, 4096, 100, 4300},  // values below and above the table too
    };
    const std::string dir = dibtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int side = 32;
        std::vector<uint8_t> pixels;
        std::vector<int> values;
        // Spreads the 1024 pixels evenly from 0 to exactly maxValue.
        for (int i = 0; i < side * side; ++i) values.push_back(i * c.maxValue / (side * side - 1));
        if (c.bits == 8)
            for (int v : values) pixels.push_back(uint8_t(v));
        else pixels = drawtest::Words(values);
        const std::string header =
            "(0028,0002) US 1\n(0028,0004) CS [PALETTE COLOR]\n(0028,0010) US 32\n(0028,0011) US 32\n"
            "(0028,0100) US " +
            std::to_string(c.bits) + "\n(0028,0101) US " + std::to_string(c.bits) + "\n(0028,0102) US " +
            std::to_string(c.bits - 1) + "\n(0028,0103) US 0\n";
        const std::string path = drawtest::MakeDicom(dir, c.name, header + PaletteDump(dir, c.name, c.count, c.first),
                                                     pixels, c.bits == 8 ? "OB" : "OW");
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(dibtest::Run(std::string(drawtest::kDcm2Pnm) + " --write-raw-pnm " + path + " " + dir + "/p.ppm"), 0);
        dibtest::Pnm ref;
        ASSERT_TRUE(dibtest::ReadPnm(dir + "/p.ppm", &ref));
        ASSERT_EQ(ref.channels, 3);

        CDrawImage image;
        ASSERT_TRUE(image.Load(path.c_str()));
        EXPECT_FALSE(image.IsGray());
        image.BuildDisplay(0);
        // Without a separate display bitmap the image itself is what is shown, so both outcomes go
        // through the same comparison.
        const CDibSectionLite& shown = image.GetDisplayDib() ? *image.GetDisplayDib() : image;
        // A 4096-entry palette cannot be held in the 256-entry colour table of an 8-bit DIB, so
        // the display must be true colour.
        if (c.bits == 16) {
            EXPECT_EQ(shown.GetBitCount(), 24);
        }
        int bad = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint32_t ours = Colour(shown, x, y);
                const uint32_t theirs = ref.At(x, y);
                for (int s = 0; s < 24; s += 8) {
                    const int a = int((ours >> s) & 0xFF), b = int((theirs >> s) & 0xFF);
                    // The counter moves only when a channel is off by more than 1. It counts every
                    // such channel, but only the first five are reported in detail.
                    if (std::abs(a - b) > 1 && bad++ < 5)
                        ADD_FAILURE() << x << "," << y << " value " << values[size_t(y * side + x)] << std::hex
                                      << " ours " << ours << " dcmtk " << theirs;
                }
            }
        EXPECT_EQ(bad, 0);
    }
}

TEST(DrawImageVoiLut, DcmmklutTableShowsLikeDcmtk) {
    if (!drawtest::HaveDcmtk() || !dibtest::HaveTool("/usr/bin/dcmmklut")) GTEST_SKIP() << "DCMTK tools missing";
    const std::string dir = dibtest::TempDir();
    const std::string path = dir + "/voi.dcm";
    struct Case {
        const char* options;
    } cases[] = {{"-b 12 -e 4001 -f 0 +Cg 2.2"}, {"-b 16 -e 2000 -f 500"}, {"-b 8 -e 256 -f 1000 +Cg 0.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Removes the output of the case before, so a dcmmklut run that writes nothing cannot be
        // hidden by an older file.
        std::remove(path.c_str());
        ASSERT_EQ(dibtest::Run(std::string("/usr/bin/dcmmklut +Fi ") + drawtest::kPydicomFiles + "MR_small.dcm " +
                               c.options + " " + path),
                  0);
        ASSERT_EQ(
            dibtest::Run(std::string(drawtest::kDcm2Pnm) + " --write-raw-pnm +Wl 1 " + path + " " + dir + "/v.pgm"), 0);
        dibtest::Pnm ref;
        ASSERT_TRUE(dibtest::ReadPnm(dir + "/v.pgm", &ref));
        CDrawImage image;
        ASSERT_TRUE(image.Load(path.c_str()));
        // Tables are numbered from 1, like the +Wl 1 given to dcm2pnm above, and 0 means that none
        // is active. The file has a single table, so asking for number 2 below falls back to 0.
        image.SetActiveVoiLut(1);
        ASSERT_TRUE(image.VoiLutActive());
        EXPECT_EQ(image.GetActiveVoiLut(), 1);
        image.BuildDisplay(0);
        ASSERT_NE(image.GetDisplayDib(), nullptr);
        int bad = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const int a = int(Pixel(*image.GetDisplayDib(), x, y)), b = int(ref.At(x, y));
                if (std::abs(a - b) > 1 && bad++ < 5) ADD_FAILURE() << x << "," << y << " ours " << a << " dcmtk " << b;
            }
        EXPECT_EQ(bad, 0);
        // A VOI LUT that does not exist switches it off.
        image.SetActiveVoiLut(2);
        EXPECT_FALSE(image.VoiLutActive());
        EXPECT_EQ(image.GetActiveVoiLut(), 0);
    }
}

TEST(DrawImagePseudoColour, TableNumberPicksTheColourTable) {
    CDrawImage image;
    ASSERT_TRUE(image.Load((drawtest::kPydicomFiles + "MR_small.dcm").c_str()));
    struct Case {
        // The number need not be whole. 0.5 does not reach table 1 and 6 is past the last one, so
        // both leave the gray ramp in place.
        float parameter;
        const char* table;  // null: the gray table stays
    } cases[] = {{3.7f, "BLACKBODY"}, {1.0f, "HOTIRON"}, {5.0f, "FIVERAMP"}, {6.0f, nullptr}, {0.5f, nullptr}};
    image.SetLutType(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        image.SetLutParameter(c.parameter);
        // A new parameter shows only after the display is built again, so the colour table is
        // fetched afresh in each round.
        image.BuildDisplay(0);
        ASSERT_NE(image.GetDisplayDib(), nullptr);
        const RGBQUAD* table = DibColorTable(image.GetDisplayDib()->GetInfo());
        const BYTE* want = c.table ? FindLutResource(c.table) : nullptr;
        // Steps of 17 probe 16 entries, including both ends, 0 and 255.
        for (int i = 0; i < 256; i += 17) {
            const RGBQUAD q = table[i];
            if (want) EXPECT_EQ(std::memcmp(&q, want + 4 * i, 4), 0) << i;
            else EXPECT_TRUE(q.rgbRed == i && q.rgbGreen == i && q.rgbBlue == i) << i;
        }
    }
}

TEST(DrawImageMask, OutsideThePolygonShowsAQuarter) {
    CDrawImage image;
    ASSERT_TRUE(image.Load((drawtest::kPydicomFiles + "MR_small.dcm").c_str()));
    image.BuildDisplay(0);
    // A copy, because the next BuildDisplay makes the masked picture that is compared with this
    // one.
    CDibSectionLite plain(*image.GetDisplayDib());
    const POINT square[4] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
    image.SetMaskPolygon(square, 4);
    image.SetMaskType(1);
    image.SetShowMasked(true);
    image.BuildDisplay(0);
    const CDibSectionLite& masked = *image.GetDisplayDib();
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            // The right and bottom edges of the polygon are exclusive: column 39 is inside, column
            // 40 is not. Outside, a gray value is shifted right by two, so 200 shows as 50.
            const bool inside = x >= 10 && x < 40 && y >= 10 && y < 40;
            const uint32_t want = inside ? Pixel(plain, x, y) : Pixel(plain, x, y) >> 2;
            ASSERT_EQ(Pixel(masked, x, y), want) << x << "," << y;
        }
}

TEST(DrawImageMask, BandRunsBetweenTheLineAndThePoint) {
    CDrawImage image;
    ASSERT_TRUE(image.NewImage(64, 64, 8));
    // The line gives one edge of the band at y = 10 and the point the opposite edge at y = 40. The
    // band covers the full width of the image, with 64 as its exclusive right edge, and its
    // corners start on the line.
    image.SetMaskBandLine(POINT{0, 10}, POINT{63, 10});
    image.SetMaskBandPoint(POINT{20, 40});
    image.SetMaskType(2);
    ASSERT_TRUE(image.MaskPolygonPresent());
    const std::vector<POINT> expected = {{0, 10}, {0, 40}, {64, 40}, {64, 10}};
    ASSERT_EQ(image.MaskPolygon().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(image.MaskPolygon()[i].x, expected[i].x) << i;
        EXPECT_EQ(image.MaskPolygon()[i].y, expected[i].y) << i;
    }
    // Half the active area: the band ends halfway.
    image.SetMaskBandActiveArea(0.5f, 1.0f);
    // 10 + 0.5 * (40 - 10) = 25. The edge on the line does not move.
    EXPECT_EQ(image.MaskPolygon()[1].y, 25);
    // A band reaching far below the image ends at the largest coordinate, never wraps above it.
    image.SetMaskBandActiveArea(-1000.0f, 1.0f);
    image.SetMaskBandPoint(POINT{20, 2000000000});
    ASSERT_EQ(image.MaskPolygon().size(), 4u);
    // Only the far edge is limited; the near one stays on the line.
    EXPECT_EQ(image.MaskPolygon()[0].y, 10);
    EXPECT_EQ(image.MaskPolygon()[1].y, INT32_MAX);
    // Line and point in one place: no band.
    image.SetMaskBandPoint(POINT{20, 40});
    // A line without length has no direction, so no polygon can be drawn from it.
    image.SetMaskBandLine(POINT{20, 40}, POINT{20, 40});
    EXPECT_FALSE(image.MaskPolygonPresent());
}

namespace {

// Three 16 x 16 8-bit frames of an XA sequence with a mask subtraction item.
std::string XaSequence(const std::string& dir, const char* name, const char* operation, std::vector<int>* frame3) {
    // Frames 1 and 2 are flat at 100 and 104, so their average, the mask, is 102. Frame 3 repeats
    // the values 99 to 107. They are appended to frame3, which must be empty on entry for its
    // indices to match the pixels.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 256; ++i) pixels.push_back(100);
    for (int i = 0; i < 256; ++i) pixels.push_back(104);
    for (int i = 0; i < 256; ++i) {
        const int v = 102 + (i % 9) - 3;  // differences -3 .. +5 from the mask 102
        frame3->push_back(v);
        pixels.push_back(uint8_t(v));
    }
    // The subtraction item names frames 1 and 2 as the mask. The operation is left to the caller,
    // so one builder serves both AVG_SUB and TID.
    return drawtest::MakeDicom(
        dir, name,
        std::string("(0008,0016) UI [1.2.840.10008.5.1.4.1.1.12.1]\n(0028,0008) IS [3]\n") +
            drawtest::GrayHeader(16, 16, 8, false) +
            "(0028,6100) SQ (Sequence with undefined length #=1)\n(fffe,e000) na (Item with undefined length #=2)\n"
            "(0028,6101) CS [" +
            operation +
            "]\n(0028,6110) US 1\\2\n"
            "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n",
        pixels, "OB");
}

}  // namespace

TEST(DrawImageSubtraction, AverageMaskIsSubtractedThroughTheTwoSidedRamp) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    const std::string dir = dibtest::TempDir();
    std::vector<int> frame3;
    const std::string path = XaSequence(dir, "xa", "AVG_SUB", &frame3);
    ASSERT_FALSE(path.empty());
    CDrawImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    EXPECT_TRUE(image.IsMultiFrame());
    EXPECT_TRUE(image.SubtractionPresent());
    ASSERT_EQ(image.MaskFrames().size(), 2u);
    // Multi-frame files keep their stream; a frame keeps the ROI and the data set.
    EXPECT_NE(image.GetInputStream(), nullptr);
    // Set before LoadFrame to show that changing the frame does not reset it. The data set pointer
    // is remembered for the same reason: it must be the same object afterwards, not an equal copy.
    image.SetRoi(RECT{2, 3, 9, 12}, false);
    DC3ListofAttributes* dataSet = image.GetAttributeList();
    // Frames count from 1, so this is the last of the three, and its first pixel is 99.
    ASSERT_TRUE(image.LoadFrame(3));
    EXPECT_EQ(image.CurrentFrame(), 3);
    EXPECT_EQ(image.GetAttributeList(), dataSet);
    EXPECT_EQ(image.GetRoi().left, 2);
    EXPECT_EQ(image.GetRoi().bottom, 12);
    EXPECT_EQ(Pixel(image, 0, 0), uint32_t(frame3[0]));
    image.SetShowMaskSubtraction(true);
    image.BuildDisplay(0);
    ASSERT_NE(image.GetDisplayDib(), nullptr);
    // Bits Stored 8: differences within +-16 use the ranges -16 and +16; 0 shows
    // at 176/255 of the output, the ends of the ranges at 0 and 255.
    for (int i = 0; i < 256; ++i) {
        // The two sides of the ramp have different slopes. A difference of -3 gives 176 * 13 / 16
        // = 143, and +5 gives 176 + 79 * 5 / 16, about 200.7. Both sides meet at 176 for a
        // difference of 0.
        const int d = frame3[size_t(i)] - 102;
        const double want = d <= 0 ? 176.0 * (d + 16) / 16.0 : 176.0 + (255.0 - 176.0) * d / 16.0;
        EXPECT_NEAR(double(Pixel(*image.GetDisplayDib(), i % 16, i / 16)), want, 1.0) << "difference " << d;
    }
    // TID is read but not shown.
    std::vector<int> unused;
    CDrawImage tid;
    ASSERT_TRUE(tid.Load(XaSequence(dir, "tid", "TID", &unused).c_str()));
    // The operation is recognised as number 2, yet the image reports no subtraction to show.
    EXPECT_EQ(tid.MaskOperation(), 2);
    EXPECT_FALSE(tid.SubtractionPresent());
}

TEST(DrawImageSharpness, SharpenedCopyIsShownUntilLevelZero) {
    CDrawImage image;
    ASSERT_TRUE(image.Load((drawtest::kPydicomFiles + "MR_small.dcm").c_str()));
    EXPECT_EQ(image.GetInputStream(), nullptr);  // one frame: closed after loading
    image.BuildDisplay(0);
    // Copied because this bitmap is gone once the sharpness changes: SetSharpness drops the
    // display, and it stays null until the next BuildDisplay.
    CDibSectionLite plain(*image.GetDisplayDib());
    image.SetSharpness(4);
    EXPECT_EQ(image.GetDisplayDib(), nullptr);
    image.BuildDisplay(0);
    int differing = 0;
    // The outermost rows and columns are left out of the count.
    for (int y = 1; y < image.Height() - 1; ++y)
        for (int x = 1; x < image.Width() - 1; ++x)
            differing += Pixel(*image.GetDisplayDib(), x, y) != Pixel(plain, x, y);
    EXPECT_GT(differing, 100);
    image.SetSharpness(0);
    image.BuildDisplay(0);
    // Level 0 must bring back exactly the first picture, which shows that sharpening left the
    // stored pixels alone.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) ASSERT_EQ(Pixel(*image.GetDisplayDib(), x, y), Pixel(plain, x, y));
}

// Gray images below 8 bits window their colour table.
TEST(DrawImageWindow, OneBitGrayImageWindowsItsColourTable) {
    CDrawImage image;
    ASSERT_TRUE(image.NewImage(16, 4, 1));
    // Points into the image's own bits, so setting pixel (3, 0) to 1 changes the image directly.
    // This has to happen before the display is built.
    DibRows rows(image.GetInfo(), image.GetBits());
    DibSetSubPixel(rows.row(0), 3, 1, 1);
    image.SetInvertedVoi(true);
    image.BuildDisplay(0);
    ASSERT_NE(image.GetDisplayDib(), nullptr);
    // Inversion swaps the two table entries: the pixel set to 1 shows black, and its neighbour,
    // still 0, shows white.
    EXPECT_EQ(drawtest::Colour(*image.GetDisplayDib(), 3, 0), 0x000000u);
    EXPECT_EQ(drawtest::Colour(*image.GetDisplayDib(), 4, 0), 0xFFFFFFu);
}
