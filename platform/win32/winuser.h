// User surface: windows, messages, input, capture, timers, cursors, scroll
// bars, the EDIT class, menus, the clipboard, monitors and system metrics.
// Windows are platform objects backed by Qt widgets; an HWND is a 32-bit
// table value, so a stale or made-up handle is an error return.
// The drawing helpers of user32 (DrawText, DrawEdge, FillRect, the RECT
// helpers) are declared by wingdi.h, included here.
#pragma once

#include "platform/win32/wintypes.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

// ---- Callbacks and structures ---------------------------------------------

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, LPRECT, LPARAM);

// One queue entry, filled by GetMessage or PeekMessage and handed unchanged to TranslateMessage
// and DispatchMessage. A message posted to a thread has a hwnd of 0, so no window procedure gets
// it on dispatch; the loop itself must look at message before that.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// Template that windows are created from: CreateWindowEx finds it by lpszClassName, and windows of
// the class start out with its lpfnWndProc. Zero the whole struct before filling it, since a field
// left with garbage is read as a handle, a pointer or a byte count.
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Bytes set aside per window. They are reached through GetWindowLongPtr and SetWindowLongPtr
    // with byte offsets from 0 up, which is why the built-in slots (GWLP_*) have negative indices.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;  // a brush, or COLOR_xxx + 1
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // The + 1 keeps colour 0 apart from "no brush": COLOR_SCROLLBAR is 0 and would read as a null
    // handle, so it is passed as 1, and COLOR_WINDOW (5) as 6. With a null brush the window must
    // paint its own background in WM_ERASEBKGND.
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
// WNDCLASSA with a leading cbSize and a trailing hIconSm. The extra first member shifts all the
// others, so the two layouts can't be cast to one another; cbSize must be set to
// sizeof(WNDCLASSEXA) before registering.
struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
using WNDCLASS = WNDCLASSA;
using WNDCLASSEX = WNDCLASSEXA;

// What lParam points to in WM_NCCREATE and WM_CREATE. The members run in the reverse order of the
// CreateWindowEx arguments, so cy comes before cx and y before x; use the names and not a
// positional initializer. The struct belongs to the creation call, so copy what must outlive the
// message.
struct CREATESTRUCTA {
    // The last argument of CreateWindowEx, passed through untouched. A window procedure usually
    // takes its object pointer from here in WM_NCCREATE and stores it under GWLP_USERDATA for
    // later messages.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed here, though CreateWindowEx takes a DWORD: a WS_POPUP window (0x80000000) shows up as
    // a negative number. Test single bits with & and don't compare by size.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCT = CREATESTRUCTA*;

// Filled by BeginPaint and given back to EndPaint, so the same struct must live across the whole
// paint. The members after rcPaint are for the system's own use.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // the background still needs erasing (WM_ERASEBKGND returned 0)
    // Bounding box of the area to repaint, in client coordinates. The update region may be smaller
    // than this box, and drawing outside the region is clipped away.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// The shown state together with the rectangle to go back to. rcNormalPosition holds the restored
// position even while the window is minimized or maximized, which makes this the struct to save
// between sessions, where GetWindowRect would give the current rectangle. Set length to
// sizeof(WINDOWPLACEMENT) first.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// What lParam points to in WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. In the first the window
// procedure may edit the members to alter the move before it happens; in the second it is a
// report. A position or size member means something only when flags lacks SWP_NOMOVE or
// SWP_NOSIZE.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// State of one scroll bar. fMask (SIF_*) says which members take part in a call, so the others are
// neither applied nor filled in. Set cbSize and fMask before a get as well as before a set.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    // Thumb position during a drag, read by GetScrollInfo with SIF_TRACKPOS; setting it has no
    // effect. It is a full int, unlike the 16-bit position carried by the scroll messages.
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// Describes one menu item for insert, get and set calls. fMask (MIIM_*) chooses the members that
// count, so changing just the check mark takes MIIM_STATE and leaves text and id alone. cbSize
// must be set first.
struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    // Free for the application and pointer-sized, so it can hold an object address. The menu
    // doesn't own what it points to.
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    // When text is read, this goes in as the size of the dwTypeData buffer in characters and comes
    // out as the text length. Reset it before each get in a loop, or the length of the last text
    // becomes the limit for the next one.
    UINT cch;
    HBITMAP hbmpItem;
};
struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
// Extra input for TrackPopupMenuEx: rcExclude is a screen rectangle the popup should not cover,
// for example the button that opened it.
struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

// A count of characters with the terminator, not of bytes: szDevice takes 32 bytes in the 8-bit
// struct and 64 in the wide one.
constexpr DWORD CCHDEVICENAME = 32;
// Geometry of one monitor in virtual-screen coordinates. A monitor to the left of or above the
// primary one has negative coordinates, so a negative x is no sign of an invalid position.
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    // The monitor without taskbars and docked bars. Place and maximize ordinary windows in this
    // one; rcMonitor is for full-screen use.
    RECT rcWork;
    DWORD dwFlags;
};
// Starts with the same members as MONITORINFO, in the same order, so GetMonitorInfoA can take
// either through one pointer type. It is not derived from MONITORINFO, so the caller has to cast,
// and cbSize is what says there is room for szDevice.
struct MONITORINFOEXA {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
    CHAR szDevice[CCHDEVICENAME];
};
struct MONITORINFOEXW {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
    WCHAR szDevice[CCHDEVICENAME];
};
using LPMONITORINFO = MONITORINFO*;

// Frame sizes and fonts of the desktop, filled by SystemParametersInfoA with
// SPI_GETNONCLIENTMETRICS. The fonts are embedded LOGFONTA structs, so this must not be passed to
// the W call, whose struct is larger.
struct NONCLIENTMETRICSA {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTA lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTA lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTA lfMenuFont;
    LOGFONTA lfStatusFont;
    LOGFONTA lfMessageFont;
    int iPaddedBorderWidth;  // callers may pass the older size without it
};
struct NONCLIENTMETRICSW {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    int iPaddedBorderWidth;
};
using NONCLIENTMETRICS = NONCLIENTMETRICSA;

