// The program's own pictures (drawn by tools/draw-pictures.py into
// resources/pictures/), built into the static library orvo_resources.
// A picture is the bytes of its file: BMP, ICO, CUR or AVI.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvo::resources {

struct Picture {
    const uint8_t* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

// By file name, with or without its extension, case-insensitively
// ("ImagePB", "ICON_EXAM", "nopic.bmp", "FILECOPY"); empty when there is none.
Picture FindPicture(std::string_view name);

// The stored names with their extensions, in name order.
size_t PictureCount();
std::string_view PictureName(size_t index);

}  // namespace orvo::resources
