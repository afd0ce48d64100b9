// Lookup tables, windows, 16-bit searches and two-image operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibLut.h"

using dibtest::TestDib;

// Drives each table builder with edges whose results can be worked out by hand. One buffer t
// serves all the ramps and the sigmoid, so each build must overwrite the entries checked after it.
TEST(LutBuild, RampLinearAndSigmoidEdges) {
    BYTE t[256];
    LutBuildRamp(t, 256, 0, 100, 200, 0, 255);
    EXPECT_EQ(t[99], 0);
    EXPECT_EQ(t[100], 0);
    // The middle of the window lands on (150 - 100) / 100 x 255 = 127.5, and the ramp rounds this
    // up. The sigmoid further down truncates the same 127.5 to 127.
    EXPECT_EQ(t[150], 128);
    EXPECT_EQ(t[200], 255);
    EXPECT_EQ(t[255], 255);
    // With the low edge above the high one, the output runs downwards: values up to 100 take
    // outHigh and values from 200 on take outLow.
    LutBuildRamp(t, 256, 0, 200, 100, 0, 255);  // inverted window
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[100], 255);
    EXPECT_EQ(t[200], 0);
    EXPECT_EQ(t[255], 0);
    LutBuildRamp(t, 256, 0, 50, 50, 10, 300);  // a step; outHigh lowered to 255
    // Equal edges leave no slope to divide by. Values below the edge get outLow and the edge
    // itself already belongs to the high side.
    EXPECT_EQ(t[49], 10);
    EXPECT_EQ(t[50], 255);

    // The buffer is longer than the table and prefilled with 7, so that a write past the last
    // value 255 would show at entry 256.
    std::vector<BYTE> lin(300, 7);
    // Centre 128 and width 256 put the DICOM thresholds at 0 and 255, where the function reduces
    // to the identity: 128 gives ((128 - 127.5) / 255 + 0.5) x 255 = 128.
    LutBuildLinear(lin.data(), 300, 0, 255, 1.0f, 0.0f, 128.0f, 256.0f, 0, 255);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(lin[v], v);
    EXPECT_EQ(lin[256], 7);  // beyond last: untouched

    // DICOM PS3.3 C.11.2.1.3.1 sigmoid with its factor 4, truncated.
    LutBuildSigmoid(t, 101, 0, 0, 100, 0, 255, 4.0f);
    EXPECT_EQ(t[50], 127);
    for (int v = 0; v <= 100; ++v) ASSERT_EQ(t[v], int(255 / (1 + std::exp(-4.0 * (v - 50) / 100)))) << v;
}

namespace {

// DICOM PS3.3 C.11.2.1.2 linear VOI function to 0..255, rounded to nearest.
int DicomLinear(double x, double c, double w) {
    // The two threshold tests come first and, for a width of 1, cover every x between them, so the
    // division by w - 1 below is reached just for widths above 1.
    if (x <= c - 0.5 - (w - 1) / 2) return 0;
    if (x > c - 0.5 + (w - 1) / 2) return 255;
    // For centre 40 and width 80 the thresholds are 0 and 79. Then x = 40 gives (0.5 / 79 + 0.5) x
    // 255 = 129.1, and adding 0.5 before the cut to int yields 129.
    return int(((x - (c - 0.5)) / (w - 1) + 0.5) * 255 + 0.5);
}

// One VOI window in stored sample values. isSigned tells how the 16 bits of a sample are read, so
// a negative centre needs it set and a centre above 32767 needs it clear.
struct WindowCase {
    bool isSigned;
    int center, width;
};

// Values around both edges of the window and well outside it.
std::vector<int> EdgeValues(const WindowCase& c) {
    // Floor and ceil push the edges outwards when they fall on a half. Centre 40000 with width
    // 3001 has edges 38499.5 and 41499.5, which become 38499 and 41500. Dividing by 2.0 keeps that
    // half.
    int lower = int(std::floor(c.center - 0.5 - (c.width - 1) / 2.0));
    int upper = int(std::ceil(c.center - 0.5 + (c.width - 1) / 2.0));
    std::vector<int> v;
    // Three steps to either side of both edges catch a comparison that is off by one or has < in
    // place of <=.
    for (int d = -3; d <= 3; ++d) v.push_back(lower + d), v.push_back(upper + d);
    v.push_back(c.center);
    // The ends of the sample type are in the list, so the range search returns the full 65536
    // values and the lookup table covers every pattern.
    v.push_back(c.isSigned ? -32768 : 0);
    v.push_back(c.isSigned ? 32767 : 65535);
    // Nine points spread over the slope. In a window of width 2 they all collapse onto the lower
    // edge, and such duplicates do no harm.
    for (int k = 1; k < 10; ++k) v.push_back(lower + (upper - lower) * k / 10);
    return v;
}

// Even widths give whole-number edges and the odd 3001 gives halves. Centre 40000 would be
// negative if read signed, and width 2 is the narrowest window for which the DICOM formula still
// divides.
const WindowCase kWindows[] = {
    {false, 1000, 400}, {false, 40000, 3001}, {true, -600, 1500}, {true, 40, 80}, {true, 0, 2}};

}  // namespace

