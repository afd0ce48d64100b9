// System metrics, parameters and colours: the values of a 96-dpi Windows 10
// with its default colours, so layouts and drawings do not depend on the
// desktop theme; screen sizes come from Qt's screens.
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// Answers the Win32 questions about sizes, settings and colours. Nearly all answers are constants;
// those about screens go through primary() or virtualScreen(), which make sure the Qt application
// exists before they ask for its screens. The A and W forms of SystemParametersInfo share one
// template and differ only in their structure types, and the non-client metrics take their scroll
// bar sizes from GetSystemMetrics. The colour table serves both GetSysColor and GetSysColorBrush,
// and its index is the COLOR_ constant, so entries must keep their places. The lasting state here
// is the cache of system brushes.
constexpr COLORREF kSysColors[] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // (unused)
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 120, 215),    // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};
// Taken from the table, so the range checks follow it. With 31 entries the valid indices are 0 to
// 30; the unused slot 25 is there to keep COLOR_HOTLIGHT at 26.
constexpr int kSysColorCount = int(sizeof(kSysColors) / sizeof(kSysColors[0]));

// With work set, the result leaves out the space that panels and docks reserve. Without a screen
// it is a fixed 1024 x 768, so callers get a usable size in either case.
QRect primary(bool work) {
    EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return QRect(0, 0, 1024, 768);
    return work ? s->availableGeometry() : s->geometry();
}

// Unites the screens' rectangles, so the origin can be negative. A 1920 x 1080 screen at 0,0 with
// a 1280 x 1024 one at -1280,0 gives left -1280, width 3200 and height 1080. An empty union falls
// back to primary().
QRect virtualScreen() {
    EnsureGuiApplication();
    QRect r;
    for (QScreen* s : QGuiApplication::screens()) r |= s->geometry();
    return r.isEmpty() ? primary(false) : r;
}

// The message and menu fonts: 8-point Tahoma at 96 dpi (the substitution
// table maps the face to an installed one).
template <class LF>
void uiFont(LF* lf) {
    // The clearing also ends the face name: the copy loop below stops before the null and does not
    // write one.
    std::memset(lf, 0, sizeof *lf);
    // A negative height asks for the character height without internal leading. 8 points at 96 dpi
    // are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
    lf->lfHeight = -11;
    lf->lfWeight = 400;
    lf->lfCharSet = 1;  // DEFAULT_CHARSET
    lf->lfQuality = 5;  // CLEARTYPE_QUALITY
    const char* face = "Tahoma";
    // The cast goes to the array's own element type, so one loop fills both the 8-bit and the wide
    // face name. That works because the name is plain ASCII.
    for (int i = 0; face[i]; ++i) lf->lfFaceName[i] = std::remove_reference_t<decltype(lf->lfFaceName[0])>(face[i]);
}

