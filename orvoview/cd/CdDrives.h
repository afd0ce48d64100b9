// CD drives as the main window sees them: the mounted iso9660 and udf file
// systems, in the order they were mounted. A drive is its mount folder; a
// folder's drive is the mount that holds it. The mount table is read behind
// MountTable so tests can give any list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

struct MountEntry {
    String mountPoint;  // absolute, without a trailing "/" (except the root "/")
    String fsType;
};

class MountTable {
public:
    virtual ~MountTable() = default;
    // Every mount in mount order; nullopt when the table cannot be read.
    virtual std::optional<std::vector<MountEntry>> Mounts() = 0;
    // Whether the folder can be listed now (a medium is there and readable).
    virtual bool IsReady(const String& folder) = 0;
};
// /proc/self/mountinfo and the file system.
MountTable& SystemMounts();

// The lines of a mountinfo text (octal escapes such as "\040" decoded).
std::vector<MountEntry> ParseMountInfo(const std::string& text);
bool IsCdFileSystem(const String& fsType);  // "iso9660" or "udf"

// The CD drives of a mount list, in mount order.
std::vector<MountEntry> CdDrives(const std::vector<MountEntry>& mounts);

// One item of the drive menu: text 6029, a blank and the mount folder's name;
// the tag is the mount folder with a trailing "/".
struct DriveMenuItem {
    String caption;
    String tag;
};
std::vector<DriveMenuItem> CdDriveMenuItems(MountTable& table, const String& readText);

// The folder check of the main window:
enum FolderCheck : int16_t {
    kFolderQueryFailed = 0,  // the drive could not be asked (a relative path, no mount table)
    kFolderOpens = 1,        // not on a CD drive, or on a CD drive that is ready
    kFolderNoMedia = 2,      // on a CD drive that is not ready
    kFolderEmpty = 3,        // no folder
};
// knownCdRoots: the CD mount folders the drive menu was built from, so a
// folder on a disc that has since gone counts as a CD drive without media.
FolderCheck CheckFolderOnCDROM(const String& folder, MountTable& table, const std::vector<String>& knownCdRoots = {});

}  // namespace orvoview
