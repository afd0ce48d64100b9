/*
 * Makes a uniquely named folder under the system's temporary folder and deletes the whole tree on
 * destruction; if creation fails, both stored paths stay empty.
 */
#include "support/TempDir.h"

#include <stdlib.h>

namespace orvo_test {

TempDir::TempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's in place.
    if (mkdtemp(pattern.data())) {
        path_ = pattern;
        text_ = pattern;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace orvo_test
