// Video conversion members: DICOM to AVI (checked by ffprobe) and back keeps
// frames and rate, progress as ConvertFrame, cancel in the first event, and
// the direction chosen by the target's extension.
#include "kivra/control/CImageMF.h"
#include "imagectrl_exchange_support.h"

using namespace exchange_test;

namespace {

constexpr DISPID kConvertFrame = 29;

// Sets Cancel in the first ConvertFrame it sees.
class CancelSink final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** o) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID__IImageCtrlEvents)) {
            *o = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *o = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* c) override {
        *c = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        if (id == kConvertFrame && p && p->cArgs == 3 && p->rgvarg[0].vt == (VT_BOOL | VT_BYREF)) {
            ++seen;
            *p->rgvarg[0].pboolVal = VARIANT_TRUE;
        }
        return S_OK;
    }
    int seen = 0;
};

// A three-frame JPEG-lossless file at 10 frames per second, written by VImageMF.
bool MakeMultiframe(const std::string& out) {
    IDispatch* mf = nullptr;
    if (kivra::CImageMF::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&mf)) != S_OK) return false;
    auto* m = static_cast<kivra::CImageMF*>(static_cast<IImageMF*>(mf));
    HBITMAP frames[3] = {GraySection(64, 48, 0), GraySection(64, 48, 5), GraySection(64, 48, 9)};
    bool ok = m->LoadFromImage(LONG(uint32_t(frames[0]))) == S_OK;
    auto text = [&](LONG tag, const char* value) {
        BSTR b = SysAllocString(orvo::Utf16FromUtf8(value).c_str());
        ok = ok && m->put_AttributeText(tag, b) == S_OK;
        SysFreeString(b);
    };
    text(0x00080060, "OT");
    text(0x00280004, "MONOCHROME2");
    text(0x00080016, "1.2.840.10008.5.1.4.1.1.7.2");
    BSTR name = SysAllocString(orvo::Utf16FromUtf8(out).c_str());
    BSTR syntax = SysAllocString(u"");
    ok = ok && m->SaveMultiframeStart(name, syntax, 3, 100.0f) == S_OK;
    for (HBITMAP f : frames) ok = ok && m->AddFrame(LONG(uint32_t(f))) == S_OK;
    ok = ok && m->SaveMultiframeClose() == S_OK;
    SysFreeString(name);
    SysFreeString(syntax);
    for (HBITMAP f : frames) DeleteObject(f);
    mf->Release();
    return ok;
}

std::string Probe(const std::string& file, const char* entry) {
    std::string s =
        Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=" + std::string(entry) +
              " -of default=nw=1:nk=1 '" + file + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

HRESULT ConvertAvi(Control& c, const std::string& from, const std::string& to, const std::string& syntax) {
    return c.Method(u"ConvertAvi", {VarS(from), VarS(to), VarS(syntax), Var(0)});
}

}  // namespace

TEST(ImageCtrlVideo, SingleFrameImageMakesAOneFrameVideo) {
    if (!Have("ffprobe") || !Have("dcmdump")) GTEST_SKIP() << "ffprobe or dcmdump missing";
    TempDir dir;
    Control c;
    const std::string avi = (dir.path / "ct.avi").string();
    // An image without Number of Frames is one frame: the video holds it.
    ASSERT_EQ(ConvertAvi(c, kPydicom + "CT_small.dcm", avi, ""), S_OK) << c.lastError;
    EXPECT_EQ(Probe(avi, "nb_read_frames"), "1");
}

