/*
 * Turns an OLE colour into a COLORREF by switching on its top byte, which decides how the low bits
 * are read. Bad values return early, leaving result untouched.
 */
#include "platform/com/olectl.h"

#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result) {
    COLORREF out = color;
    switch (color >> 24) {
    case 0x00: break;
    case 0x01: {  // palette index
        if (palette) {
            PALETTEENTRY entry{};
            if (GetPaletteEntries(palette, color & 0xFFFF, 1, &entry) != 1) return E_INVALIDARG;
        }
        // The index passes through with its 0x01 tag still set.
        break;
    }
    case 0x02:  // palette RGB: without a palette the plain colour
        if (!palette) out = color & 0x00FFFFFF;
        break;
    case 0x80: {
        DWORD index = color & 0x00FFFFFF;
        // COLOR_MENUBAR is the highest index accepted: 0x80000005 looks up system colour 5.
        if (index > DWORD(COLOR_MENUBAR)) return E_INVALIDARG;
        out = GetSysColor(int(index));
        break;
    }
    default: return E_INVALIDARG;
    }
    if (result) *result = out;
    return S_OK;
}