// Parts of an icon or cursor. fIcon nonzero means an icon, whose hot spot is its centre; zero
// means a cursor, and then xHotspot and yHotspot count. With no hbmColor the image is monochrome
// and hbmMask is double height, the AND mask above the XOR mask.
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

// These checks pin the layouts that callers announce in length or cbSize. Here: three UINTs (12),
// two POINTs (16) and a RECT (16) make 44. A changed member type or packing stops the build
// instead of shifting fields at run time.
static_assert(sizeof(WINDOWPLACEMENT) == 44);
static_assert(sizeof(SCROLLINFO) == 28);
static_assert(sizeof(MONITORINFO) == 40);
// The 40 bytes of MONITORINFO plus 32 one-byte characters. The wide struct below adds 32 two-byte
// ones, 40 + 64 = 104, so it also fails where WCHAR is not two bytes wide.
static_assert(sizeof(MONITORINFOEXA) == 72);
static_assert(sizeof(MONITORINFOEXW) == 104);
// Eleven 4-byte members (44) and five LOGFONTA of 60 bytes (300). Without iPaddedBorderWidth it is
// 340, the smaller size a caller may pass.
static_assert(sizeof(NONCLIENTMETRICSA) == 344);
// The same 44 bytes and five LOGFONTW of 92 bytes (460). Without iPaddedBorderWidth it is 500.
static_assert(sizeof(NONCLIENTMETRICSW) == 504);

// ---- Resource names -------------------------------------------------------

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// Carries a 16-bit id in a string pointer. The cast to WORD drops higher bits, so 65537 would turn
// into id 1. The result must not be dereferenced; test with IS_INTRESOURCE before treating a name
// as text.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// Guarded together with the A and W forms by the test on MAKEINTRESOURCEA, so a header that
// defines that one earlier has to supply all three.
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
#ifndef IS_INTRESOURCE
// Tells an id from a real string by the bits above the low 16: IDC_ARROW is 32512 (0x7F00), which
// shifts to 0. A null pointer passes too and reads as id 0, so check for null first where the two
// differ.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif
// Lets a class atom stand in for a class name, packed the same way as a resource id. The atom
// 0xC001 becomes a pointer with that value, which IS_INTRESOURCE recognizes.
#define MAKEINTATOM(a) MAKEINTRESOURCEA(a)

// System cursors and icons (LoadCursor/LoadIcon with a null instance).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
// Like the rest of this list it has the 8-bit pointer type and doesn't convert to the LPCWSTR that
// LoadCursorW takes; use LoadCursorA or MAKEINTRESOURCEW with the number there.
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)
#define IDC_SIZE MAKEINTRESOURCEA(32640)
#define IDC_ICON MAKEINTRESOURCEA(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEA(32642)
#define IDC_SIZENESW MAKEINTRESOURCEA(32643)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_NO MAKEINTRESOURCEA(32648)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)
#define IDC_HELP MAKEINTRESOURCEA(32651)
// The same number as IDC_ARROW. Icons and cursors are separate resource kinds, so the loading
// function decides which one is meant.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_ERROR IDI_HAND
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_INFORMATION IDI_ASTERISK

// ---- Constants ------------------------------------------------------------

// Messages.
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
               WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
               WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E,
               WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
               WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F,
               WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_CHILDACTIVATE = 0x0022, WM_GETMINMAXINFO = 0x0024,
               WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047,
               WM_NOTIFY = 0x004E, WM_STYLECHANGING = 0x007C, WM_STYLECHANGED = 0x007D, WM_NCCREATE = 0x0081,
               WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
               WM_NCACTIVATE = 0x0086, WM_GETDLGCODE = 0x0087, WM_NCMOUSEMOVE = 0x00A0, WM_KEYFIRST = 0x0100,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104,
               WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_KEYLAST = 0x0109, WM_INITDIALOG = 0x0110,
               WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
               WM_INITMENU = 0x0116, WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_ENTERIDLE = 0x0121,
               WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
               WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137,
               WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEFIRST = 0x0200, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
               WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
               WM_MOUSEWHEEL = 0x020A, WM_XBUTTONDOWN = 0x020B, WM_XBUTTONUP = 0x020C, WM_XBUTTONDBLCLK = 0x020D,
               WM_MOUSEHWHEEL = 0x020E, WM_MOUSELAST = 0x020E, WM_PARENTNOTIFY = 0x0210, WM_ENTERMENULOOP = 0x0211,
               WM_EXITMENULOOP = 0x0212, WM_CAPTURECHANGED = 0x0215, WM_MOUSEHOVER = 0x02A1, WM_MOUSELEAVE = 0x02A3,
               WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304,
               WM_RENDERFORMAT = 0x0305, WM_RENDERALLFORMATS = 0x0306, WM_DESTROYCLIPBOARD = 0x0307,
               WM_QUERYNEWPALETTE = 0x030F, WM_PALETTEISCHANGING = 0x0310, WM_PALETTECHANGED = 0x0311,
               WM_PRINT = 0x0317, WM_PRINTCLIENT = 0x0318, WM_USER = 0x0400, WM_APP = 0x8000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000u, WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_MINIMIZE = 0x20000000u,
                WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u, WS_CLIPSIBLINGS = 0x04000000u,
                WS_CLIPCHILDREN = 0x02000000u, WS_MAXIMIZE = 0x01000000u, WS_CAPTION = 0x00C00000u,
                WS_BORDER = 0x00800000u, WS_DLGFRAME = 0x00400000u, WS_VSCROLL = 0x00200000u, WS_HSCROLL = 0x00100000u,
                WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u, WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u,
                WS_MINIMIZEBOX = 0x00020000u, WS_MAXIMIZEBOX = 0x00010000u, WS_TILED = WS_OVERLAPPED,
                WS_ICONIC = WS_MINIMIZE, WS_SIZEBOX = WS_THICKFRAME, WS_CHILDWINDOW = WS_CHILD,
                WS_OVERLAPPEDWINDOW =
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                WS_TILEDWINDOW = WS_OVERLAPPEDWINDOW, WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
// Extended styles have their own argument in CreateWindowEx and their own slot, GWL_EXSTYLE. The
// bits overlap those of the plain styles: 0x10000 is WS_EX_CONTROLPARENT here but WS_TABSTOP
// there, so mixing the two arguments compiles and sets something else.
constexpr DWORD WS_EX_LEFT = 0, WS_EX_DLGMODALFRAME = 0x1, WS_EX_NOPARENTNOTIFY = 0x4, WS_EX_TOPMOST = 0x8,
                WS_EX_ACCEPTFILES = 0x10, WS_EX_TRANSPARENT = 0x20, WS_EX_MDICHILD = 0x40, WS_EX_TOOLWINDOW = 0x80,
                WS_EX_WINDOWEDGE = 0x100, WS_EX_CLIENTEDGE = 0x200, WS_EX_CONTEXTHELP = 0x400, WS_EX_RIGHT = 0x1000,
                WS_EX_RTLREADING = 0x2000, WS_EX_LEFTSCROLLBAR = 0x4000, WS_EX_CONTROLPARENT = 0x10000,
                WS_EX_STATICEDGE = 0x20000, WS_EX_APPWINDOW = 0x40000, WS_EX_LAYERED = 0x80000,
                WS_EX_NOACTIVATE = 0x08000000, WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE,
                WS_EX_PALETTEWINDOW = WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// Class styles.
