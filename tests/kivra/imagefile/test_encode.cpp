// DIBs saved as DICOM: the Image Pixel module, native and JPEG pixel data checked
// through DCMTK (dcmftest, dcmdump, dcmdjpeg), lossy marking and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/kivra/support/dicom_test_util.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/imagefile/SaveImageAsDicom.h"
#include "kivra/pixels/dib_test_util.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/encode_test_util.h"
#include "tests/kivra/support/decode_support.h"

using dibtest::TestDib;
using encodetest::Dcmftest;
using encodetest::DcmtkSamples;
using encodetest::Dump;
using encodetest::Psnr;
using encodetest::SamplesOf;

namespace {

constexpr DC3Tag kPhotometric(0x0028, 0x0004);

// Identity attributes and an Image Type, but no rows, bits or samples: those have to come from the
// save. The default class is Secondary Capture. A null photometric leaves (0028,0004) absent, so
// the save has to choose it; a given one shows whether it is kept.
std::unique_ptr<DC3ListofAttributes> NewDataSet(const char* sopClass = "1.2.840.10008.5.1.4.1.1.7",
                                                const char* photometric = nullptr) {
    auto ds = std::make_unique<DC3ListofAttributes>();
    ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0016), sopClass));
    ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0018), "1.2.3.4.5.6.7.8"));
    // ORIGINAL in first place lets the lossy saves show that they turn it into DERIVED.
    const char* type[] = {"ORIGINAL", "PRIMARY"};
    ds->Insert(new DC3CodeString(DC3Tag(0x0008, 0x0008), 2, type));
    ds->Insert(new DC3PersonName(DC3Tag(0x0010, 0x0010), "Test^Writer"));
    if (photometric) ds->Insert(new DC3CodeString(kPhotometric, photometric));
    return ds;
}

// Gentle waves, as lossy JPEG would damage noise far more. v stays within 27..227 and fits a byte;
// times 13 it reaches at most 2951, below 4096. In the 64 x 48 colour image x * 2 + y ends at 173,
// so blue does not spill into green.
void Smooth(TestDib& d) {
    const int bits = d.bitCount();
    d.Fill([&](int x, int y) -> uint32_t {
        int v = int(127 + 100 * std::sin(x / 7.0) * std::cos(y / 9.0));
        if (bits == 8) return uint32_t(v);
        if (bits == 16) return uint32_t(v * 13);
        return uint32_t(v) << 16 | uint32_t(255 - v) << 8 | uint32_t(x * 2 + y);
    });
}

}  // namespace

TEST(SaveImageAsDicom, MarkImageTypeDerivedTouchesOnlyAnOriginalFirstValue) {
    // The match ignores case and looks at the first value alone: ORIGINAL in second place stays.
    // The number of values is the same before and after.
    struct Case {
        std::vector<const char*> in;
        const char* first;
        int count;
    } cases[] = {
        {{"ORIGINAL", "PRIMARY", "AXIAL"}, "DERIVED", 3},
        {{"original"}, "DERIVED", 1},
        {{"DERIVED", "SECONDARY"}, "DERIVED", 2},
        {{"PRIMARY", "ORIGINAL"}, "PRIMARY", 2},
    };
    for (const Case& c : cases) {
        DC3ListofAttributes ds;
        ds.Insert(new DC3CodeString(DC3Tag(0x0008, 0x0008), uint32_t(c.in.size()), c.in.data()));
        MarkImageTypeDerived(&ds);
        DC3Attribute* a = ds.FindAttribute(DC3Tag(0x0008, 0x0008));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->GetValueCount(), c.count);
        a->Rewind();
        EXPECT_STREQ(a->GetText(), c.first);
    }
    // An absent Image Type is not created.
    DC3ListofAttributes empty;
    MarkImageTypeDerived(&empty);
    EXPECT_EQ(empty.FindAttribute(DC3Tag(0x0008, 0x0008)), nullptr);
}

