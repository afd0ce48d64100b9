// Shared by the shape tests: whole records written and read through the
// registry, and a fake control that serves a synthetic image.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "overlay_support.h"

namespace shape_test {

inline std::vector<uint8_t> RecordOf(CDrawObj* o) {
    PHOutStream out;
    PHStreamRegistry::WriteObject(out, o);
    return out.Data();
}

// Reads one record; null when the registry refused it.
inline std::unique_ptr<CDrawObj> ReadRecord(const std::vector<uint8_t>& bytes, bool* good = nullptr) {
    PHInStream in(bytes.data(), bytes.size());
    CDrawObj* o = nullptr;
    PHStreamRegistry::ReadObject(in, o);
    if (good) *good = !in.Fail() && in.Remaining() == 0;
    return std::unique_ptr<CDrawObj>(o);
}

inline std::vector<uint8_t> Body16Of(CDrawObj* o) {
    PHOutStream out;
    o->Write16(out);
    return out.Data();
}

// A control with a width x height image of 16-bit stored values, pixel
// (x, y) from the top = value(x, y); density goes through slope and intercept.
class ImageControl : public overlay_test::FakeControl {
public:
    ImageControl(int w, int h, const std::function<int(int, int)>& value, bool isSigned = false)
        : width_(w), height_(h), signed_(isSigned), bits_(size_t(((w * 16 + 31) / 32) * 2) * size_t(h)) {
        imageW = w;
        imageH = h;
        header_.biSize = sizeof(BITMAPINFOHEADER);
        header_.biWidth = w;
        header_.biHeight = h;
        header_.biPlanes = 1;
        header_.biBitCount = 16;
        size_t stride = size_t(((w * 16 + 31) / 32) * 2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bits_[size_t(h - 1 - y) * stride + size_t(x)] = uint16_t(value(x, y));
    }
    bool GetImagePixels(BITMAPINFOHEADER** header, void** bits, bool* isSigned, bool* isGray) override {
        *header = &header_;
        *bits = bits_.data();
        *isSigned = signed_;
        *isGray = true;
        return true;
    }
    float StoredToModality(int32_t v) override { return slope * float(v) + intercept; }

    float slope = 1.0f, intercept = 0.0f;

private:
    int width_, height_;
    bool signed_;
    BITMAPINFOHEADER header_{};
    std::vector<uint16_t> bits_;
};

}  // namespace shape_test
