// Operations of the image object: resampling, rotations, flips, crop, filters,
// negative, value remapping, fills and the maximum intensity projection, with
// their effect on the window, the geometry and Image Type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/CDrawImageOperations.h"
#include "kivra/pixels/CGenericFilter.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/windows.h"

using dibtest::TestDib;

namespace {

// ResampleConstants values.
constexpr int plkPlain = 0, plkBox = 1, plkBilinear = 2, plkGaussian = 3, plkHamming = 4, plkBlackman = 5;

// Copies the packed DIB into a movable global block, which has to be locked to get an address for
// the copy. The TestDib keeps its own pixels, so a test can still compare the result with d.Get()
// after the image has been changed.
HGLOBAL ToGlobal(TestDib& d) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, d.block().size());
    std::memcpy(GlobalLock(g), d.block().data(), d.block().size());
    GlobalUnlock(g);
    return g;
}

// A gray data set for a width x height image of bits (ORIGINAL, window 400/40).
DC3ListofAttributes* GrayDataSet(int width, int height, int bits, bool isSigned = false) {
    // Built with new and handed on through Load; no test here deletes it after that. Tests that
    // need more attributes, like the shutter edges in the crop test, must insert them before the
    // call to Load.
    auto* ds = new DC3ListofAttributes;
    ds->Insert(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0016), "1.2.840.10008.5.1.4.1.1.2"));
    const char* type[] = {"ORIGINAL", "PRIMARY", "AXIAL"};
    ds->Insert(new DC3CodeString(DC3Tag(0x0008, 0x0008), 3, type));
    ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0002), uint16_t(1)));
    ds->Insert(new DC3CodeString(DC3Tag(0x0028, 0x0004), "MONOCHROME2"));
    ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0010), uint16_t(height)));
    ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0011), uint16_t(width)));
    ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0100), uint16_t(bits)));
    // A 16-bit image stores 12 bits with high bit 11, so unsigned samples run from 0 to 4095. An
    // 8-bit image uses its full depth, with high bit 7.
    ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0101), uint16_t(bits == 16 ? 12 : bits)));
    ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0102), uint16_t(bits == 16 ? 11 : bits - 1)));
    ds->Insert(new DC3UnsignedShort(DC3Tag(0x0028, 0x0103), uint16_t(isSigned ? 1 : 0)));
    ds->Insert(new DC3DecimalString(DC3Tag(0x0028, 0x1050), "40"));
    ds->Insert(new DC3DecimalString(DC3Tag(0x0028, 0x1051), "400"));
    // Stored value minus 1024 is the modality value. The window 400/40 covers -160 to 240, which
    // is 864 to 1264 in stored samples.
    ds->Insert(new DC3DecimalString(DC3Tag(0x0028, 0x1052), "-1024"));
    ds->Insert(new DC3DecimalString(DC3Tag(0x0028, 0x1053), "1"));
    return ds;
}

// A failed ASSERT_TRUE leaves only the function it stands in, so the calling test goes on after a
// failed load. The function returns void because ASSERT macros need that. A null ds gives an image
// without attributes, and FirstImageType must not be called on such an image.
void Load(CDrawImage& image, TestDib& d, DC3ListofAttributes* ds) {
    image.SetImageFromDib(ToGlobal(d), true, true, ds, true);
    ASSERT_TRUE(image.GetHandle());
}

// Returns the raw sample: the table index at 8 bits, 0xRRGGBB at 24 bits. A 16-bit sample comes
// back without sign extension, so tests on signed images cast the result to int16_t before
// comparing.
uint32_t At(const CDrawImage& image, int x, int y) {
    DibRows r(image.GetInfo(), image.GetBits());
    const BYTE* p = r.at(x, y);
    if (r.bitCount == 8) return p[0];
    if (r.bitCount == 16) return uint32_t(p[0] | p[1] << 8);
    return uint32_t(p[2] << 16 | p[1] << 8 | p[0]);
}

