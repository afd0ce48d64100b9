/*
 * Checks that Windows-style paths are found below a CD folder whatever their case, and that none
 * of them leads out of it. For each test the fixture builds a small tree with links that point
 * inside and outside. The same paths go through the one-shot ResolveCdPath and through a CdFolder,
 * and the two must agree. A last test covers the work folder made under TMPDIR.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/win32/cdpath.h"
#include "support/EnvScope.h"

namespace fs = std::filesystem;

namespace {

class CdPath : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/orvo-cd-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        root_ = base_ + "/cd";
        fs::create_directories(root_ + "/Exams/Study1");
        fs::create_directories(root_ + "/thumb");
        fs::create_directories(base_ + "/outside");
        std::ofstream(root_ + "/Exams/Study1/IMG0001.dcm") << "x";
        std::ofstream(root_ + "/view.ini") << "x";
        std::ofstream(base_ + "/outside/secret") << "x";
        fs::create_directory_symlink(base_ + "/outside", root_ + "/escape");
        fs::create_directory_symlink("../..", root_ + "/thumb/up");
        fs::create_directory_symlink("Exams", root_ + "/inside");
    }
    void TearDown() override { fs::remove_all(base_); }
    std::string base_, root_;
};

TEST_F(CdPath, ComponentsMatchIgnoringCase) {
    struct Case {
        const char* windows;
        const char* resolved;  // under root
    };
    const Case cases[] = {
        {"exams\\STUDY1\\img0001.DCM", "/Exams/Study1/IMG0001.dcm"},
        {"VIEW.INI", "/view.ini"},
        {"Exams/Study1/", "/Exams/Study1"},
        {".\\exams\\\\study1", "/Exams/Study1"},
        {"EXAMS\\Study1\\new\\File.jpg", "/Exams/Study1/new/File.jpg"},  // missing parts kept as written
        {"Inside\\study1\\img0001.dcm", "/inside/Study1/IMG0001.dcm"},   // a link that stays on the CD
    };
    // One object serves all the cases, so later paths may meet folders it has already looked into.
    orvo::CdFolder folder(root_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        std::optional<std::string> r = orvo::ResolveCdPath(root_, c.windows);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, root_ + c.resolved);
        EXPECT_EQ(folder.Resolve(c.windows), r) << "the cached resolver agrees";
    }
}

TEST_F(CdPath, PathsThatLeaveTheFolderAreRefused) {
    orvo::CdFolder folder(root_);
    // A path is refused for its form (empty, rooted, a drive, a share, a colon) or for where it
    // ends, by ".." or through a link to the outside.
    for (const char* bad : {"", "\\", "..\\outside\\secret", "exams\\..\\..\\outside", "\\Exams\\x", "/etc/passwd",
                            "C:\\Exams", "c:view.ini", "\\\\server\\share\\x", "escape\\secret", "ESCAPE",
                            "thumb\\up\\outside\\secret", "view.ini:stream"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(orvo::ResolveCdPath(root_, bad).has_value());
        EXPECT_FALSE(folder.Resolve(bad).has_value());
        EXPECT_FALSE(folder.ExistingFile(bad).has_value());
    }
    EXPECT_FALSE(orvo::ResolveCdPath(base_ + "/missing", "view.ini").has_value());
    EXPECT_FALSE(orvo::CdFolder(base_ + "/missing").Resolve("view.ini").has_value());
}

TEST_F(CdPath, CdFolderFindsExistingFilesOnly) {
    std::ofstream(root_ + "/Exams/Study1/img0001.DCM") << "y";  // equal but for case: the exact name wins
    orvo::CdFolder folder(root_);
    EXPECT_EQ(folder.ExistingFile("exams\\study1\\IMG0001.dcm"), root_ + "/Exams/Study1/IMG0001.dcm");
    EXPECT_EQ(folder.ExistingFile("exams\\study1\\img0001.DCM"), root_ + "/Exams/Study1/img0001.DCM");
    // Neither file has exactly this spelling, so the test does not fix which one is chosen, only
    // that both resolvers choose the same.
    EXPECT_EQ(folder.ExistingFile("exams\\study1\\Img0001.Dcm"),
              orvo::ResolveCdPath(root_, "exams\\study1\\Img0001.Dcm"));
    EXPECT_EQ(folder.ExistingFile("inside\\STUDY1\\img0001.dcm"), root_ + "/inside/Study1/IMG0001.dcm");
    EXPECT_FALSE(folder.ExistingFile("exams\\study1").has_value()) << "a folder is no file";
    EXPECT_FALSE(folder.ExistingFile("exams\\study1\\none.dcm").has_value());
    // Resolve accepts a last part that does not exist and keeps it as written, where ExistingFile
    // gives nothing.
    EXPECT_EQ(folder.Resolve("exams\\study1\\none.dcm"), root_ + "/Exams/Study1/none.dcm");
}

TEST(WorkFolder, IsCreatedUnderTheTemporaryFolder) {
    char tmpl[] = "/tmp/orvo-work-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const orvo_test::EnvScope tmp("TMPDIR", tmpl);
    std::string work = orvo::WorkFolder();
    EXPECT_EQ(work, std::string(tmpl) + "/OrvoCD/");
    EXPECT_TRUE(fs::is_directory(work));
    EXPECT_EQ(orvo::WorkFolder(), work);  // an existing folder is fine
    fs::remove_all(tmpl);
}

}  // namespace
