// Every writer of the user's files through IDispatch replacing a file. Failing
// part-way as on a full disk (a file-size limit makes each write past it fail),
// the member reports the failure, the earlier file of that name stays as it
// was, and no temporary file is left beside it; succeeding, the file keeps its
// mode, and a link stays a link to the file now written.
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <functional>

#include "kivra/control/CImageMF.h"
#include "imagectrl_exchange_support.h"
#include "imagectrl_objects_support.h"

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

struct Writer {
    const char* writer;
    const char* target;
    std::function<HRESULT(const std::string&)> write;
};

// Every writer of the user's files, on a control that holds an image with
// objects; avi is a video for the conversion to DICOM.
std::vector<Writer> Writers(Control& c, const std::string& avi) {
    return {
        {"SaveObjects to a file", "objects.ph",
         [&c, avi](const std::string& name) {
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
         [&c, avi](const std::string& name) {
             return c.Method(u"Save", {VarS(name), VarB(0), VarB(VARIANT_TRUE)});
         }},
        {"Save as PNG", "image.png",
         [&c, avi](const std::string& name) {
             return c.Method(u"Save", {VarS(name), VarB(0), VarB(VARIANT_TRUE)});
         }},
        {"SaveAttributes", "attributes.dcm",
         [&c, avi](const std::string& name) { return c.Method(u"SaveAttributes", {VarS(name)}); }},
        {"ConvertAvi to AVI", "video.avi",
         [&c, avi](const std::string& name) {
             return c.Method(u"ConvertAvi", {VarS(kCt), VarS(name), VarS(""), Var(0)});
         }},
        {"ConvertAvi to MJPEG", "video.mjpg",
         [&c, avi](const std::string& name) {
             return c.Method(u"ConvertAvi", {VarS(kCt), VarS(name), VarS(""), Var(0)});
         }},
        {"ConvertAvi to DICOM", "frames.dcm",
         [&c, avi](const std::string& name) {
             return c.Method(u"ConvertAvi", {VarS(avi), VarS(name), VarS("1.2.840.10008.1.2.4.70"), Var(0)});
         }},
        {"VImageMF multi-frame DICOM", "multiframe.dcm",
         [&c, avi](const std::string& name) {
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
}

// A control that holds an image with 40 objects, and a folder with a video.
struct Scene {
    TempDir dir;
    std::filesystem::path work = dir.path / "work";
    Control c;
    std::string avi = (dir.path / "source.avi").string();
    Scene() {
        std::filesystem::create_directory(work);
        EXPECT_EQ(c.Load(kCt), S_OK) << c.lastError;
        for (LONG i = 0; i < 40; ++i) objects_test::Create(c, 1001, {i, i, i + 20, i + 30});
        EXPECT_EQ(c.Method(u"ConvertAvi", {VarS(kCt), VarS(avi), VarS(""), Var(0)}), S_OK) << c.lastError;
    }
};

}  // namespace

TEST(ImageCtrlFailedWrites, TheEarlierFileSurvivesASaveThatFailsPartWay) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    Scene s;
    Control& c = s.c;
    for (const Writer& k : Writers(c, s.avi)) {
        SCOPED_TRACE(k.writer);
        const std::filesystem::path target = s.work / k.target;
        // Unlimited, the writer writes the file.
        ASSERT_EQ(k.write(target.string()), S_OK) << c.lastError;
        ASSERT_GT(std::filesystem::file_size(target), kLimit);
        { std::ofstream(target, std::ios::trunc) << "the user's earlier file"; }
        EXPECT_NE(WithFullDisk([&] { return k.write(target.string()); }), S_OK);
        EXPECT_EQ(Slurp(target), "the user's earlier file");
        EXPECT_EQ(FilesIn(s.work), 1u) << "no temporary file left";
        std::filesystem::remove(target);
    }
}

// A save over a private file keeps it private, and a save over a link writes
// the file the link names and leaves the link.
TEST(ImageCtrlFailedWrites, AReplacingSaveKeepsTheModeAndTheLink) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    Scene s;
    Control& c = s.c;
    const mode_t umaskBefore = ::umask(022);
    const std::filesystem::path store = s.dir.path / "store";
    std::filesystem::create_directory(store);
    for (const Writer& k : Writers(c, s.avi)) {
        SCOPED_TRACE(k.writer);
        const std::filesystem::path target = s.work / k.target, real = store / k.target;
        { std::ofstream(real) << "the user's earlier file"; }
        std::filesystem::permissions(real, std::filesystem::perms(0600));
        std::filesystem::create_symlink(real, target);
        EXPECT_EQ(k.write(target.string()), S_OK) << c.lastError;
        EXPECT_TRUE(std::filesystem::is_symlink(target));
        EXPECT_GT(std::filesystem::file_size(real), kLimit) << "the file behind the link is written";
        EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0600));
        EXPECT_EQ(FilesIn(store), 1u) << "no temporary file left";
        std::filesystem::remove(target);
        std::filesystem::remove(real);
    }
    ::umask(umaskBefore);
}
