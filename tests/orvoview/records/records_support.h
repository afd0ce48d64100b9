// Shared pieces of the program's data tests: a temporary folder and file
// helpers, below every folder whose tests use them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/forms/core/Strings.h"

namespace orvoview::test {

using orvo::forms::FromUtf8;
using orvo::forms::String;
using orvo::forms::ToUtf8;

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X's in place, so after success the pattern itself is the
        // folder's path. On failure path_ stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-exam-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A missing file reads as an empty string, just like an empty file; check existence separately
// where that matters.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders too and replaces existing content. The temporary stream closes at the
// end of its statement, so the bytes are written when this returns.
inline void Touch(const std::string& path, const std::string& bytes = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string U8(const String& s) { return ToUtf8(s); }

}  // namespace orvoview::test
