// GDI: bitmaps, device contexts, drawing objects, text, regions, palettes and
// metafiles, drawn by the platform's own rasteriser into our own memory.
// Handles are 32-bit table values (handles.h); a wrong-kind or stale handle
// is an error return, never a crash.
// The user32 drawing helpers live here too, with their constants: DrawText
// (DT_*), DrawEdge (BDR_*, EDGE_*, BF_*), FillRect, FrameRect, InvertRect,
// DrawFocusRect and the RECT helpers (SetRect … SubtractRect). winuser.h
// includes this header rather than declaring them again. GetDC/ReleaseDC are
// winuser.h's; GetDC(NULL) comes from orvo::CreateScreenDC (gdi_internal.h).
#pragma once

#include "platform/win32/wintypes.h"

// ---- Structures -----------------------------------------------------------

struct LOGPEN {
    UINT lopnStyle;
    // A POINT although a pen has one width: x carries it and y is ignored. It still takes room, so
    // the structure is 4 + 8 + 4 = 16 bytes, as asserted below.
    POINT lopnWidth;
    COLORREF lopnColor;
};
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Read according to lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN, and
    // nothing for a solid or null brush. Being pointer-sized, it makes this structure unfit for
    // copying straight out of a metafile record.
    ULONG_PTR lbHatch;
};
// LOGBRUSH as 32-bit Windows stores it (metafile records).
struct LOGBRUSH32 {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG lbHatch;
};
// A pen record of variable length: elpStyleEntry is the first of elpNumEntries dash lengths. The
// fixed part is six 4-byte fields, so a pen with 3 entries needs 24 + 3 * 4 = 36 bytes, more than
// sizeof gives.
struct EXTLOGPEN32 {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
};
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
// The entries run on past the declared one. A palette of 256 colours takes 4 + 256 * 4 = 1028
// bytes, and palNumEntries has to agree with what was allocated.
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// Eleven LONGs and nine BYTEs make 53 bytes, padded to the 56 asserted below.
struct TEXTMETRICA {
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    LONG tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang;
    LONG tmDigitizedAspectX, tmDigitizedAspectY;
    BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
    BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};
// The four character fields are WCHAR here, so every field after them sits at another offset than
// in TEXTMETRICA. The plain name TEXTMETRIC means the narrow form and must not be passed to
// GetTextMetricsW.
struct TEXTMETRICW {
    LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
    LONG tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang;
    LONG tmDigitizedAspectX, tmDigitizedAspectY;
    WCHAR tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
    BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};
using TEXTMETRIC = TEXTMETRICA;

// Describes the rectangles that follow it. For 3 rectangles dwSize is 32, nCount 3 and nRgnSize 3
// * 16 = 48, so header and data together take 80 bytes.
struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};
struct RGNDATA {
    RGNDATAHEADER rdh;
    // Start of the rectangle array, at offset 32. Size a buffer as the header plus nRgnSize, not
    // from sizeof(RGNDATA), which counts this one byte and the padding after it.
    char Buffer[1];
};

// Maps x to x * eM11 + y * eM21 + eDx, and y to x * eM12 + y * eM22 + eDy. With eM11 = 2, eM21 = 0
// and eDx = 10, an x of 5 becomes 20.
struct XFORM {
    FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
};

// Enhanced metafile.
struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    // Bounds are in device units while the frame below is in hundredths of a millimetre, so the
    // two can't be compared directly: a frame 2540 wide is one inch.
    RECTL rclBounds;
    RECTL rclFrame;
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    // Slot 0 of the handle table stands for the metafile itself and is included in this count, so
    // a file that creates two objects has 3 here.
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    // Counted in bytes from the start of this header, whereas nDescription counts characters.
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
    // Later additions to the header start here. A header of 88 bytes ends just before this field
    // and one of 100 bytes just before szlMicrometers, so nSize has to be checked before these
    // fields are read.
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
};
// nSize covers the whole record, iType and nSize included. A record of 20 bytes therefore has (20
// - 8) / 4 = 3 parameters in dParm, and the next record begins 20 bytes after this one.
struct ENHMETARECORD {
    DWORD iType;
    DWORD nSize;
    DWORD dParm[1];
};
// Extends past the declared element. Metafile records name objects by their index in this table,
// so one table has to serve a whole playback.
struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
using ENHMFENUMPROC = int (*)(HDC, HANDLETABLE*, const ENHMETARECORD*, int, LPARAM);