// Native saves of every depth: the module as DCMTK reads it and the samples DCMTK
// extracts, equal to ours.
TEST(SaveImageAsDicom, NativeSavesDescribeAndHoldThePixels) {
    // The DIB decides the form: 24 and 32 bits are written as three samples of RGB even when the
    // data set says MONOCHROME2, while MONOCHROME1 on a gray image is kept.
    struct Case {
        int bits, width, height;
        const char* uid;
        const char* photometricIn;
        bool palette;
        const char* photometric;
        const char* samples;
        // The transfer syntax in the file may differ from the one asked for: a request for RLE,
        // 1.2.840.10008.1.2.5, is written as uncompressed explicit little endian.
        const char* writtenUid;
    } cases[] = {
        {8, 40, 30, "1.2.840.10008.1.2.1", nullptr, false, "MONOCHROME2", "1", "1.2.840.10008.1.2.1"},
        {8, 17, 17, "1.2.840.10008.1.2", nullptr, false, "MONOCHROME2", "1", "1.2.840.10008.1.2"},
        {8, 33, 20, "1.2.840.10008.1.2.1", nullptr, true, "PALETTE COLOR", "1", "1.2.840.10008.1.2.1"},
        {16, 31, 9, "1.2.840.10008.1.2.5", "MONOCHROME1", false, "MONOCHROME1", "1", "1.2.840.10008.1.2.1"},
        {24, 21, 13, "1.2.840.10008.1.2.1", nullptr, false, "RGB", "3", "1.2.840.10008.1.2.1"},
        {32, 22, 14, "1.2.840.10008.1.2.1", "MONOCHROME2", false, "RGB", "3", "1.2.840.10008.1.2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + c.uid);
        TestDib dib(c.width, c.height, c.bits);
        // A multiplicative hash gives neighbouring pixels unrelated values, so swapped rows,
        // columns or bytes show. The shift keeps the top bits that fit: 24 for an 8-bit DIB leaves
        // 8 bits, and a 32-bit DIB gets 24, its fourth byte staying 0.
        dib.Fill([&](int x, int y) {
            return uint32_t(x * 977 + y * 131 + x * y * 7) * 2654435761u >> (32 - (c.bits == 32 ? 24 : c.bits));
        });
        // A coloured table makes the image PALETTE COLOR; the other 8-bit images are written as
        // MONOCHROME2.
        if (c.palette)
            for (int i = 0; i < 256; ++i) dib.table()[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
        auto ds = NewDataSet("1.2.840.10008.5.1.4.1.1.7", c.photometricIn);
        std::string file =
            (dicomtest::TempDir() / ("native_" + std::to_string(c.bits) + "_" + std::to_string(c.width) + ".dcm"))
                .string();
        ASSERT_TRUE(SaveImageAsDicom(file.c_str(), c.uid, ds.get(), dib.info(), dib.bits(), nullptr, 85));
        EXPECT_TRUE(Dcmftest(file));
        auto d = Dump(file);
        EXPECT_EQ(d["0002,0010"], c.writtenUid);
        EXPECT_EQ(d["0028,0004"], c.photometric);
        EXPECT_EQ(d["0028,0002"], c.samples);
        EXPECT_EQ(d["0028,0010"], std::to_string(c.height));
        EXPECT_EQ(d["0028,0011"], std::to_string(c.width));
        // Presence is asked with count because operator[] would add the tag. Planar Configuration
        // belongs only to images with more than one sample per pixel.
        EXPECT_EQ(d.count("0028,0006"), c.bits >= 24 ? 1u : 0u);
        EXPECT_EQ(d.count("0028,1101"), c.palette ? 1u : 0u);
        if (c.palette) {
            EXPECT_EQ(d["0028,1101"], "256\\0\\16");
        }
        decodetest::Samples theirs = DcmtkSamples(file, false);
        EXPECT_EQ(decodetest::MaxDifference(SamplesOf(dib), theirs), 0);
        // A 17-pixel row takes 20 bytes in the DIB, so this length also shows that the padding at
        // the row ends was not written.
        if (c.width == 17 && c.height == 17) {
            // 289 bytes of pixels padded to an even value length.
            EXPECT_NE(dicomtest::RunCommand("dcmdump -q +P 7fe0,0010 '" + file + "'").find("# 290,"),
                      std::string::npos);
        }
    }
}

// Lossless JPEG decoded by DCMTK gives back every sample (8, 12 and 16 bits, RGB).
TEST(SaveImageAsDicom, LosslessJpegRoundTripsThroughDcmdjpeg) {
    std::string missing;
    if (!decodetest::HaveTools({"dcmdjpeg", "dcmdump", "dcmftest"}, &missing)) GTEST_SKIP() << missing;
    struct Case {
        int bits, maxValue;
        const char* uid;
    } cases[] = {
        {8, 255, "1.2.840.10008.1.2.4.70"},
        {16, 4095, "1.2.840.10008.1.2.4.70"},
        {16, 65535, "1.2.840.10008.1.2.4.57"},
        {24, 255, "1.2.840.10008.1.2.4.70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits max " + std::to_string(c.maxValue));
        TestDib dib(45, 37, c.bits);
        // The modulus keeps the hash within 0..maxValue, 4095 taking % 4096. In 24 bits that fills
        // only the lowest byte, blue, and x * 5, at most 220, is put in as red.
        dib.Fill([&](int x, int y) {
            return (uint32_t(x * 7919 + y * 104729 + x * y) * 2654435761u) % (uint32_t(c.maxValue) + 1) |
                   (c.bits == 24 ? uint32_t(x * 5) << 16 : 0);
        });
        auto ds = NewDataSet();
        std::string file =
            (dicomtest::TempDir() / ("lossless_" + std::to_string(c.bits) + "_" + std::to_string(c.maxValue) + ".dcm"))
                .string();
        ASSERT_TRUE(SaveImageAsDicom(file.c_str(), c.uid, ds.get(), dib.info(), dib.bits(), nullptr, 85));
        EXPECT_TRUE(Dcmftest(file));
        auto d = Dump(file);
        EXPECT_EQ(d["0002,0010"], c.uid);
        // Lossy Image Compression must be absent, as no sample was changed.
        EXPECT_EQ(d.count("0028,2110"), 0u);
        EXPECT_EQ(decodetest::MaxDifference(SamplesOf(dib), DcmtkSamples(file, true)), 0);
    }
}

TEST(SaveImageAsDicom, LossyJpegDecodesWithinAPsnrFloorAndIsMarked) {
    std::string missing;
    if (!decodetest::HaveTools({"dcmdjpeg", "dcmdump", "dcmftest"}, &missing)) GTEST_SKIP() << missing;
    struct Case {
        int bits;
        bool palette;
        const char* photometric;
    } cases[] = {
        {8, false, "MONOCHROME2"},
        {24, false, "YBR_FULL_422"},
        {8, true, "YBR_FULL_422"},  // a palette image is stored as colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.palette ? " palette" : ""));
        TestDib dib(64, 48, c.bits);
        // For the palette case these values are indices. The table below changes each colour by at
        // most one level per index, so near indices have near colours and the picture that JPEG
        // encodes is smooth too.
        Smooth(dib);
        if (c.palette)
            for (int i = 0; i < 256; ++i) dib.table()[i] = RGBQUAD{BYTE(i), BYTE(i / 2), BYTE(255 - i), 0};
        auto ds = NewDataSet();
        std::string file =
            (dicomtest::TempDir() / ("lossy_" + std::to_string(c.bits) + (c.palette ? "p" : "") + ".dcm")).string();
        ASSERT_TRUE(
            SaveImageAsDicom(file.c_str(), "1.2.840.10008.1.2.4.50", ds.get(), dib.info(), dib.bits(), nullptr, 90));
        EXPECT_TRUE(Dcmftest(file));
        auto d = Dump(file);
        EXPECT_EQ(d["0002,0010"], "1.2.840.10008.1.2.4.50");
        EXPECT_EQ(d["0028,0004"], c.photometric);
        EXPECT_EQ(d["0028,2110"], "01");
        EXPECT_EQ(d["0008,0008"], "DERIVED\\PRIMARY");
        // The samples are colours now, not indices, so a palette left in the file would contradict
        // them.
        EXPECT_EQ(d.count("0028,1101"), 0u);
        decodetest::Samples theirs = DcmtkSamples(file, true);
        decodetest::Samples ours = SamplesOf(dib);
        // DCMTK returns three samples per pixel here, so the indices are first replaced by their
        // table colours in red, green, blue order.
        if (c.palette) {  // what the palette shows
            ours.bits = 24;
            ours.data.clear();
            for (int y = 0; y < dib.height(); ++y)
                for (int x = 0; x < dib.width(); ++x) {
                    RGBQUAD q = dib.table()[dib.Get(x, y)];
                    ours.data.insert(ours.data.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
                }
        }
        // With a peak of 255, 30 dB allows a root mean square error of about 8 levels.
        EXPECT_GE(Psnr(ours, theirs, 255), 30.0);
    }
}

// 12-bit lossy CT: stored values mapped onto 32..4063 with a rescale that keeps
// Hounsfield units. The mapped window covers -1000..1500 HU and, widened to the
// data, never clips what lies outside it.
TEST(SaveImageAsDicom, LossyCtKeepsHounsfieldUnitsWithoutClipping) {
    std::string missing;
    if (!decodetest::HaveTools({"dcmdjpeg", "dcmdump"}, &missing)) GTEST_SKIP() << missing;
    struct Case {
        // With the intercept of -1024 the first range is -824..1276 HU, inside the window, so
        // 32..4063 spans -1000..1500 with a slope of 2500 / 4031, about 0.62. The second is
        // -1024..2976, wider at both ends, and the slope grows to 4000 / 4031, about 0.99.
        int storedLow, storedHigh;
        double hu32, hu4063;
    } cases[] = {
        {200, 2300, -1000, 1500},  // inside the window: its edges
        {0, 4000, -1024, 2976},    // bone and metal beyond 1500 HU stay
    };
    for (const Case& c : cases) {
        TestDib dib(64, 64, 16);
        // A ramp over all 4096 pixels, from storedLow at (0,0) to storedHigh at (63,63), where x +
        // 64 * y is 4095, so both ends of the range are in the image.
        dib.Fill(
            [&](int x, int y) { return uint32_t(c.storedLow + (c.storedHigh - c.storedLow) * (x + 64 * y) / 4095); });
        auto ds = NewDataSet("1.2.840.10008.5.1.4.1.1.2", "MONOCHROME2");
        ds->Insert(new DC3DecimalString(DC3Tag(0x0028, 0x1052), "-1024"));
        ds->Insert(new DC3DecimalString(DC3Tag(0x0028, 0x1053), "1"));
        ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0103), uint16_t(0)));
        std::string file = (dicomtest::TempDir() / ("ct_" + std::to_string(c.storedHigh) + ".dcm")).string();
        ASSERT_TRUE(
            SaveImageAsDicom(file.c_str(), "1.2.840.10008.1.2.4.50", ds.get(), dib.info(), dib.bits(), nullptr, 95));
        auto d = Dump(file);
        // Baseline JPEG, the syntax asked for, holds 8-bit samples; the 12-bit data go into the
        // extended syntax ending in 51 instead.
        EXPECT_EQ(d["0002,0010"], "1.2.840.10008.1.2.4.51");
        EXPECT_EQ(d["0028,0101"], "12");
        EXPECT_EQ(d["0028,0102"], "11");
        EXPECT_EQ(d["0028,2110"], "01");
        EXPECT_EQ(d["0008,0008"], "DERIVED\\PRIMARY");
        // The rescale in the file replaces the one given above, and only with it do the new stored
        // values mean HU.
        double slope = std::stod(d["0028,1053"]), intercept = std::stod(d["0028,1052"]);
        EXPECT_NEAR(32 * slope + intercept, c.hu32, 1.0);
        EXPECT_NEAR(4063 * slope + intercept, c.hu4063, 1.0);
        decodetest::Samples theirs = DcmtkSamples(file, true);
        ASSERT_EQ(theirs.data.size(), size_t(64 * 64 * 2));
        double worst = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            // Samples are two bytes, low byte first. Both sides are compared in HU, since the
            // stored numbers were remapped; the original HU is the DIB value - 1024.
            double stored = theirs.data[2 * i] | theirs.data[2 * i + 1] << 8;
            double hu = stored * slope + intercept;
            double want = double(dib.Get(i % 64, i / 64)) - 1024;
            worst = std::max(worst, std::fabs(hu - want));
        }
        EXPECT_LT(worst, 25.0) << "largest HU error";
    }
}