// The display path (linear VOI table over the stored range, then the 16 -> 8
// lookup) and the plain window both follow the DICOM function at the edges.
TEST(LutWindow, SixteenBitFollowsDicomLinearVoi) {
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(testing::Message() << "signed " << c.isSigned << " c " << c.center << " w " << c.width);
        std::vector<int> values = EdgeValues(c);
        // One row, and enough rows that large images take their own path.
        for (int rows : {1, 65536 / int(values.size()) + 1}) {
            // EdgeValues returns 26 values, so the second pass has 65536 / 26 + 1 = 2521 rows, or
            // 65546 pixels, just past the number of 16-bit patterns. Rows of 26 bytes also leave
            // two padding bytes in the 8-bit results.
            TestDib src(int(values.size()), rows, 16), viaTable(int(values.size()), rows, 8),
                viaWindow(int(values.size()), rows, 8);
            for (int y = 0; y < rows; ++y)
                for (size_t i = 0; i < values.size(); ++i) src.Set(int(i), y, uint16_t(values[i]));
            int lo = 0, hi = 0;
            DibMinMax16(src.info(), src.bits(), &lo, &hi, c.isSigned);
            // The table has one entry for each value from lo to hi inclusive, and entry 0 belongs
            // to lo. The same lo and hi must therefore go to both the builder and the lookup.
            std::vector<BYTE> table(size_t(hi - lo + 1));
            LutBuildLinear(table.data(), int(table.size()), lo, hi, 1.0f, 0.0f, float(c.center), float(c.width), 0,
                           255);
            Lut16To8(viaTable.info(), viaTable.bits(), src.info(), src.bits(), nullptr, 0, table.data(), lo, hi,
                     table.front(), table.back(), c.isSigned);
            // The window's edges as the display pipeline passes them to the plain ramp.
            int a = int(std::lround(c.center - 0.5 - (c.width - 1) / 2.0));
            // The plain ramp takes whole-number edges, and lround moves positive halves up:
            // 38499.5 and 41499.5 become 38500 and 41500. That shift is why its results are
            // allowed one grey level of difference while the table must match exactly.
            int b = int(std::lround(c.center - 0.5 + (c.width - 1) / 2.0));
            DibWindow(viaWindow.info(), viaWindow.bits(), src.info(), src.bits(), nullptr, a, b, 0, 255, c.isSigned);
            // The first and last rows are compared, so a large image that is not processed to its
            // end is noticed.
            for (int y : {0, rows - 1})
                for (size_t i = 0; i < values.size(); ++i) {
                    int want = DicomLinear(values[i], c.center, c.width);
                    EXPECT_EQ(int(viaTable.Get(int(i), y)), want) << values[i];
                    EXPECT_NEAR(int(viaWindow.Get(int(i), y)), want, 1) << values[i];
                    // The tolerance of one level does not extend to the flat parts: at or beyond
                    // the rounded edges the output must be pure black or white.
                    if (values[i] <= a) {
                        EXPECT_EQ(viaWindow.Get(int(i), y), 0u) << values[i];
                    }
                    if (values[i] >= b) {
                        EXPECT_EQ(viaWindow.Get(int(i), y), 255u) << values[i];
                    }
                }
            EXPECT_TRUE(viaTable.PaddingIntact());
            EXPECT_TRUE(viaWindow.PaddingIntact());
        }
    }
}