// Windows metafile.
#pragma pack(push, 2)
struct METAHEADER {
    // Two-byte packing puts mtSize at offset 6, as files store it. With natural alignment it would
    // move to 8 and the structure would grow from 18 to 24 bytes.
    WORD mtType;
    // In 16-bit words, like mtSize and mtMaxRecord: the 18 bytes of this header are stored as 9.
    WORD mtHeaderSize;
    WORD mtVersion;
    DWORD mtSize;
    WORD mtNoObjects;
    DWORD mtMaxRecord;
    WORD mtNoParameters;
};
// rdSize is in 16-bit words and counts itself and rdFunction. A record with two parameters has
// rdSize 2 + 1 + 2 = 5, which is 10 bytes.
struct METARECORD {
    DWORD rdSize;
    WORD rdFunction;
    WORD rdParm[1];
};
#pragma pack(pop)
using MFENUMPROC = int (*)(HDC, HANDLETABLE*, METARECORD*, int, LPARAM);

// These sizes are part of the Win32 layouts, so a wrong base type has to stop the build. A LONG of
// 8 bytes, as long is on 64-bit Linux, would already break this first check through POINT.
static_assert(sizeof(LOGPEN) == 16);
static_assert(sizeof(ENHMETAHEADER) == 108);
static_assert(sizeof(METAHEADER) == 18);
static_assert(sizeof(TEXTMETRICA) == 56);
static_assert(sizeof(RGNDATAHEADER) == 32);

// ---- Constants ------------------------------------------------------------

// Object types (GetObjectType).
constexpr DWORD OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_METADC = 4, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
                OBJ_REGION = 8, OBJ_METAFILE = 9, OBJ_MEMDC = 10, OBJ_EXTPEN = 11, OBJ_ENHMETADC = 12,
                OBJ_ENHMETAFILE = 13;

// Stock objects.
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
              HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11,
              ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15,
              SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19;

// Pens.
constexpr UINT PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
               PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF;
// Each group has its own digit, so one value of each can be combined: geometric, mitred, flat and
// dashed is 0x12201, and masking it with PS_JOIN_MASK gives back 0x2000. Round and cosmetic are 0,
// so they are recognised by comparing the masked value, not by testing a bit.
constexpr UINT PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
               PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
               PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000;

// Brushes.
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5;

// Background modes, ROP2, fill modes, stretch modes, mapping modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// The value less one is a truth table with pen * 2 + destination as the bit number. R2_COPYPEN
// gives 12, binary 1100: the result is set exactly where the pen is. R2_XORPEN gives 6, binary
// 0110. Zero is no mode, which leaves it free as the error return of SetROP2.
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
              R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
              R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
// The two differ where an outline overlaps itself: the middle of a five-pointed star drawn in one
// stroke stays empty with ALTERNATE and is filled with WINDING.
constexpr int ALTERNATE = 1, WINDING = 2;
// The STRETCH_ names are second names for the same four values, so a switch can't list both sets.
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4, STRETCH_ANDSCANS = 1,
              STRETCH_ORSCANS = 2, STRETCH_DELETESCANS = 3, STRETCH_HALFTONE = 4;
// MM_TEXT maps one unit to one pixel with y growing downwards. In the metric, English and twips
// modes y grows upwards, so heights come out negative. The last two modes take their scale from
// the window and viewport extents.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;

// Ternary raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
                MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;

// Device capabilities.
constexpr int DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
              PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18, NUMFONTS = 22, NUMCOLORS = 24, RASTERCAPS = 38,
              LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104, NUMRESERVED = 106, COLORRES = 108;
// An answer to GetDeviceCaps(TECHNOLOGY), not a DrawText format, despite the shared prefix; as a
// format the same value would mean DT_CENTER.
constexpr int DT_RASDISPLAY = 1;
// Bits of the RASTERCAPS answer, to be tested one by one with a mask.
constexpr int RC_BITBLT = 1, RC_BANDING = 2, RC_SCALING = 4, RC_BITMAP64 = 8, RC_GDI20_OUTPUT = 0x10,
              RC_DI_BITMAP = 0x80, RC_PALETTE = 0x100, RC_DIBTODEV = 0x200, RC_STRETCHBLT = 0x800,
              RC_STRETCHDIB = 0x2000;

