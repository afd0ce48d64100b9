// Cursors a module draws itself and registers under its resource ids, so that
// LoadCursor(module, MAKEINTRESOURCE(id)) finds them. No Qt here: libraries
// register their cursors through this header.
#pragma once

#include <cstdint>

#include "platform/win32/wintypes.h"

namespace orvo {

// Up to 32x32 pixels, with the hot spot inside. Give either the two 1-bit
// planes as CreateCursor takes them (rows padded to 16 bits, top row first;
// AND 1 + XOR 0 is transparent, AND 0 + XOR 0 black, AND 0 + XOR 1 white,
// AND 1 + XOR 1 inverts, shown black here) or 32-bit pixels 0xAARRGGBB, top
// row first (alpha 0 is transparent).
struct CursorImage {
    int width = 32;
    int height = 32;
    int hotX = 0;
    int hotY = 0;
    const uint8_t* andPlane = nullptr;
    const uint8_t* xorPlane = nullptr;
    const uint32_t* argb = nullptr;
};

// FALSE for a bad image. Registering an id again replaces the drawing; the
// handle LoadCursor returns stays the same (it is shared, like Windows'
// resource cursors, and DestroyCursor leaves it alone).
BOOL RegisterCursorResource(HMODULE module, UINT id, const CursorImage& image);

}  // namespace orvo
