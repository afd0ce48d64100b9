/*
 * Turns the height of a left drag into the image's sharpening level. The press stores the level
 * found then, and each captured move sets that level plus the distance dragged up, so the result
 * does not depend on how many moves arrive. An image without pixels is left alone.
 */
#include "kivra/overlay/CSharpenTool.h"

#include <algorithm>

#include "kivra/image/CDrawImage.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolCursors.h"
#include "platform/win32/winuser.h"

CDrawImage* CSharpenTool::ImageWithPixels() {
    CDrawImage* image = GetOwner()->GetImage();
    return image && image->GetHandle() && image->GetBits() ? image : nullptr;
}

HCURSOR CSharpenTool::GetCursor() { return LoadToolCursor(kCursorSharpen); }

void CSharpenTool::OnLButtonDown(UINT flags, POINT point) {
    CToolBase::OnLButtonDown(flags, point);
    if (CDrawImage* image = ImageWithPixels()) startLevel_ = image->GetSharpness();
}

void CSharpenTool::OnMouseMove(UINT flags, POINT point) {
    CToolBase::OnMouseMove(flags, point);
    CDrawImage* image = ImageWithPixels();
    if (!(flags & MK_LBUTTON) || !IsCapturing() || !image) return;
    // Dragging up sharpens.
    const int32_t level = std::clamp(startLevel_ + (Drag().downPoint.y - point.y), 0, 1000);
    // Pressed at y 200 with level 300, a move to y 150 gives 350, since device y grows downwards.
    image->SetSharpness(level);
    GetOwner()->Invalidate(true);
}

void CSharpenTool::OnLButtonDblClk(UINT, POINT) {
    if (CDrawImage* image = ImageWithPixels()) {
        image->SetSharpness(0);
        GetOwner()->Invalidate(false);
    }
}
