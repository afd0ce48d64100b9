// Shared pieces of the exam data tests: a temporary folder, a host that
// records what the readers show and asks for, and file helpers.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "orvoview/exam/ExamHost.h"
#include "orvoview/cd/ImageRoot.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::test {

using orvo::forms::FromUtf8;
using orvo::forms::ToUtf8;

// Gives the exam tests a folder that lasts as long as its owning object, a host that answers the
// readers and keeps what they report, and helpers for whole files. A test usually passes a
// TempDir's path to FakeHost, so the names the host hands out lie inside that folder. The host
// holds only a copy of the path, so the TempDir has to outlive the use of those files.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X's in place, which is why the pattern is a writable string.
        // On failure path_ stays empty, and the destructor then removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvo-exam-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Records messages and errors; unpacks under its own image root; thumbnails
// are names only; attributes as configured (or an error when none are).
class FakeHost : public ExamHost {
public:
    // The slash makes root_ a ready prefix, and root() returns it too: "/tmp/a" becomes "/tmp/a/".
    explicit FakeHost(std::string root) : root_(std::move(root) + "/") {}

    void ShowMessageBox(int32_t textId) override { messages.push_back(textId); }
    void ShowError(const String& context, const orvo::forms::RuntimeError& error) override {
        errors.push_back({ToUtf8(context), int32_t(error.Number())});
    }
    String NewFileNameLarge(int32_t id, int32_t fileType, const String& extension) override {
        return UnpackedFileName(FromUtf8(root_), id, fileType, extension);
    }
    String SaveThumbnailFromLarge(const String& file, int32_t fileType, int32_t id) override {
        // Records the source image, not the thumbnail's name, so tests can count how often the
        // reader asked for one.
        thumbnailsMade.push_back(ToUtf8(file));
        (void)fileType;
        return UnpackedThumbnailName(FromUtf8(root_), id);
    }
    ImageAttributes LoadAttributes(const String& file) override {
        // An entry for the exact UTF-8 path wins over defaultAttributes.
        auto it = attributes.find(ToUtf8(file));
        if (it != attributes.end()) return it->second;
        if (defaultAttributes) return *defaultAttributes;
        orvo::forms::Raise(5);
    }

    std::string root() const { return root_; }

    struct Error {
        std::string context;
        int32_t number;
    };
    std::vector<int32_t> messages;
    std::vector<Error> errors;
    std::vector<std::string> thumbnailsMade;
    std::map<std::string, ImageAttributes> attributes;
    std::optional<ImageAttributes> defaultAttributes;

private:
    std::string root_;
};

// The keys a fake index keyed "section/key" holds in one section.
inline std::vector<orvo::forms::String> SectionKeys(const std::map<std::string, std::string>& index,
                                                    const orvo::forms::String& section) {
    std::vector<orvo::forms::String> keys;
    // The slash belongs to the prefix, so section "A" does not pick up "AB/x"; "A/x" yields "x".
    // Keys come out in the map's sorted order.
    const std::string prefix = ToUtf8(section) + "/";
    for (const auto& [k, v] : index)
        if (k.rfind(prefix, 0) == 0) keys.push_back(FromUtf8(k.substr(prefix.size())));
    return keys;
}

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders first, since ofstream does not, and replaces earlier content.
inline void Touch(const std::string& path, const std::string& bytes = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string U8(const String& s) { return ToUtf8(s); }

}  // namespace orvoview::test