constexpr UINT CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_OWNDC = 0x20, CS_CLASSDC = 0x40,
               CS_PARENTDC = 0x80, CS_NOCLOSE = 0x200, CS_SAVEBITS = 0x800, CS_GLOBALCLASS = 0x4000;
// This platform's own class style: the window procedure paints every pixel of
// its update region, so a paint of just what the screen needs may go straight
// to the screen, without the copy through the window's own image.
constexpr UINT CS_PAINTSWHOLEUPDATE = 0x00400000;

// The lowest int, -2147483648, which no real coordinate uses. It is meant for x and width in
// CreateWindowEx; treat it as a marker before doing arithmetic, as subtracting 1 from it
// overflows.
constexpr int CW_USEDEFAULT = int(0x80000000u);

// Window and class values (no GWL_WNDPROC: as on 64-bit Windows, a procedure
// only goes through the pointer-sized calls).
constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_ID = -12, GWL_USERDATA = -21, GWLP_WNDPROC = -4,
              GWLP_HINSTANCE = -6, GWLP_HWNDPARENT = -8, GWLP_ID = -12, GWLP_USERDATA = -21;
// Slots for the class calls. The numbers overlap the window slots: -12 is GCLP_HCURSOR here and
// GWLP_ID there, -16 is GCLP_HMODULE here and GWL_STYLE there. What is set through a class slot
// concerns the class and not a single window.
constexpr int GCLP_MENUNAME = -8, GCLP_HBRBACKGROUND = -10, GCLP_HCURSOR = -12, GCLP_HICON = -14, GCLP_HMODULE = -16,
              GCL_CBWNDEXTRA = -18, GCL_CBCLSEXTRA = -20, GCLP_WNDPROC = -24, GCL_STYLE = -26, GCW_ATOM = -32;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_NOT_CHILD_WINDOW = 1442;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
constexpr DWORD ERROR_TIMEOUT = 1460;

// ShowWindow.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
              SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10, SW_FORCEMINIMIZE = 11;
// Values for WINDOWPLACEMENT.flags. WPF_RESTORETOMAXIMIZED makes a minimized window come back
// maximized the next time it is restored.
constexpr UINT WPF_SETMINPOSITION = 1, WPF_RESTORETOMAXIMIZED = 2;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10,
               SWP_FRAMECHANGED = 0x20, SWP_DRAWFRAME = 0x20, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80,
               SWP_NOCOPYBITS = 0x100, SWP_NOOWNERZORDER = 0x200, SWP_NOREPOSITION = 0x200, SWP_NOSENDCHANGING = 0x400,
               SWP_DEFERERASE = 0x2000, SWP_ASYNCWINDOWPOS = 0x4000;
// Special values in place of a window. What 0 and 1 mean depends on the parameter: 0 is the screen
// in MapWindowPoints and the top of the order in SetWindowPos. The large ones are -1, -2 and -3 in
// 32 bits; they are nonzero, so a plain test against 0 doesn't filter them out.
constexpr HWND HWND_DESKTOP = 0, HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = 0xFFFFFFFFu,
               HWND_NOTOPMOST = 0xFFFFFFFEu, HWND_MESSAGE = 0xFFFFFFFDu, HWND_BROADCAST = 0xFFFFu;

// GetWindow.
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;
// GA_ROOT climbs parents up to the top-level window; GA_ROOTOWNER goes on through owners, so from
// a control in an owned dialog it ends at the main window.
constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;

// WM_SIZE, WM_ACTIVATE, WM_MOUSEACTIVATE, WM_NCHITTEST.
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// These sit in the low word of wParam in WM_ACTIVATE. The high word tells whether the window is
// minimized, so compare LOWORD(wParam) and not the whole value.
constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// The answer to WM_MOUSEACTIVATE settles two things at once: whether the window is activated, and
// whether the click is then delivered or dropped (the ANDEAT values).
constexpr LRESULT MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;
// Answers to WM_NCHITTEST. HTTRANSPARENT passes the point on to a window underneath in the same
// thread. The sizing edges and corners are the unbroken run 10 to 17, so a range test from HTLEFT
// to HTBOTTOMRIGHT finds them.
constexpr LRESULT HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
                  HTGROWBOX = 4, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9,
                  HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
                  HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20, HTHELP = 21;
// Bits a control combines in its answer to WM_GETDLGCODE to claim keys that dialog navigation
// would otherwise take. DLGC_WANTALLKEYS and DLGC_WANTMESSAGE are the same bit.
constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTMESSAGE = 0x4,
                  DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20, DLGC_RADIOBUTTON = 0x40,
                  DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;

// Mouse.
constexpr WPARAM MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10,
                 MK_XBUTTON1 = 0x20, MK_XBUTTON2 = 0x40;