// DCMTK renders the same slice through the same window.
TEST(LutWindow, MatchesDcmtkWindowing) {
    if (!dibtest::HaveTool("/usr/bin/dump2dcm") || !dibtest::HaveTool("/usr/bin/dcm2pnm"))
        GTEST_SKIP() << "DCMTK tools missing";
    std::string dir = dibtest::TempDir();
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(testing::Message() << "signed " << c.isSigned << " c " << c.center << " w " << c.width);
        std::vector<int> values = EdgeValues(c);
        int n = int(values.size());
        TestDib src(n, 1, 16), ours(n, 1, 8);
        {
            // The inner block closes both streams at its end, which flushes px.raw and d.txt to
            // disk before dump2dcm reads them.
            std::ofstream raw(dir + "/px.raw", std::ios::binary);
            for (int i = 0; i < n; ++i) {
                src.Set(i, 0, uint16_t(values[size_t(i)]));
                uint16_t s = uint16_t(values[size_t(i)]);
                raw.write(reinterpret_cast<const char*>(&s), 2);
            }
            std::ofstream dump(dir + "/d.txt");
            // Describes a single row of 16-bit samples with all bits stored. Pixel representation
            // 1 marks them as signed, and MONOCHROME2 shows low values dark, so the rendering
            // needs no inversion to be compared with ours.
            dump << "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [1.2.3]\n"
                 << "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 1\n"
                 << "(0028,0011) US " << n << "\n(0028,0100) US 16\n(0028,0101) US 16\n"
                 << "(0028,0102) US 15\n(0028,0103) US " << (c.isSigned ? 1 : 0) << "\n"
                 << "(7fe0,0010) OW =" << dir << "/px.raw\n";
        }
        ASSERT_EQ(dibtest::Run("/usr/bin/dump2dcm -g " + dir + "/d.txt " + dir + "/t.dcm"), 0);
        ASSERT_EQ(dibtest::Run("/usr/bin/dcm2pnm --write-raw-pnm +Ww " + std::to_string(c.center) + " " +
                               std::to_string(c.width) + " " + dir + "/t.dcm " + dir + "/t.pgm"),
                  0);
        dibtest::Pnm ref;
        ASSERT_TRUE(dibtest::ReadPnm(dir + "/t.pgm", &ref));
        // The width is checked before any pixel is read from the reference, as the loop below
        // indexes it by our own n.
        ASSERT_EQ(ref.width, n);
        int lo = 0, hi = 0;
        DibMinMax16(src.info(), src.bits(), &lo, &hi, c.isSigned);
        std::vector<BYTE> table(size_t(hi - lo + 1));
        LutBuildLinear(table.data(), int(table.size()), lo, hi, 1.0f, 0.0f, float(c.center), float(c.width), 0, 255);
        Lut16To8(ours.info(), ours.bits(), src.info(), src.bits(), nullptr, 0, table.data(), lo, hi, table.front(),
                 table.back(), c.isSigned);
        // One grey level of tolerance leaves room for a different rounding in the other renderer.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(int(ours.Get(i, 0)), int(ref.At(i, 0)), 1) << values[size_t(i)];
    }
}

// The source counts from -2 to 12 while the tables cover 0 to 10, so one small image holds values
// below, inside, excluded from and above the table.
TEST(LutApply, DepthPairsAndExcludedRange) {
    TestDib src(5, 3, 16);
    src.Fill([](int x, int y) { return uint16_t(-2 + x + 5 * y); });  // -2 .. 12 signed
    BYTE table[11];
    for (int i = 0; i < 11; ++i) table[i] = BYTE(10 * i);

    TestDib d8(5, 3, 8);
    // The bytes 1 and 254 stand for values outside the table and differ from all its entries.
    // Exclusion of 5 to 6 takes precedence over the table, which would give 50 for the value 5.
    Lut16To8Excluding(d8.info(), d8.bits(), src.info(), src.bits(), nullptr, 0, table, 0, 10, 1, 254, 5, 6, TRUE);
    EXPECT_EQ(d8.Get(0, 0), 1u);    // -2 < first
    EXPECT_EQ(d8.Get(3, 0), 10u);   // 1
    EXPECT_EQ(d8.Get(2, 1), 0u);    // 5 excluded
    EXPECT_EQ(d8.Get(4, 2), 254u);  // 12 > last
    EXPECT_TRUE(d8.PaddingIntact());

    // Colour table addressed by value from its origin, padding range black, the
    // fourth byte of 32-bit pixels kept.
    std::vector<BYTE> colours(4 * 11);
    // Entries are four bytes wide in the order blue, green, red. Value 1 is stored as 1, 2, 3 and
    // reads back as 0x030201.
    for (int v = 0; v < 11; ++v)
        colours[4 * v] = BYTE(v), colours[4 * v + 1] = BYTE(2 * v), colours[4 * v + 2] = BYTE(3 * v);
    for (int bits : {24, 32}) {
        TestDib rgb(5, 3, bits);
        rgb.Fill([](int, int) { return 0xAB000000u; });
        // The outside arguments 0 and 10 are here values to look up in the colour table, not
        // output bytes: 12 is drawn in the colour of 10, which is 0x1E140A.
        Lut16ToRgbExcluding(rgb.info(), rgb.bits(), src.info(), src.bits(), nullptr, 0, colours.data(), 0, 10, 0, 10, 5,
                            5, TRUE);
        EXPECT_EQ(rgb.Get(3, 0) & 0xFFFFFF, 0x030201u);  // value 1
        EXPECT_EQ(rgb.Get(0, 0) & 0xFFFFFF, 0u);         // -2 -> low 0
        EXPECT_EQ(rgb.Get(2, 1) & 0xFFFFFF, 0u);         // 5 excluded
        EXPECT_EQ(rgb.Get(4, 2) & 0xFFFFFF, 0x1E140Au);  // 12 -> high 10
        if (bits == 32) {
            EXPECT_EQ(rgb.Get(3, 0) >> 24, 0xABu);
        }
        EXPECT_TRUE(rgb.PaddingIntact());
    }

    // Two rectangles in turn; the dispatcher picks 8 -> 8.
    TestDib g(5, 3, 8), gout(5, 3, 8);
    g.Fill([](int x, int) { return x; });
    BYTE inv[256];
    for (int i = 0; i < 256; ++i) inv[i] = BYTE(255 - i);
    RECT rects[2] = {{0, 0, 1, 3}, {4, 2, 5, 3}};
    LutApplyRects(gout.info(), gout.bits(), g.info(), g.bits(), rects, 2, inv, 0, 255, 0, 255, FALSE);
    EXPECT_EQ(gout.Get(0, 1), 255u);
    EXPECT_EQ(gout.Get(4, 2), 251u);
    // Column 4 holds 4 and would become 251 if written, but row 1 lies in neither rectangle, so
    // the destination keeps its 0.
    EXPECT_EQ(gout.Get(4, 1), 0u);
    EXPECT_TRUE(gout.PaddingIntact());

    // Sources of another width are stepped by their own stride.
    TestDib wide(9, 3, 8), narrow(5, 3, 8);
    // Nine and five byte rows pad to strides of 12 and 8, so using one stride for both images
    // would drift further off with each row. The value x + 10 y tells which pixel was really read.
    wide.Fill([](int x, int y) { return x + 10 * y; });
    LutApply8(narrow.info(), narrow.bits(), wide.info(), wide.bits(), nullptr, 0, inv);
    EXPECT_EQ(narrow.Get(4, 2), 255u - 24u);
    EXPECT_TRUE(narrow.PaddingIntact());
}

