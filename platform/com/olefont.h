// The standard font object: IFont and IFontDisp over a LOGFONT, with
// property-change notification and its own stream form (IPersistStream).
#pragma once

#include "platform/com/oleidl.h"

struct FONTDESC {
    UINT cbSizeofstruct;
    LPOLESTR lpstrName;
    CY cySize;  // points x 10000
    SHORT sWeight;
    SHORT sCharset;
    BOOL fItalic;
    BOOL fUnderline;
    BOOL fStrikethrough;
};

// Dispatch ids of the font's properties (IFontDisp and property notification).
constexpr DISPID DISPID_FONT_NAME = 0, DISPID_FONT_SIZE = 2, DISPID_FONT_BOLD = 3, DISPID_FONT_ITALIC = 4,
                 DISPID_FONT_UNDER = 5, DISPID_FONT_STRIKE = 6, DISPID_FONT_WEIGHT = 7, DISPID_FONT_CHARSET = 8;

// A new font (IFont, IFontDisp, IPersistStream, IConnectionPointContainer) queried for riid.
HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID riid, void** object);
