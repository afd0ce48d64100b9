// Platform-internal bridge between the GDI and the window layer (and other
// platform code that holds Qt objects). Not for kivra/velkor: includes Qt.
#pragma once

#include <functional>

#include <QFont>
#include <QImage>
#include <QRegion>

#include "platform/win32/wingdi.h"

class QPainter;

namespace orvo {

// A DC that paints into an image the caller owns (a widget's backing store).
// Supported formats: Format_RGB32, Format_ARGB32, Format_ARGB32_Premultiplied
// (pixels written opaque). The image must outlive the DC or be replaced with
// SetDCImage first; it is never copied or detached. DeleteDC frees the DC.
HDC CreateDCOnImage(QImage* target);
// Points the DC at another image (after a resize), or at none (nullptr: the DC
// then draws nowhere). Objects, mapping and clip are kept.
BOOL SetDCImage(HDC dc, QImage* target);
QImage* GetDCImage(HDC dc);

// Window DC hooks: the window a DC belongs to (0 for memory DCs), a clip in
// device pixels that the DC's own clip region can never leave (the update
// region during WM_PAINT; empty QRegion = no limit), and a callback run after
// every drawing call with the device rectangle touched (to schedule a repaint).
BOOL SetDCWindow(HDC dc, HWND window);
HWND GetDCWindow(HDC dc);
BOOL SetDCBaseClip(HDC dc, const QRegion& deviceClip);
BOOL SetDCChangeHook(HDC dc, std::function<void(const RECT& deviceRect)> hook);
// A callback run before the DC's pixels are drawn or read, with the device area
// that may be touched (the base clip; empty = the whole target) and whether
// they are only read.
BOOL SetDCPixelsHook(HDC dc, std::function<void(const QRegion& deviceArea, bool read)> hook);
// Resets a DC handed out again for a window (GetDC after ReleaseDC semantics):
// stock objects, MM_TEXT, no clip, default colours and modes.
BOOL ResetDCState(HDC dc);

// The screen DC that GetDC(NULL) returns (one per call; DeleteDC it).
HDC CreateScreenDC();

// Runs fn with a QPainter on the DC's surface in device pixels (y down, no
// mapping, clip applied). 24/32-bit surfaces are painted in place; others go
// through a 32-bit copy mapped back to the nearest colour. FALSE when the DC
// has no surface.
BOOL PaintOnDC(HDC dc, const std::function<void(QPainter&)>& fn);

// Conversions for clipboard, pictures, cursors: a top-down RGB32 copy of any
// bitmap (null image on failure), and a new 32-bit DIB section from an image.
QImage ImageFromBitmap(HBITMAP bitmap);
HBITMAP BitmapFromImage(const QImage& image);
// A region's rectangles in device pixels (empty QRegion for a bad handle).
QRegion RegionToQRegion(HRGN region);
HRGN RegionFromQRegion(const QRegion& region);

// The font GDI draws an HFONT with on a 1:1 device (face substitution and
// height rules included), for widgets that must show the same text; the
// application's default font for a bad handle.
QFont FontFromHandle(HFONT font);

// True for text whose glyphs and advances are the same shaped or not, drawn
// with a font that does not kern: printable Latin-1 without the soft hyphen,
// and no f-ligature (ff, fi, fl). Measuring and drawing such text without
// shaping (WithoutShaping) costs about half as much.
bool DrawsWithoutShaping(const QString& text);
// font told not to shape; a kerning font as it is.
QFont WithoutShaping(QFont font);
// The font to measure and draw text with: font, not shaping where the text allows.
QFont FontForText(const QFont& font, const QString& text);

}  // namespace orvo