std::string FirstImageType(CDrawImage& image) {
    DC3Attribute* a = image.GetAttributeList()->FindAttribute(DC3Tag(0x0008, 0x0008));
    if (!a) return "";
    // Rewound first so that the text read is that of value one, ORIGINAL or DERIVED, and not of a
    // later value such as PRIMARY.
    a->Rewind();
    return a->GetText() ? a->GetText() : "";
}

}  // namespace

TEST(DrawImageOperations, ResampleResizesAndMarksDerived) {
    // A requested size and the size expected from it. With keep set, the picture must fit the box:
    // 64 x 48 into 256 x 128 gives 64 * 128 / 48 = 170 columns, cut down from 170.67. A request of
    // 0 x 0 ends at 2 x 2 instead of failing.
    struct Case {
        int w, h;
        bool keep;
        int filter;
        int ew, eh;
    } cases[] = {
        {32, 24, false, plkBilinear, 32, 24},
        {0, 0, true, plkGaussian, 2, 2},
        {256, 128, true, plkBox, 170, 128},  // the height limits: 128 x 64 / 48
        {1, 7, false, plkPlain, 1, 7},       // one pixel wide: the stepping rule used to loop
    };
    for (const Case& c : cases) {
        CDrawImage image;
        TestDib d(64, 48, 16);
        // The largest value is 100 + 63 + 64 * 47 = 3171, which fits the 12 stored bits.
        d.Fill([](int x, int y) { return 100 + x + 64 * y; });
        Load(image, d, GrayDataSet(64, 48, 16));
        ASSERT_TRUE(DrawImageResample(image, c.w, c.h, c.keep, c.filter));
        EXPECT_EQ(image.Width(), c.ew);
        EXPECT_EQ(image.Height(), c.eh);
        EXPECT_EQ(FirstImageType(image), "DERIVED");
        // The ROI has to follow the new size. A right edge left at 64 would lie outside an image
        // that is now 32 pixels wide.
        RECT roi = image.GetRoi();
        EXPECT_EQ(roi.right, c.ew);
    }
    // An object without an image counts as success: there is nothing to resample.
    CDrawImage empty;
    EXPECT_TRUE(DrawImageResample(empty, 10, 10, false, plkBox));
}

// Whatever the angle, the middle of the picture stays the middle of the image.
TEST(DrawImageOperations, RotationByAnyAngleKeepsTheCentre) {
    // None of these is a multiple of 90 degrees, so each one needs real resampling. Both
    // directions and an angle beyond 180 are covered.
    for (double angle : {30.0, 45.0, -60.0, 123.4, 200.0}) {
        CDrawImage image;
        TestDib d(41, 31, 8);
        // A 3 x 3 block of 255 around (20, 15), the exact middle of 41 x 31. The background is 40
        // and the uncovered corners are filled with black, so neither can be mistaken for the
        // block.
        d.Fill([](int x, int y) { return std::abs(x - 20) <= 1 && std::abs(y - 15) <= 1 ? 255 : 40; });
        Load(image, d, nullptr);
        ASSERT_TRUE(DrawImageRotate(image, angle, RGB(0, 0, 0)));
        // Sums for the centroid of the pixels that are still exactly 255. For a width of 41 the
        // middle is (41 - 1) / 2 = 20, hence the minus one in the comparison below.
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (At(image, x, y) == 255) sx += x, sy += y, ++n;
        // Stops the test before the divisions by n if no pixel kept the full value.
        ASSERT_GT(n, 0) << angle;
        EXPECT_NEAR(sx / n, (image.Width() - 1) / 2.0, 1.0) << angle;
        EXPECT_NEAR(sy / n, (image.Height() - 1) / 2.0, 1.0) << angle;
        // The canvas must grow to hold the turned corners. At 30 degrees the bounding box is about
        // 51 x 47, against 41 x 31 before.
        EXPECT_GT(image.Width() * image.Height(), 41 * 31) << angle;
    }
}

