// Image processing members through IDispatch: filters against ImageMagick on
// the same pixels, the geometry members with the overlay objects they carry,
// the histogram against one counted here, pixel values of 12-bit samples,
// fills and the remapping bounds.
#include <algorithm>

#include "kivra/image/CDrawImage.h"

#include "imagectrl_display_support.h"

using namespace imagectrl_test;

namespace {

// The grey level of every pixel (8-bit grey images: red of the palette colour).
std::vector<int> Pixels(Control& c, int w, int h) {
    // Rows are stored from the top down, so pixel (x, y) is at index y * w + x, the order in which
    // the tests index the result.
    std::vector<int> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            VARIANT r;
            VariantInit(&r);
            c.Call(u"PixelValue", DISPATCH_METHOD, {Var(x), Var(y)}, &r);
            out.push_back(int(r.lVal & 0xFF));
        }
    return out;
}

// Returns the whole value, unlike Pixels, which keeps only the low byte. Signed samples and
// colours need this. A position outside the image must also succeed, since S_OK is expected here.
LONG Pixel(Control& c, LONG x, LONG y) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Call(u"PixelValue", DISPATCH_METHOD, {Var(x), Var(y)}, &r), S_OK);
    return r.lVal;
}

// A line object through CreateObject; its id.
LONG AddLine(Control& c, LONG x1, LONG y1, LONG x2, LONG y2) {
    VARIANT points = IntArray({x1, y1, x2, y2});
    LONG id = 0;
    VARIANT out;
    VariantInit(&out);
    // The control writes the id through this pointer into the local variable. The variant owns
    // nothing and needs no clearing, while the array in points does.
    out.vt = VT_BYREF | VT_I4;
    out.plVal = &id;
    EXPECT_EQ(c.Method(u"CreateObject", {Var(1003), points, out}), S_OK) << c.lastError;
    VariantClear(&points);
    return id;
}

std::vector<LONG> ObjectData(Control& c, LONG id) {
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Call(u"ObjectData", DISPATCH_PROPERTYGET, {Var(id)}, &r), S_OK);
    // Ints copies the numbers out first, because VariantClear frees the array they came in.
    std::vector<LONG> v = Ints(r);
    VariantClear(&r);
    return v;
}

// A grey test picture made by ImageMagick, loaded; its pixels as ImageMagick reads them.
std::vector<int> LoadPlasma(Control& c, TempDir& dir, int w, int h, std::string* file) {
    *file = (dir.path / "grey.png").string();
    // The fixed seed makes the plasma picture repeatable. Depth 8 and the grey type are meant to
    // give a file that loads as 8 bits per pixel, which the filter test asserts.
    const std::string cmd = std::string(kMagick) + " -size " + std::to_string(w) + "x" + std::to_string(h) +
                            " -seed 7 plasma:fractal -colorspace Gray -depth 8 -type Grayscale '" + *file + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(c.Load(*file), S_OK) << c.lastError;
    int mw = 0, mh = 0;
    return MagickGrey(*file, &mw, &mh);
}

}  // namespace