// Large images are mapped through a table of every 16-bit pattern; the result
// is the one small images get sample by sample.
TEST(LutApply, LargeImagesMapLikeSmallOnes) {
    std::vector<BYTE> bytes(3000);
    std::vector<WORD> words(3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i * 7 / 3), words[i] = WORD(0x1200 + i * 5);
    for (BOOL isSigned : {FALSE, TRUE}) {
        // The unsigned table runs from 30000 to 32999 and so crosses 32767, where a signed reading
        // would turn negative. The signed one crosses zero.
        const int first = isSigned ? -1500 : 30000, last = first + 2999;
        TestDib small(301, 1, 16), big(301, 300, 16);
        for (int x = 0; x < 301; ++x) {
            // Steps of 11 start 40 below the table: columns 1 to 3 fall short of first, column 4
            // is first + 4, column 276 is first + 2996, and the columns after it are past last.
            // Both end columns are replaced by the limits of the sample type.
            int v = first - 40 + x * 11;  // below, across and above the table
            if (x == 0) v = isSigned ? -32768 : 0;
            if (x == 300) v = isSigned ? 32767 : 65535;
            small.Set(x, 0, uint16_t(v));
            // All 300 rows repeat the small image's row. The 90300 samples exceed the 65536
            // patterns, yet any row can be compared with the single small one.
            for (int y = 0; y < 300; ++y) big.Set(x, y, uint16_t(v));
        }
        // Wraps the lookups in one signature, source first and destination second, so the same
        // comparison serves all of them.
        struct Op {
            const char* name;
            std::function<void(TestDib&, TestDib&)> run;
        };
        const Op ops[] = {
            {"Lut16To8",
             [&](TestDib& s, TestDib& d) {
                 Lut16To8(d.info(), d.bits(), s.info(), s.bits(), nullptr, 0, bytes.data(), first, last, 3, 250,
                          isSigned);
             }},
            {"Lut16To8Excluding",
             [&](TestDib& s, TestDib& d) {
                 Lut16To8Excluding(d.info(), d.bits(), s.info(), s.bits(), nullptr, 0, bytes.data(), first, last, 3,
                                   250, first + 100, first + 400, isSigned);
             }},
            {"Lut16To8Words",
             [&](TestDib& s, TestDib& d) {
                 Lut16To8Words(d.info(), d.bits(), s.info(), s.bits(), nullptr, 0, words.data(), first, last, 3, 250,
                               isSigned);
             }},
        };
        for (const Op& op : ops) {
            SCOPED_TRACE(testing::Message() << op.name << " signed " << isSigned);
            TestDib ds(301, 1, 8), db(301, 300, 8);
            op.run(small, ds);
            op.run(big, db);
            for (int x = 0; x < 301; ++x) {
                ASSERT_EQ(db.Get(x, 0), ds.Get(x, 0)) << x;
                ASSERT_EQ(db.Get(x, 299), ds.Get(x, 0)) << x;
            }
            EXPECT_TRUE(db.PaddingIntact());
        }
    }
}