TEST(ImageCtrlVideo, DicomToAviAndBackKeepsFramesAndRate) {
    for (const char* tool : {"dcmdump", "ffprobe"})
        if (!Have(tool)) GTEST_SKIP() << tool << " missing";
    TempDir dir;
    const std::string source = (dir.path / "mf.dcm").string();
    ASSERT_TRUE(MakeMultiframe(source));
    ASSERT_EQ(DumpString(source, "0028,0008"), "3");

    Control c;
    const std::string avi = (dir.path / "clip.AVI").string();  // extension in capitals
    ASSERT_EQ(ConvertAvi(c, source, avi, ""), S_OK) << c.lastError;
    EXPECT_EQ(Probe(avi, "nb_read_frames"), "3");
    EXPECT_EQ(Probe(avi, "r_frame_rate"), "10/1");
    EXPECT_EQ(Probe(avi, "width"), "64");
    EXPECT_EQ(c.sink.Of(kConvertFrame).size(), 3u) << "one progress event per frame";

    // Back, on a control without an image: it gets a data set that keeps what was written.
    Control d;
    const std::string back = (dir.path / "back.dcm").string();
    ASSERT_EQ(ConvertAvi(d, avi, back, "1.2.840.10008.1.2.4.70"), S_OK) << d.lastError;
    EXPECT_EQ(DumpString(back, "0028,0008"), "3");
    EXPECT_DOUBLE_EQ(std::stod(DumpString(back, "0018,1063")), 100.0);
    EXPECT_EQ(GetText(d, u"AttributeText", {Var(0x00280008)}), "3");

    // Frames of a range only.
    Control e;
    const std::string part = (dir.path / "part.dcm").string();
    ASSERT_EQ(
        e.Method(u"ConvertAviFrames", {VarS(avi), Var(1), Var(1), VarS(part), VarS("1.2.840.10008.1.2.4.70"), Var(0)}),
        S_OK)
        << e.lastError;
    EXPECT_EQ(DumpString(part, "0028,0008"), "1");

    // Back-to-back JPEG: one image per frame.
    Control f;
    ASSERT_EQ(f.Put(u"CompressionQuality", VarF(90.7f)), S_OK);
    const std::string mjpg = (dir.path / "clip.mjpg").string();
    ASSERT_EQ(ConvertAvi(f, source, mjpg, ""), S_OK) << f.lastError;
    const std::string bytes = Slurp(mjpg);
    size_t images = 0;
    for (size_t at = bytes.find("\xFF\xD8\xFF"); at != std::string::npos; at = bytes.find("\xFF\xD8\xFF", at + 3))
        ++images;
    EXPECT_EQ(images, 3u);
}

TEST(ImageCtrlVideo, CancelInTheFirstEventAndFailures) {
    TempDir dir;
    const std::string source = (dir.path / "mf.dcm").string();
    ASSERT_TRUE(MakeMultiframe(source));
    Control c;
    CancelSink cancel;
    DWORD cookie = 0;
    ASSERT_EQ(c.point->Advise(&cancel, &cookie), S_OK);
    const std::string avi = (dir.path / "cancelled.avi").string();
    EXPECT_EQ(ConvertAvi(c, source, avi, ""), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to convert file");
    EXPECT_EQ(c.lastScode, E_ABORT);
    EXPECT_EQ(cancel.seen, 1);
    c.point->Unadvise(cookie);

    // ".avi" alone is not an AVI target: AVI-to-DICOM of a file that is no AVI fails.
    Control d;
    EXPECT_EQ(ConvertAvi(d, source, ".avi", ""), DISP_E_EXCEPTION);
    EXPECT_EQ(d.lastError, "Unable to convert file");
    EXPECT_TRUE(FAILED(d.lastScode));
    EXPECT_FALSE(Exists(".avi"));
    // An image without a data set (a bitmap from NewImage) gets one and converts.
    Control e;
    ASSERT_EQ(e.Method(u"NewImage", {Var(8), Var(8), Var(8)}), S_OK);
    ASSERT_EQ(ConvertAvi(e, source, (dir.path / "a.avi").string(), ""), S_OK);
    const std::string dcm = (dir.path / "again.dcm").string();
    ASSERT_EQ(ConvertAvi(e, (dir.path / "a.avi").string(), dcm, "1.2.840.10008.1.2.4.70"), S_OK) << e.lastError;
    EXPECT_TRUE(Exists(dcm));
    EXPECT_EQ(GetText(e, u"AttributeText", {Var(0x00280008)}), "3");
    // A transfer syntax the writer has no encoder for: its own small code is still a failure.
    EXPECT_EQ(ConvertAvi(e, (dir.path / "a.avi").string(), (dir.path / "c.dcm").string(), "1.2.3.4"), DISP_E_EXCEPTION);
    EXPECT_EQ(e.lastError, "Unable to convert file");
    EXPECT_TRUE(FAILED(e.lastScode)) << std::hex << e.lastScode;
    // A missing source: the routine's failure code with the text.
    EXPECT_EQ(ConvertAvi(e, (dir.path / "none.dcm").string(), (dir.path / "b.avi").string(), ""), DISP_E_EXCEPTION);
    EXPECT_EQ(e.lastError, "Unable to convert file");
    EXPECT_TRUE(FAILED(e.lastScode));
}
