// The display image of real CT and MR slices against the DICOM windowing
// formula, and inversion, VOI LUTs and bad windows against DCMTK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/DibLut.h"
#include "drawimage_util.h"

using drawtest::Pixel;

namespace {

// Stored samples as pydicom reads them (the file is native little endian).
bool ReadStoredSamples(const std::string& file, std::vector<int16_t>* out) {
    const std::string dir = dibtest::TempDir();
    const std::string raw = dir + "/px.bin";
    if (dibtest::Run("/usr/bin/python3 -c \"import pydicom,sys; d=pydicom.dcmread(sys.argv[1]); "
                     "open(sys.argv[2],'wb').write(d.PixelData)\" " +
                     file + " " + raw) != 0)
        return false;
    std::ifstream f(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    out->resize(bytes.size() / 2);
    std::memcpy(out->data(), bytes.data(), out->size() * 2);
    return !out->empty();
}

// DICOM PS3.3 C.11.2.1.2.1, linear VOI function onto 0..255.
int DicomLinear(double x, double c, double w) {
    if (x <= c - 0.5 - (w - 1) / 2) return 0;
    if (x > c - 0.5 + (w - 1) / 2) return 255;
    return int(((x - (c - 0.5)) / (w - 1) + 0.5) * 255);
}

struct SliceCase {
    const char* file;
    double slope, intercept;
    int padding;          // stored padding value, or INT_MIN
    float windows[3][2];  // width, centre
};

const SliceCase kSlices[] = {
    {"CT_small.dcm", 1, -1024, -2000, {{400, 40}, {1500, -600}, {2000, 500}}},
    {"MR_small.dcm", 1, 0, INT_MIN, {{1600, 600}, {500, 300}, {4001, 2000}}},
};

}  // namespace

TEST(DrawImageWindow, RealSlicesFollowTheDicomLinearWindow) {
    if (!dibtest::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "python3 with pydicom missing";
    for (const SliceCase& c : kSlices) {
        SCOPED_TRACE(c.file);
        const std::string path = drawtest::kPydicomFiles + c.file;
        std::vector<int16_t> stored;
        if (!ReadStoredSamples(path, &stored)) GTEST_SKIP() << "pydicom cannot read " << c.file;
        CDrawImage image;
        ASSERT_TRUE(image.Load(path.c_str()));
        ASSERT_EQ(image.BitsPerPixel(), 16);
        EXPECT_TRUE(image.IsGray());
        EXPECT_TRUE(image.IsSigned());
        EXPECT_FLOAT_EQ(image.RescaleIntercept(), float(c.intercept));
        EXPECT_EQ(image.PaddingLow(), c.padding);
        ASSERT_EQ(size_t(image.Width() * image.Height()), stored.size());
        for (const auto& win : c.windows) {
            SCOPED_TRACE(testing::Message() << "window " << win[0] << "/" << win[1]);
            image.SetWindow(win[0], win[1]);
            image.BuildDisplay(0);
            const CDibSectionLite* shown = image.GetDisplayDib();
            ASSERT_NE(shown, nullptr);
            ASSERT_EQ(shown->GetBitCount(), 8);
            int bad = 0;
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x) {
                    const int s = stored[size_t(y * image.Width() + x)];
                    const int want = s == c.padding ? 0 : DicomLinear(s * c.slope + c.intercept, win[1], win[0]);
                    const int got = int(Pixel(*shown, x, y));
                    if (std::abs(got - want) > 1 && bad++ < 5)
                        ADD_FAILURE() << "(" << x << "," << y << ") stored " << s << " got " << got << " want " << want;
                }
            EXPECT_EQ(bad, 0);
        }
    }
}

TEST(DrawImageWindow, DefaultWindowComesFromTheFileOrTheStoredRange) {
    CDrawImage mr;
    ASSERT_TRUE(mr.Load((drawtest::kPydicomFiles + "MR_small.dcm").c_str()));
    EXPECT_FLOAT_EQ(mr.GetWindowWidth(), 1600.0f);
    EXPECT_FLOAT_EQ(mr.GetWindowCenter(), 600.0f);

    // CT_small has no window: the rescaled stored range (padding left out) gives it.
    CDrawImage ct;
    ASSERT_TRUE(ct.Load((drawtest::kPydicomFiles + "CT_small.dcm").c_str()));
    int lo = 0, hi = 0;
    ct.GetPixelValueRange(&lo, &hi);
    EXPECT_GT(lo, -2000);  // the padding value does not count
    EXPECT_FLOAT_EQ(ct.GetWindowWidth(), float(hi + 1 - lo));
    EXPECT_FLOAT_EQ(ct.GetWindowCenter(), float(int(ct.GetWindowWidth() / 2 + lo - 1024)));
}

// Widths of 0 and below reach the threshold (linear) rule; nothing breaks.
TEST(DrawImageWindow, ZeroAndNegativeWidthsGiveAThreshold) {
    CDrawImage image;
    ASSERT_TRUE(image.Load((drawtest::kPydicomFiles + "MR_small.dcm").c_str()));
    for (float w : {1.0f, 0.5f, -20.0f}) {
        SCOPED_TRACE(w);
        image.SetWindow(w, 600.0f);
        image.BuildDisplay(0);
        ASSERT_NE(image.GetDisplayDib(), nullptr);
        // 0 width asks for the default window (both 0), so use a centre.
        for (int y = 0; y < image.Height(); y += 7)
            for (int x = 0; x < image.Width(); x += 5) {
                const int v = int(Pixel(*image.GetDisplayDib(), x, y));
                EXPECT_TRUE(v == 0 || v == 255) << v;
            }
    }
    image.SetWindow(0.0f, 0.0f);  // back to the defaults of the file
    image.BuildDisplay(0);
    EXPECT_FLOAT_EQ(image.windowWidth, 1600.0f);
}

// MONOCHROME1 shows low values bright; InvertedVoi cancels it. DCMTK renders
// the same file as the oracle.
TEST(DrawImageWindow, Monochrome1IsInvertedLikeDcmtk) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    const std::string dir = dibtest::TempDir();
    std::vector<int> values;
    for (int i = 0; i < 16 * 16; ++i) values.push_back((i * 37) % 4096);
    const std::string path = drawtest::MakeDicom(
        dir, "m1",
        drawtest::GrayHeader(16, 16, 16, false, "MONOCHROME1") + "(0028,1050) DS [2000]\n(0028,1051) DS [3000]\n",
        drawtest::Words(values));
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(dibtest::Run(std::string(drawtest::kDcm2Pnm) + " --write-raw-pnm +Wi 1 " + path + " " + dir + "/m1.pgm"),
              0);
    dibtest::Pnm ref;
    ASSERT_TRUE(dibtest::ReadPnm(dir + "/m1.pgm", &ref));
    CDrawImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    EXPECT_TRUE(image.IsMonochrome1());
    image.BuildDisplay(0);
    ASSERT_NE(image.GetDisplayDib(), nullptr);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_NEAR(int(Pixel(*image.GetDisplayDib(), x, y)), int(ref.At(x, y)), 1)
                << "stored " << values[size_t(y * 16 + x)];
    image.SetInvertedVoi(true);
    EXPECT_EQ(image.GetDisplayDib(), nullptr);  // the setter dropped it
    image.BuildDisplay(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_NEAR(int(Pixel(*image.GetDisplayDib(), x, y)), 255 - int(ref.At(x, y)), 1);
}

// A Modality LUT (dcmmklut) stands for the rescale; the window counts in its
// output values, as DCMTK renders it.
TEST(DrawImageWindow, ModalityLutFeedsTheWindowLikeDcmtk) {
    if (!drawtest::HaveDcmtk() || !dibtest::HaveTool("/usr/bin/dcmmklut")) GTEST_SKIP() << "DCMTK tools missing";
    const std::string dir = dibtest::TempDir();
    const std::string path = dir + "/mlut.dcm";
    ASSERT_EQ(dibtest::Run("/usr/bin/dcmmklut +Tm +Fi " + drawtest::kPydicomFiles +
                           "MR_small.dcm -b 16 -e 4001 -f 0 +Cg 2.0 " + path),
              0);
    CDrawImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    ASSERT_EQ(image.ModalityLut().count, 4001);
    const float windows[][2] = {{65536, 32768}, {20000, 10000}, {3000, 2000}};
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << w[0] << "/" << w[1]);
        ASSERT_EQ(dibtest::Run(std::string(drawtest::kDcm2Pnm) + " --write-raw-pnm +Ww " + std::to_string(int(w[1])) +
                               " " + std::to_string(int(w[0])) + " " + path + " " + dir + "/m.pgm"),
                  0);
        dibtest::Pnm ref;
        ASSERT_TRUE(dibtest::ReadPnm(dir + "/m.pgm", &ref));
        image.SetWindow(w[0], w[1]);
        image.BuildDisplay(0);
        ASSERT_NE(image.GetDisplayDib(), nullptr);
        int bad = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const int a = int(Pixel(*image.GetDisplayDib(), x, y)), b = int(ref.At(x, y));
                if (std::abs(a - b) > 1 && bad++ < 5) ADD_FAILURE() << x << "," << y << " ours " << a << " dcmtk " << b;
            }
        EXPECT_EQ(bad, 0);
    }
}