// Rank filters and a 3x3 convolution agree with ImageMagick away from the edges.
TEST(ImageCtrlProcessing, FiltersMatchImageMagickOnTheSamePixels) {
    if (!HaveTool(kMagick)) GTEST_SKIP() << "ImageMagick is missing";
    const int w = 40, h = 30;
    struct Case {
        const char* name;
        LONG filter;
        // Empty means the case runs Filter with the number above; otherwise these nine
        // coefficients, row by row, go to Filter33 and the number is not used.
        std::vector<LONG> kernel;
        // Convolve in ImageMagick turns its kernel by 180 degrees, while the coefficients given to
        // the control are applied as they stand. The edge kernel is therefore written the other
        // way round here: its first row 1,2,1 becomes the last. The other kernels are symmetric
        // and look the same in both.
        std::string magick;
    } cases[] = {
        {"maximum", 13, {}, "-statistic Maximum 3x3"},
        {"minimum", 14, {}, "-statistic Minimum 3x3"},
        {"median", 15, {}, "-statistic Median 3x3"},
        {"plkSharpen", 4, {}, "-morphology Convolve '3x3: 0,-1,0 -1,5,-1 0,-1,0'"},
        {"plkSharpenMore", 5, {}, "-morphology Convolve '3x3: -1,-1,-1 -1,9,-1 -1,-1,-1'"},
        {"sharpen kernel", 0, {0, -1, 0, -1, 5, -1, 0, -1, 0}, "-morphology Convolve '3x3: 0,-1,0 -1,5,-1 0,-1,0'"},
        {"edge kernel", 0, {1, 2, 1, 0, 0, 0, -1, -2, -1}, "-morphology Convolve '3x3: -1,-2,-1 0,0,0 1,2,1'"},
    };
    for (const Case& k : cases) {
        TempDir dir;
        Control c;
        std::string file;
        const std::vector<int> before = LoadPlasma(c, dir, w, h, &file);
        ASSERT_EQ(c.Get(u"ImageBitCount"), 8) << k.name;
        // The starting pixels must agree first; otherwise a difference after filtering could come
        // from reading the file and not from the filter.
        ASSERT_EQ(Pixels(c, w, h), before) << "the control reads the file as ImageMagick does";
        if (k.kernel.empty()) {
            ASSERT_EQ(c.Method(u"Filter", {Var(k.filter)}), S_OK) << k.name << ": " << c.lastError;
        } else {
            VARIANT coef = IntArray(k.kernel);
            for (SHORT method : {SHORT(0), SHORT(-1)}) {
                // The first pass has already changed the image, so the file is loaded again to let
                // the second method start from the original pixels.
                if (method) {
                    ASSERT_EQ(c.Load(file), S_OK);
                }
                ASSERT_EQ(c.Method(u"Filter33", {coef, Var(1), Var(1), Var(0), VarB(method)}), S_OK) << k.name;
            }
            VariantClear(&coef);
        }
        const std::string out = (dir.path / "out.png").string();
        ASSERT_EQ(std::system((std::string(kMagick) + " '" + file + "' " + k.magick + " '" + out + "'").c_str()), 0);
        int mw = 0, mh = 0;
        const std::vector<int> want = MagickGrey(out, &mw, &mh);
        const std::vector<int> got = Pixels(c, w, h);
        // Counts each differing pixel but reports just the first three, so a wrong filter does not
        // flood the log. The outermost rows and columns are left out, because a 3x3 window there
        // reaches outside the image and the two programs need not fill it alike.
        int differ = 0;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                if (got[size_t(y * w + x)] != want[size_t(y * w + x)] && ++differ <= 3)
                    ADD_FAILURE() << k.name << " at " << x << "," << y << ": " << got[size_t(y * w + x)] << " vs "
                                  << want[size_t(y * w + x)];
        EXPECT_EQ(differ, 0) << k.name;
        // Guards against a filter that returns S_OK and does nothing.
        EXPECT_NE(got, before) << k.name;
    }
}

