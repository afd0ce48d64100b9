// A scratch folder of its own for one test (mkdtemp), removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace orvo_test {

class TempDir {
public:
    // prefix names the folder under the system's temporary folder.
    explicit TempDir(const std::string& prefix = "orvo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Empty when the folder could not be made.
    const std::string& path() const { return text_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
    std::string text_;
};

}  // namespace orvo_test