TEST(Lut16, InvertMinMaxAndNormalise) {
    TestDib s(3, 2, 16), d(3, 2, 16);
    const int in[6] = {0, 4095, 1000, 5000, -3, 2048};
    for (int i = 0; i < 6; ++i) s.Set(i % 3, i / 3, uint16_t(in[i]));
    DibInvert16(d.info(), d.bits(), s.info(), s.bits(), nullptr, 0, 4095, TRUE);
    // Each result is 0 + 4095 - v, limited to that range: 1000 gives 3095, 5000 would give -905
    // and becomes 0, and -3 would give 4098 and becomes 4095.
    const int want[6] = {4095, 0, 3095, 0, 4095, 2047};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(int16_t(d.Get(i % 3, i / 3)), want[i]) << in[i];
    EXPECT_TRUE(d.PaddingIntact());

    // Width 3 leaves one padding sample per row (0xA5A5): it must not count.
    int lo = 0, hi = 0;
    TestDib m(3, 3, 16);
    m.Fill([](int x, int y) { return (x == 0 && y == 0) ? 40000 : 100 + x + y; });
    DibMinMax16(m.info(), m.bits(), &lo, &hi, FALSE);
    EXPECT_EQ(lo, 101);
    EXPECT_EQ(hi, 40000);
    // With the one bright sample excluded, the largest value left is 100 + 2 + 2 = 104.
    DibMinMax16Excluding(m.info(), m.bits(), &lo, &hi, 40000, FALSE);
    EXPECT_EQ(hi, 104);
    DibMinMax16Bits(m.info(), m.bits(), &lo, &hi, TRUE, 11);  // 40000 = 0x9C40 -> 0xC40 -> -960
    EXPECT_EQ(lo, -960);
    EXPECT_EQ(hi, 104);
    // Excluding 100 to 103, both ends included, leaves 104 and 40000 as the only candidates.
    DibMinMax16BitsExcludingRange(m.info(), m.bits(), &lo, &hi, 100, 103, FALSE, 15);
    EXPECT_EQ(lo, 104);
    EXPECT_EQ(hi, 40000);
    TestDib none(3, 1, 16);
    none.Fill([](int, int) { return 7; });
    DibMinMax16Excluding(none.info(), none.bits(), &lo, &hi, 7, TRUE);
    // When every sample is excluded, the results keep lo above hi. Callers have to test for that
    // before they size a table from the range.
    EXPECT_EQ(lo, 32767);
    EXPECT_EQ(hi, -32768);

    struct Case {
        uint16_t in;
        BOOL isSigned;
        int bitsStored, highBit;
        uint16_t out;
    };
    // The stored bits are shifted down to bit 0, then extended by sign or zero. With 12 bits
    // stored, 0x0FFF is -1 when signed and becomes 0xFFFF, 0xF123 unsigned loses its top four
    // bits, and 0x1230 with high bit 15 moves down by 4 to 0x0123.
    const Case cases[] = {{0x0FFF, TRUE, 12, 11, 0xFFFF},
                          {0x07FF, TRUE, 12, 11, 0x07FF},
                          {0xF123, FALSE, 12, 11, 0x0123},
                          {0x1230, FALSE, 12, 15, 0x0123},
                          {0x8000, TRUE, 16, 15, 0x8000}};
    for (const Case& c : cases) {
        TestDib n(3, 1, 16);
        n.Fill([&](int, int) { return c.in; });
        DibNormalize16(n.info(), n.bits(), c.bitsStored, c.highBit, c.isSigned);
        EXPECT_EQ(n.Get(2, 0), c.out) << std::hex << c.in;
        EXPECT_TRUE(n.PaddingIntact());
    }
    TestDib k(3, 1, 16);
    k.Fill([](int, int) { return 0xF0FF; });  // overlay bits 12..15 kept
    DibNormalize16KeepBits(k.info(), k.bits(), 12, 11, FALSE, 0xF000);
    EXPECT_EQ(k.Get(0, 0), 0xF0FFu);
}

