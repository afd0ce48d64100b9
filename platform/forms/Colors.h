// OLE colours: 0x00BBGGRR, or a system colour index with the high bit set
// (0x8000000F button face ...), resolved through the platform's colours.
#pragma once

#include <cstdint>

namespace orvo::forms {

using OLE_COLOR = uint32_t;

constexpr OLE_COLOR vbScrollBars = 0x80000000, vbDesktop = 0x80000001, vbActiveTitleBar = 0x80000002,
                    vbMenuBar = 0x80000004, vbWindowBackground = 0x80000005, vbWindowFrame = 0x80000006,
                    vbMenuText = 0x80000007, vbWindowText = 0x80000008, vbTitleBarText = 0x80000009,
                    vbApplicationWorkspace = 0x8000000C, vbHighlight = 0x8000000D, vbHighlightText = 0x8000000E,
                    vbButtonFace = 0x8000000F, vbButtonShadow = 0x80000010, vbGrayText = 0x80000011,
                    vbButtonText = 0x80000012, vb3DHighlight = 0x80000014, vb3DDKShadow = 0x80000015,
                    vbInfoText = 0x80000017, vbInfoBackground = 0x80000018;
constexpr OLE_COLOR vbBlack = 0x000000, vbRed = 0x0000FF, vbGreen = 0x00FF00, vbYellow = 0x00FFFF, vbBlue = 0xFF0000,
                    vbMagenta = 0xFF00FF, vbCyan = 0xFFFF00, vbWhite = 0xFFFFFF;

constexpr OLE_COLOR RGB(int r, int g, int b) {
    return OLE_COLOR(r & 0xFF) | OLE_COLOR(g & 0xFF) << 8 | OLE_COLOR(b & 0xFF) << 16;
}
// The 0x00BBGGRR a colour paints with (system colours resolved; bad indexes black).
uint32_t TranslateColor(OLE_COLOR color);

}  // namespace orvo::forms