TEST(ImageCtrlProcessing, FilterArgumentsAndRefusals) {
    Control none;
    EXPECT_EQ(none.Method(u"Filter", {Var(13)}), DISP_E_EXCEPTION);
    EXPECT_EQ(none.lastError, "Unable to apply filter on image");
    VARIANT coef = IntArray({1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(none.Method(u"Filter33", {coef, Var(1), Var(9), Var(0), VarB(0)}), S_OK) << "no image: nothing";

    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(8), Var(8), Var(8)}), S_OK);
    // Left, top, right, bottom with the right edge exclusive: columns 0 to 3 are filled and
    // columns 4 to 7 stay 0.
    ASSERT_EQ(c.Method(u"SetRoi", {Var(0), Var(0), Var(4), Var(8)}), S_OK);
    ASSERT_EQ(c.Method(u"Fill", {Var(0x00C8C8C8)}), S_OK);  // left half 200
    ASSERT_EQ(c.Method(u"SetRoi", {Var(0), Var(0), Var(0), Var(0)}), S_OK);
    const std::vector<int> start = Pixels(c, 8, 8);
    // Indices 3 and 4 are the neighbours on either side of the edge in the top row; 200 is the
    // 0xC8 of the fill.
    ASSERT_EQ(start[3], 200);
    ASSERT_EQ(start[4], 0);

    EXPECT_EQ(c.Method(u"Filter", {Var(16)}), DISP_E_EXCEPTION) << "the unsharp mask is FilterSharpen's";
    EXPECT_EQ(c.lastError, "Unable to apply filter on image");
    EXPECT_EQ(c.Method(u"Filter", {Var(99)}), DISP_E_EXCEPTION);
    EXPECT_EQ(Pixels(c, 8, 8), start);
    EXPECT_EQ(c.Method(u"FilterSharpen", {Var(4), Var(5), Var(0)}), S_OK);
    EXPECT_EQ(Pixels(c, 8, 8), start) << "only plkUnsharpMask sharpens";

    // A null array: E_UNEXPECTED; a divisor of 0 divides by nothing.
    VARIANT nothing;
    VariantInit(&nothing);
    nothing.vt = VT_ARRAY | VT_I4;
    nothing.parray = nullptr;
    EXPECT_EQ(MethodCode(c, u"Filter33", {nothing, Var(1), Var(9), Var(0), VarB(0)}), E_UNEXPECTED);
    // A kernel with 1 in the centre and 0 elsewhere gives each pixel back unchanged. The two extra
    // elements would spoil the result if they were read.
    VARIANT centre = IntArray({0, 0, 0, 0, 1, 0, 0, 0, 0, 77, 77});  // past nine: ignored
    EXPECT_EQ(c.Method(u"Filter33", {centre, Var(1), Var(0), Var(0), VarB(0)}), S_OK);
    EXPECT_EQ(Pixels(c, 8, 8), start) << "identity kernel with divisor 0";
    // The offset is added after the division: 200 / 1 - 10 = 190, while 0 - 10 falls below the
    // range and becomes 0.
    EXPECT_EQ(c.Method(u"Filter33", {centre, Var(1), Var(1), Var(-10), VarB(-1)}), S_OK);
    EXPECT_EQ(Pixels(c, 8, 8)[3], 190) << "offset added, table method";
    EXPECT_EQ(Pixels(c, 8, 8)[4], 0) << "clamped at 0";
    // An average: 3x3 sums divided by 9.
    EXPECT_EQ(c.Method(u"Filter33", {coef, Var(1), Var(9), Var(0), VarB(0)}), S_OK);
    // Pixel (3, 3) sits beside the edge, so two columns of its window hold 190 and one holds 0: 6
    // * 190 / 9 is 126 with the fraction dropped, the same as 190 * 2 / 3.
    EXPECT_EQ(Pixels(c, 8, 8)[8 * 3 + 3], 190 * 2 / 3);
    VariantClear(&coef);
    VariantClear(&centre);

    // The same call as the one that did nothing above, now with 16, the number of the unsharp
    // mask.
    EXPECT_EQ(c.Method(u"FilterSharpen", {Var(16), Var(5), Var(0)}), S_OK);
    EXPECT_NE(Pixels(c, 8, 8), start);
}