TEST(LutTwoImages, DifferenceAndAverage) {
    TestDib a(3, 2, 8), b(3, 2, 8), d8(3, 2, 8), d16(3, 2, 16);
    a.Fill([](int, int) { return 200; });
    b.Fill([](int x, int) { return x == 2 ? 255 : 100; });
    DibDifference(d8.info(), d8.bits(), a.info(), a.bits(), b.info(), b.bits(), nullptr, FALSE);
    DibDifference(d16.info(), d16.bits(), a.info(), a.bits(), b.info(), b.bits(), nullptr, FALSE);
    // An 8-bit destination holds the halved difference around mid-grey: (200 - 100) / 2 + 128 =
    // 178. The 16-bit one below holds the plain signed difference, 100 or -55.
    EXPECT_EQ(d8.Get(0, 0), 178u);
    EXPECT_EQ(d8.Get(2, 0), 100u);  // ((200 - 255) >> 1) + 128
    EXPECT_EQ(d16.Get(0, 0), 100u);
    EXPECT_EQ(int16_t(d16.Get(2, 1)), -55);
    EXPECT_TRUE(d8.PaddingIntact());
    EXPECT_TRUE(d16.PaddingIntact());

    TestDib s16(3, 1, 16), t16(3, 1, 16), o16(3, 1, 16);
    s16.Fill([](int, int) { return uint16_t(-32768); });
    t16.Fill([](int, int) { return 32767; });
    DibDifference(o16.info(), o16.bits(), t16.info(), t16.bits(), s16.info(), s16.bits(), nullptr, TRUE);
    // The true difference 32767 + 32768 = 65535 does not fit a signed sample, so it is limited
    // instead of wrapping to -1.
    EXPECT_EQ(o16.Get(0, 0), 32767u);
    // The average is written over the first image, which is why this call comes after the
    // difference that still needs t16 as it was filled.
    DibAverageInto(t16.info(), t16.bits(), s16.info(), s16.bits(), nullptr, TRUE);
    EXPECT_EQ(int16_t(t16.Get(1, 0)), -1);  // (-32768 + 32767) >> 1
    EXPECT_TRUE(t16.PaddingIntact());
}

namespace {

// What the display pipeline did before the ramp was worked out per sample:
// the stored range searched (padding left out), a ramp table over it, and
// the table applied with the output range's ends past it.
void RampThroughStoredRange(TestDib& src, TestDib& dst, const Ramp16To8& r, BOOL isSigned, int highBit) {
    int lo = 0, hi = 0;
    // The high bit goes to the search alone. The lookups below compare the whole sample, so one
    // with stray bits above it can fall outside lo to hi and take an outside byte.
    if (!r.excluding) DibMinMax16Bits(src.info(), src.bits(), &lo, &hi, isSigned, highBit);
    else if (r.exLow == r.exHigh)
        DibMinMax16BitsExcluding(src.info(), src.bits(), &lo, &hi, r.exLow, isSigned, highBit);
    else DibMinMax16BitsExcludingRange(src.info(), src.bits(), &lo, &hi, r.exLow, r.exHigh, isSigned, highBit);
    // If all samples are padding, the search returns lo above hi, and hi - lo + 1 would turn into
    // a huge size. A single entry at 0 is enough, since no sample will use it.
    if (lo > hi) lo = hi = 0;
    std::vector<BYTE> table(size_t(hi - lo + 1));
    LutBuildRamp(table.data(), int(table.size()), lo, r.lowEdge, r.highEdge, r.outLow, r.outHigh);
    if (r.excluding)
        Lut16To8Excluding(dst.info(), dst.bits(), src.info(), src.bits(), nullptr, 0, table.data(), lo, hi,
                          r.outsideLow, r.outsideHigh, r.exLow, r.exHigh, isSigned);
    else
        Lut16To8(dst.info(), dst.bits(), src.info(), src.bits(), nullptr, 0, table.data(), lo, hi, r.outsideLow,
                 r.outsideHigh, isSigned);
}

}  // namespace

