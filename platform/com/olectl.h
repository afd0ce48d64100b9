// OLE control helpers: colour translation.
#pragma once

#include "platform/com/ocidl.h"

// OLE_COLOR to COLORREF: 0x00bbggrr as is; 0x80000000 | index is the system
// colour (GetSysColor); 0x01000000 | index a palette index (checked against
// palette when given); 0x02bbggrr a palette-relative RGB. Anything else, or an
// index out of range, gives E_INVALIDARG. result may be null (validation only).
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* result);
