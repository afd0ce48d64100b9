// Saving and conversion members through IDispatch: saves in each transfer
// syntax checked by DCMTK and dicom3tools, lossless saves decoded back to the
// input, a failed save that writes nothing, and conversions and resampling
// that report a refusal instead of S_OK.
#include <algorithm>
#include <cmath>
#include <functional>

#include "kivra/image/CDrawImage.h"
#include "imagectrl_exchange_support.h"

using namespace exchange_test;

namespace {

// The tests that load this slice skip when it is missing, apart from
// AttributesSaveAfterAnImageSave, which asserts the load.
const std::string kCt = kPydicom + "CT_small.dcm";

// Returns the HRESULT unchecked, so a test can expect a refusal and then read the reason from
// c.lastError. By default the lossless flag is off and the convert flag on.
HRESULT Save(Control& c, const std::string& name, SHORT lossless = 0, SHORT convert = VARIANT_TRUE) {
    return c.Method(u"Save", {VarS(name), VarB(lossless), VarB(convert)});
}

// Counts occurrences of "Error", not lines: a line with the word twice adds two. Standard error is
// merged in so messages printed there count as well. The number only means something next to that
// of another file, because the sample may have errors of its own.
size_t ErrorLines(const std::string& file) {
    const std::string out = Shell("dciodvfy '" + file + "' 2>&1");
    size_t n = 0;
    for (size_t at = out.find("Error"); at != std::string::npos; at = out.find("Error", at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ImageCtrlSave, CompressionQualityRange) {
    Control c;
    EXPECT_FLOAT_EQ(c.Get(u"CompressionQuality"), 85.0f);
    struct Case {
        float put;
        HRESULT hr;
        float after;
    };
    // The rows run in order on one control, so each builds on the last. 42.5 is accepted in the
    // third row and is still the value after 100.5 and -1 are refused. Zero and NaN are not
    // errors: both bring back the default of 85. Moving a row changes what the refused rows after
    // it must expect.
    const Case cases[] = {{100.0f, S_OK, 100.0f},
                          {0.0f, S_OK, 85.0f},
                          {42.5f, S_OK, 42.5f},
                          {100.5f, DISP_E_EXCEPTION, 42.5f},
                          {-1.0f, DISP_E_EXCEPTION, 42.5f},
                          {std::nanf(""), S_OK, 85.0f}};
    for (const Case& k : cases) {
        EXPECT_EQ(c.Put(u"CompressionQuality", VarF(k.put)), k.hr) << k.put;
        if (k.hr != S_OK) {
            EXPECT_EQ(c.lastError, "Invalid compression factor");
        }
        // Read after refused puts too, which shows that a bad value leaves the earlier one in
        // place.
        EXPECT_FLOAT_EQ(c.Get(u"CompressionQuality"), k.after) << k.put;
    }
}

TEST(ImageCtrlSave, NothingToSaveIsQuietAndFailuresWriteNothing) {
    TempDir dir;
    Control c;
    const auto target = dir.path / "never.dcm";
    // A control that never had an image has nothing to write, so both members succeed and create
    // no file.
    EXPECT_EQ(Save(c, target.string()), S_OK);
    EXPECT_EQ(c.Method(u"SaveAttributes", {VarS(target.string())}), S_OK);
    EXPECT_FALSE(Exists(target));
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    // From here on the control holds an image, so the failures below come from the target and not
    // from an empty control.
    ASSERT_EQ(c.Load(kCt), S_OK);
    // An unwritable folder: the Part's text, and no file.
    EXPECT_EQ(Save(c, (dir.path / "missing" / "x.dcm").string()), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to save image");
    EXPECT_EQ(c.Method(u"SaveAttributes", {VarS((dir.path / "missing" / "x.dcm").string())}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to save DICOM file");
    // A format the image file library does not write keeps the old file as it was.
    const auto old = dir.path / "keep.xyz";
    { std::ofstream(old) << "old contents"; }
    EXPECT_EQ(Save(c, old.string()), DISP_E_EXCEPTION);
    EXPECT_EQ(Slurp(old), "old contents");
    // Only keep.xyz may be in the folder. A second entry would be a temporary file, or something
    // one of the saves above created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1) << "no temporary left behind";
    // -1 is VARIANT_TRUE read as a number: the failed saves did not cost the control its image.
    EXPECT_EQ(c.Get(u"IsImage"), -1);
}

// One save per transfer syntax: dcmdump names it, dcmftest and dciodvfy accept the
// file, and the lossless ones decode (dcmdjpeg) to the input's pixel data.
TEST(ImageCtrlSave, TransferSyntaxesCheckedByDcmtkAndDciodvfy) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    for (const char* tool : {"dcmdump", "dcmftest", "dcmdjpeg", "dciodvfy"})
        if (!Have(tool)) GTEST_SKIP() << tool << " missing";
    const std::string input = PixelBytes(kCt);
    // Without this, a failed extraction on both sides would compare empty with empty and pass.
    ASSERT_FALSE(input.empty());
    const size_t sourceErrors = ErrorLines(kCt);
    struct Case {
        const char* uid;
        bool lossless;
    };
    // Two uncompressed syntaxes, two lossless JPEG ones and one lossy. The lossy row goes through
    // the same file checks, but its pixels are not compared.
    const Case cases[] = {{"1.2.840.10008.1.2", true},
                          {"1.2.840.10008.1.2.1", true},
                          {"1.2.840.10008.1.2.4.57", true},
                          {"1.2.840.10008.1.2.4.70", true},
                          {"1.2.840.10008.1.2.4.51", false}};
    TempDir dir;
    for (const Case& k : cases) {
        // A new control for each row keeps the syntax and the data set of one save out of the
        // next.
        Control c;
        ASSERT_EQ(c.Load(kCt), S_OK);
        // The wanted syntax is chosen by writing the Transfer Syntax UID attribute, 0002,0010,
        // before the save. The property takes the tag as an index, hence Call with two arguments
        // instead of Put.
        ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00020010), VarS(k.uid)}), S_OK);
        const std::string out = (dir.path / (std::string(k.uid) + ".dcm")).string();
        // The lossless flag is set for the lossy row too, and the file is still expected to carry
        // the UID put above.
        ASSERT_EQ(Save(c, out, VARIANT_TRUE), S_OK) << k.uid << ": " << c.lastError;
        // -Un makes dcmdump print UIDs as numbers. With its default of printing names, the search
        // for k.uid would find nothing.
        EXPECT_NE(Shell("dcmdump -Un +P 0002,0010 '" + out + "'").find(k.uid), std::string::npos) << k.uid;
        EXPECT_NE(Shell("dcmftest '" + out + "'").find("yes"), std::string::npos) << k.uid;
        // Compared with the source's own count: the save may drop errors but must not add any.
        EXPECT_LE(ErrorLines(out), sourceErrors) << k.uid << "\n" << Shell("dciodvfy '" + out + "' 2>&1");
        EXPECT_EQ(DumpString(out, "0008,0060"), "CT") << k.uid;
        if (!k.lossless) continue;
        const std::string decoded = out + ".native";
        // If dcmdjpeg refuses the file, the shell copies it instead, so the comparison below
        // always has a file to read. A compressed file that ends up copied undecoded would then
        // show as a pixel difference.
        ASSERT_EQ(
            std::system(
                ("dcmdjpeg '" + out + "' '" + decoded + "' 2>/dev/null || cp '" + out + "' '" + decoded + "'").c_str()),
            0);
        // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both pixel buffers on a
        // failure.
        EXPECT_TRUE(PixelBytes(decoded) == input) << k.uid << ": pixels differ from the input";
    }
}

TEST(ImageCtrlSave, SaveAttributesWritesTheDataSetAsAssembled) {
    TempDir dir;
    Control c;
    // No image is loaded: this put alone gives the control a data set to write. Without it
    // SaveAttributes would succeed and write no file.
    ASSERT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00100010), VarS("Doe^Jane")}), S_OK);
    const std::string out = (dir.path / "set.dcm").string();
    ASSERT_EQ(c.Method(u"SaveAttributes", {VarS(out)}), S_OK) << c.lastError;
    if (!Have("dcmdump")) GTEST_SKIP() << "dcmdump missing";
    EXPECT_EQ(DumpString(out, "0010,0010"), "Doe^Jane");
}

