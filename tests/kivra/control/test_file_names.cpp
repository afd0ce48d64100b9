// File names beyond ASCII through IDispatch: the members that take a file name
// open and write by the wide name, so names the ANSI page cannot hold (Latin-2
// under 1252, Cyrillic and CJK under any page) work as Latin-1 ones do, for
// DICOM files and image files, in files and folders, under both ANSI pages.
#include <filesystem>

#include "kivra/control/CImageMF.h"
#include "imagectrl_exchange_support.h"

using namespace exchange_test;

namespace {

const std::string kCt = kPydicom + "CT_small.dcm";

// Names relative to the scratch folder, as the client spells them ('\\' is a
// Windows separator) and as they stand on the file system.
struct Name {
    const char* client;
    const char* onDisk;
};
const Name kNames[] = {
    {"plain", "plain"},                           // ASCII
    {"Scan_ä", "Scan_ä"},                         // Latin-1: in both pages
    {"Ä\\CT", "Ä/CT"},                            // a Latin-1 folder
    {"Snímek_ř", "Snímek_ř"},                     // Latin-2: not in 1252
    {"Скан", "Скан"},                             // Cyrillic: in neither page
    {"扫描", "扫描"},                             // CJK
    {"Папка 扫描\\Bild_ä", "Папка 扫描/Bild_ä"},  // a folder no page holds
};

class AnsiPage {
    UINT saved_ = GetACP();

public:
    explicit AnsiPage(UINT page) { SetAnsiCodePage(page); }
    ~AnsiPage() { SetAnsiCodePage(saved_); }
};

struct Kind {
    const char* ext;
    LONG width;
};

// No temporary file of a save is left beside the target.
bool LeftOvers(const std::filesystem::path& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find("~orvo") != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ImageCtrlFileNames, LoadAndSaveByNamesBeyondTheAnsiPage) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    TempDir dir;
    const auto png = dir.path / "source.png";
    Shell("convert -size 23x17 gradient:red-blue '" + png.string() + "' 2>/dev/null");
    if (!Exists(png)) GTEST_SKIP() << "ImageMagick missing";
    const Kind kinds[] = {{".dcm", 128}, {".png", 23}};
    for (UINT page : {1252u, 1250u}) {
        AnsiPage ansi(page);
        for (const Kind& k : kinds) {
            for (const Name& n : kNames) {
                const std::string what = std::to_string(page) + " " + n.onDisk + k.ext;
                const auto onDisk = dir.path / (std::string(n.onDisk) + k.ext);
                std::filesystem::create_directories(onDisk.parent_path());
                std::filesystem::copy_file(std::string(k.ext) == ".dcm" ? std::filesystem::path(kCt) : png, onDisk,
                                           std::filesystem::copy_options::overwrite_existing);
                const std::string client = dir.path.string() + "\\" + n.client + k.ext;
                Control c;
                EXPECT_EQ(c.Method(u"Load", {VarS(client)}), S_OK) << what << ": " << c.lastError;
                EXPECT_EQ(c.Get(u"ImageWidth"), k.width) << what;

                // Written under a new name beside it, found by its name on the file system.
                const std::string copyClient = dir.path.string() + "\\" + n.client + "_copy" + k.ext;
                const auto copy = dir.path / (std::string(n.onDisk) + "_copy" + k.ext);
                std::filesystem::remove(copy);
                EXPECT_EQ(c.Method(u"Save", {VarS(copyClient), VarB(VARIANT_TRUE), VarB(0)}), S_OK)
                    << what << ": " << c.lastError;
                EXPECT_TRUE(Exists(copy)) << what;
                EXPECT_FALSE(LeftOvers(copy.parent_path())) << what;
                if (std::string(k.ext) == ".dcm") {
                    EXPECT_NE(Shell("dcmftest '" + copy.string() + "'").find("yes:"), std::string::npos) << what;
                } else {
                    EXPECT_EQ(Shell("identify -format %w '" + copy.string() + "'"), "23") << what;
                }

                Control t;
                EXPECT_EQ(t.Method(u"LoadThumbnail", {VarS(copyClient), Var(64), Var(64)}), S_OK)
                    << what << ": " << t.lastError;
                EXPECT_GT(t.Get(u"ImageWidth"), 0) << what;
                Control a;
                EXPECT_EQ(a.Method(u"LoadAttributes", {VarS(client)}), S_OK) << what << ": " << a.lastError;
                EXPECT_EQ(a.Get(u"ImageWidth"), k.width) << what;
                if (std::string(k.ext) == ".dcm") {
                    const auto attributes = dir.path / (std::string(n.onDisk) + "_attr.dcm");
                    EXPECT_EQ(a.Method(u"SaveAttributes", {VarS(dir.path.string() + "\\" + n.client + "_attr.dcm")}),
                              S_OK)
                        << what << ": " << a.lastError;
                    EXPECT_NE(Shell("dcmftest '" + attributes.string() + "'").find("yes:"), std::string::npos) << what;
                }
            }
        }
    }
}

