// VImageMF through IDispatch: multi-frame DICOM and AVI output checked with
// dcmdump, dcmdjpeg and ffprobe, the order of its checks, and the writer state
// after failed starts (no frame ever reaches a missing writer).
#include <algorithm>
#include <cstddef>

#include "kivra/control/CImageMF.h"
#include "imagectrl_exchange_support.h"

using namespace exchange_test;

namespace {

// VImageMF by dispatch, with the same call helpers as the control.
class MF {
public:
    MF() { EXPECT_EQ(kivra::CImageMF::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK); }
    ~MF() { disp->Release(); }
    HRESULT Call(const char16_t* name, WORD kind, std::vector<VARIANT> args, VARIANT* result = nullptr) {
        LPOLESTR n = const_cast<LPOLESTR>(name);
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK);
        std::vector<VARIANT> rev(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        const bool put = kind == DISPATCH_PROPERTYPUT;
        DISPPARAMS params{rev.data(), put ? &named : nullptr, UINT(rev.size()), put ? 1u : 0u};
        EXCEPINFO ex{};
        HRESULT hr = disp->Invoke(id, IID_NULL, 0, kind, &params, result, &ex, nullptr);
        scode = hr == DISP_E_EXCEPTION ? ex.scode : hr;
        error = ex.bstrDescription ? orvo::Utf8FromUtf16(ex.bstrDescription) : "";
        SysFreeString(ex.bstrDescription);
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrHelpFile);
        for (VARIANT& v : args) VariantClear(&v);
        return hr;
    }
    HRESULT Method(const char16_t* name, std::vector<VARIANT> args) { return Call(name, DISPATCH_METHOD, args); }
    IDispatch* disp = nullptr;
    HRESULT scode = S_OK;
    std::string error;
};

// A source image with a data set: a gray frame and a few attributes.
void PrepareSource(MF& m, HBITMAP frame) {
    ASSERT_EQ(m.Method(u"LoadFromImage", {Var(LONG(uint32_t(frame)))}), S_OK) << m.error;
    for (auto [tag, text] : {std::pair<LONG, const char*>{0x00100010, "Frames^Test"},
                             {0x00080060, "OT"},
                             {0x00280004, "MONOCHROME2"},
                             {0x00080016, "1.2.840.10008.5.1.4.1.1.7.2"}})
        ASSERT_EQ(m.Call(u"AttributeText", DISPATCH_PROPERTYPUT, {Var(tag), VarS(text)}), S_OK) << m.error;
}

// A caller's BITMAPINFO (header and room for 256 colours) behind a token of its kind.
struct CallerInfo {
    BITMAPINFOHEADER h;
    RGBQUAD c[256] = {};
    uint32_t token = 0;
    CallerInfo(LONG width, LONG height, WORD bits)
        : h{sizeof(BITMAPINFOHEADER), width, height, 1, bits, BI_RGB, 0, 0, 0, 0, 0},
          token(orvo::RegisterPointer(this, orvo::PointerKind::BitmapInfo, offsetof(CallerInfo, token))) {}
    ~CallerInfo() { orvo::RevokePointer(token); }
};

