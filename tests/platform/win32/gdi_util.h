// A memory DC with a bottom-up 32-bit or 8-bit DIB section selected, and
// pixel access that reads our memory directly (device row y is memory row
// height - 1 - y), so tests check the layout as well as the drawing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/windows.h"

namespace gdi_test {

struct Canvas {
    HDC dc = 0;
    HBITMAP bm = 0;
    HGDIOBJ old = 0;
    uint8_t* bits = nullptr;
    int w = 0, h = 0, bpp = 32;
    int stride = 0;

    Canvas(int width, int height, int bitCount = 32, const std::vector<RGBQUAD>& colors = {}) {
        w = width;
        h = height;
        bpp = bitCount;
        std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = w;
        bi->bmiHeader.biHeight = h;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = WORD(bpp);
        bi->bmiHeader.biClrUsed = DWORD(colors.size());
        if (!colors.empty()) std::memcpy(bi->bmiColors, colors.data(), colors.size() * 4);
        void* p = nullptr;
        bm = CreateDIBSection(0, bi, DIB_RGB_COLORS, &p, 0, 0);
        bits = static_cast<uint8_t*>(p);
        stride = ((w * bpp + 31) / 32) * 4;
        dc = CreateCompatibleDC(0);
        old = SelectObject(dc, bm);
        if (bits) Clear(bpp == 8 ? 0 : 0xFFFFFF);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    uint8_t* Row(int y) const { return bits + size_t(h - 1 - y) * size_t(stride); }
    // 0xRRGGBB for 32-bit, the index for 8-bit.
    uint32_t Px(int x, int y) const {
        if (bpp == 8) return Row(y)[x];
        uint32_t v;
        std::memcpy(&v, Row(y) + 4 * x, 4);
        return v & 0xFFFFFF;
    }
    void Clear(uint32_t v) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (bpp == 8) Row(y)[x] = uint8_t(v);
                else std::memcpy(Row(y) + 4 * x, &v, 4);
            }
    }
    // The picture as text, one character per pixel: '#' where v, '.' elsewhere.
    std::string Map(uint32_t v) const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) s += Px(x, y) == v ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

}  // namespace gdi_test