TEST(ImageCtrlFileNames, MissingFilesStillFail) {
    TempDir dir;
    Control c;
    for (const Name& n : kNames) {
        const std::string client = dir.path.string() + "\\" + n.client + ".dcm";
        EXPECT_EQ(c.Method(u"Load", {VarS(client)}), DISP_E_EXCEPTION) << n.onDisk;
        EXPECT_EQ(c.lastError, "Unable to load image: Could not open file");
        EXPECT_EQ(c.Method(u"LoadAttributes", {VarS(client)}), DISP_E_EXCEPTION) << n.onDisk;
    }
}

TEST(ImageCtrlFileNames, VideoAndMultiframeByNamesBeyondTheAnsiPage) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    TempDir dir;
    AnsiPage ansi(1252);
    const auto ct = dir.path / "Скан.dcm";
    std::filesystem::copy_file(kCt, ct);

    // DICOM to AVI and back, both names out of the page.
    Control c;
    const auto avi = dir.path / "扫描.avi";
    EXPECT_EQ(c.Method(u"ConvertAvi", {VarS(ct.string()), VarS(avi.string()), VarS(""), Var(0)}), S_OK) << c.lastError;
    EXPECT_NE(Shell("ffprobe -v error -show_entries stream=width -of csv=p=0 '" + avi.string() + "'").find("128"),
              std::string::npos);
    const auto clip = dir.path / "Клип 扫描.avi";
    Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=5 -frames:v 2 -c:v rawvideo -pix_fmt bgr24 '" +
          clip.string() + "'");
    ASSERT_TRUE(Exists(clip)) << "ffmpeg missing";
    const auto back = dir.path / "Назад ř.dcm";
    Control d;
    EXPECT_EQ(
        d.Method(u"ConvertAvi", {VarS(clip.string()), VarS(back.string()), VarS("1.2.840.10008.1.2.4.70"), Var(0)}),
        S_OK)
        << d.lastError;
    EXPECT_EQ(DumpString(back.string(), "0028,0008"), "2");

    // VImageMF: a source, frames from a file and the multi-frame output, all by wide names.
    IDispatch* mf = nullptr;
    ASSERT_EQ(kivra::CImageMF::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&mf)), S_OK);
    auto call = [&](const char16_t* name, std::vector<VARIANT> args) {
        LPOLESTR n = const_cast<LPOLESTR>(name);
        DISPID id = DISPID_UNKNOWN;
        mf->GetIDsOfNames(IID_NULL, &n, 1, 0, &id);
        std::vector<VARIANT> rev(args.rbegin(), args.rend());
        DISPPARAMS params{rev.data(), nullptr, UINT(rev.size()), 0};
        const HRESULT hr = mf->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        for (VARIANT& v : args) VariantClear(&v);
        return hr;
    };
    const auto multi = dir.path / "多帧 Ä.dcm";
    EXPECT_EQ(call(u"Load", {VarS(ct.string())}), S_OK);
    EXPECT_EQ(call(u"SaveMultiframeStart", {VarS(multi.string()), VarS(""), Var(2), VarF(0)}), S_OK);
    EXPECT_EQ(call(u"AddFrameFromFile", {VarS(ct.string())}), S_OK);
    EXPECT_EQ(call(u"AddFrameFromFile", {VarS(ct.string())}), S_OK);
    EXPECT_EQ(call(u"SaveMultiframeClose", {}), S_OK);
    mf->Release();
    EXPECT_EQ(DumpString(multi.string(), "0028,0008"), "2");
}
