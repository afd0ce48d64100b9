// The readers in the program: messages through the program's message window,
// unpacked images under the absolute image root in the work folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/exam/ProgramExamHost.h"
#include "orvoview/exam/clsIO.h"
#include "tests/orvoview/exam/exam_support.h"
#include "tools/fixtures/OrvWriter.h"
#include "support/EnvScope.h"
#include "support/FullFolder.h"

namespace orvoview::test {
namespace {

using namespace orvo::fixtures;

// Runs clsIO through a ProgramExamHost and checks what reaches the disk and the user. The message
// window is a recorder instead of a box, so a test can compare the exact texts and how many there
// were. The fixture points TMPDIR at its own temp folder before a test body asks for the unpack
// root, while exam files go to the separate folder cd, which keeps source files and unpacked files
// apart. The recorder belongs to the fixture and must be taken out again before the fixture goes.
class RecordingWindow : public MessageWindow {
public:
    void ShowModal(const String& message, const String& caption, bool) override {
        shown.push_back({U8(message), U8(caption)});
    }
    std::vector<std::pair<std::string, std::string>> shown;
};

// The embedded images in these tests are runs of one repeated byte, so nothing could be decoded
// from them: a thumbnail gets an empty name and a look-up of attributes raises error 5.
class NoImages : public ImageServices {
public:
    String SaveThumbnailFromLarge(const String&, int32_t, int32_t) override { return u""; }
    ImageAttributes LoadAttributes(const String&) override { orvo::forms::Raise(5); }
};

class ProgramHost : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_.emplace("TMPDIR", temp.path());
        SetMessageWindow(&window);
    }
    void TearDown() override {
        // The window is a member of this fixture, so a pointer left installed would dangle after
        // the test.
        SetMessageWindow(nullptr);
        // Ends the scope while temp still exists.
        tmp_.reset();
    }
    TempDir temp, cd;
    RecordingWindow window;
    NoImages images;
    // Declared after images, from which it is constructed, since members are built in the order of
    // declaration.
    ProgramExamHost host{images};
    std::optional<orvo_test::EnvScope> tmp_;
};

TEST_F(ProgramHost, UnpackedImagesGoUnderTheWorkFolder) {
    const String root = UnpackRoot();
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(root[0], u'/') << "an absolute root, whatever the working folder";
    // A search limited to position 0 is a test for "starts with".
    EXPECT_EQ(U8(root).rfind(temp.path(), 0), 0u);
    OrvWriter w;
    w.ImageHeader(OrvImageHeader{}).EmbeddedImage(1, Bytes(10, 1)).End();
    w.Save(cd / "e.orv");
    clsExam exam;
    clsImages list, mm;
    clsIO(host).ReadExam(FromUtf8(cd / "e.orv"), exam, list, mm);
    ASSERT_EQ(list.Count(), 1);
    // The root ends in its own slash, so nothing is put between it and the relative name.
    EXPECT_EQ(U8(list.Item(1)->FileName), U8(root) + "image/0/1.jpg");
    EXPECT_EQ(ReadAll(U8(list.Item(1)->FileName)), std::string(10, '\1'));
    list.DeleteImage(3, false, 0);
    EXPECT_FALSE(std::filesystem::exists(U8(root) + "image/0/1.jpg"));
    EXPECT_TRUE(window.shown.empty());
}

TEST_F(ProgramHost, MessagesAndErrorsReachTheMessageWindow) {
    OrvWriter(2).End().Save(cd / "v2.orv");
    clsExam exam;
    clsImages list, mm;
    clsIO(host).ReadExam(FromUtf8(cd / "v2.orv"), exam, list, mm);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].first, "Unrecognized file format.");
    EXPECT_EQ(window.shown[0].second, "");

    OrvWriter cut;
    // The file stops right after a tag and the number 1000, without End(), so the reader runs out
    // of data and reports error 62.
    cut.Tag(10000).Out().I32(1000);
    cut.Save(cd / "cut.orv");
    clsIO(host).ReadExam(FromUtf8(cd / "cut.orv"), exam, list, mm);
    // The recorder still holds the first message, so the new one is at index 1.
    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_NE(window.shown[1].first.find("62: "), std::string::npos) << window.shown[1].first;
    EXPECT_EQ(window.shown[1].second, "Error");
    EXPECT_EQ(orvo::forms::Err().Number, 0);
}

// The work folder fills while an exam is unpacked (a file-size limit fails
// the writes as a full disk does): what does not fit is left out and nothing
// half-written stays, the rest of the exam is read, and one box names the
// work folder and never the exam file.
TEST_F(ProgramHost, AFullWorkFolderLeavesOutWhatDoesNotFitAndSaysSoOnce) {
    std::ofstream(cd / "ref.dcm") << "DICM";
    OrvLocalizer localizer;
    localizer.FrameOfReferenceUID = "F1";
    OrvWriter w;
    // With the limit of 8192 bytes below, the images of 20000 and 30000 bytes cannot be written
    // and the one of 100 can. The referenced image needs no unpacking, so two records remain.
    w.ImageHeader(OrvImageHeader{}).EmbeddedImage(1, Bytes(20000, 1)).Localizer(localizer);
    w.EmbeddedImage(1, Bytes(100, 2)).EmbeddedImage(1, Bytes(30000, 3)).ReferencedImage("ref.dcm").End();
    w.Save(cd / "e.orv");
    clsExam exam;
    clsImages list, mm;
    {
        // Set only after e.orv, itself larger than the limit, has been saved, and lifted before
        // the checks.
        const orvo_test::FileSizeLimit limit(8192);
        clsIO(host).ReadExam(FromUtf8(cd / "e.orv"), exam, list, mm);
    }
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(ReadAll(U8(list.Item(1)->FileName)), std::string(100, '\2'));
    EXPECT_EQ(list.Item(1)->DA().FrameOfReferenceUID, u"") << "the left-out image's localizer is no other's";
    EXPECT_EQ(U8(list.Item(2)->FileName), cd / "ref.dcm");
    std::vector<std::string> unpacked;
    for (const auto& e : std::filesystem::recursive_directory_iterator(U8(UnpackRoot()) + "image"))
        if (e.is_regular_file()) unpacked.push_back(e.path().string());
    EXPECT_EQ(unpacked, std::vector<std::string>{U8(list.Item(1)->FileName)});
    ASSERT_EQ(window.shown.size(), 1u);
    // A write past a file-size limit fails with EFBIG, not the ENOSPC of a full disk, so the
    // expected text is built from that code. Two images failed, yet there is one box.
    EXPECT_EQ(window.shown[0].first, U8(WorkFolderMessage(WorkFolder(), EFBIG)));
    EXPECT_EQ(window.shown[0].first.find("e.orv"), std::string::npos);
    list.DeleteImage(3, false, 0);
}

}  // namespace
}  // namespace orvoview::test
