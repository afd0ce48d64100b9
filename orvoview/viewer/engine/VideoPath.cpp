/*
 * Turns a video file name into a resolved absolute path, or into nothing when the name fails a
 * check. Links are resolved first, so the folder test sees the file's real place.
 */
#include "orvoview/viewer/engine/VideoPath.h"

#include <filesystem>

#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"

namespace orvoview::viewer {

using orvo::forms::String;
namespace fs = std::filesystem;

std::optional<String> CheckedVideoPath(const String& fileName, const String& root) {
    const std::string name = orvo::forms::ToUtf8(fileName);
    if (name.empty() || name[0] != '/') return std::nullopt;  // "http:", "concat:", relative names
    std::error_code ec;
    const fs::path file = fs::canonical(name, ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    if (!root.empty()) {
        // The CD folder, or the work folder the exam readers unpack into.
        auto inside = [&](const std::string& folder) {
            std::error_code e;
            const fs::path base = fs::canonical(folder, e);
            if (e || folder.empty()) return false;
            // Compares whole path components: under base /cd, /cd/a.avi gives a.avi and passes,
            // while /cd2/a.avi gives ../cd2/a.avi and is refused, which a plain prefix test would
            // accept.
            const auto rel = file.lexically_relative(base);
            return !rel.empty() && *rel.begin() != "..";
        };
        if (!inside(orvo::forms::ToUtf8(root)) && !inside(orvo::WorkFolder())) return std::nullopt;
    }
    return orvo::forms::FromUtf8(file.string());
}

}  // namespace orvoview::viewer