// Which button an X-button message is about, found in the high word of wParam. It differs from the
// MK_XBUTTON bits in the low word, which tell what is held down: the second button is 2 here but
// 0x40 there.
constexpr WORD XBUTTON1 = 1, XBUTTON2 = 2;
// One notch of an ordinary wheel. Fine-grained wheels send less, so add the deltas up and act on
// full multiples: three messages of 40 make one step, while dividing each by 120 would give 0
// every time.
constexpr int WHEEL_DELTA = 120;
// Can come back from SPI_GETWHEELSCROLLLINES in place of a line count and means one page per
// notch. Check for it before multiplying.
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFFu;
// The cast to short restores the sign. For wParam 0xFF880008 the high word is 0xFF88, which gives
// -120, a notch towards the user; as an unsigned word it would be 65416.
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return short(HIWORD(w)); }
// The low word holds the MK_* bits: 8, so MK_CONTROL, in wParam 0xFF880008.
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }
constexpr WORD GET_XBUTTON_WPARAM(WPARAM w) { return HIWORD(w); }

// Virtual keys ('0'..'9' and 'A'..'Z' are their ASCII codes).
constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_XBUTTON1 = 0x05,
              VK_XBUTTON2 = 0x06, VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
              VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
              VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
              VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C,
              VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
              VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
              VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79,
              VK_F12 = 0x7B, VK_F24 = 0x87, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1,
              VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_VOLUME_MUTE = 0xAD,
              VK_VOLUME_DOWN = 0xAE, VK_VOLUME_UP = 0xAF, VK_MEDIA_NEXT_TRACK = 0xB0, VK_MEDIA_PREV_TRACK = 0xB1,
              VK_MEDIA_STOP = 0xB2, VK_MEDIA_PLAY_PAUSE = 0xB3, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
              VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0,
              VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// PeekMessage, RedrawWindow, ScrollWindowEx.
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1, PM_NOYIELD = 2;
// Flags of RedrawWindow. The first group changes the update region, and RDW_UPDATENOW or
// RDW_ERASENOW then makes the result take effect before the call returns. RDW_ERASE and RDW_FRAME
// need RDW_INVALIDATE beside them; RDW_NOERASE and RDW_NOFRAME need RDW_VALIDATE.
constexpr UINT RDW_INVALIDATE = 0x1, RDW_INTERNALPAINT = 0x2, RDW_ERASE = 0x4, RDW_VALIDATE = 0x8,
               RDW_NOINTERNALPAINT = 0x10, RDW_NOERASE = 0x20, RDW_NOCHILDREN = 0x40, RDW_ALLCHILDREN = 0x80,
               RDW_UPDATENOW = 0x100, RDW_ERASENOW = 0x200, RDW_FRAME = 0x400, RDW_NOFRAME = 0x800;
// For ScrollWindowEx, in spite of the prefix shared with ShowWindow: SW_INVALIDATE and
// SW_SHOWMINIMIZED are both 2. Without SW_INVALIDATE the uncovered strip isn't marked for painting
// and the caller has to repaint it from the returned region or rectangle.
constexpr UINT SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4, SW_SMOOTHSCROLL = 0x10;

// Scroll bars.
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
// Request codes in the low word of wParam in WM_HSCROLL and WM_VSCROLL. The two thumb codes bring
// the position in the high word, which holds 16 bits: position 70000 arrives as 4464. For larger
// ranges read nTrackPos through GetScrollInfo.
constexpr WORD SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
               SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
               SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
// SIF_ALL is range, page, position and track position (0x1 + 0x2 + 0x4 + 0x10 = 0x17). It leaves
// out SIF_DISABLENOSCROLL, which is no member but a wish: grey out an unneeded bar instead of
// hiding it.
constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
               SIF_ALL = 0x17;
// These name what is disabled, so 0 enables both arrows and 3 is the two single bits together.
constexpr UINT ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2, ESB_DISABLE_BOTH = 3;

// EDIT class.
constexpr DWORD ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8,
                ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
                ES_NOHIDESEL = 0x100, ES_OEMCONVERT = 0x400, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000,
                ES_NUMBER = 0x2000;
// Messages to an EDIT control. Positions count characters from 0; EM_SETSEL with 0 and -1 selects
// everything. EM_GETLINE reads the buffer size from the first WORD of the buffer itself, so store
// it there before sending, and it adds no terminator.
constexpr UINT EM_GETSEL = 0xB0, EM_SETSEL = 0xB1, EM_GETRECT = 0xB2, EM_SETRECT = 0xB3, EM_SCROLL = 0xB5,
               EM_LINESCROLL = 0xB6, EM_SCROLLCARET = 0xB7, EM_GETMODIFY = 0xB8, EM_SETMODIFY = 0xB9,
               EM_GETLINECOUNT = 0xBA, EM_LINEINDEX = 0xBB, EM_LINELENGTH = 0xC1, EM_REPLACESEL = 0xC2,
               EM_GETLINE = 0xC4, EM_LIMITTEXT = 0xC5, EM_SETLIMITTEXT = 0xC5, EM_CANUNDO = 0xC6, EM_UNDO = 0xC7,
               EM_FMTLINES = 0xC8, EM_LINEFROMCHAR = 0xC9, EM_SETTABSTOPS = 0xCB, EM_SETPASSWORDCHAR = 0xCC,
               EM_EMPTYUNDOBUFFER = 0xCD, EM_GETFIRSTVISIBLELINE = 0xCE, EM_SETREADONLY = 0xCF, EM_SETMARGINS = 0xD3,
               EM_GETMARGINS = 0xD4, EM_GETLIMITTEXT = 0xD5, EM_POSFROMCHAR = 0xD6, EM_CHARFROMPOS = 0xD7;
