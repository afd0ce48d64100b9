// The display lookup-table classes and the DICOM LUT reader; LUT files come
// from DCMTK's dcmmklut and dump2dcm.
#include <gtest/gtest.h>

#include <cmath>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3istream.h"

#include <istream>
#include <memory>
#include "kivra/image/CLut.h"
#include "kivra/pixels/LutResources.h"
#include "drawimage_util.h"

// SetRamp runs linearly from outStart at 100 to outEnd at 200 and holds the end values outside. At
// 150 the rising ramp gives 127.5, rounded up to 128, while the falling one gives 127, which is
// 255 - 128. With outputs -40 and 400 an unclamped ramp would give 180; clamping the ends first
// gives 128.
TEST(LutRules, RampRoundsToNearestAndFallsWhenInverted) {
    struct Case {
        int outStart, outEnd;
        int value, expected;
    } cases[] = {
        {0, 255, 99, 0},    {0, 255, 100, 0},  {0, 255, 150, 128}, {0, 255, 200, 255},   {0, 255, 201, 255},
        {255, 0, 150, 127}, {255, 0, 99, 255}, {255, 0, 201, 0},   {-40, 400, 150, 128},  // outputs are clamped to 0..255 first
    };
    for (const Case& c : cases) {
        CLut lut(256);
        lut.SetRamp(0, 100, 200, c.outStart, c.outEnd);
        EXPECT_EQ(lut.Bytes()[c.value], c.expected) << c.outStart << ".." << c.outEnd << " at " << c.value;
    }
    // A table that starts at a negative stored value.
    CLut lut(11);
    // The first argument is the stored value of byte 0, so byte i belongs to value i - 5: byte 5
    // is value 0, half way up the ramp from -5 to 5, and holds 50.
    lut.SetRamp(-5, -5, 5, 0, 100);
    EXPECT_EQ(lut.Bytes()[0], 0);
    EXPECT_EQ(lut.Bytes()[5], 50);
    EXPECT_EQ(lut.Bytes()[10], 100);
}

TEST(LutRules, LinearWidthOneIsAThresholdAndSigmoidIsCentred) {
    CLut lut(256);
    // With width 1 the two bounds of the DICOM linear function, centre - 0.5 -/+ (width - 1) / 2,
    // both fall on 99.5. No slope is left between them: 99 gets the lowest output and 100 the
    // highest, and a formula dividing by width - 1 would divide by zero.
    lut.SetLinear(0, 255, 1.0f, 0.0f, 100.0f, 1.0f, 0, 255);
    EXPECT_EQ(lut.Bytes()[99], 0);
    EXPECT_EQ(lut.Bytes()[100], 255);  // x > centre - 0.5
    // The DICOM SIGMOID function with the window centre 50 and width 100.
    CLut sig(101);
    sig.SetSigmoid(0, 0, 100, 0, 255, 4.0f);
    // The curve does not reach the output ends inside its window: value 0 gives 255 / (1 + e^2),
    // about 30, value 50 gives 127.5 and value 100 about 225.
    for (int x : {0, 25, 50, 75, 100})
        EXPECT_NEAR(sig.Bytes()[x], 255.0 / (1 + std::exp(-4.0 * (x - 50) / 100.0)), 1.0) << x;
}

TEST(LutRules, TableTakesHighBytesIntoTheOutputRange) {
    const WORD entries[4] = {0x0000, 0x4000, 0x8000, 0xFF00};
    CLut lut(6);
    // Value 9 lies before the table and takes its first entry; 14 lies past it and takes the last
    // one. In between, value 12 is entry 12 - 10 = 2, 0x8000, and its high byte 0x80 is the output
    // because the range is the full 0..255.
    lut.SetTable(entries, 4, 10, 9, 0, 0, 0, 255);  // values 9..14, table from 10
    const BYTE expected[6] = {0x00, 0x00, 0x40, 0x80, 0xFF, 0xFF};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lut.Bytes()[i], expected[i]) << i;
    lut.SetTable(entries, 4, 10, 10, 0, 0, 255, 55);  // inverted into 55..255
    EXPECT_EQ(lut.Bytes()[0], 255);
    EXPECT_EQ(lut.Bytes()[3], 55);
    CRGBLut rgb;
    rgb.SetTable(entries, 4, 0, 0, 0, 0, 0, 255);
    // The three colour planes lie one after another, 256 bytes each, and a gray table has to fill
    // them alike.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(rgb.Bytes()[256 * p + 2], 0x80) << "plane " << p;
}