// Regions.
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, RGN_ERROR = ERROR;
// RGN_COPY takes its result from the first source alone, which is why copyToHrgn can pass 0 for
// the second.
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr DWORD RDH_RECTANGLES = 1;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8,
               TA_BASELINE = 24;
// Distinct from 0 because 0 is a valid alignment, left and top.
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// DrawText.
constexpr UINT DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8, DT_WORDBREAK = 0x10,
               DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80, DT_NOCLIP = 0x100,
               DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000,
               DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000,
               DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_HIDEPREFIX = 0x100000;

// DrawEdge.
constexpr UINT BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8, BDR_OUTER = 3,
               BDR_INNER = 0xC, EDGE_RAISED = 5, EDGE_SUNKEN = 10, EDGE_ETCHED = 6, EDGE_BUMP = 9;
// The corner and box names are sums of sides: BF_TOPLEFT is 1 + 2, BF_BOTTOMRIGHT is 4 + 8 and
// BF_RECT all four. The flags from BF_MIDDLE up can be added to any of them.
constexpr UINT BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_TOPLEFT = 3, BF_BOTTOMRIGHT = 12, BF_RECT = 15,
               BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000, BF_FLAT = 0x4000, BF_MONO = 0x8000;

// Fonts.
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600,
               FW_BOLD = 700, FW_HEAVY = 900;
// The default is 1, not 0: a LOGFONT merely filled with zeros asks for ANSI_CHARSET.
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, CLIP_DEFAULT_PRECIS = 0, DEFAULT_QUALITY = 0,
               DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4,
               CLEARTYPE_QUALITY = 5;
// Pitch sits in the low two bits and family in the high four, so FIXED_PITCH with FF_MODERN is
// 0x31. In tmPitchAndFamily the bit TMPF_FIXED_PITCH reads against its name: when set, the font
// has variable pitch.
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2, FF_DONTCARE = 0, FF_ROMAN = 0x10,
               FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50, TMPF_FIXED_PITCH = 1,
               TMPF_VECTOR = 2, TMPF_TRUETYPE = 4;

// Palettes.
constexpr BYTE PC_RESERVED = 1, PC_EXPLICIT = 2, PC_NOCOLLAPSE = 4;
constexpr UINT SYSPAL_STATIC = 1;

// Enhanced metafile records (the ones our player and recorder know).
constexpr DWORD EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
                EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
                EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
                EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
                EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
                EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27,
                EMR_SETMETARGN = 28, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31,
                EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35,
                EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
                EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44,
                EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47, EMR_SELECTPALETTE = 48, EMR_LINETO = 54, EMR_ARCTO = 55,
                EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
                EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64,
                EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70, EMR_FILLRGN = 71,
                EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
                EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
                EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
                EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEDIBPATTERNBRUSHPT = 94,
                EMR_EXTCREATEPEN = 95, EMR_SETICMMODE = 98, EMR_SETLAYOUT = 115;
// Expected in dSignature, 40 bytes into the header; stored low byte first, it reads 20 45 4D 46 in
// the file.
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
// A record's object index with this bit set names a stock object instead of a table slot:
// 0x80000007 is stock object 7, BLACK_PEN.
constexpr DWORD ENHMETA_STOCK_OBJECT = 0x80000000u;

// Windows metafile records and header.
constexpr WORD META_SETBKCOLOR = 0x0201, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
               META_SETPOLYFILLMODE = 0x0106, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
               META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_RECTANGLE = 0x041B,
               META_ELLIPSE = 0x0418, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_POLYPOLYGON = 0x0538,
               META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0, META_CREATEPENINDIRECT = 0x02FA,
               META_CREATEBRUSHINDIRECT = 0x02FC, META_EOF = 0x0000;
// Marks a 22-byte placement header in front of METAHEADER. When a file starts with it, the
// metafile proper begins 22 bytes further on.
constexpr DWORD META_PLACEABLE_KEY = 0x9AC6CDD7u;

// ---- Functions ------------------------------------------------------------