// wParam bits of EM_SETMARGINS that choose the sides to change; lParam then holds the left margin
// in its low word and the right one in its high word. EC_USEFONTINFO as a width asks for margins
// derived from the font.
constexpr WPARAM EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2, EC_USEFONTINFO = 0xFFFF;
// Notices from an EDIT control to its parent, in the high word of wParam in WM_COMMAND with the
// control's id in the low word. EN_UPDATE comes before the changed text is drawn and EN_CHANGE
// after. Setting the text from an EN_CHANGE handler can trigger the notice again, so guard against
// recursion.
constexpr WORD EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400, EN_ERRSPACE = 0x500,
               EN_MAXTEXT = 0x501, EN_HSCROLL = 0x601, EN_VSCROLL = 0x602;

// Menus.
constexpr UINT MF_STRING = 0x0, MF_ENABLED = 0x0, MF_UNCHECKED = 0x0, MF_BYCOMMAND = 0x0, MF_GRAYED = 0x1,
               MF_DISABLED = 0x2, MF_BITMAP = 0x4, MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20,
               MF_MENUBREAK = 0x40, MF_HILITE = 0x80, MF_OWNERDRAW = 0x100, MF_BYPOSITION = 0x400, MF_SEPARATOR = 0x800,
               MF_DEFAULT = 0x1000, MF_RIGHTJUSTIFY = 0x4000;
// Item types for MENUITEMINFO.fType, with the same bits as the MF_ flags where both exist.
// MFT_RADIOCHECK changes how a checked item looks and does not uncheck its neighbours;
// CheckMenuRadioItem does that.
constexpr UINT MFT_STRING = 0x0, MFT_BITMAP = 0x4, MFT_MENUBARBREAK = 0x20, MFT_MENUBREAK = 0x40, MFT_OWNERDRAW = 0x100,
               MFT_RADIOCHECK = 0x200, MFT_SEPARATOR = 0x800, MFT_RIGHTORDER = 0x2000, MFT_RIGHTJUSTIFY = 0x4000;
// MFS_GRAYED and MFS_DISABLED are both 3, the sum of MF_GRAYED (1) and MF_DISABLED (2). An item
// set up through the MF_ flags may have one of the two bits, so test for nonzero after the & and
// not for equality with 3.
constexpr UINT MFS_ENABLED = 0x0, MFS_UNCHECKED = 0x0, MFS_GRAYED = 0x3, MFS_DISABLED = 0x3, MFS_CHECKED = 0x8,
               MFS_HILITE = 0x80, MFS_DEFAULT = 0x1000;
// Choose the members of MENUITEMINFO to read or write. MIIM_TYPE covers type and content in one;
// MIIM_FTYPE, MIIM_STRING and MIIM_BITMAP address them one at a time and are not to be combined
// with it.
constexpr UINT MIIM_STATE = 0x1, MIIM_ID = 0x2, MIIM_SUBMENU = 0x4, MIIM_CHECKMARKS = 0x8, MIIM_TYPE = 0x10,
               MIIM_DATA = 0x20, MIIM_STRING = 0x40, MIIM_BITMAP = 0x80, MIIM_FTYPE = 0x100;
// The names with value 0 are defaults and can't be found with &: left alignment is the lack of
// TPM_CENTERALIGN and TPM_RIGHTALIGN. Alignment is relative to the point given, so TPM_RIGHTALIGN
// puts the menu's right edge at x.
constexpr UINT TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_LEFTALIGN = 0x0, TPM_CENTERALIGN = 0x4,
               TPM_RIGHTALIGN = 0x8, TPM_TOPALIGN = 0x0, TPM_VCENTERALIGN = 0x10, TPM_BOTTOMALIGN = 0x20,
               TPM_HORIZONTAL = 0x0, TPM_VERTICAL = 0x40, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100;

// Clipboard formats (registered ones are 0xC000..0xFFFF).
constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_SYLK = 4, CF_DIF = 5, CF_TIFF = 6, CF_OEMTEXT = 7,
               CF_DIB = 8, CF_PALETTE = 9, CF_PENDATA = 10, CF_RIFF = 11, CF_WAVE = 12, CF_UNICODETEXT = 13,
               CF_ENHMETAFILE = 14, CF_HDROP = 15, CF_LOCALE = 16, CF_DIBV5 = 17;

// Monitors.
constexpr DWORD MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2;
// Bit in MONITORINFO.dwFlags. The primary monitor is the one whose top left corner is the origin
// of the virtual screen.
constexpr DWORD MONITORINFOF_PRIMARY = 1;

// System metrics.
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXBORDER = 5,
              SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CXFIXEDFRAME = 7, SM_CYFIXEDFRAME = 8,
              SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
              SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_MOUSEPRESENT = 19, SM_CYVSCROLL = 20,
              SM_CXHSCROLL = 21, SM_DEBUG = 22, SM_SWAPBUTTON = 23, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30,
              SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXSIZEFRAME = 32, SM_CYSIZEFRAME = 33,
              SM_CXMINTRACK = 34, SM_CYMINTRACK = 35, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_CXICONSPACING = 38,
              SM_CYICONSPACING = 39, SM_MENUDROPALIGNMENT = 40, SM_CMOUSEBUTTONS = 43, SM_CXEDGE = 45, SM_CYEDGE = 46,
              SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51, SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62,
              SM_CXDRAG = 68, SM_CYDRAG = 69, SM_CXMENUCHECK = 71, SM_CYMENUCHECK = 72, SM_MOUSEWHEELPRESENT = 75,
              SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79,
              SM_CMONITORS = 80, SM_SAMEDISPLAYFORMAT = 81, SM_REMOTESESSION = 0x1000;
// Each action fixes the type that the untyped data pointer must have: a RECT for SPI_GETWORKAREA,
// a UINT for SPI_GETWHEELSCROLLLINES, a NONCLIENTMETRICS struct for SPI_GETNONCLIENTMETRICS. The
// compiler can't check the match.
constexpr UINT SPI_GETBEEP = 0x1, SPI_GETBORDER = 0x5, SPI_GETKEYBOARDSPEED = 0xA, SPI_GETKEYBOARDDELAY = 0x16,
               SPI_GETICONTITLELOGFONT = 0x1F, SPI_GETDRAGFULLWINDOWS = 0x26, SPI_GETNONCLIENTMETRICS = 0x29,
               SPI_GETWORKAREA = 0x30, SPI_GETFONTSMOOTHING = 0x4A, SPI_GETWHEELSCROLLLINES = 0x68,
               SPI_GETWHEELSCROLLCHARS = 0x6C;

