// Windows paths from a CD (exam index, exam files) resolved under the CD folder.
#pragma once

#include <optional>
#include <string>

namespace orvo {

// Resolves `windowsPath` ('\\' or '/' separated, any letter case) under `root`
// (a UTF-8 folder). Each component is matched case-insensitively against what
// exists; a component that does not exist is kept as written (so the caller
// can create it). Absolute paths, drive letters, UNC names, ".." and empty
// input are refused: std::nullopt.
std::optional<std::string> ResolveCdPath(const std::string& root, const std::string& windowsPath);

// The work folder "<temp>/OrvoCD/", created on first use; empty on failure.
std::string WorkFolder();

}  // namespace orvo
