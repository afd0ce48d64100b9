// The stored range a 16-bit image reports after a load, whether the interface
// thread decoded the file or the thread that decodes ahead did: the range
// FindStoredRange finds in the loaded pixels under the data set's coding, for
// signed and unsigned values, high bits below 15, one padding value or a range
// of them, a frame of padding alone, and widths that leave row padding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/ImageAhead.h"
#include "kivra/image/StoredRange.h"
#include "drawimage_util.h"
#include "tests/kivra/support/image_ahead_support.h"

namespace {

struct Case {
    const char* name;
    int stored, high;
    bool isSigned;
    std::string padding;  // dump lines
    int padWord;          // a pattern written every fourth sample; -1: none
    int width;
    bool allPadding = false;
};

// The range FindStoredRange finds in the image's pixels under its data set's coding.
void Oracle(CDrawImage& image, int* lo, int* hi) {
    FindStoredRange(image.GetInfo(), image.GetBits(), StoredCodingOf(image.GetAttributeList(), 16), lo, hi);
}

}  // namespace

TEST(StoredRangeDecode, LoadReportsTheRangeOfThePixelsUnderTheirCoding) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK missing";
    const Case cases[] = {
        {"plain", 16, 15, false, "", -1, 33},
        {"signed", 16, 15, true, "", -1, 16},
        {"high bit 11", 12, 11, false, "", -1, 21},
        {"signed high bit 9", 10, 9, true, "", -1, 7},
        {"a wide frame", 16, 15, true, "", -1, 512},
        {"one padding value", 12, 11, false, "(0028,0120) US 4095\n", 4095, 35},
        {"signed padding value", 16, 15, true, "(0028,0120) SS -2000\n", 0xF830, 17},
        {"padding range", 16, 15, true, "(0028,0120) SS -1000\n(0028,0121) SS -3000\n", 0xF830, 40},
        {"unsigned padding range", 16, 15, false, "(0028,0120) US 100\n(0028,0121) US 50\n", 75, 9},
        {"padding alone", 16, 15, false, "(0028,0120) US 7\n", 7, 19, true},
    };
    const std::string dir = dibtest::TempDir();
    const int height = 9;
    unsigned seed = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> words;
        for (int i = 0; i < c.width * height; ++i) {
            seed = seed * 1103515245u + 12345u;
            words.push_back(c.padWord >= 0 && (c.allPadding || i % 4 == 0) ? c.padWord : int((seed >> 8) & 0xFFFF));
        }
        const std::string dump = "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US " +
                                 std::to_string(height) + "\n(0028,0011) US " + std::to_string(c.width) +
                                 "\n(0028,0100) US 16\n(0028,0101) US " + std::to_string(c.stored) +
                                 "\n(0028,0102) US " + std::to_string(c.high) + "\n(0028,0103) US " +
                                 (c.isSigned ? "1" : "0") + "\n" + c.padding;
        const std::string path =
            drawtest::MakeDicom(dir, "range" + std::to_string(&c - cases), dump, drawtest::Words(words));
        ASSERT_FALSE(path.empty());

        CDrawImage here;
        ASSERT_TRUE(here.Load(path.c_str())) << DC3GetDecodeError();
        int lo = 0, hi = 0, wantLo = 0, wantHi = 0;
        here.GetPixelValueRange(&lo, &hi);
        Oracle(here, &wantLo, &wantHi);
        EXPECT_EQ(lo, wantLo);
        EXPECT_EQ(hi, wantHi);
        if (c.allPadding) {
            EXPECT_EQ(lo, 0);
            EXPECT_EQ(hi, 0);
        }

        ImageAhead ahead;
        ahead.Start({path});
        std::unique_ptr<AheadImage> taken = aheadtest::TakeSettled(ahead, path);
        ASSERT_TRUE(taken);
        ASSERT_TRUE(taken->range);
        CDrawImage there;
        ASSERT_TRUE(there.Load(path.c_str(), taken.get())) << DC3GetDecodeError();
        there.GetPixelValueRange(&lo, &hi);
        Oracle(there, &wantLo, &wantHi);
        EXPECT_EQ(lo, wantLo);
        EXPECT_EQ(hi, wantHi);
    }
}

// A bitmap detached from one image and attached to another (the frame cache
// lends one bitmap to cell after cell) brings the range the first image found,
// but only while that range is still the pixels' own and they read the same
// way: after a fill, after the pixels were lent out, or under another coding,
// the second image reads them again.
TEST(StoredRangeDecode, ABitmapHandedOnBringsItsRangeOnlyWhileItStillHolds) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK missing";
    const std::string dir = dibtest::TempDir();
    const int width = 33, height = 9;
    std::vector<int> words;
    for (int i = 0; i < width * height; ++i) words.push_back(1000 + (i * 37) % 2000);
    const auto file = [&](const char* name, bool isSigned) {
        const std::string dump = "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US " +
                                 std::to_string(height) + "\n(0028,0011) US " + std::to_string(width) +
                                 "\n(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US " +
                                 (isSigned ? "1" : "0") + "\n";
        return drawtest::MakeDicom(dir, name, dump, drawtest::Words(words));
    };
    const std::string path = file("handed", false), signedPath = file("handed-signed", true);
    ASSERT_FALSE(path.empty());
    ASSERT_FALSE(signedPath.empty());

    enum class Before { Nothing, Fill, LendPixels, OtherCoding };
    const struct {
        const char* name;
        Before before;
        bool travels;  // the second image reports the first image's range
    } cases[] = {
        {"as found", Before::Nothing, true},
        {"filled", Before::Fill, false},
        {"pixels lent out", Before::LendPixels, false},
        {"read as signed", Before::OtherCoding, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDrawImage first;
        ASSERT_TRUE(first.Load(path.c_str())) << DC3GetDecodeError();
        int firstLo = 0, firstHi = 0;
        first.GetPixelValueRange(&firstLo, &firstHi);
        ASSERT_EQ(firstLo, 1000);
        ASSERT_GT(firstHi, 2900);
        if (c.before == Before::Fill) {
            ASSERT_TRUE(first.Fill(1500));
        }
        if (c.before == Before::LendPixels) first.PixelsLentOut();
        auto* pixels = static_cast<uint16_t*>(first.GetBits());
        const HBITMAP bitmap = first.GetHandle();
        DC3ListofAttributes* list = first.DetachAttributeList();
        first.Detach();
        if (c.before == Before::OtherCoding) {
            delete list;
            CDrawImage donor;
            ASSERT_TRUE(donor.Load(signedPath.c_str())) << DC3GetDecodeError();
            list = donor.DetachAttributeList();
        }
        // Written behind both images' backs: only an image that reads the pixels sees it.
        pixels[0] = 4000;

        CDrawImage second;
        second.SetImageFromBitmap(bitmap, true, true, list);
        int lo = 0, hi = 0, wantLo = 0, wantHi = 0;
        Oracle(second, &wantLo, &wantHi);
        second.GetPixelValueRange(&lo, &hi);
        if (c.travels) {
            EXPECT_EQ(lo, firstLo);
            EXPECT_EQ(hi, firstHi);
        } else {
            EXPECT_EQ(lo, wantLo);
            EXPECT_EQ(hi, wantHi);
        }
    }
}