// A file without its pixels is no saved image.
TEST(SaveImageAsDicom, FailuresWriteNothingAndSaySo) {
    TestDib dib(8, 8, 8);
    auto ds = NewDataSet();
    std::string file = (dicomtest::TempDir() / "unknown_uid.dcm").string();
    EXPECT_FALSE(SaveImageAsDicom(file.c_str(), "1.2.3.4.5", ds.get(), dib.info(), dib.bits(), nullptr, 85));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The file name is the same for each attempt, so the last check covers the 4-bit DIB and JPEG
    // 2000 together.
    TestDib four(8, 8, 4);
    EXPECT_FALSE(
        SaveImageAsDicom(file.c_str(), "1.2.840.10008.1.2.1", ds.get(), four.info(), four.bits(), nullptr, 85));
    // JPEG 2000 has no encoder here.
    EXPECT_FALSE(
        SaveImageAsDicom(file.c_str(), "1.2.840.10008.1.2.4.90", ds.get(), dib.info(), dib.bits(), nullptr, 85));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SaveImageAsDicom, GlobalDibIsSavedFromItsBlock) {
    TestDib dib(10, 6, 8);
    dib.Fill([](int x, int y) { return x * 20 + y; });
    // GMEM_MOVEABLE gives a handle, not an address, so the block is filled between GlobalLock and
    // GlobalUnlock, and the save is handed the unlocked handle.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, dib.block().size());
    ASSERT_NE(g, HGLOBAL(0));
    std::memcpy(GlobalLock(g), dib.block().data(), dib.block().size());
    GlobalUnlock(g);
    auto ds = NewDataSet();
    std::string file = (dicomtest::TempDir() / "global.dcm").string();
    EXPECT_TRUE(SaveGlobalDibAsDicom(file.c_str(), "1.2.840.10008.1.2.1", ds.get(), g, nullptr, 85));
    // The save does not take over the handle; the caller still frees it.
    GlobalFree(g);
    EXPECT_EQ(decodetest::MaxDifference(SamplesOf(dib), DcmtkSamples(file, false)), 0);
}

