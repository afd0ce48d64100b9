/*
 * Builds a scaled poly-polygon from one flat list of numbers. The vertices are added first, then
 * creation is ended, and only then is the target rectangle applied.
 */
#include "kivra/overlay/CPolyPolyScaledTool.h"

#include "platform/win32/winuser.h"

HCURSOR CPolyPolyScaledTool::GetCursor() { return LoadCursorA(0, IDC_CROSS); }

CDrawObj* CPolyPolyScaledTool::CreateObject(const RECT* logical, bool notify) {
    auto* o = new CDrawPPolyScaled(logical ? *logical : RECT{0, 0, 0, 0});
    SetCurrent(o);
    StyleNew(o, false);
    GetOwner()->AddObject(o, notify, -1);
    Add(o);
    return o;
}

CDrawObj* CPolyPolyScaledTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    // The list needs its four rectangle values and a polygon count of at least 1.
    if (!values || count < 5 || values[4] < 1) return nullptr;
    auto* o = new CDrawPPolyScaled(GetRect());
    StyleNew(o, false);
    const int32_t polygons = values[4];
    int64_t i = 5;
    for (int32_t j = 0; j < polygons && i < count; ++j) {
        const int64_t k = values[i++];
        // A polygon whose vertices do not all fit is dropped whole. With 12 values and k = 3, i is
        // 6 and 6 + 6 just fits. The 64-bit sum cannot overflow for a huge k.
        if (i + 2 * k > count) break;
        for (int64_t m = 0; m < k; ++m) o->AddVertex(POINT{values[i + 2 * m], values[i + 2 * m + 1]}, true, j);
        // A negative count adds no vertices and must not move i backwards.
        if (k > 0) i += 2 * k;
    }
    GetOwner()->AddObject(o, notify, -1);
    o->SetBeingCreated(false);
    o->ChangeRect(RECT{values[0], values[1], values[2], values[3]});
    // A finished object is not kept as the one being created, so a later
    // Cancel (a frame change, DeleteSelection) cannot delete it.
    return o;
}