std::string Probe(const std::string& file, const char* entry) {
    std::string s =
        Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" + std::string(entry) +
              " -of default=nw=1:nk=1 '" + file + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

TEST(ImageMF, ChecksComeInTheirOrder) {
    MF m;
    EXPECT_EQ(m.Method(u"SaveMultiframeClose", {}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Not in save mode");
    EXPECT_EQ(m.Method(u"SaveMultiframeStart", {VarS("/tmp/x.dcm"), VarS(""), Var(2), VarF(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "No image loaded");
    EXPECT_EQ(m.Method(u"LoadFromImage", {Var(0x4321)}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Wrong type");
    EXPECT_EQ(m.Method(u"SetImageInfo", {Var(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Invalid info");
    struct Case {
        float put;
        HRESULT hr;
    };
    for (Case k : {Case{0, S_OK}, Case{100, S_OK}, Case{-1, DISP_E_EXCEPTION}, Case{101, DISP_E_EXCEPTION}}) {
        EXPECT_EQ(m.Call(u"CompressionQuality", DISPATCH_PROPERTYPUT, {VarF(k.put)}), k.hr) << k.put;
        if (k.hr != S_OK) {
            EXPECT_EQ(m.error, "Invalid compression factor");
        }
    }
    HBITMAP frame = GraySection(32, 24, 0);
    ASSERT_EQ(m.Method(u"LoadFromImage", {Var(LONG(uint32_t(frame)))}), S_OK);
    EXPECT_EQ(m.Method(u"SaveMultiframeStart", {VarS("/tmp/x.dcm"), VarS(""), Var(2), VarF(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "No attributes");
    DeleteObject(frame);
}

TEST(ImageMF, MultiframeDicomFramesTimeAndPixels) {
    for (const char* tool : {"dcmdump", "dcmdjpeg"})
        if (!Have(tool)) GTEST_SKIP() << tool << " missing";
    TempDir dir;
    const std::string out = (dir.path / "mf.dcm").string();
    HBITMAP frames[3] = {GraySection(32, 24, 0), GraySection(32, 24, 1), GraySection(32, 24, 2)};
    MF m;
    PrepareSource(m, frames[0]);
    EXPECT_EQ(m.Method(u"AddFrame", {Var(LONG(uint32_t(frames[1])))}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Not in save mode");
    // Empty syntax: JPEG lossless; at most two frames.
    ASSERT_EQ(m.Method(u"SaveMultiframeStart", {VarS(out), VarS(""), Var(2), VarF(33.3f)}), S_OK) << m.error;
    HBITMAP ddb = CreateBitmap(32, 24, 1, 32, nullptr);
    HBITMAP wrongSize = GraySection(30, 24, 0);
    struct Case {
        LONG handle;
        const char* text;
    };
    for (Case k : {Case{0, "Invalid frame"}, Case{LONG(uint32_t(ddb)), "Invalid bitmap"},
                   Case{LONG(uint32_t(wrongSize)), "Invalid bitmap size"}}) {
        EXPECT_EQ(m.Method(u"AddFrame", {Var(k.handle)}), DISP_E_EXCEPTION);
        EXPECT_EQ(m.error, k.text);
    }
    for (HBITMAP f : frames) EXPECT_EQ(m.Method(u"AddFrame", {Var(LONG(uint32_t(f)))}), S_OK) << m.error;
    ASSERT_EQ(m.Method(u"SaveMultiframeClose", {}), S_OK) << m.error;

    EXPECT_NE(Shell("dcmdump +P 0002,0010 -Un '" + out + "'").find("1.2.840.10008.1.2.4.70"), std::string::npos);
    EXPECT_EQ(DumpString(out, "0028,0008"), "2");  // the third frame is past Maxframes
    EXPECT_EQ(DumpString(out, "0018,1063"), "33.3");
    EXPECT_NE(Shell("dcmdump +P 0028,0009 '" + out + "'").find("(0018,1063)"), std::string::npos);
    EXPECT_EQ(DumpString(out, "0010,0010"), "Frames^Test");
    const std::string native = out + ".native";
    ASSERT_EQ(std::system(("dcmdjpeg '" + out + "' '" + native + "'").c_str()), 0);
    const std::string pixels = PixelBytes(native);
    ASSERT_EQ(pixels.size(), size_t(2 * 32 * 24));
    // DICOM rows run top-down; the sections are bottom-up.
    for (int f = 0; f < 2; ++f) {
        DIBSECTION ds{};
        GetObject(frames[f], sizeof ds, &ds);
        const BYTE* bits = static_cast<const BYTE*>(ds.dsBm.bmBits.get());
        int wrong = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) wrong += BYTE(pixels[f * 768 + y * 32 + x]) != bits[(23 - y) * 32 + x];
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
    for (HBITMAP f : frames) DeleteObject(f);
    DeleteObject(ddb);
    DeleteObject(wrongSize);
}

TEST(ImageMF, AviOutputAndFailedStartsLeaveNoDanglingWriter) {
    if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe missing";
    TempDir dir;
    const std::string avi = (dir.path / "out.avi").string();
    HBITMAP frame = GraySection(32, 24, 4);
    MF m;
    PrepareSource(m, frame);
    // An AVI start that cannot open its file keeps no writer.
    EXPECT_NE(
        m.Method(u"SaveAviStart", {VarS((dir.path / "no" / "x.avi").string()), VarS("DIB "), VarF(12.5f), Var(0)}),
        S_OK);
    EXPECT_EQ(m.Method(u"AddFrame", {Var(LONG(uint32_t(frame)))}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Not in save mode");

    ASSERT_EQ(m.Method(u"SaveAviStart", {VarS(avi), VarS("DIB "), VarF(12.5f), Var(0)}), S_OK) << m.error;
    // A DICOM start that fails during the AVI save leaves the AVI save going.
    EXPECT_EQ(m.Method(u"SaveMultiframeStart", {VarS((dir.path / "no" / "x.dcm").string()), VarS(""), Var(5), VarF(0)}),
              DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Unable to open outfile");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.Method(u"AddFrame", {Var(LONG(uint32_t(frame)))}), S_OK) << m.error;
    ASSERT_EQ(m.Method(u"SaveMultiframeClose", {}), S_OK) << m.error;
    EXPECT_EQ(Probe(avi, "nb_read_frames"), "4");
    EXPECT_EQ(Probe(avi, "r_frame_rate"), "25/2");
    EXPECT_EQ(Probe(avi, "width"), "32");
    EXPECT_EQ(m.Method(u"SaveMultiframeClose", {}), DISP_E_EXCEPTION);
    DeleteObject(frame);
}

TEST(ImageMF, AttributeMembersActOnTheSource) {
    MF m;
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(m.Call(u"GetAttributeValue", DISPATCH_METHOD, {Var(0x00100010), Var(0)}, &r), S_OK);
    EXPECT_EQ(r.vt, VT_EMPTY);
    // A put makes an empty source with a data set.
    ASSERT_EQ(m.Call(u"Attribute", DISPATCH_PROPERTYPUT, {Var(0x00100010), VarS("A^B")}), S_OK);
    ASSERT_EQ(m.Call(u"AttributeText", DISPATCH_PROPERTYGET | DISPATCH_METHOD, {Var(0x00100010)}, &r), S_OK);
    EXPECT_EQ(Text(r), "A^B");
    VariantClear(&r);
    EXPECT_EQ(m.Call(u"Attribute", DISPATCH_PROPERTYPUT, {Var(0x00100010), Var(3)}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Type Mismatch in Parameter. Pass a string or byte array");
    // A stale or foreign sequence token is refused, not followed.
    EXPECT_EQ(m.Call(u"GetAttributeSeqCount", DISPATCH_METHOD, {Var(0x4000123), Var(0x00100010)}, &r),
              DISP_E_EXCEPTION);
    EXPECT_EQ(m.scode, E_INVALIDARG);
    // Sequences of a loaded file.
    const std::string file = kPydicom + "rtplan.dcm";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "pydicom files missing";
    ASSERT_EQ(m.Method(u"Load", {VarS(file)}), DISP_E_EXCEPTION) << "no pixels: not an image";
    EXPECT_EQ(m.error, "Unable to load image");
}

// A format override that differs from the source: a file frame of the source's
// size would be read by the writer as a larger frame, so it is refused.
TEST(ImageMF, FileFramesMustFitTheWritersFormat) {
    TempDir dir;
    const std::string bmp = (dir.path / "frame.bmp").string();
    {
        Control c;
        ASSERT_EQ(c.Method(u"NewImage", {Var(32), Var(24), Var(8)}), S_OK);
        ASSERT_EQ(c.Method(u"Save", {VarS(bmp), VarB(0), VarB(VARIANT_TRUE)}), S_OK) << c.lastError;
    }
    HBITMAP frame = GraySection(32, 24, 0);
    MF m;
    PrepareSource(m, frame);
    CallerInfo big(64, 48, 8);
    ASSERT_EQ(m.Method(u"SetImageInfo", {Var(LONG(big.token))}), S_OK) << m.error;
    ASSERT_EQ(m.Method(u"SaveMultiframeStart", {VarS((dir.path / "o.dcm").string()), VarS(""), Var(2), VarF(0)}), S_OK)
        << m.error;
    EXPECT_EQ(m.Method(u"AddFrameFromFile", {VarS(bmp)}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Invalid bitmap size");
    EXPECT_EQ(m.Method(u"AddFrameFromFile", {VarS((dir.path / "none.bmp").string())}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Invalid frame");
    // A size past the registered block is no BITMAPINFO.
    big.h.biClrUsed = 300;
    EXPECT_EQ(m.Method(u"SetImageInfo", {Var(LONG(big.token))}), DISP_E_EXCEPTION);
    EXPECT_EQ(m.error, "Invalid info");
    DeleteObject(frame);
}

// SetImageInfo during a save changes the format of the next save only: the
// writer encodes whole frames of the format it began with, so a frame of the
// new format would be read past its end (a crash in the lossless encoder, or
// heap bytes in the file). Frames are checked against the writer's format.
TEST(ImageMF, FramesAreCheckedAgainstTheFormatTheSaveBeganWith) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom files missing";
    for (const char* tool : {"dcmdump", "dcmdjpeg"})
        if (!Have(tool)) GTEST_SKIP() << tool << " missing";
    TempDir dir;
    const std::string out = (dir.path / "mf.dcm").string();
    MF m;
    ASSERT_EQ(m.Method(u"Load", {VarS(ct)}), S_OK) << m.error;  // 128 x 128, 16 bits
    ASSERT_EQ(m.Method(u"SaveMultiframeStart", {VarS(out), VarS(""), Var(4), VarF(0)}), S_OK) << m.error;
    CallerInfo small(8, 8, 16);
    ASSERT_EQ(m.Method(u"SetImageInfo", {Var(LONG(small.token))}), S_OK) << m.error;
    auto section = [](int side) {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), side, side, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP h = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &bits, 0, 0);
        std::memset(bits, 0x11, size_t(side) * size_t(side) * 2);
        return h;
    };
    HBITMAP newFormat = section(8), started = section(128);
    struct Case {
        const char16_t* member;
        VARIANT frame;
        HRESULT hr;
        const char* error;
    };
    const Case cases[] = {
        {u"AddFrame", Var(LONG(uint32_t(newFormat))), DISP_E_EXCEPTION, "Invalid bitmap size"},
        {u"AddFrame", Var(LONG(uint32_t(started))), S_OK, ""},
        {u"AddFrameFromFile", VarS(ct), S_OK, ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(m.Method(k.member, {k.frame}), k.hr) << orvo::Utf8FromUtf16(k.member) << ": " << m.error;
        EXPECT_EQ(m.error, k.error) << orvo::Utf8FromUtf16(k.member);
    }
    ASSERT_EQ(m.Method(u"SaveMultiframeClose", {}), S_OK) << m.error;
    EXPECT_EQ(DumpString(out, "0028,0008"), "2");
    // The frame from the file decodes to CT_small's own pixels.
    const std::string native = out + ".native";
    ASSERT_EQ(std::system(("dcmdjpeg '" + out + "' '" + native + "'").c_str()), 0);
    const std::string pixels = PixelBytes(native), original = PixelBytes(ct);
    ASSERT_EQ(pixels.size(), 2 * original.size());
    EXPECT_EQ(pixels.substr(original.size()), original);
    DeleteObject(newFormat);
    DeleteObject(started);
}
