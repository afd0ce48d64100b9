// Folder checks and creation, temporary names, path splitting.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "orvoview/core/core_support.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlStrings.h"
#include "support/FullFolder.h"

using namespace orvoview;
using core_test::W;
namespace fs = std::filesystem;

TEST(ClassTools, PathTexts) {
    EXPECT_EQ(AddBackslash(u"  C:\\data  "), u"C:\\data\\");
    EXPECT_EQ(AddBackslash(u"C:\\"), u"C:\\");
    EXPECT_EQ(AddBackslash(u""), u"");
    EXPECT_EQ(AddBackslash(u"/tmp/x"), u"/tmp/x/");
    EXPECT_EQ(FileNameOf(u"C:\\dir\\x.dcm"), u"x.dcm");
    EXPECT_EQ(FileNameOf(u"x.dcm"), u"x.dcm");
    EXPECT_EQ(FileNameOf(u"/cd/dir/x.dcm"), u"x.dcm");
    String rest = u"a\\b\\c";
    EXPECT_EQ(SplitFirst(rest, u'\\'), u"a\\");
    EXPECT_EQ(rest, u"b\\c");
    EXPECT_FALSE(FileExist(u""));
    EXPECT_FALSE(DirExist(u""));
}

TEST(ClassTools, CreateDirTreeGoesFromTheRootDown) {
    using Steps = std::vector<String>;
    EXPECT_EQ(DirTreeSteps(u"C:\\a\\b\\c"), (Steps{u"C:\\a\\", u"C:\\a\\b\\", u"C:\\a\\b\\c\\"}));
    EXPECT_EQ(DirTreeSteps(u"image\\12\\"), (Steps{u"image\\", u"image\\12\\"}));
    EXPECT_EQ(DirTreeSteps(u"/srv/a/b"), (Steps{u"/srv/", u"/srv/a/", u"/srv/a/b/"}));
    EXPECT_TRUE(DirTreeSteps(u"  ").empty());
    EXPECT_FALSE(CreateDirTree(u""));

    const fs::path dir = core_test::FreshDir("tree");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    EXPECT_TRUE(CreateDirTree(u"image\\12\\"));
    EXPECT_TRUE(fs::is_directory(dir / "image" / "12"));
    EXPECT_TRUE(CreateDirTree(u"image\\12\\"));  // existing folders are fine
    fs::current_path(previous);
    EXPECT_TRUE(CreateDirTree(W((dir / "x" / "y" / "z").string())));
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y" / "z"));
}

TEST(ClassTools, FolderCheckReportsFoldersThatCannotBeMade) {
    const fs::path dir = core_test::FreshDir("check");
    EXPECT_TRUE(CheckFolderPath(W((dir / "new" / "sub").string())));
    EXPECT_TRUE(fs::is_directory(dir / "new" / "sub"));
    EXPECT_TRUE(fs::is_empty(dir / "new" / "sub"));  // the write test leaves nothing
    // A file in the way: the folder cannot be made, and the check says so.
    { std::ofstream(dir / "blocker") << "x"; }
    EXPECT_FALSE(CheckFolderPath(W((dir / "blocker" / "sub").string())));
    EXPECT_FALSE(CheckFolderPath(u""));
    // A read-only file system (as a CD) gets nothing created.
    if (fs::is_directory("/proc/sys")) {
        EXPECT_FALSE(CheckFolderPath(u"/proc/sys/orvo-never"));
    }
}

TEST(ClassTools, TemporaryNames) {
    const fs::path dir = core_test::FreshDir("temp");
    const String plain = GetTempName(u"", {}, W(dir.string()));
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(fs::is_regular_file(core_test::U8(plain)));
    EXPECT_EQ(fs::file_size(core_test::U8(plain)), 0u);
    EXPECT_EQ(fs::path(core_test::U8(plain)).parent_path(), dir);

    const String dcm = GetTempName(u"img", u".dcm", W(dir.string()));
    ASSERT_FALSE(dcm.empty());
    EXPECT_EQ(dcm.substr(dcm.size() - 4), u".dcm");
    EXPECT_FALSE(fs::exists(core_test::U8(dcm)));
    // Only the first name's file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A missing folder falls back to the system temporary folder.
    const String fallback = GetTempName(u"orv", {}, W((dir / "missing").string()));
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(fallback.substr(0, GetTempDir().size()), GetTempDir());
    fs::remove(core_test::U8(fallback));
    EXPECT_FALSE(WorkFolder().empty());
}