// Bitmaps. CreateDIBSection takes 1, 4, 8, 16, 24, 32 bits (BI_RGB or
// BI_BITFIELDS for 16/32) and, as plain memory, 48 and 64; the section handle
// must be 0. 16-bit BI_RGB memory is whatever the caller keeps there (GDI's own
// drawing reads it as 5-5-5).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Rows of bits are padded to 2 bytes here but to 4 in a DIB: a monochrome row of 10 pixels takes 2
// bytes for this call and 4 for CreateDIBSection.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// The pixels in bits are used when init has CBM_INIT; otherwise the bitmap's contents are left
// undefined.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
constexpr DWORD CBM_INIT = 4;
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

// Objects.
HGDIOBJ GetStockObject(int index);
int GetObjectA(HGDIOBJ object, int size, void* buffer);
int GetObjectW(HGDIOBJ object, int size, void* buffer);
// An inline function rather than the macro Windows has, so other code may use the same name for
// its own members. Like the other unsuffixed names below, it means the narrow version.
inline int GetObject(HGDIOBJ object, int size, void* buffer) { return GetObjectA(object, size, buffer); }
DWORD GetObjectType(HGDIOBJ object);
// An object should be selected out of its DC before it is deleted. Regions passed to CombineRgn
// stay the caller's, so copyToHrgn deletes its temporary one straight afterwards.
BOOL DeleteObject(HGDIOBJ object);
// Returns the object that was selected before, which the caller keeps to put back. For a region
// the answer is a region kind instead, not a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
// The styles array is for PS_USERSTYLE; with the other styles the count is 0 and the pointer null.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// Shows in drawing while the stock DC_PEN is selected; other pens keep their own colour.
COLORREF SetDCPenColor(HDC dc, COLORREF color);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
BOOL GdiFlush();

// Device contexts.
HDC CreateCompatibleDC(HDC dc);
// EndPaint and ReleaseDC take a window's DC off its list before calling this, so that
// ResizeBacking, which goes through that list, can't reach a deleted handle.
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
// A positive value is one SaveDC returned, a negative one counts back from the latest, so -1
// undoes the last save. States saved after the one restored are dropped.
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* org);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Mapping.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// Device x is (x - window origin) * viewport extent / window extent + viewport origin. With window
// origin 100, extents 200 and 400 and viewport origin 10, logical 150 lands at 50 * 2 + 10 = 110.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* org);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* org);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
// Has an effect in MM_ISOTROPIC and MM_ANISOTROPIC; the other modes have fixed extents. Set the
// mode first.
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetWindowExtEx(HDC dc, SIZE* ext);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL GetViewportExtEx(HDC dc, SIZE* ext);
// Converts the points in place, so keep a copy if the logical values are needed again.
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// Drawing.
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC dc, POINT* pos);
// Leaves out the end pixel and makes it the current position: from 0 to 5 paints x 0 to 4, and the
// next LineTo starts at 5.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Starts at the current position and moves it to the last point, unlike Polyline, which neither
// reads nor changes it.
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL Polygon(HDC dc, const POINT* points, int count);
// All points lie in one array, cut up by counts: with counts 3 and 4, the second polygon starts at
// points[3] and 7 points are read.
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
// Right and bottom are outside the figure: with left 0 and right 10 the last column is 9. toQRect
// subtracts one for the same reason.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The two extra points give directions from the centre of the ellipse and need not lie on the
// curve; the arc runs counterclockwise from the first to the second.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Doing it twice on the same rectangle restores the pixels.
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// The rectangle isn't const because BF_ADJUST shrinks it to the space inside the edge.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// Blits.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);
// startScan and lines let a large image arrive in bands; info still describes the whole image.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);

