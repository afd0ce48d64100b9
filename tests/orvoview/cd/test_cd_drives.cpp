// CD drives from the mount table, the folder check and where the index is
// looked for first.
#include <cstdlib>
#include <map>
#include <set>

#include "orvoview/cd/CdDrives.h"
#include "orvoview/cd/IndexFolder.h"
#include "support/EnvScope.h"
#include "tests/orvoview/cd/cd_support.h"

namespace orvoview::test {
namespace {

// A mount list and the folders that are ready; nullopt mounts: unreadable.
class FakeMounts : public MountTable {
public:
    // Tests reset the member to imitate a table that can't be read, which differs from a table
    // with no entries.
    std::optional<std::vector<MountEntry>> Mounts() override { return mounts; }
    // Trailing slashes are stripped so that "/media/cdrom0/" finds its entry in the ready set; a
    // lone "/" is kept.
    bool IsReady(const String& folder) override {
        String f = folder;
        while (f.size() > 1 && f.back() == u'/') f.pop_back();
        return ready.count(U8(f)) > 0;
    }
    std::optional<std::vector<MountEntry>> mounts = std::vector<MountEntry>{
        {u"/", u"ext4"}, {u"/media/cdrom0", u"iso9660"}, {u"/home", u"ext4"}, {u"/media/user/DISC 2", u"udf"}};
    // Of the two disc mounts only cdrom0 is ready, which leaves "/media/user/DISC 2" as the drive
    // without a medium.
    std::set<std::string> ready{"/media/cdrom0"};
};

// The lines carry one, no or two optional fields before the lone dash, so the type can't be read
// from a fixed column. The table writes a space as octal \040, which must come back as a space,
// and the malformed fifth line is dropped.
TEST(CdDrives, MountInfoLinesGiveMountFoldersAndTypesInOrder) {
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "35 22 11:0 / /media/cdrom0 ro,nosuid - iso9660 /dev/sr0 ro\n"
        "36 22 0:5 / /proc rw - proc proc rw\n"
        "40 22 11:1 / /media/user/MY\\040DISC ro master:7 shared:9 - udf /dev/sr1 ro\n"
        "broken line\n";
    const auto mounts = ParseMountInfo(text);
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(U8(mounts[1].mountPoint), "/media/cdrom0");
    EXPECT_EQ(U8(mounts[3].mountPoint), "/media/user/MY DISC");
    EXPECT_EQ(U8(mounts[3].fsType), "udf");
    // Picks the iso9660 and udf entries out of the four and keeps their order.
    const auto cds = CdDrives(mounts);
    ASSERT_EQ(cds.size(), 2u);
    EXPECT_EQ(U8(cds[0].mountPoint), "/media/cdrom0");
    EXPECT_EQ(U8(cds[1].mountPoint), "/media/user/MY DISC");
    // The running system's table reads without failing.
    EXPECT_TRUE(SystemMounts().Mounts().has_value());
}

// The caption ends in the last part of the mount folder, and the tag is the whole folder with a
// slash added. DISC 2 is listed although it is not ready, so readiness is left to the folder
// check.
TEST(CdDrives, MenuItemsReadTheDriveNameAndTagTheMountFolder) {
    FakeMounts table;
    const auto items = CdDriveMenuItems(table, u"Read");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(U8(items[0].caption), "Read cdrom0");
    EXPECT_EQ(U8(items[0].tag), "/media/cdrom0/");
    EXPECT_EQ(U8(items[1].caption), "Read DISC 2");
    EXPECT_EQ(U8(items[1].tag), "/media/user/DISC 2/");
    table.mounts.reset();
    EXPECT_TRUE(CdDriveMenuItems(table, u"Read").empty());
}

// Builds on CdTest for its private log folder, because one check below reads the log.
class FolderCheckTest : public CdTest {};

TEST_F(FolderCheckTest, CodesOfTheFolderCheck) {
    FakeMounts table;
    struct Case {
        const char* folder;
        FolderCheck code;
    } cases[] = {{"", kFolderEmpty},
                 {"/home/user/cd/", kFolderOpens},        // not a CD drive
                 {"/nonexistent/folder/", kFolderOpens},  // on the root disk: the index read reports it
                 {"/media/cdrom0/", kFolderOpens},        // CD with its medium
                 {"/media/cdrom0/exams", kFolderOpens},
                 {"/media/user/DISC 2/", kFolderNoMedia},   // CD drive not ready
                 {"relative/folder/", kFolderQueryFailed},  // names no drive
                 {"D:\\", kFolderQueryFailed}};
    // Each folder has to be matched to its closest mount. "/media/user/DISC 2/" also lies under
    // the ext4 root, and taking that one would give kFolderOpens instead of kFolderNoMedia.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(CheckFolderOnCDROM(FromUtf8(c.folder), table), c.code);
    }
    EXPECT_NE(log().find("frmMain.CheckFolderOnCDROM(relative/folder/)"), std::string::npos);
    // A disc taken out since the menu was made: its folder is no longer a mount.
    EXPECT_EQ(CheckFolderOnCDROM(u"/media/old/", table, {u"/media/old/"}), kFolderNoMedia);
    table.mounts.reset();
    // The same folder opened in the table above, so this result comes from the unreadable mount
    // list alone.
    EXPECT_EQ(CheckFolderOnCDROM(u"/media/cdrom0/", table), kFolderQueryFailed);
}

TEST(IndexFolder, ProgramFolderBeatsItsParentAndTheRootHasNoParent) {
    std::set<std::string> files;
    // Captures the set by reference, so each later change to files alters what the next search
    // finds.
    auto exists = [&](const String& p) { return files.count(U8(p)) > 0; };
    EXPECT_EQ(U8(FindIndexFolder(u"/opt/orvo/bin/", exists)), "");
    files = {"/opt/orvo/view.ini"};
    EXPECT_EQ(U8(FindIndexFolder(u"/opt/orvo/bin/", exists)), "/opt/orvo/");
    files.insert("/opt/orvo/bin/view.ini");
    // Both folders now hold an index and the start folder wins. It is passed without its final
    // slash, yet the result has one.
    EXPECT_EQ(U8(FindIndexFolder(u"/opt/orvo/bin", exists)), "/opt/orvo/bin/");
    files = {"/view.ini"};
    EXPECT_EQ(U8(FindIndexFolder(u"/", exists)), "/");
    files = {"/opt/view.ini"};
    EXPECT_EQ(U8(FindIndexFolder(u"/", exists)), "");
    EXPECT_EQ(U8(FindIndexFolder(u"", exists)), "");
    // Unlike the folders found above, a parent comes back without a final slash, except for the
    // root itself.
    EXPECT_EQ(U8(ParentFolderName(u"/a/b/")), "/a");
    EXPECT_EQ(U8(ParentFolderName(u"/a")), "/");
    EXPECT_EQ(U8(ParentFolderName(u"/")), "");
}

TEST(IndexFolder, TheCdVariableNamesTheFolderSearchedFirst) {
    const orvo_test::EnvScope cdVariable("ORVO_CD_DIR", "/srv/cd");
    EXPECT_EQ(U8(FirstSearchFolder()), "/srv/cd/");
    ::setenv("ORVO_CD_DIR", "", 1);
    // The earlier folder must be gone after the change, so the variable has to be read at each
    // call and not remembered.
    EXPECT_NE(U8(FirstSearchFolder()), "/srv/cd/");
    EXPECT_EQ(FirstSearchFolder().back(), u'/');
}

}  // namespace
}  // namespace orvoview::test