// Flips mirror the objects of both layers; Crop moves them; Rotate leaves them.
TEST(ImageCtrlProcessing, GeometryMembersCarryTheObjects) {
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(200), Var(100), Var(24)}), S_OK) << c.lastError;
    const LONG line = AddLine(c, 10, 20, 50, 30);
    ASSERT_NE(line, 0);
    VARIANT scoutId;
    VariantInit(&scoutId);
    VARIANT label = Str(u"S");
    ASSERT_EQ(c.Call(u"AddScoutLine", DISPATCH_METHOD, {Var(0), Var(5), Var(100), Var(5), label}, &scoutId), S_OK);
    VariantClear(&label);

    ASSERT_EQ(c.Method(u"FlipHorizontal", {}), S_OK);
    // A horizontal flip maps x to width - x: 10 becomes 190 and 50 becomes 150. Coordinates count
    // pixel edges here, so the width is used and not width - 1.
    EXPECT_EQ(ObjectData(c, line), (std::vector<LONG>{190, 20, 150, 30}));
    EXPECT_EQ(ObjectData(c, scoutId.lVal), (std::vector<LONG>{200, 5, 100, 5})) << "layer 1 too";
    ASSERT_EQ(c.Method(u"FlipVertical", {}), S_OK);
    // The same rule with the height of 100: 20 becomes 80 and 30 becomes 70, while x keeps the
    // values of the first flip.
    EXPECT_EQ(ObjectData(c, line), (std::vector<LONG>{190, 80, 150, 70}));
    EXPECT_EQ(c.Get(u"ImageWidth"), 200);

    ASSERT_EQ(c.Method(u"SetRoi", {Var(140), Var(60), Var(200), Var(90)}), S_OK);
    ASSERT_EQ(c.Method(u"Crop", {}), S_OK);
    EXPECT_EQ(c.Get(u"ImageWidth"), 60);
    EXPECT_EQ(c.Get(u"ImageHeight"), 30);
    // Crop subtracts the corner (140, 60) of the region: (190, 80) becomes (50, 20) and (150, 70)
    // becomes (10, 10).
    EXPECT_EQ(ObjectData(c, line), (std::vector<LONG>{50, 20, 10, 10}));
    LONG roi[4] = {};
    VARIANT outs[4];
    // Each variant points at its own element of roi, and GetRoi writes the edges there in the
    // order left, top, right, bottom.
    for (int i = 0; i < 4; ++i) {
        VariantInit(&outs[i]);
        outs[i].vt = VT_BYREF | VT_I4;
        outs[i].plVal = &roi[i];
    }
    ASSERT_EQ(c.Method(u"GetRoi", {outs[0], outs[1], outs[2], outs[3]}), S_OK);
    EXPECT_EQ(roi[2] - roi[0], 60) << "the whole cropped image";

    ASSERT_EQ(c.Method(u"Rotate", {VarF(90.0f)}), S_OK);
    // A quarter turn swaps the sides, so 60 x 30 becomes 30 x 60.
    EXPECT_EQ(c.Get(u"ImageWidth"), 30);
    EXPECT_EQ(c.Get(u"ImageHeight"), 60);
    EXPECT_EQ(ObjectData(c, line), (std::vector<LONG>{50, 20, 10, 10})) << "rotation leaves the objects";

    Control none;
    for (const char16_t* m :
         {u"Rotate", u"FlipVertical", u"FlipHorizontal", u"Crop", u"Negative", u"HistogramAdaptive"}) {
        std::vector<VARIANT> args;
        // Rotate is the one member in this list called with an argument. The angle is supplied so
        // that the call fails for want of an image and not of a parameter.
        if (std::u16string(m) == u"Rotate") args.push_back(VarF(90.0f));
        EXPECT_EQ(none.Method(m, args), DISP_E_EXCEPTION) << orvo::Utf8FromUtf16(m);
    }
    EXPECT_EQ(none.Method(u"Crop", {}), DISP_E_EXCEPTION);
    EXPECT_EQ(none.lastError, "Unable to crop image");
}

// Counts of every stored value of CT_small, binned as the member bins them.
TEST(ImageCtrlProcessing, HistogramMatchesTheStoredValues) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom test files are missing";
    Control c;
    ASSERT_EQ(c.Load(ct), S_OK);
    TempDir dir;
    const std::string raw = (dir.path / "ct.raw").string();
    // pydicom writes out the raw pixel bytes, so the expected counts do not depend on the
    // control's own reading of the file.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import pydicom,sys; sys.stdout.buffer.write(pydicom.dcmread('" + ct +
                           "').PixelData)\" > '" + raw + "'")
                              .c_str()),
              0);
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int> values;
    // Joins two bytes into one signed 16-bit sample, low byte first. The bound i + 1 drops a
    // single byte left over at the end.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    const int lo = *std::min_element(values.begin(), values.end());
    const int hi = *std::max_element(values.begin(), values.end());
    for (LONG bins : {256, 0, 1, 100000}) {
        // Zero, or more bins than there are distinct steps from lo to hi, means one bin for each
        // value. The requests for 0 and 100000 go through this rule.
        const long long n = bins <= 0 || bins > hi - lo + 1 ? hi - lo + 1 : bins;
        std::vector<LONG> want(size_t(n), 0);
        // Scales the distance from lo onto n bins. With a span of 1024 and 256 bins, distance 0
        // goes to bin 0 and distance 1023 to 1023 * 256 / 1024 = 255, so the index stays below n.
        // The product is taken as long long because 65535 * 65536 would overflow an int.
        for (int v : values) ++want[size_t((long long)(v - lo) * n / (hi - lo + 1))];
        VARIANT h;
        VariantInit(&h);
        VARIANT ref;
        VariantInit(&ref);
        // The control puts the array into h through this reference, so it is h that has to be
        // cleared, not ref.
        ref.vt = VT_BYREF | VT_VARIANT;
        ref.pvarVal = &h;
        ASSERT_EQ(c.Method(u"GetHistogram", {Var(bins), ref}), S_OK);
        EXPECT_EQ(h.vt, VT_ARRAY | VT_I4);
        EXPECT_EQ(Ints(h), want) << "bins " << bins;
        VariantClear(&h);
    }
    // A colour image: nothing, and S_OK.
    Control rgb;
    ASSERT_EQ(rgb.Method(u"NewImage", {Var(4), Var(4), Var(24)}), S_OK);
    VARIANT h;
    VariantInit(&h);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &h;
    EXPECT_EQ(rgb.Method(u"GetHistogram", {Var(0), ref}), S_OK);
    // h keeps the empty type it was given, which shows that nothing was written to it.
    EXPECT_EQ(h.vt, VT_EMPTY);
}