TEST(LutRules, QuadLutMapsTheColourTableAndDarkens) {
    // RGBQUAD lists blue, green, red, reserved, so the first colour is red 200, green 100, blue
    // 40, and its reserved 7 must come out as 0.
    const RGBQUAD source[2] = {{40, 100, 200, 7}, {0, 0, 255, 0}};
    CRGBQuadPtrLut lut(source, 2);
    lut.SetRamp(0, 0, 255, 0, 255);
    // The pointer is taken once and read again after Darken, which therefore has to change the
    // table in place. It leaves a quarter of each colour: 200, 100 and 40 become 50, 25 and 10.
    const auto* out = static_cast<const RGBQUAD*>(lut.GetTable());
    EXPECT_EQ(out[0].rgbRed, 200);
    EXPECT_EQ(out[0].rgbReserved, 0);
    lut.Darken();
    EXPECT_EQ(out[0].rgbRed, 50);
    EXPECT_EQ(out[0].rgbGreen, 25);
    EXPECT_EQ(out[0].rgbBlue, 10);
}

TEST(LutResources, FiveTablesFollowTheirColourPoints) {
    struct Point {
        int table, entry;
        uint32_t rgb;
    } points[] = {
        {1, 0, 0x000000},   {1, 128, 0xFF0000}, {1, 255, 0xFFFFFF}, {1, 191, 0xFF7E00}, {2, 0, 0xFF00FF},
        {2, 51, 0x0000FF},  {2, 102, 0x00FFFF}, {2, 153, 0x00FF00}, {2, 204, 0xFFFF00}, {2, 255, 0xFF0000},
        {3, 85, 0xFF0000},  {3, 170, 0xFFFF00}, {3, 255, 0xFFFFFF}, {4, 64, 0x0000FF},  {4, 96, 0x00FFFF},
        {4, 128, 0x00FF00}, {4, 192, 0xFFFF00}, {5, 0, 0x000000},   {5, 50, 0x0000FF},  {5, 51, 0x000000},
        {5, 255, 0xFFFFFF},
    };
    for (const Point& p : points) {
        const BYTE* t = FindLutResource(PseudoColorLutName(p.table));
        ASSERT_NE(t, nullptr);
        // Entries are four bytes, blue first, so byte 2 is shifted to the top to compare with the
        // 0xRRGGBB numbers above.
        const BYTE* q = t + 4 * p.entry;
        EXPECT_EQ(uint32_t(q[2] << 16 | q[1] << 8 | q[0]), p.rgb) << p.table << " entry " << p.entry;
    }
    EXPECT_EQ(PseudoColorLutName(6), nullptr);
    // The compiled tables are the resource files.
    for (int n = 1; n <= 5; ++n) {
        std::ifstream f(std::string(ORVO_SOURCE_DIR) + "/resources/luts/" + PseudoColorLutName(n) + ".lut",
                        std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // A missing file gives an empty vector and stops here; the memcmp below would otherwise
        // read past its end.
        ASSERT_EQ(bytes.size(), 1024u);
        EXPECT_EQ(std::memcmp(bytes.data(), FindLutResource(PseudoColorLutName(n)), 1024), 0);
    }
}

namespace {

// The first VOI LUT item of a file.
DC3ListofAttributes* VoiItem(DC3ListofAttributes& ds) {
    // dynamic_cast gives null both for an absent attribute and for one of another class, so a file
    // without the sequence returns nullptr. The result points into ds and must not be used after
    // it.
    auto* seq = dynamic_cast<DC3SequenceOfItems*>(ds.FindAttribute(DC3Tag(0x0028, 0x3010)));
    return seq && seq->FirstItem() ? seq->FirstItem()->dataSet : nullptr;
}

}  // namespace

TEST(LutTable, ReadsDcmmklutTablesAndNormalises) {
    if (!dibtest::HaveTool("/usr/bin/dcmmklut")) GTEST_SKIP() << "dcmmklut missing";
    struct Case {
        const char* options;
        int count, first, bits, shift;
    } cases[] = {
        {"-b 12 -e 4096 -f 0", 4096, 0, 12, 4},
        {"-b 8 -e 256 -f 10", 256, 10, 8, 8},
        {"-b 16 -e 1024 -f 5 +Du", 1024, 5, 16, 0},
    };
    const std::string dir = dibtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = dir + "/lut.dcm";
        std::remove(path.c_str());
        ASSERT_EQ(dibtest::Run(std::string("/usr/bin/dcmmklut ") + c.options + " " + path), 0);
        DC3ListofAttributes ds;
        ASSERT_EQ(ReadDicomFile(path.c_str(), &ds), 1);
        DC3ListofAttributes* item = VoiItem(ds);
        ASSERT_NE(item, nullptr);
        // Large values stay in the file: they are read through a stream on it.
        std::unique_ptr<DC3ifstream> stream = OpenDataSetStream(path.c_str());
        ASSERT_NE(stream, nullptr);
        CLutTable t;
        // The last argument asks for entries scaled to 16 bits, and the result is the shift used,
        // 16 - bits. For 12 bits the largest entry 4095 is held as 4095 << 4 = 65520, which the
        // last check shifts back.
        EXPECT_EQ(t.Read(stream.get(), item->FindAttribute(DC3Tag(0x0028, 0x3002)),
                         item->FindAttribute(DC3Tag(0x0028, 0x3006)), false, true),
                  c.shift);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.firstMapped, c.first);
        EXPECT_EQ(t.bits, c.bits);
        // A gamma 1 table rises from 0 to its largest value.
        EXPECT_EQ(t.entries.front(), 0);
        EXPECT_EQ(t.entries.back() >> c.shift, (1 << c.bits) - 1);
    }
}