// Saving over a data set read from a file: its values are copied from the source,
// its private attributes and group lengths are left out.
TEST(SaveImageAsDicom, ASourceFileSuppliesValuesButNotItsPrivateGroups) {
    const std::string source = dicomtest::PydicomFile("CT_small.dcm");
    if (source.empty()) GTEST_SKIP() << "pydicom's CT_small.dcm is missing";
    std::string missing;
    if (!decodetest::HaveTools({"dcmdjpeg", "dcmdump", "dcmftest"}, &missing)) GTEST_SKIP() << missing;
    DC3ListofAttributes ds;
    // Reading can leave large values in the file, which is why the save is given the source path
    // as well as the data set.
    ASSERT_EQ(ReadDicomFile(source.c_str(), &ds), 1);
    TestDib dib(64, 64, 16);
    // Values run from -441 to 1260, so the signed Pixel Representation of the source has to be
    // kept for them to read back right.
    dib.Fill([](int x, int y) { return uint32_t(int16_t(x * 20 - y * 7)) & 0xFFFF; });
    std::string file = (dicomtest::TempDir() / "from_source.dcm").string();
    ASSERT_TRUE(
        SaveImageAsDicom(file.c_str(), "1.2.840.10008.1.2.4.70", &ds, dib.info(), dib.bits(), source.c_str(), 85));
    EXPECT_TRUE(Dcmftest(file));
    auto before = Dump(source), after = Dump(file);
    EXPECT_EQ(after["0010,0010"], before["0010,0010"]);
    EXPECT_EQ(after["0028,0010"], "64");
    EXPECT_EQ(after["0028,0103"], "1");  // kept as it was
    for (const auto& [tag, value] : after) {
        // Keys are gggg,eeee in hex. Odd groups are private. Element 0000 is a group length and is
        // accepted only in group 2, where the file meta information needs it.
        unsigned group = std::stoul(tag.substr(0, 4), nullptr, 16);
        EXPECT_FALSE(group > 1 && (group & 1) && group != 0xFFFF) << tag;
        EXPECT_FALSE(group != 2 && tag.substr(5) == "0000") << tag;
    }
    EXPECT_EQ(decodetest::MaxDifference(SamplesOf(dib), DcmtkSamples(file, true)), 0);
}

