/*
 * Turns on the owner's off-screen cache at a left press and puts the earlier setting back when the
 * press ends.
 */
#include "kivra/overlay/CMagnifyingGlassTool.h"

#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolCursors.h"

HCURSOR CMagnifyingGlassTool::GetCursor() { return LoadToolCursor(kCursorMagnifier); }

void CMagnifyingGlassTool::OnLButtonDown(UINT flags, POINT p) {
    CToolBase::OnLButtonDown(flags, p);
    // A press whose release was lost must not save the glass's own setting.
    if (!active_) saved_ = GetOwner()->GetCacheOffscreen();
    GetOwner()->SetCacheOffscreen(true);
    active_ = true;
    GetOwner()->Invalidate(false);
}

void CMagnifyingGlassTool::OnLButtonUp(UINT flags, POINT p) {
    CToolBase::OnLButtonUp(flags, p);
    Restore();
}

void CMagnifyingGlassTool::Restore() {
    // Release, Cancel and a lost capture can all follow one press; only the first may write saved_
    // back.
    if (!active_) return;
    GetOwner()->SetCacheOffscreen(saved_);
    active_ = false;
}

void CMagnifyingGlassTool::Cancel() {
    Restore();
    CToolBase::Cancel();
}
