// Shared pieces of the exam data tests: a host that records what the
// readers show and asks for; the folder and file helpers below it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orvoview/cd/ImageRoot.h"
#include "orvoview/exam/ExamHost.h"
#include "tests/orvoview/records/records_support.h"

namespace orvoview::test {

// Records messages and errors; unpacks under its own image root; thumbnails
// are names only; attributes as configured (or an error when none are).
class FakeHost : public ExamHost {
public:
    explicit FakeHost(std::string root) : root_(std::move(root) + "/") {}

    void ShowMessageBox(int32_t textId) override { messages.push_back(textId); }
    void ShowError(const String& context, const orvo::forms::RuntimeError& error) override {
        errors.push_back({ToUtf8(context), int32_t(error.Number())});
    }
    String NewFileNameLarge(int32_t id, int32_t fileType, const String& extension) override {
        return UnpackedFileName(FromUtf8(root_), id, fileType, extension);
    }
    String SaveThumbnailFromLarge(const String& file, int32_t fileType, int32_t id) override {
        thumbnailsMade.push_back(ToUtf8(file));
        (void)fileType;
        return UnpackedThumbnailName(FromUtf8(root_), id);
    }
    ImageAttributes LoadAttributes(const String& file) override {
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

}  // namespace orvoview::test
