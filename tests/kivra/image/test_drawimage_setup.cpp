// Set-up of the image object from the attributes of small files made by
// dump2dcm: photometric interpretation, spacing, rescale, window function,
// padding and character set.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "kivra/image/CDrawImage.h"
#include "drawimage_util.h"

namespace {

// One row of the table: the dump text and pixel layout to build a file from, and the expectations
// on the loaded image. The check runs twice on the same image, so it must only read from it.
struct SetupCase {
    const char* name;
    std::string dump;  // attributes beside a 4 x 4 image
    // Selects the header, the number of pixel bytes and the OW or OB pixel element together.
    int bits;          // 16 gray, 8 gray, 24 colour
    bool isSigned;
    std::function<void(CDrawImage&)> check;
};

// 16 pixels times the bytes of each: 32 bytes for 16 bits, 16 for 8 bits, 48 for 24 bits.
std::vector<uint8_t> Pixels(int bits) { return std::vector<uint8_t>(size_t(16 * (bits / 8)), 7); }

// The colour branch writes three interleaved unsigned 8-bit samples and ignores isSigned. The text
// has to end in a newline, because the attributes of the case are appended directly to it.
std::string Header(int bits, bool isSigned, const char* photometric) {
    if (bits != 24) return drawtest::GrayHeader(4, 4, bits, isSigned, photometric);
    return std::string("(0028,0002) US 3\n(0028,0004) CS [") + photometric +
           "]\n(0028,0006) US 0\n(0028,0010) US 4\n(0028,0011) US 4\n(0028,0100) US 8\n"
           "(0028,0101) US 8\n(0028,0102) US 7\n(0028,0103) US 0\n";
}

}  // namespace

