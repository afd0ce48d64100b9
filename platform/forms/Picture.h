// A picture as forms and controls hold it (the runtime's StdPicture): an
// immutable image shared by value, empty for "Nothing". Made from a file,
// from the bytes of a built-in picture, or from a bitmap handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/forms/core/Err.h"
#include "platform/win32/wintypes.h"

class QImage;

namespace orvo::forms {

enum PictureTypeConstants { vbPicTypeNone = 0, vbPicTypeBitmap = 1, vbPicTypeIcon = 3 };

class Picture {
public:
    Picture() = default;
    // LoadPicture: BMP, ICO, CUR, GIF, JPEG, PNG. An empty name gives an empty
    // picture; error 53 for a missing file, 481 for one that is not a picture.
    static Picture Load(const String& fileName);
    // The bytes of a picture file (built-in pictures); 481 when they are not one.
    static Picture FromBytes(const uint8_t* data, size_t size);
    // A copy of a bitmap's pixels; empty for a bad handle.
    static Picture FromBitmap(HBITMAP bitmap);

    bool IsEmpty() const { return !d_; }
    explicit operator bool() const { return d_ != nullptr; }
    int Type() const;
    int PixelWidth() const;
    int PixelHeight() const;
    // Size in HIMETRIC (0.01 mm), as the runtime reports a picture's Width/Height.
    long Width() const;
    long Height() const;
    // A new 32-bit DIB section with the pixels (the caller deletes it).
    HBITMAP CreateBitmap() const;
    bool operator==(const Picture& o) const { return d_ == o.d_; }

    // Runtime side.
    static Picture FromImage(const QImage& image, int type = vbPicTypeBitmap);
    const QImage* Image() const;  // null when empty

private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

inline Picture LoadPicture(const String& fileName = {}) { return Picture::Load(fileName); }

}  // namespace orvo::forms
