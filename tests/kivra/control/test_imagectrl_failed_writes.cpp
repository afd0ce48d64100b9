// Every writer of the user's files through IDispatch, failing part-way as on a
// full disk (a file-size limit makes each write past it fail): the member
// reports the failure, the earlier file of that name stays as it was, and no
// temporary file is left beside it.
#include <signal.h>
#include <sys/resource.h>

#include <functional>

#include "kivra/control/CImageMF.h"
#include "test_imagectrl_exchange_support.h"
#include "test_imagectrl_objects_support.h"

using namespace exchange_test;

namespace {

const std::string kCt = kPydicom + "CT_small.dcm";
constexpr rlim_t kLimit = 1000;  // bytes; below every file written here

// Runs f with files limited to kLimit bytes.
HRESULT WithFullDisk(const std::function<HRESULT()>& f) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit small{kLimit, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const HRESULT hr = f();
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &before, nullptr);
    return hr;
}

size_t FilesIn(const std::filesystem::path& folder) {
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

TEST(ImageCtrlFailedWrites, TheEarlierFileSurvivesASaveThatFailsPartWay) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    TempDir dir;
    const std::filesystem::path work = dir.path / "work";
    std::filesystem::create_directory(work);
    Control c;
    ASSERT_EQ(c.Load(kCt), S_OK) << c.lastError;
    for (LONG i = 0; i < 40; ++i) objects_test::Create(c, 1001, {i, i, i + 20, i + 30});
    const std::string avi = (dir.path / "source.avi").string();
    ASSERT_EQ(c.Method(u"ConvertAvi", {VarS(kCt), VarS(avi), VarS(""), Var(0)}), S_OK) << c.lastError;

    struct Case {
        const char* writer;
        const char* target;
        std::function<HRESULT(const std::string&)> write;
    };
    const Case cases[] = {
        {"SaveObjects to a file", "objects.ph",
         [&](const std::string& name) {
             VARIANT v = VarS(name);
             VARIANT ref;
             VariantInit(&ref);
             ref.vt = VT_BYREF | VT_VARIANT;
             ref.pvarVal = &v;
             const HRESULT hr = c.Method(u"SaveObjects", {Var(0), ref});
             VariantClear(&v);
             return hr;
         }},
        {"Save as DICOM", "image.dcm",
         [&](const std::string& name) {
             return c.Method(u"Save", {VarS(name), VarB(0), VarB(VARIANT_TRUE)});
         }},
        {"Save as PNG", "image.png",
         [&](const std::string& name) {
             return c.Method(u"Save", {VarS(name), VarB(0), VarB(VARIANT_TRUE)});
         }},
        {"SaveAttributes", "attributes.dcm",
         [&](const std::string& name) { return c.Method(u"SaveAttributes", {VarS(name)}); }},
        {"ConvertAvi to AVI", "video.avi",
         [&](const std::string& name) {
             return c.Method(u"ConvertAvi", {VarS(kCt), VarS(name), VarS(""), Var(0)});
         }},
        {"ConvertAvi to MJPEG", "video.mjpg",
         [&](const std::string& name) {
             return c.Method(u"ConvertAvi", {VarS(kCt), VarS(name), VarS(""), Var(0)});
         }},
        {"ConvertAvi to DICOM", "frames.dcm",
         [&](const std::string& name) {
             return c.Method(u"ConvertAvi", {VarS(avi), VarS(name), VarS("1.2.840.10008.1.2.4.70"), Var(0)});
         }},
        {"VImageMF multi-frame DICOM", "multiframe.dcm",
         [&](const std::string& name) {
             IDispatch* mf = nullptr;
             EXPECT_EQ(kivra::CImageMF::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&mf)), S_OK);
             IImageMF* i = nullptr;
             mf->QueryInterface(IID_IImageMF, reinterpret_cast<void**>(&i));
             BSTR source = SysAllocString(orvo::Utf16FromUtf8(kCt).c_str());
             BSTR target = SysAllocString(orvo::Utf16FromUtf8(name).c_str());
             BSTR syntax = SysAllocString(u"");
             HRESULT hr = i->Load(source);
             if (hr == S_OK) hr = i->SaveMultiframeStart(target, syntax, 2, 0.0f);
             if (hr == S_OK) hr = i->AddFrameFromFile(source);
             if (hr == S_OK) hr = i->SaveMultiframeClose();
             SysFreeString(source);
             SysFreeString(target);
             SysFreeString(syntax);
             i->Release();
             mf->Release();
             return hr;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.writer);
        const std::filesystem::path target = work / k.target;
        // Unlimited, the writer writes the file.
        ASSERT_EQ(k.write(target.string()), S_OK) << c.lastError;
        ASSERT_GT(std::filesystem::file_size(target), kLimit);
        { std::ofstream(target, std::ios::trunc) << "the user's earlier file"; }
        EXPECT_NE(WithFullDisk([&] { return k.write(target.string()); }), S_OK);
        EXPECT_EQ(Slurp(target), "the user's earlier file");
        EXPECT_EQ(FilesIn(work), 1u) << "no temporary file left";
        std::filesystem::remove(target);
    }
}