TEST(LutTable, DescriptorsThatLieAreBounded) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    struct Case {
        const char* name;
        // Entry count, first mapped value and bits per entry. A count of 65,536 does not fit into
        // 16 bits, so 0 stands for it.
        const char* descriptor;
        const char* data;
        int count;
        std::vector<int> firstEntries;
        int last;
    } cases[] = {
        // Four words for a descriptor of 10: the last value repeats.
        {"short", "10\\0\\16", "100\\200\\300\\400", 10, {100, 200, 300, 400, 400}, 400},
        // 0 entries means 65,536.
        {"zero-count", "0\\0\\16", "1\\2", 65536, {1, 2, 2}, 2},
        // 8-bit entries packed two per word: low byte first.
        {"packed", "4\\0\\8", "0x0201\\0x0403", 4, {1, 2, 3, 4}, 4},
        {"too-few-values", "4\\0", "1\\2\\3\\4", 0, {}, 0},
    };
    const std::string dir = dibtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = c.data;
        std::string words;
        // Each value is rewritten in decimal; base 0 lets stoi read the 0x prefix, so 0x0201
        // becomes 513. After the last value p is size + 1, which ends the loop.
        for (size_t p = 0; p <= data.size();) {
            size_t q = data.find('\\', p);
            if (q == std::string::npos) q = data.size();
            const std::string v = data.substr(p, q - p);
            if (!words.empty()) words += "\\";
            words += std::to_string(std::stoi(v, nullptr, 0));
            p = q + 1;
        }
        const std::string path = drawtest::MakeDicom(
            dir, c.name,
            std::string("(0028,3010) SQ (Sequence with undefined length #=1)\n(fffe,e000) na (Item with undefined "
                        "length #=2)\n") +
                "(0028,3002) US " + c.descriptor + "\n(0028,3006) US " + words +
                "\n(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n");
        ASSERT_FALSE(path.empty());
        DC3ListofAttributes ds;
        ASSERT_EQ(ReadDicomFile(path.c_str(), &ds), 1);
        DC3ListofAttributes* item = VoiItem(ds);
        ASSERT_NE(item, nullptr);
        CLutTable t;
        // These few words are read without a stream. With scaling off the entries keep their
        // stored values, so 100 is compared with 100.
        t.Read(nullptr, item->FindAttribute(DC3Tag(0x0028, 0x3002)), item->FindAttribute(DC3Tag(0x0028, 0x3006)), false,
               false);
        ASSERT_EQ(t.count, c.count);
        ASSERT_EQ(t.entries.size(), size_t(c.count));
        for (size_t i = 0; i < c.firstEntries.size(); ++i) EXPECT_EQ(t.entries[i], c.firstEntries[i]) << i;
        // back() on an empty vector is undefined, and the descriptor of two values leaves no
        // entries.
        if (c.count) {
            EXPECT_EQ(t.entries.back(), c.last);
        }
    }
}