// Window edges in stored values: (centre - 0.5) -+ (width - 1) / 2, through the
// rescale unless it is off, truncated toward zero.
TEST(DrawImageWindow, WindowEdgesInStoredValues) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    struct Case {
        const char* name;
        const char* attributes;
        float width, center;
        int lo, hi;
    } cases[] = {
        {"slope2", "(0028,1052) DS [1]\n(0028,1053) DS [2]\n", 400, 40, -80, 119},
        {"ct", "(0028,1052) DS [-1024]\n(0028,1053) DS [1]\n", 400, 40, 864, 1263},
        {"xa", "(0008,0016) UI [1.2.840.10008.5.1.4.1.1.12.1]\n(0028,1053) DS [2]\n", 400, 40, -160, 239},
    };
    const std::string dir = dibtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = drawtest::MakeDicom(dir, c.name, drawtest::GrayHeader(4, 4, 16, true) + c.attributes,
                                                     drawtest::Words(std::vector<int>(16, 3)));
        CDrawImage image;
        ASSERT_TRUE(image.Load(path.c_str()));
        image.SetWindow(c.width, c.center);
        int lo = 0, hi = 0;
        image.GetStoredRangeFromWindow(&lo, &hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

// A display image built again after a new window, a pseudo-colour table or a
// reload of a same-sized slice: pixels, colour table and palette as a new
// image of the same slice builds them.
TEST(DrawImageWindow, RebuiltDisplayEqualsANewOne) {
    const std::string file = drawtest::kPydicomFiles + "MR_small.dcm";
    auto same = [](CDrawImage& a, CDrawImage& b) {
        const CDibSectionLite* x = a.GetDisplayDib();
        const CDibSectionLite* y = b.GetDisplayDib();
        ASSERT_TRUE(x && y);
        ASSERT_EQ(x->GetBitCount(), y->GetBitCount());
        const DWORD size = DibImageSize(x->GetInfo());
        ASSERT_EQ(size, DibImageSize(y->GetInfo()));
        EXPECT_EQ(std::memcmp(x->GetBits(), y->GetBits(), size), 0);
        EXPECT_EQ(std::memcmp(DibColorTable(x->GetInfo()), DibColorTable(y->GetInfo()), 256 * 4), 0);
        PALETTEENTRY px[256] = {}, py[256] = {};
        EXPECT_EQ(GetPaletteEntries(x->GetPalette(), 0, 256, px), GetPaletteEntries(y->GetPalette(), 0, 256, py));
        EXPECT_EQ(std::memcmp(px, py, sizeof px), 0);
    };
    CDrawImage reused;
    ASSERT_TRUE(reused.Load(file.c_str()));
    reused.SetLutType(2);
    reused.SetLutParameter(1.0f);
    reused.BuildDisplay(0);
    ASSERT_NE(reused.GetDisplayDib(), nullptr);
    const RGBQUAD* colours = DibColorTable(reused.GetDisplayDib()->GetInfo());
    ASSERT_FALSE(colours[200].rgbRed == colours[200].rgbGreen && colours[200].rgbGreen == colours[200].rgbBlue);

    const float windows[][2] = {{1600, 600}, {1, 600}, {500, 300}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w[0]);
        reused.SetLutType(0);
        reused.SetWindow(w[0], w[1]);
        reused.BuildDisplay(0);
        CDrawImage fresh;
        ASSERT_TRUE(fresh.Load(file.c_str()));
        fresh.SetWindow(w[0], w[1]);
        fresh.BuildDisplay(0);
        same(reused, fresh);
        // The same slice loaded again into the image that showed it.
        ASSERT_TRUE(reused.Load(file.c_str()));
        reused.SetWindow(w[0], w[1]);
        reused.BuildDisplay(0);
        same(reused, fresh);
        reused.SetLutType(2);
        reused.BuildDisplay(0);
    }
}