// A quarter turn counter-clockwise takes (x, y) to (y, 299 - x), so the marked pixel (0, 0) lands
// at (0, 299). Clockwise it goes to (199 - y, x), which is (199, 0). Width and height trade places
// in both.
TEST(DrawImageOperations, QuarterTurnsAndFlipsMovePixelsAndGeometry) {
    // x, y of a marked pixel of a 300 x 200 image, where it lands.
    struct Case {
        // Zero selects the flip; with another angle the two flip flags are not used.
        double angle;
        bool flipH, flipV;
        int w, h, x, y;
    } cases[] = {
        {90, false, false, 200, 300, 0, 299},                                            // counter-clockwise
        {-270, false, false, 200, 300, 0, 299},  {270, false, false, 200, 300, 199, 0},  // clockwise
        {180, false, false, 300, 200, 299, 199}, {0, true, false, 300, 200, 299, 0},
        {0, false, true, 300, 200, 0, 199},
    };
    for (const Case& c : cases) {
        CDrawImage image;
        TestDib d(300, 200, 8);
        d.Fill([](int x, int y) { return x == 0 && y == 0 ? 255 : 7; });
        Load(image, d, GrayDataSet(300, 200, 8));
        if (c.angle != 0) ASSERT_TRUE(DrawImageRotate(image, c.angle, 0));
        else ASSERT_TRUE(DrawImageFlip(image, c.flipH, c.flipV));
        ASSERT_EQ(image.Width(), c.w);
        ASSERT_EQ(image.Height(), c.h);
        EXPECT_EQ(At(image, c.x, c.y), 255u) << c.angle << " " << c.flipH << c.flipV;
        // Quarter turns mark the image as derived, while the half turn and the flips leave Image
        // Type alone.
        EXPECT_EQ(FirstImageType(image),
                  std::fabs(c.angle) == 90 || std::fabs(c.angle) == 270 ? "DERIVED" : "ORIGINAL");
    }
    CDrawImage image;
    TestDib d(4, 4, 8);
    Load(image, d, nullptr);
    // A flip in neither direction is refused, not treated as a successful no-op.
    EXPECT_FALSE(DrawImageFlip(image, false, false));
}

TEST(DrawImageOperations, CropKeepsTheRoiAndMovesTheShutter) {
    CDrawImage image;
    TestDib d(200, 300, 8);
    d.Fill([](int x, int y) { return (x + y) & 0xFF; });
    DC3ListofAttributes* ds = GrayDataSet(200, 300, 8);
    // The shutter spans 11 to 150 across and 21 to 250 down. It goes in before Load so that the
    // image already has its rectangle when the test asks for it.
    ds->Insert(new DC3CodeString(DC3Tag(0x0018, 0x1600), "RECTANGULAR"));
    ds->Insert(new DC3IntegerString(DC3Tag(0x0018, 0x1602), "11"));
    ds->Insert(new DC3IntegerString(DC3Tag(0x0018, 0x1604), "150"));
    ds->Insert(new DC3IntegerString(DC3Tag(0x0018, 0x1606), "21"));
    ds->Insert(new DC3IntegerString(DC3Tag(0x0018, 0x1608), "250"));
    Load(image, d, ds);
    // Read from the image and not written out as numbers, so the checks below depend only on the
    // shift and not on how the edges are converted to a rectangle.
    RECT before = image.ShutterRect();
    // Right and bottom are exclusive: 110 - 10 gives 100 columns and 220 - 20 gives 200 rows.
    image.SetRoi(RECT{10, 20, 110, 220}, false);
    ASSERT_TRUE(DrawImageCrop(image));
    EXPECT_EQ(image.Width(), 100);
    EXPECT_EQ(image.Height(), 200);
    // The new origin is the old pixel (10, 20), whose value is 30. The last pixel (99, 199) was
    // (109, 219): 328 & 0xFF = 72.
    EXPECT_EQ(At(image, 0, 0), uint32_t(30));
    EXPECT_EQ(At(image, 99, 199), uint32_t((109 + 219) & 0xFF));
    RECT after = image.ShutterRect();
    EXPECT_EQ(after.left, before.left - 10);
    EXPECT_EQ(after.top, before.top - 20);
    // Cropping leaves the remaining samples as they were, and the image stays ORIGINAL.
    EXPECT_EQ(FirstImageType(image), "ORIGINAL");
}