// dicom3tools' IOD checker, where installed, finds no error in what we write.
TEST(SaveImageAsDicom, WrittenFilesPassTheIodChecker) {
    if (!dicomtest::HaveTool("dciodvfy")) GTEST_SKIP() << "dciodvfy is not installed";
    const std::string source = dicomtest::PydicomFile("CT_small.dcm");
    if (source.empty()) GTEST_SKIP() << "pydicom's CT_small.dcm is missing";
    for (const char* uid : {"1.2.840.10008.1.2.1", "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.50"}) {
        // Read anew for each syntax, so that nothing one save changes in the data set reaches the
        // next.
        DC3ListofAttributes ds;
        ASSERT_EQ(ReadDicomFile(source.c_str(), &ds), 1);
        TestDib dib(128, 128, 16);
        dib.Fill([](int x, int y) { return uint32_t(1000 + x * 5 + y * 3); });
        std::string file = (dicomtest::TempDir() / (std::string("iod_") + uid + ".dcm")).string();
        ASSERT_TRUE(SaveImageAsDicom(file.c_str(), uid, &ds, dib.info(), dib.bits(), source.c_str(), 85));
        // 2>&1 joins both output streams, so a message is found whichever one it is written to.
        // Warnings pass; the word Error does not.
        std::string out = dicomtest::RunCommand("dciodvfy '" + file + "' 2>&1");
        EXPECT_EQ(out.find("Error"), std::string::npos) << uid << "\n" << out;
    }
}
