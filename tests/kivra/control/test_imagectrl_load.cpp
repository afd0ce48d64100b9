// Loading members: DICOM and image files through Load, with the sizes, bit
// counts and window values the files hold (read back with dcmdump), and the
// failures with their texts.
#include <cstdio>
#include <fstream>

#include "platform/win32/handles.h"
#include "imagectrl_support.h"

using namespace imagectrl_test;

namespace {

// A numeric value of one element as dcmdump prints it; -1 when absent.
double DumpValue(const std::string& file, const char* tag) {
    std::string cmd = std::string("dcmdump +P ") + tag + " '" + file + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char line[512] = {};
    double v = -1;
    if (fgets(line, sizeof line, p)) {
        std::string s(line);
        size_t at = s.find_first_of("0123456789[", 12);
        if (at != std::string::npos) v = std::atof(s.c_str() + at + (s[at] == '[' ? 1 : 0));
    }
    pclose(p);
    return v;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

}  // namespace

TEST(ImageCtrlLoad, DicomFilesGiveTheirSizeBitCountAndWindow) {
    if (!Have("dcmdump")) GTEST_SKIP() << "dcmdump is missing";
    for (const char* name : {"CT_small.dcm", "MR_small.dcm"}) {
        const std::string file = kPydicom + name;
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "pydicom test files are missing";
        Control c;
        ASSERT_EQ(c.Load(file), S_OK) << name << ": " << c.lastError;
        EXPECT_EQ(c.Get(u"IsImage"), -1) << name;
        EXPECT_EQ(c.Get(u"ImageWidth"), DumpValue(file, "0028,0011")) << name;
        EXPECT_EQ(c.Get(u"ImageHeight"), DumpValue(file, "0028,0010")) << name;
        EXPECT_EQ(c.Get(u"ImageBitCount"), DumpValue(file, "0028,0100")) << name;
        EXPECT_EQ(c.Get(u"Zoom"), 1.0) << name;
        const double ww = DumpValue(file, "0028,1051"), wc = DumpValue(file, "0028,1050");
        if (ww > 0) {
            EXPECT_FLOAT_EQ(c.Get(u"WindowWidth"), ww) << name;
            EXPECT_FLOAT_EQ(c.Get(u"WindowCenter"), wc) << name;
        } else {
            EXPECT_GT(c.Get(u"WindowWidth"), 0.0) << name << ": a default window from the pixel range";
        }
        EXPECT_EQ(c.Get(u"Dirty"), 0) << name;
    }
}

TEST(ImageCtrlLoad, CommonImageFileMadeByImageMagick) {
    if (!Have("convert")) GTEST_SKIP() << "ImageMagick is missing";
    TempDir dir;
    const std::string png = (dir.path / "gradient.png").string();
    ASSERT_EQ(std::system(("convert -size 40x30 gradient:red-blue '" + png + "'").c_str()), 0);
    Control c;
    ASSERT_EQ(c.Load(png), S_OK) << c.lastError;
    EXPECT_EQ(c.Get(u"ImageWidth"), 40);
    EXPECT_EQ(c.Get(u"ImageHeight"), 30);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 24);

