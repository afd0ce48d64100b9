#include "orvoview/core/WorkLeftovers.h"

#include <filesystem>
#include <system_error>

namespace orvoview {

namespace fs = std::filesystem;

bool IsWorkFolderName(const std::string& name) {
    if (name == "nopic.bmp" || name == "image") return true;
    // GetTempFileName's form: prefix (0 to 3 characters), hex number, ".TMP".
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".TMP") != 0) return false;
    const std::string stem = name.substr(0, name.size() - 4);
    size_t digits = 0;
    while (digits < stem.size() && digits < 4) {
        const char c = stem[stem.size() - 1 - digits];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) break;
        ++digits;
    }
    // The prefix may end in hex digits too: any split with 1 to 4 digits will do.
    return digits >= 1 && stem.size() <= 3 + 4 && stem.size() - digits <= 3;
}

bool IsOwnWorkFolder(const std::string& folder) {
    fs::path own = fs::path(folder);
    if (!own.has_filename()) own = own.parent_path();
    return !folder.empty() && own.filename() == "OrvoCD";
}

int RemoveWorkLeftovers(const std::string& folder, bool removeEmptyFolder) {
    if (!IsOwnWorkFolder(folder)) return 0;
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        std::error_code statError;
        const bool isLink = it->is_symlink(statError);
        const bool isDir = !isLink && it->is_directory(statError);
        bool remove = IsWorkFolderName(name) && (name == "image" ? isDir : !isDir);
        // A log without a line is no log.
        if (name == "orvo.log" && !isDir && !isLink && it->file_size(statError) == 0 && !statError) remove = true;
        if (!remove) continue;
        std::error_code removeError;
        if (isDir) fs::remove_all(path, removeError);
        else fs::remove(path, removeError);
        if (!removeError) ++removed;
    }
    // (remove only deletes an empty folder)
    if (removeEmptyFolder) fs::remove(folder, ec);
    return removed;
}

}  // namespace orvoview