// Per sample, with no stored range, the ramp gives the bytes of the table over
// the stored range: narrow windows (worked out in vector arithmetic where the
// processor has it), wide and one-value ones (a table), reversed edges and
// outputs, bits above the high bit, padding, and windows beside the samples.
TEST(LutRamp, PerSampleRampEqualsTheTableOverTheStoredRange) {
    struct Case {
        const char* name;
        bool isSigned;
        int highBit, lowEdge, highEdge, outLow, outHigh;
        int exLow, exHigh;  // padding; exLow > exHigh for none
    } cases[] = {
        {"ct window", true, 15, -160, 239, 0, 255, 1, 0},
        {"inverted output", true, 15, -160, 239, 255, 0, 1, 0},
        {"output range", true, 15, -160, 239, 30, 200, 1, 0},
        {"negative slope edges", true, 15, 500, 100, 0, 255, 1, 0},
        {"12 bits unsigned, stray high bits", false, 11, 900, 1300, 0, 255, 1, 0},
        {"12 bits signed, stray high bits", true, 11, -300, 700, 0, 255, 1, 0},
        {"wide window", true, 15, -20000, 20000, 0, 255, 1, 0},
        {"wide unsigned", false, 15, 100, 60000, 0, 255, 1, 0},
        {"two values", true, 15, 40, 41, 0, 255, 1, 0},
        {"one value", true, 15, 40, 40, 0, 255, 1, 0},
        {"window past the high bit", false, 11, 3900, 4500, 0, 255, 1, 0},
        {"inverted past the high bit", true, 11, -2300, 1500, 255, 0, -2100, -2100},
        {"window above the samples", false, 11, 5000, 6000, 0, 255, 1, 0},
        {"window below the samples", true, 11, -9000, -8000, 0, 255, 1, 0},
        {"padding value", true, 15, -160, 239, 0, 255, -2000, -2000},
        {"padding range", true, 11, -300, 700, 10, 240, -1200, -1000},
        {"padding unsigned", false, 11, 900, 1300, 255, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Ramp16To8 r;
        r.lowEdge = c.lowEdge;
        r.highEdge = c.highEdge;
        r.outLow = c.outLow;
        r.outHigh = c.outHigh;
        // The domain is every value the stored bits can hold: -2048 to 2047 or 0 to 4095 for high
        // bit 11. A sample inside it equals its own sign-extended value and so lies within the
        // searched range. This is what lets the domain replace the search.
        r.domainLo = c.isSigned ? -(1 << c.highBit) : 0;
        r.domainHi = c.isSigned ? (1 << c.highBit) - 1 : (1 << (c.highBit + 1)) - 1;
        // The outside bytes are the smaller and larger output, whichever way the ramp runs. With
        // outputs 255 to 0, a sample below the domain still gets 0, although the ramp's own low
        // end is 255.
        r.outsideLow = BYTE(c.outLow < c.outHigh ? c.outLow : c.outHigh);
        r.outsideHigh = BYTE(c.outLow < c.outHigh ? c.outHigh : c.outLow);
        // The pair 1, 0 in the cases means no padding, while 0, 0 is a real padding value of 0.
        r.excluding = c.exLow <= c.exHigh;
        r.exLow = c.exLow;
        r.exHigh = c.exHigh;
        // Every value from below the window to above it, the domain's and the
        // sample range's ends, padding, and patterns with bits above the high bit.
        const int vmin = c.isSigned ? -32768 : 0, vmax = c.isSigned ? 32767 : 65535;
        std::vector<int> values;
        const int from = std::max(vmin, std::min(c.lowEdge, c.highEdge) - 70);
        const int to = std::min(vmax, std::max(c.lowEdge, c.highEdge) + 70);
        // The cap keeps the list shorter than the large image's 90300 samples, so that image shows
        // every entry. The widest unsigned window is walked from 30 up to 50029.
        for (int v = from; v <= to && values.size() < 50000; ++v) values.push_back(v);
        // Values the sample type cannot hold are left out, because the cast to uint16_t would turn
        // them into quite different samples.
        for (int v : {vmin, vmax, r.domainLo, r.domainHi, r.domainLo - 1, r.domainHi + 1, c.exLow, c.exHigh, 0, 1})
            if (v >= vmin && v <= vmax) values.push_back(v);
        for (int big : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << (big ? " (large image)" : " (small image)"));
            // 301 columns leave row padding; 300 rows pass the size where a full map pays.
            const int w = 301, h = big ? 300 : 150;
            TestDib src(w, h, 16);
            src.Fill([&](int x, int y) { return uint16_t(values[size_t(x + y * w) % values.size()]); });
            TestDib want(w, h, 8), got(w, h, 8);
            RampThroughStoredRange(src, want, r, c.isSigned, c.highBit);
            // The call receives no minimum or maximum of the image. What it knows of the samples
            // comes from the domain in r.
            LutRamp16To8(got.info(), got.bits(), src.info(), src.bits(), nullptr, 0, r, c.isSigned);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(got.Get(x, y), want.Get(x, y)) << "value " << values[size_t(x + y * w) % values.size()];
            EXPECT_TRUE(got.PaddingIntact());
        }
    }
}