// System colours (GetSysColor; a class background may be COLOR_xxx + 1).
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_DESKTOP = 1, COLOR_ACTIVECAPTION = 2,
              COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7,
              COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11,
              COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
              COLOR_3DFACE = 15, COLOR_BTNSHADOW = 16, COLOR_3DSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
              COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20, COLOR_BTNHILIGHT = 20, COLOR_3DHIGHLIGHT = 20,
              COLOR_3DHILIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
              COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28,
              COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30;

// Message boxes.
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_CANCELTRYCONTINUE = 0x6, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10,
               MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
               MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0,
               MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFBUTTON4 = 0x300,
               MB_DEFMASK = 0xF00, MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
               MB_SETFOREGROUND = 0x10000, MB_TOPMOST = 0x40000;
// Results of MessageBox, and the ids that buttons send in WM_COMMAND. None is 0, which is left for
// failure; compare with the exact id, since IDNO and IDCANCEL are as true as IDYES.
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDTRYAGAIN = 10,
              IDCONTINUE = 11;

// Icons.
constexpr UINT DI_MASK = 0x1, DI_IMAGE = 0x2, DI_NORMAL = 0x3, DI_COMPAT = 0x4, DI_DEFAULTSIZE = 0x8;

// ---- Window classes and windows (window*.cpp) -----------------------------

ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassW(const WNDCLASSW* wc);
// Returns 0 on failure, for instance for a name already registered. The strings and handles in the
// struct are the caller's; set cbSize before the call.
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
// Fails while windows of the class still exist, so destroy those first. A module about to be
// unloaded has to do this, as the class would otherwise keep a procedure address that is gone.
BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance);
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* wc);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* wc);
// size counts characters including the terminator; a longer name is cut. Returns the length
// copied, 0 on failure.
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int size);
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
// Returns the old value. A replaced GCLP_WNDPROC is used by windows created from then on; windows
// that exist keep the procedure they have.
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);

// hMenu is the child's id for WS_CHILD windows. The parent may be a wrapped
// Qt widget (orvo::WindowFromWidget in window_internal.h).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_NCCREATE and WM_CREATE before it returns, so the window procedure runs while the caller
// has no handle yet; take it from the hwnd argument there. FALSE from WM_NCCREATE or -1 from
// WM_CREATE stops the creation and gives 0 here.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// WM_DESTROY goes to the window, then its children; WM_NCDESTROY to the
// children, then the window. FALSE for a stale handle.
BOOL DestroyWindow(HWND hwnd);
// Where a window procedure sends the messages it doesn't handle, and its result must be returned.
// Default behaviour depends on it: WM_CLOSE leads to DestroyWindow here, and WM_SETTEXT stores the
// title.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs a procedure that was replaced through GWLP_WNDPROC. A subclass passes on what it doesn't
// handle this way; sending the message to the window instead would land in the subclass again and
// recurse without end.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Carries 32 bits, enough for styles and ids. A pointer stored under GWLP_USERDATA would lose its
// upper half, so that goes through the Ptr calls.
LONG GetWindowLongA(HWND hwnd, int index);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
// Returns the old value, and 0 stands both for an old value of 0 and for failure; clear the last
// error before the call to tell them apart. For GWLP_WNDPROC keep the result, as CallWindowProc
// needs it and it has to be put back when the subclass is removed.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

