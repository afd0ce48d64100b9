/*
 * Places, hit-tests, drags and draws the handles of an object's rectangle. Handle numbers map to
 * points in RectHandlePoint, and GetHandleRect, HitTestHandles and DrawHandles reach those points
 * through the virtual GetHandlePoint, so an override there moves all three together. MoveHandle
 * goes the other way, turning a handle number and a position into new edges for ChangeRect.
 */
#include "kivra/overlay/CHandleHolder.h"

#include <algorithm>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

void CHandleHolder::RectHandlePoint(POINT& out, int handle) const {
    const RECT& r = Rect();
    // Halving the size truncates, so an odd width puts the centre nearer the left edge: 10 to 15
    // gives 12.
    int cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    switch (handle) {
    case 1: out = {r.right, r.bottom}; break;
    case 2: out = {cx, r.bottom}; break;
    case 3: out = {r.left, r.bottom}; break;
    case 4: out = {r.right, cy}; break;
    case 5: out = {r.left, r.top}; break;
    case 6: out = {cx, r.top}; break;
    case 7: out = {r.right, r.top}; break;
    case 8: out = {r.left, cy}; break;
    default: out = {cx, cy}; break;
    }
}

HCURSOR CHandleHolder::RectHandleCursor(int handle) const {
    LPCSTR id = IDC_ARROW;
    switch (handle) {
    case 1:
    case 5: id = IDC_SIZENWSE; break;
    case 2:
    case 6: id = IDC_SIZENS; break;
    case 3:
    case 7: id = IDC_SIZENESW; break;
    case 4:
    case 8: id = IDC_SIZEWE; break;
    default: break;
    }
    return LoadCursorA(0, id);
}

void CHandleHolder::GetHandlePoint(POINT& out, int handle) { RectHandlePoint(out, handle); }

HCURSOR CHandleHolder::GetHandleCursor(int handle) { return RectHandleCursor(handle); }

void CHandleHolder::MoveHandle(int handle, int x, int y) {
    RECT old = Rect();
    LONG l = old.left, t = old.top, r = old.right, b = old.bottom;
    bool clamp = !CanInvert();
    // Each setter moves one edge and clamps it against the opposite one, which stays put, so the
    // rectangle keeps at least one unit of size. With left at 10, dragging the right edge to 4
    // gives 11; if CanInvert is true it becomes 4 and the rectangle is inverted.
    auto setR = [&] { r = clamp ? std::max<LONG>(x, l + 1) : x; };
    auto setB = [&] { b = clamp ? std::max<LONG>(y, t + 1) : y; };
    auto setL = [&] { l = clamp ? std::min<LONG>(x, r - 1) : x; };
    auto setT = [&] { t = clamp ? std::min<LONG>(y, b - 1) : y; };
    switch (handle) {
    case 1:
        setR();
        setB();
        break;
    case 2: setB(); break;
    case 3:
        setL();
        setB();
        break;
    case 4: setR(); break;
    case 6: setT(); break;
    case 7:
        setR();
        setT();
        break;
    case 8: setL(); break;
    default:
        setL();
        setT();
        break;  // 5 and any other number
    }
    RECT now{l, t, r, b};
    SetScaling(true);
    if (!RectsEqual(now, old)) RefreshOwnLabel();
    ChangeRect(now);
}

void CHandleHolder::GetHandleRect(RECT& out, int handle) {
    POINT p;
    GetHandlePoint(p, handle);
    CToolOwner* o = GetOwner();
    // With no window to map through, the margin of 3 is taken in logical units.
    if (!o || !o->GetHwnd()) {
        out = RECT{p.x - 3, p.y - 3, p.x + 3, p.y + 3};
        return;
    }
    // The margin is added in device space and the box mapped back, so the grab area does not
    // shrink or grow on screen with the zoom.
    o->LogicalToDevicePoint(p);
    out = RECT{p.x - 3, p.y - 3, p.x + 3, p.y + 3};
    o->DeviceToLogicalRect(out);
}

int CHandleHolder::HitTestHandles(int x, int y, bool useHandles) {
    // Right and bottom edges are excluded, so a box from 47 to 53 takes 47 through 52.
    auto inside = [x, y](const RECT& r) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; };
    if (!useHandles) {
        RECT r;
        GetRect(r);
        return inside(r) ? 1 : 0;
    }
    int n = GetHandleCount();
    // On a small rectangle the boxes overlap and the lowest number wins, so handle 1 is grabbed
    // before the others.
    for (int h = 1; h <= n; ++h) {
        RECT r;
        GetHandleRect(r, h);
        if (inside(r)) return h;
    }
    return 0;
}

void CHandleHolder::DrawHandles(HDC dc, int mode) {
    if (mode != 1 && mode != 2) return;
    CToolOwner* o = GetOwner();
    if (!o) return;
    bool stretch = o->GetStretch();
    HWND w = o->GetHwnd();
    HDC wdc = 0;
    SIZE oldWin{}, oldView{};
    float zoom = o->GetZoom();
    if (stretch) {
        if (!w) return;
        wdc = GetDC(w);
        o->SetViewMapping(wdc);
        SIZE s = o->GetImageSize();
        SetWindowExtEx(dc, s.cx, s.cy, &oldWin);
        SetViewportExtEx(dc, s.cx, s.cy, &oldView);
    } else {
        // The zoom is multiplied into the points below instead of the extent, so it moves the
        // boxes without enlarging them: at zoom 2 a handle at 50 is drawn around 100.
        SetViewportExtEx(dc, 1000, 1000, &oldView);
    }
    HGDIOBJ oldBrush = ::SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = ::SelectObject(dc, GetStockObject(BLACK_PEN));
    int n = GetHandleCount();
    for (int h = 1; h <= n; ++h) {
        POINT p;
        GetHandlePoint(p, h);
        if (stretch) {
            // Goes through device pixels: the window's mapping places the point, then dc's own
            // mapping expresses it in the units the box is drawn in.
            LPtoDP(wdc, &p, 1);
            DPtoLP(dc, &p, 1);
        } else {
            p.x = ClampToInt(float(p.x) * zoom);  // at any zoom a client sets
            p.y = ClampToInt(float(p.y) * zoom);
        }
        ::SelectObject(dc, GetStockObject(BLACK_PEN));
        // The black outline sits one unit right of and below the white one drawn over it, so the
        // handle shows on both light and dark images.
        Rectangle(dc, p.x - 2, p.y - 2, p.x + 4, p.y + 4);
        ::SelectObject(dc, GetStockObject(WHITE_PEN));
        Rectangle(dc, p.x - 3, p.y - 3, p.x + 3, p.y + 3);
    }
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    // The window extent was saved only when stretching; otherwise oldWin is still zero and must
    // not be written back.
    if (stretch) SetWindowExtEx(dc, oldWin.cx, oldWin.cy, nullptr);
    SetViewportExtEx(dc, oldView.cx, oldView.cy, nullptr);
    if (wdc) ReleaseDC(w, wdc);
}