TEST(ImageCtrlSave, AttributesSaveAfterAnImageSave) {
    TempDir dir;
    Control c;
    ASSERT_EQ(c.Load(kCt), S_OK);
    const std::string image = (dir.path / "image.dcm").string(), set = (dir.path / "set.dcm").string();
    ASSERT_EQ(Save(c, image), S_OK) << c.lastError;
    // The streamed pixels of the image save are not part of the attributes afterwards.
    ASSERT_EQ(c.Method(u"SaveAttributes", {VarS(set)}), S_OK) << c.lastError;
    if (!Have("dcmftest")) GTEST_SKIP() << "dcmftest missing";
    EXPECT_NE(Shell("dcmftest '" + set + "'").find("yes"), std::string::npos);
    // The image save serves as the reference, so the test needs no patient name of its own.
    EXPECT_EQ(DumpString(set, "0010,0010"), DumpString(image, "0010,0010"));
}

TEST(ImageCtrlSave, ConvertAndResampleReportRefusals) {
    Control c;
    // Without an image both members must fail, unlike Save, which succeeds quietly on such a
    // control.
    EXPECT_EQ(c.Method(u"Convert", {Var(8), VarB(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to convert image");
    EXPECT_EQ(c.Method(u"Resample", {Var(10), Var(10), VarB(VARIANT_TRUE), Var(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to resample image");

    ASSERT_EQ(c.Method(u"NewImage", {Var(512), Var(512), Var(24)}), S_OK);
    c.Put(u"ThumbnailMode", VarB(VARIANT_TRUE));
    // A region of 40 x 40 is set before resampling. If it survived, the width read from GetRoi
    // below would not be the full 256.
    c.Object()->SetImageRoi(RECT{10, 10, 50, 50}, false);
    ASSERT_EQ(c.Method(u"Resample", {Var(256), Var(256), VarB(VARIANT_TRUE), Var(2)}), S_OK);
    EXPECT_EQ(c.Get(u"ImageWidth"), 256);
    EXPECT_EQ(c.Get(u"ImageHeight"), 256);
    EXPECT_EQ(c.Object()->GetImageSize().cx, 256) << "layout follows, also in thumbnail mode";
    const RECT roi = c.Object()->GetImage()->GetRoi();
    EXPECT_EQ(roi.right - roi.left, 256) << "region of interest cleared";

    // 12 bits is no bit count the image object converts to: an error, the image as it was.
    EXPECT_EQ(c.Method(u"Convert", {Var(12), VarB(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to convert image");
    EXPECT_EQ(c.Get(u"ImageBitCount"), 24);
    ASSERT_EQ(c.Method(u"Convert", {Var(8), VarB(VARIANT_TRUE)}), S_OK);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 8);
    // A size no section can hold is refused, not reported as done.
    EXPECT_EQ(c.Method(u"ResampleExt", {Var(200000), Var(200000), VarB(VARIANT_TRUE)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to resample image");
    EXPECT_EQ(c.Get(u"ImageWidth"), 256);
    ASSERT_EQ(c.Method(u"ResampleExt", {Var(100), Var(50), VarB(VARIANT_TRUE)}), S_OK);
    EXPECT_EQ(c.Get(u"ImageWidth"), 100);
}

TEST(ImageCtrlSave, ClearEmptiesImageAndBothLayers) {
    Control c;
    EXPECT_EQ(c.Method(u"Clear", {}), S_OK);
    EXPECT_EQ(c.Object()->GetImageSize().cx, 0);
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    ASSERT_EQ(c.Load(kCt), S_OK);
    // Taken before Clear, while the image still has pixels. The property hands out a 32-bit token
    // as a signed LONG, so it is cast back to uint32_t before it is resolved.
    const LONG bits = LONG(c.Get(u"ImageBits"));
    ASSERT_EQ(c.Method(u"Clear", {}), S_OK);
    EXPECT_EQ(c.Get(u"IsImage"), 0);
    EXPECT_EQ(c.Get(u"ImageWidth"), 0);
    // The sizes are unsigned, so the sum is zero only when both layers are empty.
    EXPECT_EQ(c.Object()->GetLayer(0).size() + c.Object()->GetLayer(1).size(), 0u);
    EXPECT_EQ(orvo::ResolvePointer(uint32_t(bits)), nullptr) << "the freed pixels' token went with them";
    // The empty image object still takes attribute puts.
    EXPECT_EQ(c.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(0x00100020), VarS("X")}), S_OK);
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00100020)}), "X");
}

TEST(ImageCtrlSave, MaximumIntensityProjection) {
    Control c, other;
    EXPECT_EQ(c.Method(u"CalculateMipImage", {Var(0), Var(0)}), S_OK);
    HBITMAP a = GraySection(16, 8, 1), b = GraySection(16, 8, 9);
    DIBSECTION da{}, db{};
    // The sections' own bits are the reference for the expected maximum, independent of the images
    // in the two controls.
    GetObject(a, sizeof da, &da);
    GetObject(b, sizeof db, &db);
    ASSERT_EQ(c.Method(u"NewImage", {Var(16), Var(8), Var(8)}), S_OK);
    // Copies the section into the control's image at the same size. Afterwards c holds the pixels
    // of a, and other those of b.
    ASSERT_EQ(c.Method(u"RenderFrom", {Var(LONG(uint32_t(a))), Var(0), Var(0), Var(16), Var(8), Var(0), Var(0), Var(16),
                                       Var(8), VarB(0)}),
              S_OK);
    ASSERT_EQ(other.Method(u"NewImage", {Var(16), Var(8), Var(8)}), S_OK);
    ASSERT_EQ(other.Method(u"RenderFrom", {Var(LONG(uint32_t(b))), Var(0), Var(0), Var(16), Var(8), Var(0), Var(0),
                                           Var(16), Var(8), VarB(0)}),
              S_OK);
    const LONG info = LONG(other.Get(u"ImageBitmapInfo")), bits = LONG(other.Get(u"ImageBits"));
    // The member takes the bitmap info first and the bits second. This refused call must also
    // leave c's pixels alone, because the comparison below still expects the maximum of a and b.
    EXPECT_EQ(c.Method(u"CalculateMipImage", {Var(bits), Var(info)}), DISP_E_EXCEPTION);  // kinds swapped
    EXPECT_EQ(c.lastScode, E_INVALIDARG);
    ASSERT_EQ(c.Method(u"CalculateMipImage", {Var(info), Var(bits)}), S_OK) << c.lastError;
    const BYTE* pa = static_cast<const BYTE*>(da.dsBm.bmBits.get());
    const BYTE* pb = static_cast<const BYTE*>(db.dsBm.bmBits.get());
    const BYTE* result = static_cast<const BYTE*>(c.Object()->GetImage()->GetBits());
    int wrong = 0;
    // One flat loop over 128 bytes works because DIB rows are padded to 4 bytes and 16 pixels of 8
    // bits need no padding. Another width could bring padding bytes into the comparison.
    for (int i = 0; i < 16 * 8; ++i) wrong += result[i] != std::max(pa[i], pb[i]);
    EXPECT_EQ(wrong, 0);

    // Another height, then another depth.
    ASSERT_EQ(other.Method(u"NewImage", {Var(16), Var(9), Var(8)}), S_OK);
    // c is still 16 x 8 while other is now 16 x 9. The tokens are read again because NewImage
    // replaced the pixels the earlier ones stood for.
    EXPECT_EQ(
        c.Method(u"CalculateMipImage", {Var(LONG(other.Get(u"ImageBitmapInfo"))), Var(LONG(other.Get(u"ImageBits")))}),
        DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Invalid image dimensions");
    // Both images go to 24 bits at equal size, so only the depth is left to refuse.
    ASSERT_EQ(c.Method(u"NewImage", {Var(16), Var(8), Var(24)}), S_OK);
    ASSERT_EQ(other.Method(u"NewImage", {Var(16), Var(8), Var(24)}), S_OK);
    EXPECT_EQ(
        c.Method(u"CalculateMipImage", {Var(LONG(other.Get(u"ImageBitmapInfo"))), Var(LONG(other.Get(u"ImageBits")))}),
        DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Image bit depth not supported");
    // Deleted only here, because pa and pb point into these sections.
    DeleteObject(a);
    DeleteObject(b);
}

namespace {

// Reads the region through four by-reference LONGs. They start at -1, so a value the member did
// not write stands out from a real 0. The check is EXPECT because ASSERT cannot be used in a
// function that returns a value.
RECT Roi(Control& c) {
    LONG v[4] = {-1, -1, -1, -1};
    std::vector<VARIANT> out(4);
    for (int i = 0; i < 4; ++i) {
        VariantInit(&out[size_t(i)]);
        out[size_t(i)].vt = VT_BYREF | VT_I4;
        out[size_t(i)].plVal = &v[i];
    }
    EXPECT_EQ(c.Method(u"GetRoi", out), S_OK);
    return RECT{v[0], v[1], v[2], v[3]};
}

}  // namespace

// Members that give the image new pixels clear the region of interest as the
// member SetRoi(0, 0, 0, 0) does: its object and frame go with the image's
// rectangle, so GetRoi, the screen and Crop agree on the whole image.
TEST(ImageCtrlSave, NewPixelsClearTheRegionOfInterestThroughSetRoi) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    TempDir dir;
    const std::string png = (dir.path / "ct.png").string();
    std::string pngBytes;
    {
        Control c;
        ASSERT_EQ(c.Load(kCt), S_OK);
        ASSERT_EQ(Save(c, png), S_OK) << c.lastError;
        pngBytes = Slurp(png);
    }
    // The token refers to the buffer of pngBytes, which must stay unchanged and alive until the
    // token is revoked after the loop.
    const uint32_t memToken = orvo::RegisterPointer(pngBytes.data(), orvo::PointerKind::Bytes, pngBytes.size());
    struct Case {
        const char* member;
        std::function<HRESULT(Control&)> call;
        LONG width, height;
    };
    const Case cases[] = {
        {"Resample",
         [](Control& c) {
             return c.Method(u"Resample", {Var(64), Var(64), VarB(VARIANT_TRUE), Var(0)});
         },
         64, 64},
        {"ResampleExt",
         [](Control& c) {
             return c.Method(u"ResampleExt", {Var(96), Var(80), VarB(VARIANT_TRUE)});
         },
         96, 80},
        {"LoadDib",
         [](Control& c) {
             // The control loads its own DIB back, so the size stays 128 x 128 and only the region
             // should change.
             return c.Method(u"LoadDib", {Var(LONG(Num(c, u"GetDib", {}))), VarB(VARIANT_TRUE), VarB(VARIANT_FALSE)});
         },
         128, 128},
        {"LoadMem",
         [&](Control& c) {
             return c.Method(u"LoadMem", {Var(LONG(memToken)), Var(LONG(pngBytes.size()))});
         },
         128, 128},
        {"LoadPicture",
         [](Control& c) {
             // The returned picture belongs to the test, so it is cleared after the load, whatever
             // the result.
             VARIANT pic = Result(c, u"GetPicture", DISPATCH_METHOD, {});
             const HRESULT hr = c.Method(u"LoadPicture", {pic});
             VariantClear(&pic);
             return hr;
         },
         128, 128},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.member);
        Control c(160, 160);
        ASSERT_EQ(c.Load(kCt), S_OK);
        ASSERT_EQ(c.Method(u"SetRoi", {Var(10), Var(20), Var(50), Var(60)}), S_OK);
        // Makes sure the region was really set; otherwise the full rectangle expected below would
        // prove nothing.
        ASSERT_EQ(Roi(c).right, 50);
        ASSERT_EQ(k.call(c), S_OK) << c.lastError;
        ASSERT_EQ(c.Get(u"ImageWidth"), k.width);
        const RECT r = Roi(c);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, k.width);
        EXPECT_EQ(r.bottom, k.height);
        // With the region cleared, Crop must change nothing. A leftover region from (10, 20) to
        // (50, 60) would cut the image to 40 x 40.
        ASSERT_EQ(c.Method(u"Crop", {}), S_OK);
        EXPECT_EQ(c.Get(u"ImageWidth"), k.width) << "nothing to crop";
        EXPECT_EQ(c.Get(u"ImageHeight"), k.height);
    }
    orvo::RevokePointer(memToken);
}

// Save on an image object without pixels (after a failed Load, after Clear)
// fails and writes nothing; a control that never had an image writes nothing
// and succeeds.
TEST(ImageCtrlSave, AnEmptyImageObjectIsNotSaved) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    TempDir dir;
    struct Case {
        const char* state;
        std::function<void(Control&)> make;
        HRESULT hr;
    };
    // The first state has no image object at all, while the other two leave one without pixels.
    // That difference decides between S_OK and the failure.
    const Case cases[] = {
        {"never loaded", [](Control&) {}, S_OK},
        {"failed load", [&](Control& c) { EXPECT_EQ(c.Load((dir.path / "missing.dcm").string()), DISP_E_EXCEPTION); },
         DISP_E_EXCEPTION},
        {"cleared",
         [](Control& c) {
             // An ASSERT inside the lambda leaves only the lambda, so the checks on the saves
             // still run afterwards.
             ASSERT_EQ(c.Load(kCt), S_OK);
             ASSERT_EQ(c.Method(u"Clear", {}), S_OK);
         },
         DISP_E_EXCEPTION},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        Control c;
        k.make(c);
        for (const char* name : {"new.dcm", "new.png"}) {
            EXPECT_EQ(Save(c, (dir.path / name).string()), k.hr);
            EXPECT_EQ(c.lastError, k.hr == S_OK ? "" : "Unable to save image");
            // The cases share one folder, so a file written in an earlier state would show up here
            // as well.
            EXPECT_FALSE(Exists(dir.path / name));
        }
        // An earlier file of that name stays as it was.
        const auto old = dir.path / "old.dcm";
        { std::ofstream(old) << "old contents"; }
        // The quiet success of the never loaded control must not touch an existing file either, so
        // the contents are compared for each state.
        EXPECT_EQ(Save(c, old.string()), k.hr);
        EXPECT_EQ(Slurp(old), "old contents");
    }
}
