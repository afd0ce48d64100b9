/*
 * Changes the owner's zoom in steps that grow with the zoom, then centres the view on the clicked
 * point, which is converted to logical coordinates before the zoom changes.
 */
#include "kivra/overlay/CZoomTool.h"

#include <algorithm>

#include "kivra/overlay/CPanTool.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolCursors.h"

HCURSOR CZoomTool::GetCursor() { return LoadToolCursor(kCursorZoom); }

void CZoomTool::OnLButtonDown(UINT, POINT p) {
    POINT at = ToLogical(p);
    float z = ToolEffectiveZoom(GetOwner());
    float step = z < 1.0f ? 0.125f : z < 3.0f ? 0.25f : 1.0f;
    GetOwner()->SetZoom(std::min(z + step, 16.0f));
    GetOwner()->CentreOn(at, true);
}

void CZoomTool::OnRButtonDown(UINT, POINT p) {
    POINT at = ToLogical(p);
    float z = ToolEffectiveZoom(GetOwner());
    // The limits belong to the finer step here, so clicks undo each other: 1.0 goes out to 0.875,
    // and 0.875 goes in to 1.0.
    float step = z <= 1.0f ? 0.125f : z <= 3.0f ? 0.25f : 1.0f;
    GetOwner()->SetZoom(std::max(z - step, 0.05f));
    GetOwner()->CentreOn(at, true);
}

void CZoomTool::OnMouseWheel(UINT keys, int delta, POINT) { WheelZoomStep(GetOwner(), keys, delta, true); }