// Edge detectors re-derive the window from the data set; smoothing keeps it.
TEST(DrawImageOperations, FiltersSetUpTheWindowAsTheirKindSays) {
    struct Case {
        int filter;
        bool rederived;
    } cases[] = {{2 /* blur */, false}, {10 /* Sobel */, true}};
    for (const Case& c : cases) {
        CDrawImage image;
        TestDib d(32, 32, 16);
        d.Fill([](int x, int y) { return 1000 + 37 * ((x * y) % 11); });
        Load(image, d, GrayDataSet(32, 32, 16));
        // The data set says 400, so a width of 123 can only come from this call. Whether it
        // survives the filter shows if the window was kept or derived again.
        image.SetWindow(123.0f, 456.0f);
        ASSERT_TRUE(DrawImageFilter(image, c.filter));
        EXPECT_EQ(image.GetWindowWidth() == 123.0f, !c.rederived) << c.filter;
        EXPECT_EQ(FirstImageType(image), "DERIVED");
    }
    CDrawImage image;
    TestDib d(8, 8, 16);
    Load(image, d, GrayDataSet(8, 8, 16));
    // Numbers 16 and 17 are refused here. The sharpening test below passes them to
    // DrawImageFilterSharpen instead.
    EXPECT_FALSE(DrawImageFilter(image, 16));
    EXPECT_FALSE(DrawImageFilter(image, 17));
}

