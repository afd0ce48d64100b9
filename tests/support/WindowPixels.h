// What a window shows: its client area's pixels, read back from the window
// (32-bit, top row first), as the screen has them after its paints.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/windows.h"

namespace orvo_test {

inline std::vector<uint32_t> WindowPixels(HWND hwnd, int w, int h) {
    HDC screen = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    HGDIOBJ old = SelectObject(mem, shot);
    BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    std::vector<uint32_t> out(p, p + size_t(w) * size_t(h));
    SelectObject(mem, old);
    DeleteObject(shot);
    DeleteDC(mem);
    ReleaseDC(hwnd, screen);
    return out;
}

}  // namespace orvo_test
