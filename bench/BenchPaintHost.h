// What the control benchmarks paint with: a visible top-level host window for
// the sited control and a memory DC holding a 32-bit DIB section the control's
// WM_PAINT draws into (the screen's depth), freed with the host.
#pragma once

#include "platform/win32/windows.h"

struct BenchPaintHost {
    HWND host = 0;
    HDC mem = 0;
    HBITMAP shot = 0;
    void* bits = nullptr;

    explicit BenchPaintHost(int size) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"BenchHost";
        RegisterClassW(&wc);
        host = CreateWindowExW(0, u"BenchHost", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, size, size, 0, 0, 0, nullptr);
        mem = CreateCompatibleDC(0);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
        SelectObject(mem, shot);
    }
    ~BenchPaintHost() {
        DeleteDC(mem);
        DeleteObject(shot);
        DestroyWindow(host);
    }
    BenchPaintHost(const BenchPaintHost&) = delete;
    BenchPaintHost& operator=(const BenchPaintHost&) = delete;
};
