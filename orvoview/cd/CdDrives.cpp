/*
 * Finds the mounted CD file systems and decides whether a folder can be opened. Mount data flows
 * from the kernel's table through ParseMountInfo into a list of MountEntry, and both the drive
 * menu and the folder check work on such a list. They get it through the MountTable interface and
 * ask for it anew on each call, so a disc mounted or removed in between is noticed. The table
 * behind SystemMounts holds no state of its own.
 */
#include "orvoview/cd/CdDrives.h"

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using orvo::forms::FromUtf8;
using orvo::forms::ToUtf8;

namespace {

// The kernel writes blanks, tabs, newlines and backslashes in paths as "\ooo".
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands. "\040" is read
        // in base 8 as 32, a blank, and the loop then skips the digits.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

String WithoutTrailingSlash(String path) {
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    return path;
}

// Whether path lies in the folder mount (equal, or below it).
bool Within(const String& path, const String& mount) {
    // The root needs its own case: the general test looks for a "/" just after the mount's name,
    // which for "/" would be the second character of the path.
    if (mount == u"/") return !path.empty() && path[0] == u'/';
    // The "/" after the prefix keeps siblings apart: "/mnt/cd" holds "/mnt/cd/a" but not
    // "/mnt/cd2".
    return path == mount ||
           (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 && path[mount.size()] == u'/');
}

class SystemMountTable final : public MountTable {
public:
    std::optional<std::vector<MountEntry>> Mounts() override {
        std::ifstream in("/proc/self/mountinfo", std::ios::binary);
        if (!in) return std::nullopt;
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        return ParseMountInfo(text);
    }
    bool IsReady(const String& folder) override {
        DIR* dir = opendir(ToUtf8(folder).c_str());
        if (!dir) return false;
        closedir(dir);
        return true;
    }
};

}  // namespace

MountTable& SystemMounts() {
    static SystemMountTable table;
    return table;
}

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        // Six fixed fields come before the optional ones, so index 6 is the first place the "-"
        // can stand. In "36 35 11:0 / /mnt/cd ro - iso9660 /dev/sr0 ro" the dash is f[6], the
        // mount point f[4] and the type f[7].
        if (f.size() < 7) continue;
        size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (dash + 1 >= f.size()) continue;
        // Escapes are decoded after the split, since a decoded blank would otherwise cut a mount
        // point in two.
        mounts.push_back({WithoutTrailingSlash(FromUtf8(Unescape(f[4]))), FromUtf8(Unescape(f[dash + 1]))});
    }
    return mounts;
}

bool IsCdFileSystem(const String& fsType) { return fsType == u"iso9660" || fsType == u"udf"; }

std::vector<MountEntry> CdDrives(const std::vector<MountEntry>& mounts) {
    std::vector<MountEntry> drives;
    for (const MountEntry& m : mounts)
        if (IsCdFileSystem(m.fsType)) drives.push_back(m);
    return drives;
}

std::vector<DriveMenuItem> CdDriveMenuItems(MountTable& table, const String& readText) {
    std::vector<DriveMenuItem> items;
    const auto mounts = table.Mounts();
    if (!mounts) return items;
    for (const MountEntry& drive : CdDrives(*mounts)) {
        const size_t slash = drive.mountPoint.find_last_of(u'/');
        String name = slash == String::npos ? drive.mountPoint : drive.mountPoint.substr(slash + 1);
        // For the root the part after the last "/" is empty, so the caption shows "/" itself.
        // "/media/disc" gives the name "disc" and the tag "/media/disc/".
        if (name.empty()) name = drive.mountPoint;
        const String tag = drive.mountPoint == u"/" ? drive.mountPoint : drive.mountPoint + u"/";
        items.push_back({readText + u" " + name, tag});
    }
    return items;
}

FolderCheck CheckFolderOnCDROM(const String& folder, MountTable& table, const std::vector<String>& knownCdRoots) {
    if (folder.empty()) return kFolderEmpty;
    const String path = WithoutTrailingSlash(folder);
    // path has at least one character here, because folder is not empty and the trimming stops at
    // one. A relative path is refused without reading the table.
    const auto mounts = path[0] == u'/' ? table.Mounts() : std::nullopt;
    if (!mounts) {
        LogError(u"frmMain.CheckFolderOnCDROM(" + folder + u")", orvo::forms::errPathNotFound,
                 path[0] == u'/' ? u"The mount table cannot be read." : u"The path names no drive.");
        return kFolderQueryFailed;
    }
    // The folder's drive is the innermost mount holding it (the last one mounted wins on a tie).
    const MountEntry* drive = nullptr;
    for (const MountEntry& m : *mounts)
        if (Within(path, m.mountPoint) && (!drive || m.mountPoint.size() >= drive->mountPoint.size())) drive = &m;
    bool onCd = drive && IsCdFileSystem(drive->fsType);
    if (!onCd) {
        // A disc taken out leaves its mount folder behind on the disk below it.
        for (const String& root : knownCdRoots) {
            const String r = WithoutTrailingSlash(root);
            // A known root counts only when it lies deeper than the mount found. With just "/"
            // mounted, "/media/disc/exam" under the known root "/media/disc" has no medium; if a
            // disk is now mounted at "/media/disc" itself, the sizes are equal and the folder
            // opens.
            if (Within(path, r) && (!drive || r.size() > drive->mountPoint.size())) return kFolderNoMedia;
        }
        return kFolderOpens;
    }
    return table.IsReady(drive->mountPoint) ? kFolderOpens : kFolderNoMedia;
}

}  // namespace orvoview
