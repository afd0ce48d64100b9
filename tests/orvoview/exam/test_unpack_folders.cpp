// Each exam opening unpacks into a folder of its own: image ids restart at 1
// in every exam, and a viewer of exam A must keep paging A's pictures after
// exam B has been opened. A folder goes with the last record that names it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/exam/ExamWindowSources.h"
#include "orvoview/cd/ImageRoot.h"
#include "tests/orvoview/exam/vimage_support.h"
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

// Without a folder of its own an opening reads nothing: its files would meet
// another exam's in a shared one. It says once that the work folder cannot
// take them, writes nothing, and reads the exam at the next opening once a
// folder can be made. As root no folder refuses a write: a file where the
// work folder goes does, and a full disk is stood in for.
TEST_F(UnpackFolders, WithoutAFolderOfItsOwnAnOpeningReadsNothingAndSaysWhy) {
    const std::string a = writeExam("a.orv", 10, 2);
    const fs::path tmp = path("tmp");
    const std::string work = tmp.string() + "/OrvoCD/";
    struct Case {
        const char* what;
        std::function<void()> make, undo;
        std::string box;
    } cases[] = {
        {"files where the work folder goes",
         [&] {
             fs::remove_all(tmp / "OrvoCD");
             for (const std::string& name : {std::string("OrvoCD"), "OrvoCD-" + std::to_string(::getuid())})
                 std::ofstream(tmp / name) << "x";
         },
         [&] {
             fs::remove(tmp / "OrvoCD");
             fs::remove(tmp / ("OrvoCD-" + std::to_string(::getuid())));
         },
         "|The work folder " + work + " cannot be written (Not a directory)."},
        {"a full disk", [] { UnpackFolder::FailMakeForTesting(ENOSPC); }, [] { UnpackFolder::FailMakeForTesting(0); },
         "|The work folder " + work +
             " is full (No space left on device). Free some space on its disk, then try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        c.make();
        clsImages images, multimedia;
        clsExam exam;
        const bool read = sources.ReadExam(FromUtf8(a), exam, images, multimedia, nullptr);
        c.undo();
        EXPECT_FALSE(read);
        EXPECT_EQ(images.Count(), 0);
        EXPECT_EQ(messages.shown, std::vector<std::string>{c.box});
        // Nothing unpacked anywhere: not in the temporary folder, not in the working folder.
        for (const fs::path& where : {tmp, fs::current_path()}) EXPECT_FALSE(fs::exists(where / "image")) << where;
        EXPECT_TRUE(sources.ReadExam(FromUtf8(a), exam, images, multimedia, nullptr));
        EXPECT_EQ(images.Count(), 2);
        EXPECT_EQ(messages.shown.size(), 1u);
        images.DeleteImage(3, true, 0);
    }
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
