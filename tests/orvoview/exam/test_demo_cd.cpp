// The demo CD: written twice with identical bytes, valid DICOM and AVI, and
// read back through the exam readers as the program reads it.
#include <gtest/gtest.h>

#include <cstdio>

#include "orvoview/core/CdIndexCipher.h"
#include "orvoview/exam/clsIO.h"
#include "platform/forms/core/Locale.h"
#include "platform/win32/winnls.h"
#include "tests/orvoview/exam/exam_support.h"
#include "tools/fixtures/CdIndexWriter.h"

namespace orvoview::test {
namespace {

namespace fs = std::filesystem;

// Has the orvo-mkcd tool write the demo CD into two temporary folders, then checks the result with
// outside tools, by decoding the index, and through clsIO. Both CDs are made once for the suite,
// and the tests only read them, so they do not depend on each other's order. Without the tool the
// folders are never created and each test is skipped before it touches them.
const std::string kTool = std::string(ORVO_BINARY_DIR) + "/bin/orvo-mkcd";

// Captures standard output only, so callers add 2>&1 to see error text as well. The status is
// pclose's raw value, 0 for a clean exit, and stays untouched if popen fails; a caller should
// therefore start it at a nonzero value.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int rc = pclose(p);
        if (status) *status = rc;
    }
    return out;
}

// Keys are paths relative to the root, so trees in different folders can be compared directly.
std::map<std::string, std::string> tree(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadAll(e.path().string());
    return files;
}

class DemoCd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves both pointers null; SetUp makes the same check and skips, and deleting null later
        // does nothing.
        if (!fs::exists(kTool)) return;
        first_ = new TempDir;
        second_ = new TempDir;
        run("'" + kTool + "' '" + first_->path() + "/cd' 2>&1");
        run("'" + kTool + "' '" + second_->path() + "/cd' 2>&1");
    }
    static void TearDownTestSuite() {
        delete first_;
        delete second_;
    }
    void SetUp() override {
        if (!fs::exists(kTool)) GTEST_SKIP() << "orvo-mkcd is not built";
        // Fixed formats and code page make the results independent of the machine's settings. Both
        // reach beyond this fixture, so TearDown puts them back.
        orvo::forms::SetUserLocale(orvo::forms::LocaleFormats{});
        SetAnsiCodePage(1250);
    }
    void TearDown() override {
        orvo::forms::ResetUserLocale();
        SetAnsiCodePage(1252);
    }
    static std::string cd() { return first_->path() + "/cd"; }

    static TempDir* first_;
    static TempDir* second_;
};
TempDir* DemoCd::first_ = nullptr;
TempDir* DemoCd::second_ = nullptr;

TEST_F(DemoCd, TwoRunsGiveIdenticalBytes) {
    auto a = tree(cd()), b = tree(second_->path() + "/cd");
    // Keeps two nearly empty trees from passing as identical.
    ASSERT_GT(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    // With equal sizes, finding each name of one tree in the other proves the sets match. The
    // count test comes first so that b[name] cannot insert a missing entry.
    for (const auto& [name, bytes] : a) EXPECT_TRUE(b.count(name) && b[name] == bytes) << name;
}

TEST_F(DemoCd, DicomFilesPassDciodvfyAndTheAviProbes) {
    int dicoms = 0;
    for (const auto& e : fs::recursive_directory_iterator(cd()))
        if (e.path().extension() == ".dcm") {
            ++dicoms;
            std::string report = run("dciodvfy '" + e.path().string() + "' 2>&1");
            EXPECT_EQ(report.find("Error"), std::string::npos) << e.path() << "\n" << report;
        }
    // The first three terms make 16, the image count ExamsReadBack expects of exam1.orv; the total
    // is 17.
    EXPECT_EQ(dicoms, 8 + 2 + 6 + 1);
    int status = -1;
    std::string probe =
        run("ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames -of csv=p=0 '" + cd() +
                "/exam2/video/clip.avi' 2>&1",
            &status);
    EXPECT_EQ(status, 0);
    // ffprobe prints one line per stream, so the exact match also rules out a second stream and
    // any error text.
    EXPECT_EQ(probe, "video,6\n");
}

TEST_F(DemoCd, IndexListsTheExamsWithTheirCrc) {
    std::string bytes = ReadAll(cd() + "/view.ini");
    ASSERT_GT(bytes.size(), 8u);
    // The index is two records, each behind a four-byte little-endian length. The uint8_t casts
    // stop bytes from 0x80 up from being sign-extended. With n1 = 8 the second length starts at
    // offset 12 and its record at 16.
    uint32_t n1 =
        uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8 | uint8_t(bytes[2]) << 16 | uint32_t(uint8_t(bytes[3])) << 24;
    std::string r1 = bytes.substr(4, n1);
    // Three bytes cover lengths below 16 MiB; the offset 8 + n1 still steps over the fourth.
    uint32_t n2 = uint8_t(bytes[4 + n1]) | uint8_t(bytes[5 + n1]) << 8 | uint8_t(bytes[6 + n1]) << 16;
    std::string r2 = bytes.substr(8 + n1, n2);
    ASSERT_EQ(DecryptText(r1, "OrvoKey1"), std::string("OrvoIndx"));
    std::optional<std::string> text = DecryptText(r2, "OrvoKey2");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("OrvoFileNo=3"), std::string::npos);
    // The CRC is computed afresh from the exam file on disk and must follow its section header
    // directly.
    for (const char* exam : {"exam1.orv", "exam2.orv", "exam3.orv"})
        EXPECT_NE(
            text->find(std::string("[") + exam + "]\r\nOrvoCRC=" + orvo::fixtures::IndexCrcText(cd() + "/" + exam)),
            std::string::npos)
            << exam;
    EXPECT_NE(text->find("CReportFileName1=summary.pdf"), std::string::npos);
    EXPECT_TRUE(fs::exists(cd() + "/files/creport/summary.pdf"));
    EXPECT_EQ(ReadAll(cd() + "/exam1.pdf").substr(0, 8), "%PDF-1.4");
    EXPECT_TRUE(fs::exists(cd() + "/toptext.xml"));
}

