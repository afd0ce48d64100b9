// Each exam opening unpacks into a folder of its own: image ids restart at 1
// in every exam, and a viewer of exam A must keep paging A's pictures after
// exam B has been opened. A folder goes with the last record that names it.
#include <gtest/gtest.h>

#include <filesystem>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/exam/ExamWindowSources.h"
#include "orvoview/cd/ImageRoot.h"
#include "tests/orvoview/exam/VImageTestSupport.h"
#include "tools/fixtures/OrvWriter.h"
#include "tools/fixtures/SmallFiles.h"

namespace orvoview::test {
namespace {

using namespace orvo::fixtures;
namespace fs = std::filesystem;

class UnpackFolders : public VImageTest {
protected:
    // An exam of `n` embedded BMP pictures drawn with `seed` + i.
    std::string writeExam(const std::string& name, int seed, int n) {
        OrvWriter w;
        for (int i = 0; i < n; ++i) w.ImageHeader(OrvImageHeader{}).EmbeddedImage(0, GreyBmp(32, 24, seed + i));
        w.End();
        const std::string file = path(name);
        w.Save(file);
        return file;
    }
    // What ExamOpening does with the previous exam's list, then the next read.
    void open(const std::string& file, clsImages& images, clsImages& multimedia) {
        if (images.Count() > 0) {
            images.DeleteImage(3, true, 0);
            images.Clear();
        }
        multimedia.Clear();
        clsExam exam;
        sources.ReadExam(FromUtf8(file), exam, images, multimedia, nullptr);
    }
    std::vector<std::string> examFolders() const {
        std::vector<std::string> out;
        const fs::path work = ToUtf8(WorkFolder());
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().filename().string().rfind("exam.", 0) == 0) out.push_back(e.path().string());
        return out;
    }
    ExamWindowSources sources{nullptr, nullptr};
};

TEST_F(UnpackFolders, AViewerOfOneExamKeepsItsPicturesWhenAnotherExamOpens) {
    const std::string a = writeExam("a.orv", 10, 3), b = writeExam("b.orv", 50, 3);
    clsImages images, multimedia;
    open(a, images, multimedia);
    ASSERT_EQ(images.Count(), 3);
    const clsImages viewerOfA = images.Share();  // the viewer window holds A's records
    open(b, images, multimedia);
    ASSERT_EQ(images.Count(), 3);
    for (int i = 1; i <= 3; ++i) {
        const clsImage& ra = *viewerOfA.Item(i);
        const clsImage& rb = *images.Item(i);
        EXPECT_NE(ra.FileName, rb.FileName);
        EXPECT_NE(ra.Thumbnail, rb.Thumbnail);
        const Bytes expectA = GreyBmp(32, 24, 10 + i - 1), expectB = GreyBmp(32, 24, 50 + i - 1);
        EXPECT_EQ(ReadAll(ToUtf8(ra.FileName)), std::string(expectA.begin(), expectA.end())) << i;
        EXPECT_EQ(ReadAll(ToUtf8(rb.FileName)), std::string(expectB.begin(), expectB.end())) << i;
        EXPECT_TRUE(fs::exists(ToUtf8(ra.Thumbnail))) << i;
    }
    EXPECT_EQ(examFolders().size(), 2u);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
}

TEST_F(UnpackFolders, AFolderGoesWithTheLastRecordThatNamesIt) {
    const std::string a = writeExam("a.orv", 10, 2);
    clsImages images, multimedia;
    open(a, images, multimedia);
    ASSERT_EQ(images.Count(), 2);
    const std::string folder = ToUtf8(images.Item(1)->Unpacked->Path());
    {
        const clsImages viewer = images.Share();
        images.DeleteImage(3, true, 0);
        images.Clear();
        EXPECT_TRUE(fs::exists(ToUtf8(viewer.Item(2)->FileName))) << "the viewer still pages it";
        // The clean-up leaves a held folder alone.
        RemoveUnheldUnpackFolders();
        EXPECT_TRUE(fs::exists(folder));
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(examFolders().empty());
}

TEST_F(UnpackFolders, TheCleanUpTakesFoldersNoRecordHolds) {
    const fs::path work = ToUtf8(WorkFolder());
    fs::create_directories(work / "exam.left1/image/0");
    std::ofstream(work / "exam.left1/image/0/1.bmp") << "x";
    fs::create_directories(work / "image/0");
    std::ofstream(work / "image/0/1.bmp") << "x";
    EXPECT_TRUE(RemoveUnheldUnpackFolders());
    EXPECT_FALSE(fs::exists(work / "exam.left1"));
    EXPECT_FALSE(fs::exists(work / "image"));
}

}  // namespace
}  // namespace orvoview::test