TEST(ClassTools, DeletingAMissingFileIsLogged) {
    const fs::path dir = core_test::FreshDir("delete");
    { std::ofstream(dir / "f.txt") << "x"; }
    EXPECT_TRUE(DeleteFile(W((dir / "f.txt").string())));
    const size_t before = core_test::ReadAll(core_test::LogPath()).size();
    EXPECT_FALSE(DeleteFile(W((dir / "f.txt").string())));
    const std::string log = core_test::ReadAll(core_test::LogPath()).substr(before);
    EXPECT_NE(log.find("DeleteFile file:"), std::string::npos) << log;
}

namespace {
struct LastBox : MessageWindow {
    void ShowModal(const String& message, const String& caption, bool) override {
        text = message;
        this->caption = caption;
        ++count;
    }
    String text, caption;
    int count = 0;
};
}  // namespace

// No temporary name can be made (a folder too deep for a temporary file's
// name): the box says so and names the folder, never an empty box.
TEST(ClassTools, AFailingTemporaryNameSaysWhatFailed) {
    fs::path deep = core_test::FreshDir("temp-deep");
    while (deep.string().size() < 300) deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    LastBox box;
    SetMessageWindow(&box);
    LoadTexts(kLanguageEnglish);
    SetTextResolver(&ResolveText);
    orvo::forms::Err().Clear();
    const String name = GetTempName(u"", {}, W(deep.string()));
    SetMessageWindow(nullptr);
    SetTextResolver(nullptr);
    EXPECT_EQ(name, u"");
    ASSERT_EQ(box.count, 1);
    EXPECT_EQ(core_test::U8(box.text), "A temporary file cannot be made in " + deep.string());
}

// A work folder that takes no file: one text names it and says why, the
// probe finds it full or unwritable without leaving anything, and the box
// shows once in a run however often the program runs into it.
TEST(ClassTools, AWorkFolderThatTakesNoFileIsNamedWithTheReasonOnce) {
    const struct {
        int error;
        std::string text;
    } cases[] = {
        {ENOSPC, "The work folder /w/OrvoCD/ is full (" + std::string(std::strerror(ENOSPC)) +
                     "). Free some space on its disk, then try again."},
        {EFBIG, "The work folder /w/OrvoCD/ is full (" + std::string(std::strerror(EFBIG)) +
                    "). Free some space on its disk, then try again."},
        {EROFS, "The work folder /w/OrvoCD/ cannot be written (" + std::string(std::strerror(EROFS)) + ")."},
    };
    for (const auto& c : cases) EXPECT_EQ(core_test::U8(WorkFolderMessage(u"/w/OrvoCD/", c.error)), c.text);

    const fs::path dir = core_test::FreshDir("probe");
    EXPECT_EQ(FolderWriteError(W(dir.string())), 0);
    {
        // Any file past 1 KiB fails as on a full disk.
        const orvo_test::FileSizeLimit limit(1024);
        EXPECT_EQ(FolderWriteError(W(dir.string())), EFBIG);
    }
    { std::ofstream(dir / "file") << "x"; }
    EXPECT_NE(FolderWriteError(W((dir / "file").string())), 0);  // a file where the folder should be
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Raised, it is told from any other error by its source.
    try {
        RaiseWorkFolderError(ENOSPC, u"/w/OrvoCD/");
    } catch (const orvo::forms::RuntimeError& e) {
        EXPECT_TRUE(IsWorkFolderError(e));
        EXPECT_EQ(e.Number(), orvo::forms::errDiskFull);
        EXPECT_EQ(e.Description(), WorkFolderMessage(u"/w/OrvoCD/", ENOSPC));
    }
    EXPECT_FALSE(IsWorkFolderError(orvo::forms::RuntimeError(75, u"Path/File access error", u"")));

    LastBox box;
    SetMessageWindow(&box);
    const String message = WorkFolderMessage(W(dir.string() + "/"), ENOSPC);
    ShowWorkFolderProblem(message);
    ShowWorkFolderProblem(message);
    SetMessageWindow(nullptr);
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.text, message);
}