    // The same bytes from memory, addressed by a registered token.
    std::ifstream in(png, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    uint32_t token = orvo::RegisterPointer(bytes.data(), orvo::PointerKind::Bytes, bytes.size());
    Control m;
    EXPECT_EQ(m.Method(u"LoadMem", {Var(LONG(token)), Var(LONG(bytes.size()))}), S_OK) << m.lastError;
    EXPECT_EQ(m.Get(u"ImageWidth"), 40);
    // A size past the block, or a token of another kind, reads nothing.
    Control past;
    EXPECT_EQ(past.Method(u"LoadMem", {Var(LONG(token)), Var(LONG(bytes.size() + 1))}), DISP_E_EXCEPTION);
    orvo::RevokePointer(token);
    uint32_t plain = orvo::RegisterPointer(bytes.data());
    Control untyped;
    EXPECT_EQ(untyped.Method(u"LoadMem", {Var(LONG(plain)), Var(LONG(bytes.size()))}), DISP_E_EXCEPTION);
    orvo::RevokePointer(plain);
}

// Every loading member's failure: DISP_E_EXCEPTION with its text and the class as source.
TEST(ImageCtrlLoad, FailuresCarryTheirTexts) {
    auto text = [](const char* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(orvo::ToUtf16(s).c_str());
        return v;
    };
    struct Case {
        const char16_t* member;
        std::vector<VARIANT> args;
        const char* error;
    };
    std::vector<Case> cases = {
        {u"Load", {text("/no/such/file.dcm")}, "Unable to load image: Could not open file"},  // with the reason
        {u"LoadThumbnail", {text("/no/such/file.dcm"), Var(64), Var(64)}, "Unable to load thumbnail image"},
        {u"LoadAttributes", {text("/no/such/file.dcm")}, "Unable to load image attributes"},
        {u"NewImage", {Var(0), Var(0), Var(7)}, "Unable to create image"},
        // An address that is not a registered token, and an empty name (caller memory) for raw rows.
        {u"LoadMem", {Var(0x7FFF1234), Var(1000)}, "Unable to load image"},
        {u"LoadImageRaw", {text(""), Var(0x1000), Var(8), Var(8), Var(8), VarB(0)}, "Unable to load image"},
    };
    for (Case& k : cases) {
        Control c;
        EXPECT_EQ(c.Method(k.member, k.args), DISP_E_EXCEPTION) << orvo::Utf8FromUtf16(k.member);
        EXPECT_EQ(c.lastError, k.error) << orvo::Utf8FromUtf16(k.member);
        EXPECT_EQ(c.lastSource, "Kivra.ImageCtrl.1");
        EXPECT_EQ(c.Get(u"IsImage"), 0);
        for (VARIANT& v : k.args) VariantClear(&v);
    }
}

TEST(ImageCtrlLoad, FailedLoadLeavesAnEmptyImageAndKeepsTheLayout) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom test files are missing";
    Control c;
    ASSERT_EQ(c.Load(ct), S_OK);
    EXPECT_EQ(c.Load("/no/such/file.dcm"), DISP_E_EXCEPTION);
    EXPECT_EQ(c.Get(u"IsImage"), 0);
    EXPECT_EQ(c.Get(u"ImageWidth"), 128);  // layout untouched by the failure
    // LoadMem into an empty image object reports the failure (not success).
    EXPECT_EQ(c.Method(u"LoadMem", {Var(0), Var(8)}), DISP_E_EXCEPTION);
}

TEST(ImageCtrlLoad, FramesNewImagesAndThumbnailMode) {
    const std::string ct = kPydicom + "CT_small.dcm";
    if (!std::filesystem::exists(ct)) GTEST_SKIP() << "pydicom test files are missing";
    Control c;
    EXPECT_EQ(c.Method(u"LoadFrame", {Var(1)}), S_OK);  // nothing loaded yet: nothing to do
    ASSERT_EQ(c.Load(ct), S_OK);
    EXPECT_EQ(c.Method(u"LoadFrame", {Var(1)}), S_OK) << c.lastError;
    EXPECT_EQ(c.Method(u"LoadFrame", {Var(0)}), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to load frame");

    EXPECT_EQ(c.Method(u"NewImage", {Var(33), Var(17), Var(24)}), S_OK) << c.lastError;
    EXPECT_EQ(c.Get(u"ImageWidth"), 33);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 24);

    // Thumbnail mode keeps the layout for Load; LoadThumbnail always takes the image's size.
    EXPECT_EQ(c.Put(u"ThumbnailMode", VarB(-1)), S_OK);
    ASSERT_EQ(c.Load(ct), S_OK);
    EXPECT_EQ(c.Get(u"ImageWidth"), 33);
    ASSERT_EQ(c.Method(u"LoadThumbnail", {[&] {
                                              VARIANT v;
                                              VariantInit(&v);
                                              v.vt = VT_BSTR;
                                              v.bstrVal = SysAllocString(orvo::ToUtf16(ct).c_str());
                                              return v;
                                          }(),
                                          Var(64), Var(64)}),
              S_OK)
        << c.lastError;
    EXPECT_LE(c.Get(u"ImageWidth"), 64);
    EXPECT_GT(c.Get(u"ImageWidth"), 0);

    EXPECT_EQ(c.Put(u"LoadOptions", Var(12345)), S_OK);
    EXPECT_EQ(c.Get(u"LoadOptions"), 12345);
}
