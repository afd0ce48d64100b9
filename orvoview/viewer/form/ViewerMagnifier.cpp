/*
 * Passes the window's menu and mouse events to one clsMagnGlass, which holds the glass's state
 * between calls.
 */
#include "orvoview/viewer/form/ViewerMagnifier.h"

#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

constexpr int32_t kItems[] = {10, 15, 20, 30, 40, 60, 80, 128, 256, 320, 384, 512, 768, 990};

}  // namespace

ViewerMagnifier::ViewerMagnifier(ViewerMagnifierParts parts)
    : p_(std::move(parts)), glass_(p_.twipsPerPixelX, p_.twipsPerPixelY) {}

void ViewerMagnifier::SetMenu(const String& modality) {
    if (!p_.menu) return;
    const clsMagnGlass::Ticks t = glass_.SetMenu(*p_.menu, modality, p_.texts);
    if (!p_.check) return;
    // Each item is written, not only the chosen ones, so marks from an earlier modality are
    // cleared; at most the zoom and the size item stay checked.
    for (int32_t item : kItems) p_.check(item, item == t.zoomItem || item == t.sizeItem);
}

void ViewerMagnifier::InitView(int32_t cell, bool aMode) {
    IMagnifierControl* source = p_.cell ? p_.cell(cell) : nullptr;
    // Without a cell control the glass is passed as null too, so both are missing together.
    glass_.InitView(source ? p_.glass : nullptr, source, aMode);
}

void ViewerMagnifier::MovePan(float x, float y, bool bPanAuto) {
    // The cells report whole pixels as floats.
    int32_t px = orvo::forms::RoundHalfEven(x), py = orvo::forms::RoundHalfEven(y);
    glass_.MovePan(px, py, bPanAuto);
}

}  // namespace orvoview::viewer