TEST_F(DemoCd, ExamsReadBack) {
    // Declared before the host, so it is destroyed after it; names the host hands out land here
    // and not on the CD.
    TempDir root;
    FakeHost host(root.path());
    ImageAttributes attrs;
    attrs.Width = 120;
    attrs.Height = 90;
    attrs.BitCount = 8;
    // Without a default, LoadAttributes would raise error 5 for each file, as no path is
    // configured.
    host.defaultAttributes = attrs;
    clsIO io(host);

    clsExam e1;
    clsImages i1, m1;
    io.ReadExam(FromUtf8(cd() + "/exam1.orv"), e1, i1, m1);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(e1.PatientName, u"Horvat, Ana");
    // Fatal on a wrong count, because the items dereferenced below, numbered from 1, must exist.
    ASSERT_EQ(i1.Count(), 16);
    EXPECT_EQ(i1.CountSeries(), 3);
    EXPECT_TRUE(i1.Item(1)->CT_MR_PET_dcm);
    EXPECT_EQ(U8(i1.Item(1)->FileName), cd() + "/EXAM1/CT/CT0001.dcm");
    // The thumbnail lies in a subfolder beside the image, with an M before its name: CT0001.dcm
    // gives THUMB/MCT0001.JPG, and exam2's clip.avi gives thumb/mclip.jpg.
    EXPECT_EQ(U8(i1.Item(1)->Thumbnail), cd() + "/EXAM1/CT/THUMB/MCT0001.JPG");
    EXPECT_EQ(i1.Item(9)->DA().Localizer, 1) << "the AP scout";
    // In DICOM, a shared frame of reference means that scout and slices use the same coordinate
    // system.
    EXPECT_EQ(i1.Item(9)->DA().FrameOfReferenceUID, i1.Item(1)->DA().FrameOfReferenceUID);
    EXPECT_EQ(host.thumbnailsMade.size(), 1u) << "one MR image has no thumbnail on the CD";
    EXPECT_NE(e1.addendum.find(u"(Dr. Demo, "), String::npos);
    // Has to run before SkipOrtoSeries is read below.
    i1.CheckOrthoSeries();
    EXPECT_TRUE(i1.Item(9)->SkipOrtoSeries) << "the scouts' series is orthogonal";

    clsExam e2;
    clsImages i2, m2;
    io.ReadExam(FromUtf8(cd() + "/exam2.orv"), e2, i2, m2);
    EXPECT_TRUE(host.errors.empty());
    // The literal is split because a hex escape takes every hex digit that follows: the "a" of
    // "agar" would otherwise join \xBD.
    EXPECT_EQ(U8(e2.PatientName),
              "\xC5\xBD"
              "agar, Ivan");
    ASSERT_EQ(i2.Count(), 3);
    EXPECT_EQ(i2.Item(1)->NOF, 12);
    EXPECT_EQ(i2.Item(2)->LargeFT(), 9);
    EXPECT_EQ(U8(i2.Item(2)->Thumbnail), cd() + "/exam2/video/thumb/mclip.jpg");
    EXPECT_TRUE(i2.Item(3)->NeedDelete);
    // file_size throws for a missing file, so this also requires that the file exists.
    EXPECT_EQ(fs::file_size(U8(i2.Item(3)->FileName)) > 0, true);
    ASSERT_EQ(m2.Count(), 1);
    // For this multimedia entry Thumbnail holds the path of the AVI itself, not of a picture.
    EXPECT_EQ(U8(m2.Item(1)->Thumbnail), cd() + "/files/mm/mm1.avi");
    EXPECT_TRUE(fs::exists(U8(m2.Item(1)->Thumbnail)));

    clsExam e3;
    clsImages i3, m3;
    io.ReadExam(FromUtf8(cd() + "/exam3.orv"), e3, i3, m3);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(e3.ExamNumber, u"E-0003");
    EXPECT_EQ(U8(e3.PatientName), "\xC5\xA0u\xC5\xA1tar, Petra");
    ASSERT_EQ(i3.Count(), 3);
    EXPECT_EQ(i3.Item(3)->LargeFT(), 4);

    // ReadPatient is tried apart from ReadExam, with a fresh clsPatient each time so that no Code
    // carries over.
    for (const char* exam : {"exam1.orv", "exam2.orv", "exam3.orv"}) {
        clsPatient p;
        EXPECT_TRUE(io.ReadPatient(FromUtf8(cd() + "/" + exam), p)) << exam;
        EXPECT_FALSE(p.Code.empty()) << exam;
    }
}

}  // namespace
}  // namespace orvoview::test
