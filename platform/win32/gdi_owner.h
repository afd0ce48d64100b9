// Owners for GDI handles and DCs, and scoped selection.
//
//   GdiObject pen(CreatePen(PS_SOLID, 1, color));   // DeleteObject at scope exit
//   SelectedObject use(dc, pen.Get());              // previous object back at scope exit
//   OwnedDC mem(CreateCompatibleDC(dc));            // DeleteDC
//   WindowDC screen(hwnd);                          // GetDC / ReleaseDC
//   HBITMAP out = bitmap.Release();                 // handed to the caller
#pragma once

#include "platform/win32/handle_owner.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

// Pens, brushes, fonts, bitmaps, regions, palettes.
using GdiObject = HandleOwner<&DeleteObject>;
// Memory and metafile DCs (CreateCompatibleDC, CreateDC, CreateEnhMetaFile's DC is closed instead).
using OwnedDC = HandleOwner<&DeleteDC>;
using OwnedEnhMetaFile = HandleOwner<&DeleteEnhMetaFile>;
using OwnedMetaFile = HandleOwner<&DeleteMetaFile>;
using OwnedIcon = HandleOwner<&DestroyIcon>;

// An object selected into a DC for a scope; the previous one goes back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(object ? SelectObject(dc, object) : 0) {}
    ~SelectedObject() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window's DC (GetDC) given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) noexcept : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != 0; }

private:
    HWND hwnd_;
    HDC dc_;
};