// Bits Stored 12: the high nibble is not part of the value; signed samples extend.
TEST(ImageCtrlProcessing, PixelValueOfTwelveBitSamples) {
    TempDir dir;
    // Chosen around the 12-bit limits. 0x0FFF is -1 signed or 4095 unsigned, 0x0800 is the sign
    // bit alone, so -2048 or 2048, and 0xF123 must lose its top nibble and read as 0x123 = 291 in
    // both cases.
    const std::vector<uint16_t> words = {0x0FFF, 0x07FF, 0x0800, 0xF123, 0x0000, 0x0001};
    for (bool isSigned : {true, false}) {
        const std::string file = (dir.path / (isSigned ? "s.dcm" : "u.dcm")).string();
        if (!WriteDicom16(file, 3, 2, words, 12, isSigned)) GTEST_SKIP() << "pydicom cannot write";
        Control c;
        ASSERT_EQ(c.Load(file), S_OK) << c.lastError;
        const std::vector<LONG> want =
            isSigned ? std::vector<LONG>{-1, 2047, -2048, 291, 0, 1} : std::vector<LONG>{4095, 2047, 2048, 291, 0, 1};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel(c, i % 3, i / 3), want[size_t(i)]) << i << " signed " << isSigned;
        // The image is 3 x 2, so these are the positions just past the left, right and bottom
        // edges; each reads as 0 without an error.
        EXPECT_EQ(Pixel(c, -1, 0), 0);
        EXPECT_EQ(Pixel(c, 3, 0), 0);
        EXPECT_EQ(Pixel(c, 0, 2), 0);
    }
    // Colour pixels as RGB values with red in the low byte, for both layouts.
    for (LONG bits : {24, 32}) {
        Control rgb;
        ASSERT_EQ(rgb.Method(u"NewImage", {Var(4), Var(4), Var(bits)}), S_OK);
        CDrawImage* image = rgb.Object()->image;
        // Rows are stored from the bottom up, so row 2 of 4 is at memory row 4 - 1 - 2 = 1. Each
        // row is rounded up to a multiple of 4 bytes: 12 bytes at 24 bits and 16 at 32 bits.
        BYTE* row = static_cast<BYTE*>(image->GetBits()) + size_t(4 - 1 - 2) * ((4 * bits / 8 + 3) & ~3);
        BYTE* px = row + 1 * bits / 8;  // pixel (1, 2): blue, green, red in memory
        px[0] = 0x56, px[1] = 0x34, px[2] = 0x12;
        EXPECT_EQ(Pixel(rgb, 1, 2), 0x00563412) << bits << " bits";
    }
}

