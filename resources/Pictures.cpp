/*
 * Scans an extern table of named byte blocks from its start and returns pointers into it, copying
 * no picture bytes.
 */
#include "resources/Pictures.h"
#include <cctype>

namespace orvo::resources {
namespace generated {
struct Entry {
    const char* name;
    const uint8_t* data;
    size_t size;
};
extern const Entry kEntries[];
extern const size_t kEntryCount;
}  // namespace generated

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Without the casts, a byte above 127 could reach tolower as a negative value, which is
    // undefined.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

Picture FindPicture(std::string_view name) {
    for (size_t i = 0; i < generated::kEntryCount; ++i) {
        const std::string_view stored = generated::kEntries[i].name;
        // Cuts at the last dot, so "a.b.bmp" also answers to "a.b" but not to "a".
        const size_t dot = stored.rfind('.');
        // When two names differ only in extension, the bare name finds the earlier entry.
        if (SameLetters(stored, name) || (dot != std::string_view::npos && SameLetters(stored.substr(0, dot), name)))
            return Picture{generated::kEntries[i].data, generated::kEntries[i].size};
    }
    return {};
}

size_t PictureCount() { return generated::kEntryCount; }

std::string_view PictureName(size_t index) {
    // An index equal to the count already gives an empty view.
    return index < generated::kEntryCount ? std::string_view(generated::kEntries[index].name) : std::string_view();
}

}  // namespace orvo::resources
