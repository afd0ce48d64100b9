// Saves that replace a file: the new file keeps the old one's mode, a link is
// saved through to the file it names and stays a link, the temporary file is
// private while the data goes in and never outlives the save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kivra/dicom/ReplacingFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The process's umask for one test, as on a usual desktop.
struct UmaskScope {
    mode_t before;
    explicit UmaskScope(mode_t mask) : before(::umask(mask)) {}
    ~UmaskScope() { ::umask(before); }
};

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const std::string& text, mode_t mode) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(p, fs::perms(mode));
}

size_t FilesIn(const fs::path& folder) { return size_t(std::distance(fs::directory_iterator(folder), {})); }

struct Write {
    std::string text = "new";
    fs::path written;      // the temporary file's name
    mode_t modeWhile = 0;  // its mode while being written
    bool operator()(const char* name) {
        written = name + 1;  // behind the mark of a file system's name
        modeWhile = ModeOf(written);
        std::ofstream(written, std::ios::binary | std::ios::trunc) << text;
        return true;
    }
};

bool Save(const fs::path& target, Write& w) {
    return WriteReplacing(std::string(1, '\x01') + target.string(), std::ref(w));
}

}  // namespace

TEST(ReplacingFile, KeepsTheModeOfTheFileItReplaces) {
    UmaskScope umask(022);
    orvo_test::TempDir dir;
    for (mode_t mode : {0600, 0640, 0604, 0400, 0755}) {
        SCOPED_TRACE(mode);
        const fs::path target = dir / "image.dcm";
        Put(target, "old", mode);
        Write w;
        ASSERT_TRUE(Save(target, w));
        EXPECT_EQ(Slurp(target), "new");
        EXPECT_EQ(ModeOf(target), mode);
        // Nobody but the user could read the user's data on its way in.
        EXPECT_EQ(w.modeWhile & 077, 0u);
        EXPECT_EQ(FilesIn(dir.Path()), 1u) << "no temporary file left";
        fs::remove(target);
    }
}

TEST(ReplacingFile, ANewFileGetsTheModeOfAnyNewFile) {
    UmaskScope umask(027);
    orvo_test::TempDir dir;
    Write w;
    ASSERT_TRUE(Save(dir / "new.dcm", w));
    EXPECT_EQ(ModeOf(dir / "new.dcm"), 0640u);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(ReplacingFile, SavesThroughALinkToTheFileItNames) {
    UmaskScope umask(022);
    orvo_test::TempDir dir;
    fs::create_directory(dir / "store");
    fs::create_directory(dir / "links");
    const fs::path real = dir / "store" / "blob";  // no extension: the link's name chooses the format
    Put(real, "old", 0600);
    struct Case {
        const char* what;
        fs::path link;
        fs::path to;
    };
    const Case cases[] = {
        {"relative link in another folder", dir / "links" / "image.png", "../store/blob"},
        {"absolute link", dir / "links" / "absolute.png", real},
        {"link to a link", dir / "links" / "chain.png", "image.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_symlink(c.to, c.link);
        Write w;
        w.text = c.what;
        ASSERT_TRUE(Save(c.link, w));
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.to);
        EXPECT_EQ(Slurp(real), c.what);
        EXPECT_EQ(ModeOf(real), 0600u);
        // Written beside the real file, so the rename stays atomic there, and
        // under the name given, whose extension chooses the format.
        EXPECT_TRUE(fs::equivalent(w.written.parent_path(), real.parent_path())) << w.written;
        EXPECT_EQ(w.written.extension(), ".png");
        EXPECT_EQ(FilesIn(dir / "store"), 1u) << "no temporary file left";
    }
    EXPECT_EQ(FilesIn(dir / "links"), std::size(cases));
}

TEST(ReplacingFile, ALoopOfLinksIsNotSaved) {
    orvo_test::TempDir dir;
    fs::create_symlink("b.dcm", dir / "a.dcm");
    fs::create_symlink("a.dcm", dir / "b.dcm");
    Write w;
    EXPECT_FALSE(Save(dir / "a.dcm", w));
    EXPECT_TRUE(w.written.empty());
    EXPECT_TRUE(fs::is_symlink(dir / "a.dcm"));
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
}

TEST(ReplacingFile, AFailedWriteLeavesTheFileAsItWas) {
    orvo_test::TempDir dir;
    Put(dir / "image.dcm", "old", 0600);
    EXPECT_FALSE(WriteReplacing(std::string(1, '\x01') + (dir / "image.dcm").string(), [](const char* name) {
        std::ofstream(name + 1) << "half";
        return false;
    }));
    EXPECT_EQ(Slurp(dir / "image.dcm"), "old");
    EXPECT_EQ(ModeOf(dir / "image.dcm"), 0600u);
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}
