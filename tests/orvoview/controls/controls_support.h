// Shared by the controls tests: a private registry store, log folder and
// scratch folder, and the English text table behind "#id" references.
#pragma once

#include <filesystem>
#include <string>

#include "platform/forms/core/Strings.h"

namespace controls_test {

const std::filesystem::path& Scratch();
std::filesystem::path FreshDir(const std::string& name);
std::filesystem::path LogPath();
std::string ReadAll(const std::filesystem::path& p);
inline orvo::forms::String W(const std::string& utf8) { return orvo::forms::FromUtf8(utf8); }
inline std::string U8(const orvo::forms::String& s) { return orvo::forms::ToUtf8(s); }

}  // namespace controls_test