TEST(ImageCtrlProcessing, RemapBoundsAndFillKeepTheRange) {
    Control eight;
    ASSERT_EQ(eight.Method(u"NewImage", {Var(4), Var(4), Var(8)}), S_OK);
    EXPECT_EQ(eight.Method(u"RemapPixelValues", {Var(0), Var(0), Var(0), Var(100)}), DISP_E_EXCEPTION);
    EXPECT_EQ(eight.lastError, "Only 16-bit images supported");

    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(8), Var(8), Var(16)}), S_OK);
    struct Case {
        LONG lo, hi;
        // Null means that the range is accepted.
        const char* error;
    } cases[] = {
        {-1000, 32767, nullptr},
        {-1000, 32768, "Invalid signed pixel value range, must be between -32768 and 32767"},
        {-40000, 0, "Invalid signed pixel value range, must be between -32768 and 32767"},
        {0, 70000, "Invalid unsigned pixel value range, must be between 0 and 65535"},
        {0, 65535, nullptr},
    };
    for (const Case& k : cases) {
        // The sign of the lower bound chooses the rule: -1000 to 32768 is checked as signed and
        // fails by one, while 0 to 65535 passes as unsigned.
        const HRESULT hr = c.Method(u"RemapPixelValues", {Var(0), Var(0), Var(k.lo), Var(k.hi)});
        EXPECT_EQ(hr, k.error ? DISP_E_EXCEPTION : S_OK) << k.lo << ".." << k.hi;
        // One control serves all the cases, so an accepted range after a refused one must also
        // leave the error text empty.
        EXPECT_EQ(c.lastError, k.error ? k.error : "");
    }

    // Filling widens the stored range and never narrows it.
    Control f;
    ASSERT_EQ(f.Method(u"NewImage", {Var(8), Var(8), Var(16)}), S_OK);
    ASSERT_EQ(f.Method(u"SetRoi", {Var(0), Var(0), Var(2), Var(2)}), S_OK);
    ASSERT_EQ(f.Method(u"Fill", {Var(5000)}), S_OK);
    EXPECT_EQ(f.Get(u"DensityMax"), 5000.0);
    // Both settings are put before the second fill, so that the checks at the end would notice a
    // fill that resets the display state.
    ASSERT_EQ(f.Put(u"ShowDicomShutter", VarB(-1)), S_OK);
    ASSERT_EQ(f.Put(u"MaskType", Var(1)), S_OK);
    ASSERT_EQ(f.Method(u"SetRoi", {Var(0), Var(0), Var(0), Var(0)}), S_OK);
    // Covers the earlier 5000 as well. The largest pixel is now 100, yet the upper bound must not
    // be computed again from the pixels.
    ASSERT_EQ(f.Method(u"Fill", {Var(100)}), S_OK);
    EXPECT_EQ(Pixel(f, 0, 0), 100);
    EXPECT_EQ(f.Get(u"DensityMax"), 5000.0) << "the range the host relied on stays";
    EXPECT_EQ(f.Get(u"ShowDicomShutter"), -1) << "the host's display settings stay";
    EXPECT_EQ(f.Get(u"MaskType"), 1);

    // FillMask replaces one value by another inside the region of interest.
    Control m;
    ASSERT_EQ(m.Method(u"NewImage", {Var(4), Var(4), Var(24)}), S_OK);
    ASSERT_EQ(m.Method(u"SetRoi", {Var(0), Var(0), Var(2), Var(4)}), S_OK);
    // The first argument is the new value and the second the one to be replaced. Column 1 lies
    // inside the region and turns green, while column 3 lies outside and keeps its 0.
    ASSERT_EQ(m.Method(u"FillMask", {Var(0x0000FF00), Var(0)}), S_OK);
    EXPECT_EQ(Pixel(m, 1, 1), 0x0000FF00);
    EXPECT_EQ(Pixel(m, 3, 1), 0);

    // A colour keeps its channels in a 32-bit image, where pixels store blue first.
    Control q;
    ASSERT_EQ(q.Method(u"NewImage", {Var(4), Var(4), Var(32)}), S_OK);
    ASSERT_EQ(q.Method(u"SetRoi", {Var(0), Var(0), Var(2), Var(4)}), S_OK);
    ASSERT_EQ(q.Method(u"Fill", {Var(0x000000FF)}), S_OK);
    EXPECT_EQ(Pixel(q, 1, 1), 0x000000FF) << "red stays red";
    EXPECT_EQ(Pixel(q, 3, 1), 0);
    // The region is still columns 0 and 1, which are now red. The old value matches only if it is
    // compared in the same channel order as the stored pixels, and the new one must read back as
    // blue, 0x00FF0000.
    ASSERT_EQ(q.Method(u"FillMask", {Var(0x00FF0000), Var(0x000000FF)}), S_OK);
    EXPECT_EQ(Pixel(q, 0, 2), 0x00FF0000);
}