TEST(DrawImageSetup, AttributesGiveTheDisplayState) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    const SetupCase cases[] = {
        {"mono1", "", 16, false,
         [](CDrawImage& i) {
             EXPECT_TRUE(i.IsMonochrome1());
             EXPECT_TRUE(i.IsGray());
         }},
        {"colour-claims-mono2", "", 24, false, [](CDrawImage& i) { EXPECT_FALSE(i.IsGray()); }},
        {"mammo-magnified",
         "(0008,0016) UI [1.2.840.10008.5.1.4.1.1.1.2]\n(0018,1164) DS [0.1\\0.1]\n"
         "(0018,1114) DS [1.25]\n(0028,0030) DS [0.5\\0.5]\n",
         16, false,
         [](CDrawImage& i) {
             // Imager spacing over magnification: 0.1 / 1.25 = 0.08. The 0.5 of Pixel Spacing must
             // not win for this mammography class.
             EXPECT_FLOAT_EQ(i.PixelSpacingX(), 0.08f);
             EXPECT_FLOAT_EQ(i.PixelSpacingY(), 0.08f);
             EXPECT_EQ(i.SpacingUnit(), 2);
         }},
        {"pixel-spacing-row-column", "(0028,0030) DS [0.3\\0.7]\n(0018,1114) DS [2]\n", 16, false,
         [](CDrawImage& i) {
             EXPECT_FLOAT_EQ(i.PixelSpacingY(), 0.3f);  // first value: between rows
             EXPECT_FLOAT_EQ(i.PixelSpacingX(), 0.7f);  // magnification only for imager spacing
         }},
        {"ultrasound-region",
         "(0018,6011) SQ (Sequence with undefined length #=1)\n(fffe,e000) na (Item with undefined length #=3)\n"
         "(0018,6024) US 3\n(0018,6026) US 3\n(0018,602c) FD -0.02\n(0018,602e) FD 0.03\n"
         "(fffe,e00d) na (ItemDelimitationItem)\n(fffe,e0dd) na (SequenceDelimitationItem)\n",
         8, false,
         [](CDrawImage& i) {
             // The region's X delta is -0.02; the spacing is its magnitude.
             EXPECT_FLOAT_EQ(i.PixelSpacingX(), 0.02f);
             EXPECT_FLOAT_EQ(i.PixelSpacingY(), 0.03f);
             EXPECT_EQ(i.SpacingUnit(), 3);
             ASSERT_EQ(i.UltrasoundRegions().size(), 1u);
         }},
        {"slope-zero", "(0028,1052) DS [5]\n(0028,1053) DS [0]\n", 16, true,
         [](CDrawImage& i) {
             // A slope of 0 would map every sample to the intercept, so 1 replaces it while the
             // intercept of 5 is kept.
             EXPECT_FLOAT_EQ(i.RescaleSlope(), 1.0f);
             EXPECT_FLOAT_EQ(i.RescaleIntercept(), 5.0f);
         }},
        {"xa-no-rescale", "(0008,0016) UI [1.2.840.10008.5.1.4.1.1.12.1]\n(0028,1053) DS [2]\n", 16, false,
         [](CDrawImage& i) { EXPECT_FALSE(i.ApplyRescale()); }},
        {"padding-signed", "(0028,0120) US 65535\n", 16, true,
         [](CDrawImage& i) {
             // 65535 is the bit pattern 0xFFFF, which reads as -1 in signed 16-bit samples.
             EXPECT_EQ(i.PaddingLow(), -1);
             // INT_MIN marks that the file gives no second padding limit.
             EXPECT_EQ(i.PaddingHigh(), INT_MIN);
         }},
        {"padding-range", "(0028,0120) US 100\n(0028,0121) US 50\n", 16, false,
         [](CDrawImage& i) {
             // The file gives 100 first and 50 second; the limits come out in ascending order.
             EXPECT_EQ(i.PaddingLow(), 50);
             EXPECT_EQ(i.PaddingHigh(), 100);
         }},
        {"sigmoid", "(0028,1050) DS [40]\n(0028,1051) DS [400]\n(0028,1056) CS [SIGMOID]\n", 16, false,
         [](CDrawImage& i) {
             EXPECT_EQ(i.GetLutType(), 1);
             // No attribute of the case supplies this 4; it comes with the sigmoid function,
             // whereas LINEAR leaves 0.
             EXPECT_FLOAT_EQ(i.GetLutParameter(), 4.0f);
             EXPECT_FLOAT_EQ(i.windowWidth, 400.0f);
         }},
        {"linear", "(0028,1056) CS [LINEAR]\n", 16, false,
         [](CDrawImage& i) {
             EXPECT_EQ(i.GetLutType(), 0);
             EXPECT_FLOAT_EQ(i.GetLutParameter(), 0.0f);
         }},
        {"charset-second-value", "(0008,0005) CS [\\ISO 2022 IR 100]\n", 8, false,
         [](CDrawImage& i) { EXPECT_EQ(i.CodePage(), 28591); }},
        {"charset-unknown", "(0008,0005) CS [ISO_IR 999]\n", 8, false,
         [](CDrawImage& i) { EXPECT_EQ(i.CodePage(), 20127); }},
    };
    const std::string dir = dibtest::TempDir();
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The 24-bit case also claims MONOCHROME2, so IsGray has to go by the samples and not by
        // this text.
        const char* pi = std::string(c.name) == "mono1" ? "MONOCHROME1" : c.bits == 24 ? "MONOCHROME2" : "MONOCHROME2";
        const std::string path = drawtest::MakeDicom(dir, c.name, Header(c.bits, c.isSigned, pi) + c.dump,
                                                     Pixels(c.bits), c.bits == 16 ? "OW" : "OB");
        ASSERT_FALSE(path.empty());
        CDrawImage image;
        ASSERT_TRUE(image.Load(path.c_str()));
        c.check(image);
        // The set-up is idempotent.
        image.SetupFromAttributes(true, true);
        // Catches set-up that builds on its own earlier result: dividing the mammography spacing
        // again would give 0.08 / 1.25 = 0.064, and appending regions again would give two.
        c.check(image);
    }
}

TEST(DrawImageSetup, ImageWithoutDataSetShowsTheFullByteWindow) {
    CDrawImage image;
    ASSERT_TRUE(image.NewImage(8, 4, 8));
    // Width 256 at centre 128 spans 127.5 -+ 127.5, exactly 0 to 255, so each byte maps to itself.
    EXPECT_FLOAT_EQ(image.windowWidth, 256.0f);
    EXPECT_FLOAT_EQ(image.windowCenter, 128.0f);
    RECT roi = image.GetRoi();
    EXPECT_EQ(roi.right, 8);
    EXPECT_EQ(roi.bottom, 4);
    // Nothing to do for the pipeline: the stored image is drawn.
    image.BuildDisplay(0);
    // A null display image is a valid result here, so callers must be ready for it after
    // BuildDisplay.
    EXPECT_EQ(image.GetDisplayDib(), nullptr);
    // One less in width is no longer the identity window, which forces a separate display image.
    image.SetWindow(255.0f, 128.0f);
    image.BuildDisplay(0);
    EXPECT_NE(image.GetDisplayDib(), nullptr);
}