TEST(DrawImageOperations, CustomKernelAndSharpening) {
    const int identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    const int laplacian[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
    // The identity kernel sums to 1 and must change neither samples nor window. The Laplacian sums
    // to 0, so flat areas go to zero and the old window no longer suits the result.
    struct Case {
        const int* c;
        bool rederived;
        bool same;
    } cases[] = {{identity, false, true}, {laplacian, true, false}};
    for (const Case& c : cases) {
        CDrawImage image;
        TestDib d(16, 16, 16);
        d.Fill([](int x, int y) { return 500 + 40 * ((x + 2 * y) % 7); });
        Load(image, d, GrayDataSet(16, 16, 16));
        image.SetWindow(123.0f, 456.0f);
        ASSERT_TRUE(DrawImageFilter33(image, c.c, 1, 1, 0, false));
        EXPECT_EQ(image.GetWindowWidth() == 123.0f, !c.rederived);
        // At (6, 7) the pattern gives 500 + 40 * (20 % 7) = 740. The Laplacian makes 4 * 740 - 700
        // - 500 - 660 - 540 = 560 of it, so the sample must differ from the original.
        EXPECT_EQ(At(image, 6, 7) == d.Get(6, 7), c.same);  // a peak: 740 among 700, 660, 540, 500
    }
    // A filter other than the unsharp mask keeps every pixel, inside the ROI too.
    CDrawImage image;
    TestDib d(16, 16, 8);
    d.Fill([](int x, int y) { return x * 9 + y; });
    Load(image, d, GrayDataSet(16, 16, 8));
    ASSERT_TRUE(DrawImageFilterSharpen(image, 17, 50));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(At(image, x, y), d.Get(x, y));
    // Image Type changes even though no sample did.
    EXPECT_EQ(FirstImageType(image), "DERIVED");
    TestDib four(8, 8, 4);
    CDrawImage small;
    Load(small, four, nullptr);
    // Four-bit images are refused for sharpening.
    EXPECT_FALSE(DrawImageFilterSharpen(small, 16, 50));
}

TEST(DrawImageOperations, NegativeInvertsWithinTheRoi) {
    CDrawImage image;
    TestDib d(10, 10, 8);
    d.Fill([](int x, int y) { return x * 20 + y; });
    Load(image, d, nullptr);
    image.SetRoi(RECT{2, 2, 5, 5}, false);
    ASSERT_TRUE(DrawImageNegative(image));
    // Sample (3, 3) is 63 and becomes 192. Sample (7, 7) lies beyond the exclusive edge 5 of the
    // ROI and keeps its 147.
    EXPECT_EQ(At(image, 3, 3), 255u - d.Get(3, 3));
    EXPECT_EQ(At(image, 7, 7), d.Get(7, 7));

    CDrawImage deep;
    TestDib w(10, 10, 16);
    w.Fill([](int x, int y) { return 100 + x * 10 + y; });
    Load(deep, w, GrayDataSet(10, 10, 16));
    int lo = 0, hi = 0;
    // Read before the operation, because a deep image is mirrored within its own value range and
    // not within the range of its bit depth. With a range of 100 to 199, the sample 146 at (4, 6)
    // becomes 100 + 199 - 146 = 153.
    deep.GetPixelValueRange(&lo, &hi);
    ASSERT_TRUE(DrawImageNegative(deep));
    EXPECT_EQ(int(At(deep, 4, 6)), lo + hi - int(w.Get(4, 6)));
}

TEST(DrawImageOperations, RemapWidensBitsAndKeepsModalityValues) {
    CDrawImage image;
    TestDib d(8, 8, 16);
    d.Fill([](int x, int y) { return (x + 8 * y) * 64; });
    Load(image, d, GrayDataSet(8, 8, 16));
    // Stretches 12-bit samples over 16 bits. Bits Stored, High Bit and the rescale must follow, or
    // the new samples would be read with the wrong meaning.
    ASSERT_TRUE(DrawImageRemapPixelValues(image, 0, 4095, 0, 65535));
    DC3ListofAttributes* ds = image.GetAttributeList();
    EXPECT_EQ(ds->GetInt(DC3Tag(0x0028, 0x0101), 0), 16);
    EXPECT_EQ(ds->GetInt(DC3Tag(0x0028, 0x0102), 0), 15);
    // The default of -1 keeps a missing attribute from passing as unsigned.
    EXPECT_EQ(ds->GetInt(DC3Tag(0x0028, 0x0103), -1), 0);
    EXPECT_FALSE(image.IsSigned());
    const double slope = ds->GetFloat(DC3Tag(0x0028, 0x1053), 0), intercept = ds->GetFloat(DC3Tag(0x0028, 0x1052), 0);
    EXPECT_NEAR(slope, 4095.0 / 65535.0, 1e-6);
    for (int y = 0; y < 8; y += 3)
        for (int x = 0; x < 8; x += 3) {
            // Both sides are modality values. The sample at (3, 3) is 1728, or 704 after the
            // rescale. Remapped it is about 27654, and 27654 * 0.0624857 - 1024 gives 704 again.
            // The tolerance of 1 leaves room for rounding to whole samples.
            double before = double(d.Get(x, y)) - 1024, after = At(image, x, y) * slope + intercept;
            EXPECT_NEAR(after, before, 1.0) << x << "," << y;
        }
    EXPECT_EQ(FirstImageType(image), "DERIVED");
}

TEST(DrawImageOperations, FillsWorkInPlaceOnTheRoi) {
    CDrawImage image;
    TestDib d(10, 10, 8);
    d.Fill([](int x, int) { return x < 5 ? 10 : 20; });
    Load(image, d, GrayDataSet(10, 10, 8));
    image.SetRoi(RECT{0, 0, 10, 5}, false);
    // The first colour replaces the second, and only inside the ROI, rows 0 to 4. So (1, 1)
    // changes, (7, 1) has another value and stays, and (1, 7) has the right value but lies below
    // the ROI.
    ASSERT_TRUE(DrawImageFillMask(image, RGB(200, 200, 200), RGB(10, 10, 10)));
    EXPECT_EQ(At(image, 1, 1), 200u);
    EXPECT_EQ(At(image, 7, 1), 20u);
    EXPECT_EQ(At(image, 1, 7), 10u);
    ASSERT_TRUE(DrawImageFill(image, RGB(255, 255, 255)));
    EXPECT_EQ(At(image, 7, 1), 255u);
    EXPECT_EQ(At(image, 7, 7), 20u);
    // Unlike the filters and the remapping, fills do not mark the image as derived.
    EXPECT_EQ(FirstImageType(image), "ORIGINAL");
    CDrawImage deep;
    TestDib w(8, 8, 16);
    w.Fill([](int x, int) { return 1000 + x; });
    Load(deep, w, GrayDataSet(8, 8, 16));
    int lo = 0, hi = 0;
    deep.GetPixelValueRange(&lo, &hi);
    // Fixes the starting maximum at 1000 + 7, so that the 3000 seen later must come from the fill.
    ASSERT_EQ(hi, 1007);
    deep.SetRoi(RECT{0, 0, 2, 2}, false);
    // At 16 bits the argument is the sample value itself, not a colour.
    ASSERT_TRUE(DrawImageFill(deep, 3000));
    deep.GetPixelValueRange(&lo, &hi);
    EXPECT_EQ(hi, 3000);  // the range takes in the filled value
    EXPECT_EQ(At(deep, 1, 1), 3000u);
    ASSERT_TRUE(DrawImageFillMask(deep, 6000, 3000));
    deep.GetPixelValueRange(&lo, &hi);
    EXPECT_EQ(hi, 6000);  // and so does a replacing fill
    EXPECT_EQ(At(deep, 1, 1), 6000u);
    CDrawImage four;
    TestDib f(8, 8, 4);
    Load(four, f, nullptr);
    EXPECT_FALSE(DrawImageFill(four, 0));
}

TEST(DrawImageOperations, AccumulateMipKeepsTheLargerSample) {
    CDrawImage image;
    TestDib d(6, 4, 16);
    // Columns hold -250, -150, -50, 50, 150 and 250. The cast through int16_t keeps the bit
    // pattern of the negative values.
    d.Fill([](int x, int) { return uint16_t(int16_t(x * 100 - 250)); });
    Load(image, d, GrayDataSet(6, 4, 16, true));
    ASSERT_TRUE(image.IsSigned());
    TestDib other(6, 4, 16);
    other.Fill([](int, int) { return uint16_t(int16_t(-50)); });
    int lo = 0, hi = 0;
    image.GetPixelValueRange(&lo, &hi);
    ASSERT_EQ(hi, 250);
    ASSERT_TRUE(DrawImageAccumulateMip(image, other.info(), other.bits()));
    EXPECT_EQ(int16_t(At(image, 0, 0)), -50);  // -250 < -50
    // Shows that samples are compared as signed. As unsigned numbers, -50 would be 65486 and would
    // win over 250.
    EXPECT_EQ(int16_t(At(image, 5, 0)), 250);
    TestDib bright(6, 4, 16);
    bright.Fill([](int x, int) { return uint16_t(int16_t(x == 2 ? 4000 : -900)); });
    ASSERT_TRUE(DrawImageAccumulateMip(image, bright.info(), bright.bits()));
    image.GetPixelValueRange(&lo, &hi);
    EXPECT_EQ(hi, 4000) << "the range follows the projection";
    // One column narrower than the image: a slice of another size is refused. A null slice below
    // is accepted as nothing to add.
    TestDib wrong(5, 4, 16);
    EXPECT_FALSE(DrawImageAccumulateMip(image, wrong.info(), wrong.bits()));
    EXPECT_TRUE(DrawImageAccumulateMip(image, nullptr, nullptr));
}

TEST(DrawImageOperations, AdaptiveEqualisationSpreadsALowContrastImage) {
    CDrawImage image;
    TestDib d(64, 64, 8);
    // Values run from 100 to 119.
    d.Fill([](int x, int y) { return 100 + ((x * 7 + y * 3) % 20); });
    Load(image, d, GrayDataSet(64, 64, 8));
    ASSERT_TRUE(DrawImageHistogramAdaptive(image));
    // Started the wrong way round so that the first pixel sets both limits.
    int lo = 255, hi = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            lo = std::min<int>(lo, At(image, x, y));
            hi = std::max<int>(hi, At(image, x, y));
        }
    EXPECT_GT(hi - lo, 30);  // from a spread of 19
    EXPECT_EQ(FirstImageType(image), "DERIVED");
}