// The display follows pixels changed after it was built, whether processing
// replaced the bitmap (Negative, Filter) or wrote into it (Fill), and the
// stored range read after a replacement is that of the new pixels (a fill
// only widens it, on purpose).
TEST(DrawImageWindow, DisplayFollowsPixelsChangedAfterItWasShown) {
    const std::string dir = dibtest::TempDir();
    const int side = 40;
    std::vector<int> values;
    for (int i = 0; i < side * side; ++i) values.push_back((i * 37) % 900 - 300);
    const std::string path =
        drawtest::MakeDicom(dir, "changed", drawtest::GrayHeader(side, side, 16, true), drawtest::Words(values));
    CDrawImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    image.SetWindow(400, 40);
    // Each displayed byte against the ramp of the sample now stored, and the range against the samples.
    auto check = [&](const char* step, bool exactRange = true) {
        SCOPED_TRACE(step);
        image.BuildDisplay(0);
        ASSERT_NE(image.GetDisplayDib(), nullptr);
        int lo = 0, hi = 0;
        image.GetStoredRangeFromWindow(&lo, &hi);
        int sMin = 32767, sMax = -32768;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int v = int16_t(Pixel(image, x, y));
                sMin = std::min(sMin, v), sMax = std::max(sMax, v);
                BYTE want = 0;
                LutBuildRamp(&want, 1, v, lo, hi, 0, 255);
                ASSERT_EQ(Pixel(*image.GetDisplayDib(), x, y), want) << x << "," << y << " value " << v;
            }
        int rMin = 0, rMax = 0;
        image.GetPixelValueRange(&rMin, &rMax);
        EXPECT_LE(rMin, sMin);
        EXPECT_GE(rMax, sMax);
        if (exactRange) {
            EXPECT_EQ(rMin, sMin);
            EXPECT_EQ(rMax, sMax);
        }
    };
    check("loaded");
    ASSERT_TRUE(image.Negative());
    check("negative");
    ASSERT_TRUE(image.Filter(1));
    check("filter");
    image.SetRoi(RECT{0, 0, side, side / 2}, false);
    ASSERT_TRUE(image.Fill(DWORD(uint16_t(int16_t(-250)))));
    check("fill", false);
}