// Text.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontIndirectW(const LOGFONTW* font);
inline HFONT CreateFontIndirect(const LOGFONTA* font) { return CreateFontIndirectA(font); }
// A negative height asks for the character height and a positive one for the cell, which includes
// internal leading. Angles are in tenths of a degree, so 900 writes upwards.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);
inline HFONT CreateFont(int h, int w, int esc, int ori, int weight, DWORD it, DWORD ul, DWORD so, DWORD cs, DWORD op,
                        DWORD cp, DWORD q, DWORD pf, LPCSTR face) {
    return CreateFontA(h, w, esc, ori, weight, it, ul, so, cs, op, cp, q, pf, face);
}
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
inline BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) { return TextOutA(dc, x, y, text, length); }
// dx, when given, holds one advance for each of the length characters and replaces the font's own
// widths.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx);
constexpr UINT ETO_OPAQUE = 2, ETO_CLIPPED = 4;
// With DT_CALCRECT nothing is drawn and the size needed is written to rect, so pass a copy if the
// layout rectangle must survive. A length of -1 means the text ends at its zero.
int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format);
inline int DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
    return DrawTextA(dc, text, length, rect, format);
}
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);
inline BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size) {
    return GetTextExtentPoint32A(dc, text, length, size);
}
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICA* metrics) { return GetTextMetricsA(dc, metrics); }
int GetTextFaceA(HDC dc, int size, LPSTR face);

// Regions and clipping.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
// The destination must be an existing region, whose old shape is replaced; no handle is made here.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// Call with a null data pointer to learn the size, then again with a buffer of that size: a region
// of 3 rectangles needs 32 + 48 = 80 bytes.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL InvertRgn(HDC dc, HRGN region);
// The region is copied, so the caller still owns it; a null one removes the clipping set this way.
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, RECT* rect);
// Answers 1 with a clip region, 0 without one and -1 on failure. These aren't the region kinds,
// where 0 is ERROR.
int GetClipRgn(HDC dc, HRGN region);

// Rectangles (user32 on Windows; plain arithmetic).
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
// Left and top count as inside, right and bottom don't: in a rectangle from 0 to 10, x 0 is in and
// x 10 is out.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// Moves both opposite sides, so dx 2 makes the rectangle 4 wider; negative values shrink it.
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// Cuts when b covers a's full width or height, since the result must be one rectangle: 0,0,10,10
// less 6,0,10,10 leaves 0,0,6,10, but less a mere corner it stays whole.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

// Palettes. The screen is true-colour: RealizePalette maps nothing.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
COLORREF GetNearestColor(HDC dc, COLORREF color);

// Enhanced metafiles. Input bytes are checked record by record: a truncated or
// inconsistent file gives a null handle, a bad record is skipped in playback.
HENHMETAFILE GetEnhMetaFileA(LPCSTR name);
HENHMETAFILE GetEnhMetaFileW(LPCWSTR name);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, BYTE* data);
HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE emf, LPCSTR name);
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE emf, LPCWSTR name);
// Handles from the Get, Set, Copy and Close calls end here, not in DeleteObject.
BOOL DeleteEnhMetaFile(HENHMETAFILE emf);
UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, ENHMETAHEADER* header);
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE emf, const RECT* rect);
// The callback stops the enumeration by returning 0. It receives data as an LPARAM although it is
// passed here as a pointer.
BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE emf, ENHMFENUMPROC proc, LPVOID data, const RECT* rect);
// Pass the callback's own table for each record: a create record stores its handle there, and
// later select and delete records find it by index.
BOOL PlayEnhMetaFileRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, UINT handles);
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR description);
HDC CreateEnhMetaFileW(HDC reference, LPCWSTR file, const RECT* frame, LPCWSTR description);
// Ends the recording DC, whose handle must not be used afterwards, and hands the caller the
// finished metafile.
HENHMETAFILE CloseEnhMetaFile(HDC dc);

// Windows metafiles: read and enumerated, not played.
HMETAFILE GetMetaFileA(LPCSTR name);
HMETAFILE GetMetaFileW(LPCWSTR name);
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
UINT GetMetaFileBitsEx(HMETAFILE mf, UINT size, void* data);
BOOL EnumMetaFile(HDC dc, HMETAFILE mf, MFENUMPROC proc, LPARAM data);
BOOL DeleteMetaFile(HMETAFILE mf);

namespace orvo {
// Not Win32: a DIB section whose bits are left unset, for callers that write
// every byte (row padding included) at once.
HBITMAP CreateDIBSectionForOverwrite(const BITMAPINFO* info, void** bits);
// Not Win32: a number naming the bitmap for its whole life and never given to
// another (a handle's number comes back once the bitmap is deleted); 0 when
// bitmap names none.
uint64_t BitmapSerial(HBITMAP bitmap);
}  // namespace orvo