namespace {

// Holds only Image Type and the photometric interpretation, the two attributes the conversion
// tests look at.
DC3ListofAttributes* RgbDataSet() {
    auto* ds = new DC3ListofAttributes;
    const char* type[] = {"ORIGINAL", "PRIMARY"};
    ds->Insert(new DC3CodeString(DC3Tag(0x0008, 0x0008), 2, type));
    ds->Insert(new DC3CodeString(DC3Tag(0x0028, 0x0004), "RGB"));
    return ds;
}

std::string Photometric(CDrawImage& image) { return image.GetAttributeList()->GetText(DC3Tag(0x0028, 0x0004), ""); }

}  // namespace

TEST(DrawImageOperations, ConvertBetweenDepths) {
    {  // colour to a median-cut palette (5 bits per channel): its few colours kept
        CDrawImage image;
        TestDib d(16, 16, 24);
        const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
        // Four 8 x 8 quadrants, one colour in each.
        d.Fill([&](int x, int y) { return colours[(x / 8) + 2 * (y / 8)]; });
        Load(image, d, RgbDataSet());
        ASSERT_TRUE(DrawImageConvert(image, 8, false));
        ASSERT_EQ(image.BitsPerPixel(), 8);
        EXPECT_EQ(Photometric(image), "PALETTE COLOR");
        const RGBQUAD* t = DibColorTable(image.GetInfo());
        for (int i = 0; i < 4; ++i) {
            // At() returns a palette index, and the order of the palette is not fixed, so colours
            // are compared through the table. The offset 3 keeps the probe inside its quadrant.
            // Five bits per channel means steps of 8: cutting 255 to 248 is still within the
            // tolerance.
            RGBQUAD q = t[At(image, (i % 2) * 8 + 3, (i / 2) * 8 + 3)];
            EXPECT_NEAR(q.rgbRed, int(colours[i] >> 16), 8);
            EXPECT_NEAR(q.rgbGreen, int((colours[i] >> 8) & 0xFF), 8);
            EXPECT_NEAR(q.rgbBlue, int(colours[i] & 0xFF), 8);
        }
        EXPECT_EQ(FirstImageType(image), "DERIVED");
    }
    {  // colour to gray colour
        CDrawImage image;
        TestDib d(8, 8, 24);
        d.Fill([](int x, int y) { return uint32_t(x * 30) << 16 | uint32_t(y * 30) << 8 | 90u; });
        Load(image, d, RgbDataSet());
        ASSERT_TRUE(DrawImageConvert(image, 24, true));
        uint32_t v = At(image, 5, 3);
        // The pixel starts as 150, 90, 90, so equal channels can only come from the conversion to
        // gray.
        EXPECT_EQ(v >> 16, (v >> 8) & 0xFF);
        EXPECT_EQ(v >> 16, v & 0xFF);
    }
    {  // 8-bit gray widened by GDI: each index becomes its gray triplet
        CDrawImage image;
        TestDib d(8, 8, 8);
        d.Fill([](int x, int y) { return x * 30 + y; });
        Load(image, d, nullptr);
        ASSERT_TRUE(DrawImageConvert(image, 24, false));
        ASSERT_EQ(image.BitsPerPixel(), 24);
        // 3 * 30 + 2 = 92, which is 0x5C in all three channels.
        EXPECT_EQ(At(image, 3, 2), 0x5C5C5Cu);
    }
}