// The flags say what to leave alone. A pure resize passes SWP_NOMOVE | SWP_NOZORDER |
// SWP_NOACTIVATE (0x2 + 0x4 + 0x10 = 0x16). Without SWP_NOZORDER an insertAfter of 0 is HWND_TOP
// and raises the window. After a change of frame styles SWP_FRAMECHANGED is needed for the frame
// to be worked out anew.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int cmd);  // the previous visibility
BOOL IsWindow(HWND hwnd);
// Needs WS_VISIBLE on the window and on its parents, so a visible child in a hidden parent gives
// FALSE. Being covered by other windows doesn't matter.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a top-level window
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
// Goes through grandchildren as well. The callback returns TRUE to continue and FALSE to stop; a
// handle it stores may be stale by the time it is used.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
// A null class or window name matches any. Titles are compared whole and not by part.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
HWND GetFocus();
// Returns the window that had the focus. WM_KILLFOCUS and WM_SETFOCUS are sent during the call, so
// handlers run before it returns; moving the focus again inside WM_KILLFOCUS upsets the order.
HWND SetFocus(HWND hwnd);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // nonzero when it was disabled
// In the window's own coordinates, so left and top are 0 and right and bottom are the size.
// GetWindowRect gives screen coordinates with the frame; use ClientToScreen or MapWindowPoints to
// compare the two.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Returns MAKELONG(dx, dy) of the shift; 0 with an error set for a bad handle.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
// size includes the terminator, so a text of 5 characters needs a buffer of 6; anything longer is
// cut. Returns the count copied without the terminator, and 0 can also mean an empty title.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLengthA(HWND hwnd);
int GetWindowTextLengthW(HWND hwnd);
// Finds a direct child by the id it was created with, the menu argument of CreateWindowEx. It
// works on a window of any class, and with duplicate ids the first match is returned.
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessageA(HWND parent, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindowUnicode(HWND hwnd);

// ---- Messages (message*.cpp) ----------------------------------------------

// Sent messages run the window procedure at once; posted ones wait in the
// queue, which the Qt event loop pumps (so they also run in modal loops).
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled and can't give a result. Anything lParam points to must
// still exist when the queue gets there, so the address of a local variable won't do.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam);
// Leaves a quit mark for the message loop and returns at once; the caller keeps running. Usually
// called from the main window's WM_DESTROY, and exitCode turns up as wParam of WM_QUIT.
void PostQuitMessage(int exitCode);
// With three kinds of result, a loop has to test for > 0: -1 is nonzero and would pass as TRUE,
// leading to a dispatch of a struct that wasn't filled. Both filters at 0 let all messages
// through.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);  // 0 on WM_QUIT, -1 on error
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Doesn't wait: FALSE means there is nothing now. It returns TRUE for WM_QUIT as for other
// messages, so unlike a GetMessage loop the caller has to look for WM_QUIT itself. With
// PM_NOREMOVE the message stays and will be seen again.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Turns key messages into WM_CHAR messages, which are queued and not put into msg. Call it before
// DispatchMessage; without it, typed text doesn't reach the windows as characters.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL WaitMessage();
// Milliseconds in 32 bits, wrapping after about 49.7 days. Subtract two times as unsigned values,
// which stays right across the wrap: 5 - 0xFFFFFFFB is 10.
DWORD GetMessageTime();
// Screen x in the low word and y in the high word. Both are signed 16-bit values, so cast them to
// short; a monitor left of the primary one gives a negative x.
DWORD GetMessagePos();
BOOL InSendMessage();

// ---- Painting (window_paint.cpp) ------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
// Takes an area out of the update region without painting it; a null rect means the whole client
// area. A WM_PAINT handler that doesn't call BeginPaint must validate, or WM_PAINT keeps coming.
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// Sends WM_PAINT straight to the window procedure if the update region isn't empty, and does
// nothing otherwise. InvalidateRect followed by this paints before the next statement runs.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// Clips the DC to the update region and empties that region, sending WM_ERASEBKGND if an erase was
// asked for. Belongs in WM_PAINT and needs its EndPaint on every path out. Read the region with
// GetUpdateRgn before this, as afterwards it is empty.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
HDC GetDC(HWND hwnd);  // GetDC(NULL): a screen DC
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Pairs with GetDC, GetWindowDC and GetDCEx; a DC from BeginPaint goes back through EndPaint
// instead. Select the original objects again before giving the DC back.
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
// Moves the pixels in scroll by (dx, dy) and reports the uncovered part in update and updateRect,
// either of which may be null. Nothing outside clip is changed. Scrolling up by 16 pixels is dy =
// -16 and uncovers a strip of 16 at the bottom.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL LockWindowUpdate(HWND hwnd);
namespace orvo {
// How many times anything was added to hwnd's update region or its pixels were
// scrolled (0 for no window). A paint that finds the count where it was left
// knows that nothing but what it asked for itself has changed.
ULONGLONG UpdateSerial(HWND hwnd);
}  // namespace orvo

// ---- Input, capture and key state (input*.cpp) ----------------------------

HWND SetCapture(HWND hwnd);  // the previous capture; 0 (refused) for a hidden or stale window
// The window that loses the capture gets WM_CAPTURECHANGED. End a drag there and not just in the
// button-up handler, since the capture can be taken away by others too.
BOOL ReleaseCapture();
HWND GetCapture();
SHORT GetKeyState(int virtualKey);  // negative when down
// The state at the moment of the call, while GetKeyState follows the messages already taken from
// the queue. In a message handler GetKeyState fits the event; this one may already show the key
// released. Test the sign, as the low bit isn't a reliable sign of a press.
SHORT GetAsyncKeyState(int virtualKey);
// state must have room for 256 bytes, one per virtual key. Bit 0x80 means down and bit 0x01 means
// toggled on, as for VK_CAPITAL.
BOOL GetKeyboardState(BYTE* state);
UINT GetDoubleClickTime();
UINT MapVirtualKeyA(UINT code, UINT type);

// ---- Timers (timer*.cpp) --------------------------------------------------

// WM_TIMER is posted (at most one pending per timer) or the callback runs.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// Use the same hwnd and id as in SetTimer; for a timer without a window the id is the one SetTimer
// returned. A WM_TIMER already in the queue may still arrive, so its handler has to cope with a
// timer that is gone.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// The multimedia clock in milliseconds (mmsystem's, kept here with the timers).
DWORD timeGetTime();

// ---- Cursors and icons (cursor*.cpp) --------------------------------------

// A null instance loads a system cursor (IDC_*); otherwise a cursor resource
// the module registered (orvo::RegisterCursorResource in cursor_resource.h).
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// 1-bit AND and XOR planes, rows padded to 16 bits, as Windows takes them.
HCURSOR CreateCursor(HINSTANCE instance, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane);
BOOL DestroyCursor(HCURSOR cursor);  // shared (system and resource) cursors stay
HCURSOR CopyCursor(HCURSOR cursor);
// Returns the previous cursor, for putting back later. The choice lasts until the next
// WM_SETCURSOR, so a window that wants its own cursor over its client area sets it there and
// returns TRUE.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
int ShowCursor(BOOL show);  // the new display count; hidden below 0
// Screen coordinates; null lifts the limit. The pointer is shared by all programs, so lift it when
// the window loses activation.
BOOL ClipCursor(const RECT* rect);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HICON CreateIconIndirect(ICONINFO* info);
HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// A width or height of 0 means the system icon size with DI_DEFAULTSIZE and the image's own size
// without it. DI_NORMAL draws mask and image together, 0x1 | 0x2.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree, UINT flags);

// ---- Scroll bars of a window (scrollbar*.cpp) -----------------------------

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);  // the new position
// Reads cbSize and fMask from info, so an uninitialized struct fails or returns nothing useful.
// Members not asked for keep what they held.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the previous position
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);

// ---- Menus (menu*.cpp) ----------------------------------------------------

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // submenus too
// idOrSubmenu is a command id, or a submenu handle when flags has MF_POPUP. An attached submenu
// belongs to this menu and goes with it, so don't destroy it separately.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
// position is the id of the item to insert before unless flags has MF_BYPOSITION: MF_BYCOMMAND is
// 0 and so is the default. By position, 0 is the first item.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Takes the item out but leaves its submenu alive, so the caller must destroy that or attach it
// elsewhere. DeleteMenu destroys the submenu as well.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);   // the previous state, -1 if none
// enable holds MF_ flags and isn't a yes or no: 1 is MF_GRAYED, so passing TRUE greys the item and
// MF_ENABLED (0) enables it. The returned -1 for no such item is nonzero, so compare with it
// explicitly.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);  // the previous state, -1 if none
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// For a missing item the result is 0xFFFFFFFF, which has all flags set; check that before testing
// a bit. For an item with a submenu the low byte has the flags and the next byte the number of
// items.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
// 0xFFFFFFFF for an item that opens a submenu, as such an item has no command id.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
BOOL IsMenu(HMENU menu);
// A menu registered by the module (orvo::RegisterMenuResource in menu_resource.h).
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
// With TPM_RETURNCMD: the chosen command id (0 when none); otherwise TRUE and
// WM_COMMAND posted to the owner.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* params);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);

