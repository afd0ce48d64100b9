// The library's own cursor resources (our drawings), registered once under the
// module that holds this code and loaded by resource id like any module cursor.
#pragma once

#include "platform/win32/wintypes.h"

enum ToolCursorId : UINT {
    kCursorContrast = 104,  // plkMPContrast
    kCursorZoom = 204,      // plkMPZoom
    kCursorFreehand = 205,  // polyline drawn with the button held
    kCursorMove = 221,      // over an object the select tool can move
    kCursorCalibration = 224,
    kCursorStackUpDown = 227,     // plkMPStackUpDown
    kCursorStackLeftRight = 228,  // plkMPStackLeftRight
    kCursorStackAll = 229,        // plkMPStackAll
    kCursorStackMove = 232,       // plkMPStackMove
    kCursorHand = 233,            // plkMPHand
    kCursorMagnifier = 235,       // plkMPMagnifyingGlass
    kCursorSharpen = 239,         // plkMPSharpen
    kCursorStackAllSync = 243,    // plkMPStackAllSync
};

// The module the cursors are registered under (the library itself).
HMODULE ToolCursorModule();
// The cursor of one of the ids above; 0 for any other id.
HCURSOR LoadToolCursor(UINT id);