// 16 to 8 bits through the window onto 8..247, the rescale keeping what the
// pixels mean; a 16-bit gray image made colour goes through the same window
// (its samples are no RGB 5-5-5 pixels).
TEST(DrawImageOperations, ConvertSixteenBitsThroughTheWindow) {
    for (int target : {8, 24}) {
        CDrawImage image;
        TestDib d(64, 4, 16);
        d.Fill([](int x, int) { return 1024 + (x - 32) * 20; });  // -640 .. 620 HU
        Load(image, d, GrayDataSet(64, 4, 16));                   // window 40 / 400: -160 .. 240 HU
        int lo = 0, hi = 0;
        // Taken before the conversion, which replaces the samples and the rescale that these
        // limits refer to.
        image.GetStoredRangeFromWindow(&lo, &hi);
        ASSERT_TRUE(DrawImageConvert(image, target, false));
        ASSERT_EQ(image.BitsPerPixel(), target);
        const uint32_t low = At(image, 0, 0) & 0xFF, high = At(image, 63, 0) & 0xFF;
        if (target == 8) {
            // Column 0 is at -640 HU and column 63 at 620 HU, both outside the window, so they are
            // clamped to the ends of the output range.
            EXPECT_EQ(low, 8u);
            EXPECT_EQ(high, 247u);
            DC3ListofAttributes* ds = image.GetAttributeList();
            double slope = ds->GetFloat(DC3Tag(0x0028, 0x1053), 0), intercept = ds->GetFloat(DC3Tag(0x0028, 0x1052), 0);
            // Output 8 must mean the lower window limit and 247 the upper one. The new slope is
            // therefore about 400 / 239 = 1.67 HU per gray level.
            EXPECT_NEAR(8 * slope + intercept, lo - 1024, 1.0);
            EXPECT_NEAR(247 * slope + intercept, hi - 1024, 1.0);
        } else {
            EXPECT_EQ(low, 0u);
            EXPECT_EQ(high, 255u);
            // Column 33 is 1044, or 20 HU, a little below the middle of the window, so it must be
            // a true gray and not one of the ends.
            uint32_t mid = At(image, 33, 0);
            EXPECT_EQ(mid >> 16, mid & 0xFF);
            EXPECT_GT(mid & 0xFF, 0u);
            EXPECT_LT(mid & 0xFF, 255u);
        }
    }
}