// ---- Clipboard (clipboard*.cpp) -------------------------------------------

BOOL OpenClipboard(HWND owner);
// Needed after each successful OpenClipboard, on error paths too: while the clipboard stays open,
// other programs can't open it.
BOOL CloseClipboard();
// Needs an open clipboard and makes the window that opened it the owner. Call it before the first
// SetClipboardData of a copy, so that formats of the former content don't stay beside the new
// ones.
BOOL EmptyClipboard();
// The clipboard owns hMem from then on (the caller must not free it).
HANDLE SetClipboardData(UINT format, HANDLE mem);
// The clipboard owns the handle returned; valid until the clipboard changes.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// Start with 0 and pass each result back in; 0 ends the list. The clipboard has to be open
// throughout. Since 0 also means failure, the last error tells the two apart.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// The same name gives the same number in each program, which is how two programs agree on a
// private format. Names are compared without regard to case; 0 means failure.
UINT RegisterClipboardFormatA(LPCSTR name);
UINT RegisterClipboardFormatW(LPCWSTR name);
int GetClipboardFormatNameA(UINT format, LPSTR buffer, int size);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// ---- Monitors, metrics, colours, beeps, message boxes ---------------------

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data);
// flags decides the answer when the window is on no monitor: null, the primary one or the nearest.
// With MONITOR_DEFAULTTONULL the result needs a check before GetMonitorInfo.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);  // MONITORINFOEXA by cbSize
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);  // MONITORINFOEXW by cbSize
int GetSystemMetrics(int index);
// Matters as a separate form for the actions that fill in fonts: this one writes LOGFONTA and
// NONCLIENTMETRICSA, the W call the wide structs. Passing the 344-byte struct to the W call would
// not fit its 504 bytes.
BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT winIni);
BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT winIni);
// The colour is 0x00BBGGRR, red in the lowest byte, so pure red is 0x000000FF. An unknown index
// gives 0, which is also black.
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // shared brushes, never deleted
BOOL MessageBeep(UINT type);
BOOL Beep(DWORD frequency, DWORD duration);
// A QMessageBox. When ORVO_MESSAGEBOX_AUTOANSWER is set (an ID name such as
// "IDNO", a number, or "default") or the platform is offscreen, nothing is
// shown and the answer (else the default button) is returned at once.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Names without a suffix: the 8-bit forms, as an ANSI build sees them ---

inline ATOM RegisterClass(const WNDCLASSA* wc) { return RegisterClassA(wc); }
// These are functions where the Windows SDK has macros, so the names obey scope: a class with a
// method of the same name isn't renamed. Each passes its arguments on unchanged, and they stay
// 8-bit even if UNICODE is defined; wide text needs the W call by name.
inline ATOM RegisterClassEx(const WNDCLASSEXA* wc) { return RegisterClassExA(wc); }
inline BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) { return UnregisterClassA(name, instance); }
inline HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
inline LRESULT CallWindowProc(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcA(p, h, m, w, l); }
inline LONG GetWindowLong(HWND h, int i) { return GetWindowLongA(h, i); }
inline LONG SetWindowLong(HWND h, int i, LONG v) { return SetWindowLongA(h, i, v); }
inline LONG_PTR GetWindowLongPtr(HWND h, int i) { return GetWindowLongPtrA(h, i); }
inline LONG_PTR SetWindowLongPtr(HWND h, int i, LONG_PTR v) { return SetWindowLongPtrA(h, i, v); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageA(h, m, w, l); }
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageA(h, m, w, l); }
// Passes the three-way result through, -1 included, so the loop condition is > 0 here too.
inline BOOL GetMessage(MSG* msg, HWND h, UINT a, UINT b) { return GetMessageA(msg, h, a, b); }
inline BOOL PeekMessage(MSG* msg, HWND h, UINT a, UINT b, UINT r) { return PeekMessageA(msg, h, a, b, r); }
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }
inline HWND FindWindow(LPCSTR c, LPCSTR w) { return FindWindowA(c, w); }
inline BOOL SetWindowText(HWND h, LPCSTR t) { return SetWindowTextA(h, t); }
inline int GetWindowText(HWND h, LPSTR b, int n) { return GetWindowTextA(h, b, n); }
inline int GetWindowTextLength(HWND h) { return GetWindowTextLengthA(h); }
inline HCURSOR LoadCursor(HINSTANCE i, LPCSTR n) { return LoadCursorA(i, n); }
inline HICON LoadIcon(HINSTANCE i, LPCSTR n) { return LoadIconA(i, n); }
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCSTR t) { return AppendMenuA(m, f, id, t); }
inline BOOL InsertMenuItem(HMENU m, UINT i, BOOL p, const MENUITEMINFOA* x) { return InsertMenuItemA(m, i, p, x); }
inline HMENU LoadMenu(HINSTANCE i, LPCSTR n) { return LoadMenuA(i, n); }
inline UINT RegisterClipboardFormat(LPCSTR name) { return RegisterClipboardFormatA(name); }
// Takes the 8-bit form, so a larger struct passed through the pointer must be MONITORINFOEXA with
// a cbSize of 72.
inline BOOL GetMonitorInfo(HMONITOR m, MONITORINFO* i) { return GetMonitorInfoA(m, i); }
inline BOOL SystemParametersInfo(UINT a, UINT p, void* d, UINT w) { return SystemParametersInfoA(a, p, d, w); }
inline int MessageBox(HWND o, LPCSTR t, LPCSTR c, UINT type) { return MessageBoxA(o, t, c, type); }