// Fills the structure only when cbSize is one of the two known sizes and size is either 0 or equal
// to it. Otherwise nothing is written and the call fails with ERROR_INVALID_PARAMETER.
template <class NCM>
BOOL nonClientMetrics(NCM* m, UINT size) {
    // The older size without iPaddedBorderWidth is accepted too.
    if (!m || (m->cbSize != sizeof(NCM) && m->cbSize != sizeof(NCM) - sizeof(int)) || (size && size != m->cbSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UINT cb = m->cbSize;
    // Clears from just after cbSize and only as far as the caller's own size, so an older, shorter
    // structure is not overrun and cbSize keeps its value.
    std::memset(reinterpret_cast<char*>(m) + sizeof(UINT), 0, cb - sizeof(UINT));
    m->iBorderWidth = 1;
    // Asked from GetSystemMetrics rather than repeated, so both calls report the same scroll bar
    // size.
    m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    // Caption width and height repeat the SM_CXSIZE and SM_CYSIZE answers below; change them
    // together.
    m->iCaptionWidth = 36;
    m->iCaptionHeight = 22;
    uiFont(&m->lfCaptionFont);
    m->iSmCaptionWidth = 22;
    m->iSmCaptionHeight = 22;
    uiFont(&m->lfSmCaptionFont);
    m->iMenuWidth = 19;
    m->iMenuHeight = 19;
    uiFont(&m->lfMenuFont);
    uiFont(&m->lfStatusFont);
    uiFont(&m->lfMessageFont);
    // The shorter structure ends before this field, so writing it there would touch memory past
    // the caller's buffer.
    if (cb == sizeof(NCM)) m->iPaddedBorderWidth = 0;
    return TRUE;
}

// NCM and LF are the only types that differ between the A and W calls; the other actions write
// plain numbers or a RECT. A null data pointer gives FALSE, and the type behind data must be the
// one the action expects.
template <class NCM, class LF>
BOOL parameters(UINT action, UINT param, void* data) {
    switch (action) {
    // The null check is left to nonClientMetrics, which also sets the last error.
    case SPI_GETNONCLIENTMETRICS: return nonClientMetrics(static_cast<NCM*>(data), param);
    case SPI_GETICONTITLELOGFONT:
        if (!data) return FALSE;
        uiFont(static_cast<LF*>(data));
        return TRUE;
    case SPI_GETWORKAREA: {
        if (!data) return FALSE;
        // A RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
        // pixel itself. So the edges are built from left plus width: a 1920-pixel area at 0 gives
        // 1920, not 1919.
        QRect r = primary(true);
        *static_cast<RECT*>(data) = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
        if (!data) return FALSE;
        *static_cast<UINT*>(data) = 3;
        return TRUE;
    case SPI_GETBEEP:
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETFONTSMOOTHING:
        if (!data) return FALSE;
        *static_cast<BOOL*>(data) = TRUE;
        return TRUE;
    case SPI_GETBORDER:
        if (!data) return FALSE;
        *static_cast<int*>(data) = 1;
        return TRUE;
    case SPI_GETKEYBOARDDELAY:
        if (!data) return FALSE;
        *static_cast<int*>(data) = 1;
        return TRUE;
    case SPI_GETKEYBOARDSPEED:
        if (!data) return FALSE;
        *static_cast<DWORD*>(data) = 31;
        return TRUE;
    }
    // Actions without a case end here, the SPI_SET ones among them: these settings can be read but
    // not changed.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

}  // namespace
}  // namespace orvo

using namespace orvo;

// An index without a case gives 0 and sets no error, so a caller cannot tell it from a metric
// whose value is 0.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return primary(false).width();
    case SM_CYSCREEN: return primary(false).height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXFULLSCREEN: return primary(true).width();
    // The work area less one caption of 23 pixels, the SM_CYCAPTION value: a work area 1040 high
    // gives 1017.
    case SM_CYFULLSCREEN: return primary(true).height() - 23;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_DEBUG:
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT:
    case SM_REMOTESESSION: return 0;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 39;
    case SM_CXSIZE: return 36;
    case SM_CYSIZE: return 22;
    case SM_CYSMCAPTION: return 22;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CMOUSEBUTTONS: return 5;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 15;
    // A maximized window reaches past the work area by its frame, 4 pixels as in SM_CXFRAME, on
    // both sides: 1920 becomes 1928.
    case SM_CXMAXIMIZED: return primary(true).width() + 2 * 4;
    case SM_CYMAXIMIZED: return primary(true).height() + 2 * 4;
    case SM_XVIRTUALSCREEN: return virtualScreen().left();
    case SM_YVIRTUALSCREEN: return virtualScreen().top();
    case SM_CXVIRTUALSCREEN: return virtualScreen().width();
    case SM_CYVIRTUALSCREEN: return virtualScreen().height();
    // At least 1, in keeping with primary(), which makes up a screen when Qt has none.
    case SM_CMONITORS: EnsureGuiApplication(); return std::max(1, int(QGuiApplication::screens().size()));
    }
    return 0;
}

// The unnamed last argument, which asks to store and announce a change, has no effect, since
// nothing is changed here.
BOOL SystemParametersInfoA(UINT action, UINT param, void* data, UINT) {
    return parameters<NONCLIENTMETRICSA, LOGFONTA>(action, param, data);
}

BOOL SystemParametersInfoW(UINT action, UINT param, void* data, UINT) {
    return parameters<NONCLIENTMETRICSW, LOGFONTW>(action, param, data);
}

// Out of range gives 0, which is also the value of black, so the result alone does not show a bad
// index.
DWORD GetSysColor(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    return kSysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    // One slot per colour, filled at first use. GetObjectType notices a kept brush that has since
    // been deleted, and the slot then gets a new one instead of handing out a dead handle.
    static HBRUSH brushes[kSysColorCount] = {};
    // Made once and kept: programs may hold them anywhere.
    if (!brushes[index] || GetObjectType(brushes[index]) != OBJ_BRUSH)
        brushes[index] = CreateSolidBrush(kSysColors[index]);
    return brushes[index];
}

// No sound device is assumed; both succeed as on a machine without a speaker.
BOOL MessageBeep(UINT) { return TRUE; }
// Returns at once without waiting out the duration, so it does not work as a pause.
BOOL Beep(DWORD, DWORD) { return TRUE; }