TEST(DrawImageOperations, RenderFromCopiesOrScalesIntoTheImage) {
    CDrawImage image;
    TestDib d(20, 20, 24);
    d.Fill([](int, int) { return 0x000000u; });
    Load(image, d, nullptr);
    TestDib srcDib(10, 10, 24);
    srcDib.Fill([](int x, int) { return x < 5 ? 0xC00000u : 0x0000C0u; });
    void* bits = nullptr;
    HBITMAP src = CreateDIBSection(0, srcDib.info(), DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_TRUE(src);
    // A 24-bit DIB has no colour table, so the pixels start right after the 40-byte header and the
    // rest of the block is pixel data.
    std::memcpy(bits, srcDib.bits(), srcDib.block().size() - 40);
    // Source rectangle first, then the target. Copied at its own size to (5, 5), source pixel (0,
    // 0) lands at (5, 5) and (9, 9) at (14, 14). Pixel (4, 4) lies just outside and must stay
    // black.
    ASSERT_TRUE(DrawImageRenderFrom(image, src, 0, 0, 10, 10, 5, 5, 10, 10, false));
    EXPECT_EQ(At(image, 5, 5), 0xC00000u);
    EXPECT_EQ(At(image, 14, 14), 0x0000C0u);
    EXPECT_EQ(At(image, 4, 4), 0u);
    // Doubled smoothly: flat areas stay flat, the edge between them is blended.
    ASSERT_TRUE(DrawImageRenderFrom(image, src, 0, 0, 10, 10, 0, 0, 20, 20, true));
    EXPECT_EQ(At(image, 2, 10), 0xC00000u);
    EXPECT_EQ(At(image, 17, 10), 0x0000C0u);
    // The colours meet at source column 5, which is column 10 after doubling. Column 9 is next to
    // it and must hold some of both red and blue.
    uint32_t edge = At(image, 9, 10);
    EXPECT_TRUE((edge >> 16) > 0 && (edge & 0xFF) > 0) << std::hex << edge;
    EXPECT_FALSE(DrawImageRenderFrom(image, 0, 0, 0, 10, 10, 0, 0, 10, 10, false));
    // The bitmap was only a source and still belongs to the test.
    DeleteObject(src);
}