// A row normalised into another place holds what normalising the image in
// place leaves in that row (refused parameters copy it), over widths that leave
// a tail for the eight-sample steps; the source row stays as it was.
TEST(LutNormalise, ARowNormalisedElsewhereEqualsTheImageNormalisedInPlace) {
    struct Case {
        int width, bitsStored, highBit;
        BOOL isSigned;
        WORD mask;
    };
    // Widths 1 and 3 are all tail, 9, 17 and 33 leave one sample after the eight-sample steps, and
    // 16 and 40 leave none.
    const Case cases[] = {{1, 12, 11, FALSE, 0},      {3, 12, 11, TRUE, 0}, {9, 12, 11, FALSE, 0xF000},
                          {17, 10, 13, TRUE, 0xC000}, {40, 8, 7, FALSE, 0}, {33, 12, 11, TRUE, 0x1000},
                          {16, 0, 11, FALSE, 0},      {5, 12, 16, TRUE, 0}};  // the last two are refused
    unsigned seed = 99;
    for (const Case& c : cases) {
        TestDib image(c.width, 3, 16);
        image.Fill([&](int, int) {
            seed = seed * 1103515245u + 12345u;
            // The seed is fixed, so a failure repeats. The shift drops the generator's lowest
            // bits, which have short periods.
            return int((seed >> 8) & 0xFFFF);
        });
        const std::vector<uint8_t> before = image.block();
        std::vector<BYTE> rows(size_t(image.stride()) * 3);
        for (int y = 0; y < 3; ++y)
            DibNormalize16Row(rows.data() + y * image.stride(), image.bits() + y * image.stride(), c.width,
                              c.bitsStored, c.highBit, c.isSigned, c.mask);
        // This has to be checked before the next call, which changes the image itself.
        EXPECT_EQ(image.block(), before);
        DibNormalize16KeepBits(image.info(), image.bits(), c.bitsStored, c.highBit, c.isSigned, c.mask);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(0, std::memcmp(rows.data() + y * image.stride(), image.bits() + y * image.stride(),
                                     size_t(c.width) * 2))
                << "width " << c.width << " stored " << c.bitsStored << " high " << c.highBit << " row " << y;
    }
}

// Turning rows bottom-up while normalising is the turn followed by the
// normalisation: every byte, the row padding and an odd middle row included,
// for accepted and refused parameters alike.
TEST(LutNormalise, FlipWhileNormalisingEqualsFlipThenNormalise) {
    struct Case {
        int width, height, bitsStored, highBit;
        BOOL isSigned;
        WORD mask;
    };
    // Odd heights have a middle row that must be normalised without being moved, and height 1 is
    // nothing but that row.
    const Case cases[] = {{1, 1, 12, 11, FALSE, 0},      {3, 4, 12, 11, TRUE, 0}, {9, 5, 12, 11, FALSE, 0xF000},
                          {17, 3, 10, 13, TRUE, 0xC000}, {40, 6, 8, 7, FALSE, 0}, {33, 7, 12, 11, TRUE, 0x1000},
                          {16, 2, 0, 11, FALSE, 0},      {5, 3, 12, 16, TRUE, 0}};  // the last two are refused
    unsigned seed = 99;
    for (const Case& c : cases) {
        TestDib a(c.width, c.height, 16), b(c.width, c.height, 16);
        // Both images get the same bytes over the whole stride, so padding that fails to travel
        // with its row, or is normalised as if it were samples, makes the blocks differ.
        for (size_t i = 0; i < size_t(a.stride()) * size_t(c.height); ++i) {
            seed = seed * 1103515245u + 12345u;
            a.bits()[i] = b.bits()[i] = BYTE(seed >> 16);  // padding bytes too
        }
        std::vector<BYTE> row(size_t(a.stride()));
        // Halving the height rounds down, so each pair is swapped once and the middle row of an
        // odd height stays in place.
        for (int y = 0; y < c.height / 2; ++y) {
            BYTE* top = a.bits() + ptrdiff_t(y) * a.stride();
            BYTE* bottom = a.bits() + ptrdiff_t(c.height - 1 - y) * a.stride();
            std::memcpy(row.data(), top, row.size());
            std::memcpy(top, bottom, row.size());
            std::memcpy(bottom, row.data(), row.size());
        }
        DibNormalize16KeepBits(a.info(), a.bits(), c.bitsStored, c.highBit, c.isSigned, c.mask);
        DibFlipNormalize16KeepBits(b.bits(), c.width, c.height, b.stride(), c.bitsStored, c.highBit, c.isSigned,
                                   c.mask);
        // For refused parameters the normalisation leaves a merely turned, so b must come out
        // turned as well and otherwise unchanged.
        EXPECT_EQ(a.block(), b.block()) << c.width << "x" << c.height << " stored " << c.bitsStored << " high "
                                        << c.highBit;
    }
}
