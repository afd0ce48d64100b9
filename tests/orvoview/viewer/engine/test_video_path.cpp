// A video reaches the player only from the CD folder or the program's work
// folder (where the exam readers unpack), links resolved; never from a URL,
// a relative name, or anywhere else on the disk.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "orvoview/viewer/engine/VideoPath.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"
#include "support/EnvScope.h"

namespace orvoview::viewer {
namespace {

namespace fs = std::filesystem;
using orvo::forms::FromUtf8;
using orvo::forms::String;

TEST(VideoPath, OnlyTheCdFolderAndTheWorkFolderPlay) {
    std::string base = (fs::temp_directory_path() / "orvo-video-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(base.data()));
    fs::create_directories(base + "/tmp");
    const orvo_test::EnvScope tmp("TMPDIR", base + "/tmp");
    const std::string work = orvo::WorkFolder();
    ASSERT_FALSE(work.empty());
    fs::create_directories(base + "/cd");
    fs::create_directories(base + "/elsewhere");
    for (const std::string& f : {base + "/cd/a.avi", work + "a.avi", base + "/elsewhere/a.avi"})
        std::ofstream(f) << "RIFF";
    fs::create_symlink(base + "/elsewhere/a.avi", base + "/cd/link.avi");
    const String cd = FromUtf8(base + "/cd/");
    const struct {
        std::string file;
        bool plays;
    } cases[] = {
        {base + "/cd/a.avi", true},
        {work + "a.avi", true},
        {base + "/elsewhere/a.avi", false},
        {base + "/cd/link.avi", false},
        {"http://host/a.avi", false},
        {"cd/a.avi", false},
        {base + "/cd/../elsewhere/a.avi", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckedVideoPath(FromUtf8(c.file), cd).has_value(), c.plays) << c.file;
    fs::remove_all(base);
}

}  // namespace
}  // namespace orvoview::viewer
