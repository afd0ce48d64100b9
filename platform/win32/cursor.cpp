// Cursors (QCursor behind HCURSOR) and minimal icons (a QImage behind HICON).
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <cstring>
#include <map>
#include <optional>

#include "platform/win32/cursor_resource.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/handles.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// The QCursor is made on first use: a library may register its cursors
// before any Qt application exists.
struct Cursor {
    // A cache filled by qcursor(). Empty means the picture or shape has changed, or has not been
    // needed yet.
    std::optional<QCursor> cursor;
    // A null image means the cursor is one of Qt's stock shapes and the shape field decides how it
    // looks.
    QImage image;  // ARGB32, when drawn
    QPoint hot;
    Qt::CursorShape shape = Qt::ArrowCursor;
    bool shared = false;  // system and resource cursors live for the process
};

// Builds the QCursor from the image if there is one, else from the shape, and keeps it. The
// reference points into the table's entry, so it lasts only until drawCursor() resets the cache or
// the entry is destroyed.
const QCursor& qcursor(Cursor& c) {
    if (!c.cursor) {
        // Must come first: a QPixmap cannot be made without a running QGuiApplication.
        EnsureGuiApplication();
        c.cursor = c.image.isNull() ? QCursor(c.shape) : QCursor(QPixmap::fromImage(c.image), c.hot.x(), c.hot.y());
    }
    return *c.cursor;
}

struct Icon {
    QImage image;  // ARGB32
    bool shared = false;
    QPoint hot;
};

// A function-local static is built on the first call, so a library may register cursors from its
// own static initialisers.
HandleTable<Cursor>& cursors() {
    static HandleTable<Cursor> t(HandleKind::Cursor);
    return t;
}

HandleTable<Icon>& icons() {
    static HandleTable<Icon> t(HandleKind::Icon);
    return t;
}

struct CursorState {
    HCURSOR current = 0;
    HWND window = 0;  // the window the mouse is over (or captured by)
    // Starts at 0. The pointer is hidden while the count is below zero.
    int showCount = 0;
    QPoint tracked;
    bool haveTracked = false;
    std::map<WORD, HCURSOR> system;
    // Keyed by module and id. Module 0 holds cursors registered without a module handle, which
    // LoadCursorW tries second.
    std::map<std::pair<HMODULE, UINT>, HCURSOR> resources;
    std::map<WORD, HICON> systemIcons;
};

CursorState& state() {
    static CursorState s;
    return s;
}

// The fallback result is also an arrow, so callers must look at *known to tell a real arrow from
// an unknown id.
Qt::CursorShape systemShape(WORD id, bool* known) {
    *known = true;
    switch (id) {
    case 32512: return Qt::ArrowCursor;
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32516: return Qt::UpArrowCursor;
    case 32640:
    case 32646: return Qt::SizeAllCursor;
    case 32641: return Qt::ArrowCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    case 32650: return Qt::BusyCursor;
    case 32651: return Qt::WhatsThisCursor;
    }
    *known = false;
    return Qt::ArrowCursor;
}

// 1-bit planes, rows padded to 16 bits, to an ARGB image.
QImage imageFromPlanes(int w, int h, const uint8_t* andPlane, const uint8_t* xorPlane) {
    QImage img(w, h, QImage::Format_ARGB32);
    // Bytes per row, rounded up to whole 16-bit words: a width of 16 gives 2 bytes, a width of 17
    // gives 4.
    int stride = ((w + 15) / 16) * 2;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with mask
            // 0x20.
            bool a = andPlane[y * stride + x / 8] & (0x80 >> (x % 8));
            bool o = xorPlane[y * stride + x / 8] & (0x80 >> (x % 8));
            if (a && !o) line[x] = 0;                 // transparent
            else if (!a && o) line[x] = 0xFFFFFFFFu;  // white
            else line[x] = 0xFF000000u;               // black (and screen inversion)
        }
    }
    return img;
}

// The hot spot must lie on a pixel, so a width of 32 allows hotX 0 to 31. Pixels may come as argb
// or as both planes, one plane alone is refused. Buffer lengths cannot be checked here, so the
// caller must supply full rows.
bool validImage(const CursorImage& c) {
    return c.width > 0 && c.height > 0 && c.width <= 256 && c.height <= 256 && c.hotX >= 0 && c.hotY >= 0 &&
           c.hotX < c.width && c.hotY < c.height && (c.argb || (c.andPlane && c.xorPlane));
}

void drawCursor(Cursor& out, const CursorImage& c) {
    QImage img;
    // If both forms are given, argb wins. Either way the pixels are copied, so the caller's
    // buffers need not outlive the call.
    if (c.argb) {
        img = QImage(c.width, c.height, QImage::Format_ARGB32);
        for (int y = 0; y < c.height; ++y)
            std::memcpy(img.scanLine(y), c.argb + size_t(y) * c.width, size_t(c.width) * 4);
    } else {
        img = imageFromPlanes(c.width, c.height, c.andPlane, c.xorPlane);
    }
    out.image = img;
    out.hot = QPoint(c.hotX, c.hotY);
    // Drops the QCursor built from the earlier picture, otherwise qcursor() would go on returning
    // it after an id is registered again.
    out.cursor.reset();
}

// Puts the current cursor on the widget of the capturing window, or else of the window last noted
// under the mouse. With no such window the choice stays in the state and nothing on screen
// changes.
void applyCursor() {
    auto& s = state();
    Window* w = FindWindowObject(GetCapture() ? GetCapture() : s.window);
    if (!w || !w->client) return;
    Cursor* c = cursors().get(s.current);
    if (!c) w->client->setCursor(Qt::BlankCursor);  // SetCursor(NULL) hides it
    else w->client->setCursor(qcursor(*c));
}

bool offscreen() {
    QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// Takes the picture from the Qt style once per id and then returns the same handle. Two ids that
// share a picture still get separate handles, because the cache is keyed by id.
HICON systemIcon(WORD id) {
    auto& s = state();
    if (auto it = s.systemIcons.find(id); it != s.systemIcons.end()) return it->second;
    // The style needs a widgets application. This failure is not cached, so a later call can still
    // succeed.
    if (!EnsureWidgetsApplication()) return 0;
    QStyle::StandardPixmap sp;
    switch (id) {
    case 32513: sp = QStyle::SP_MessageBoxCritical; break;
    case 32514: sp = QStyle::SP_MessageBoxQuestion; break;
    case 32515: sp = QStyle::SP_MessageBoxWarning; break;
    case 32516: sp = QStyle::SP_MessageBoxInformation; break;
    case 32512:
    case 32517: sp = QStyle::SP_DesktopIcon; break;
    default: return 0;
    }
    auto icon = std::make_unique<Icon>();
    icon->image =
        QApplication::style()->standardIcon(sp).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    // A style may have no such picture. A transparent 32x32 image stands in, so DrawIconEx has a
    // real size to fall back on.
    if (icon->image.isNull()) icon->image = QImage(32, 32, QImage::Format_ARGB32), icon->image.fill(0);
    icon->shared = true;
    HICON h = icons().add(std::move(icon));
    s.systemIcons[id] = h;
    return h;
}

}  // namespace

// The pointer is borrowed from the table entry. Use it at once rather than keeping it, since
// registering the same id again or destroying the cursor ends it.
const QCursor* CursorFromHandle(HCURSOR h) {
    Cursor* c = cursors().get(h);
    return c ? &qcursor(*c) : nullptr;
}

// Only records the window. The cursor reaches its widget at the next SetCursor.
void NoteCursorWindow(HWND hwnd) { state().window = hwnd; }

void SetTrackedCursorPos(QPoint global) {
    state().tracked = global;
    state().haveTracked = true;
}

BOOL RegisterCursorResource(HMODULE module, UINT id, const CursorImage& image) {
    if (!validImage(image)) return FALSE;
    auto& s = state();
    auto key = std::make_pair(module, id);
    // Registering an id again draws into the existing entry, so handles already given out show the
    // new picture. If that entry is no longer in the table, a new one is added below and replaces
    // the mapping.
    if (auto it = s.resources.find(key); it != s.resources.end()) {
        if (Cursor* c = cursors().get(it->second)) {
            drawCursor(*c, image);
            return TRUE;
        }
    }
    auto c = std::make_unique<Cursor>();
    drawCursor(*c, image);
    c->shared = true;
    HCURSOR h = cursors().add(std::move(c));
    if (!h) return FALSE;
    s.resources[key] = h;
    return TRUE;
}

}  // namespace orvo

using namespace orvo;

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;  // cursors are registered by number
    }
    // For a numbered resource the pointer value itself is the id, held in its low 16 bits.
    WORD id = WORD(reinterpret_cast<ULONG_PTR>(name));
    auto& s = state();
    // This branch returns on every path, so a null instance reaches system cursors only. Cursors
    // registered under module 0 are found through a non-null instance, further down.
    if (!instance) {
        if (auto it = s.system.find(id); it != s.system.end()) return it->second;
        bool known;
        Qt::CursorShape shape = systemShape(id, &known);
        if (!known) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        // Only the shape is stored. No QCursor is made yet, so this works before the application
        // exists.
        auto c = std::make_unique<Cursor>();
        c->shape = shape;
        c->shared = true;
        HCURSOR h = cursors().add(std::move(c));
        s.system[id] = h;
        return h;
    }
    // The module's own entry is tried first, so it takes precedence over one registered under
    // module 0 with the same id.
    if (auto it = s.resources.find({instance, id}); it != s.resources.end()) return it->second;
    // A module that registered without its handle (0) still finds its cursors.
    if (auto it = s.resources.find({0, id}); it != s.resources.end()) return it->second;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // The value is a number and not a string, as checked above, so the cast needs no text
    // conversion.
    return LoadCursorW(instance, reinterpret_cast<LPCWSTR>(name));
}

HCURSOR CreateCursor(HINSTANCE, int xHot, int yHot, int width, int height, const void* andPlane, const void* xorPlane) {
    CursorImage img;
    img.width = width;
    img.height = height;
    img.hotX = xHot;
    img.hotY = yHot;
    img.andPlane = static_cast<const uint8_t*>(andPlane);
    img.xorPlane = static_cast<const uint8_t*>(xorPlane);
    // argb was left null, so both planes are required here.
    if (!validImage(img)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto c = std::make_unique<Cursor>();
    drawCursor(*c, img);
    return cursors().add(std::move(c));
}

BOOL DestroyCursor(HCURSOR cursor) {
    Cursor* c = cursors().get(cursor);
    if (!c) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // Reports success but keeps the entry, because the maps in CursorState go on handing out this
    // handle.
    if (c->shared) return TRUE;
    if (state().current == cursor) state().current = 0;
    return cursors().destroy(cursor);
}

HCURSOR CopyCursor(HCURSOR cursor) {
    Cursor* c = cursors().get(cursor);
    if (!c) return 0;
    // Copies the picture, the hot spot and any QCursor already built. The copy is then marked as
    // not shared, so even a copy of a system cursor can be destroyed.
    auto copy = std::make_unique<Cursor>(*c);
    copy->shared = false;
    return cursors().add(std::move(copy));
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = state();
    // Read before the change and checked against the table, so a handle that no longer exists is
    // returned as 0.
    HCURSOR old = cursors().get(s.current) ? s.current : 0;
    // An unknown handle leaves the current cursor alone. Zero passes, since it is the request to
    // hide the pointer.
    if (cursor && !cursors().get(cursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return old;
    }
    s.current = cursor;
    applyCursor();
    return old;
}

HCURSOR GetCursor() { return cursors().get(state().current) ? state().current : 0; }

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    auto& s = state();
    // Off screen the pointer only moves through the events we were given.
    QPoint p = (offscreen() && s.haveTracked) ? s.tracked : QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
    // Recorded as well, so that GetCursorPos reports the new place on platforms with no real
    // pointer.
    SetTrackedCursorPos(QPoint(x, y));
    return TRUE;
}

// Calls nest. Two hides take the count from 0 to -2, and two shows are needed before the pointer
// returns at 0.
int ShowCursor(BOOL show) {
    auto& s = state();
    int before = s.showCount;
    s.showCount += show ? 1 : -1;
    if (QGuiApplication::instance()) {
        // Qt's override cursors form a stack, so one is pushed only when the count falls below
        // zero and popped only when it comes back. Pushing on each call would leave extra ones
        // behind.
        if (before >= 0 && s.showCount < 0) QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        if (before < 0 && s.showCount >= 0) QGuiApplication::restoreOverrideCursor();
    }
    return s.showCount;
}

BOOL ClipCursor(const RECT*) { return TRUE; }  // Qt cannot confine the pointer

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    if (instance || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    HICON h = systemIcon(WORD(reinterpret_cast<ULONG_PTR>(name)));
    if (!h) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return h;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return LoadIconW(instance, reinterpret_cast<LPCWSTR>(name));
}

// Builds one ARGB image from the colour or XOR pixels, then clears the pixels the mask marks.
// fIcon decides which handle table receives the result.
HICON CreateIconIndirect(ICONINFO* info) {
    if (!info || !info->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    QImage mask = ImageFromBitmap(info->hbmMask);
    if (mask.isNull()) return 0;
    QImage img;
    if (info->hbmColor) {
        // The conversion gives the image an alpha channel, which the masking loop below needs to
        // make pixels transparent.
        img = ImageFromBitmap(info->hbmColor).convertToFormat(QImage::Format_ARGB32);
        if (img.isNull()) return 0;
    } else {
        // A monochrome icon: the mask bitmap holds AND above XOR.
        int h = mask.height() / 2;
        // A 32x64 mask gives a 32x32 icon: rows 0 to 31 are the AND part and rows 32 to 63 the XOR
        // part.
        QImage andPart = mask.copy(0, 0, mask.width(), h), xorPart = mask.copy(0, h, mask.width(), h);
        img = QImage(mask.width(), h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qGray(xorPart.pixel(x, y)) > 127 ? 0xFFFFFFFFu : 0xFF000000u);
        // From here on the mask means the AND half alone, so one masking loop serves both kinds of
        // icon.
        mask = andPart;
    }
    // Mask pixels that are set (white) are transparent.
    for (int y = 0; y < img.height() && y < mask.height(); ++y)
        for (int x = 0; x < img.width() && x < mask.width(); ++x)
            if (qGray(mask.pixel(x, y)) > 127) img.setPixel(x, y, 0);
    // The handle goes into the cursor table although the return type is HICON, which is why
    // DestroyIcon also looks there.
    if (info->fIcon == FALSE) {
        auto c = std::make_unique<Cursor>();
        c->image = img;
        c->hot = QPoint(int(info->xHotspot), int(info->yHotspot));
        return cursors().add(std::move(c));
    }
    auto icon = std::make_unique<Icon>();
    icon->image = img;
    return icons().add(std::move(icon));
}

HICON CopyIcon(HICON icon) {
    Icon* i = icons().get(icon);
    if (!i) return 0;
    auto copy = std::make_unique<Icon>();
    // QImage shares its pixels until one side changes, so this is cheap. The shared flag stays
    // false, so a copied system icon can be destroyed.
    copy->image = i->image;
    return icons().add(std::move(copy));
}

BOOL DestroyIcon(HICON icon) {
    Icon* i = icons().get(icon);
    if (!i) {
        // Cursors made by CreateIconIndirect are destroyed this way too.
        return cursors().get(icon) ? DestroyCursor(icon) : FALSE;
    }
    if (i->shared) return TRUE;
    return icons().destroy(icon);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH background, UINT flags) {
    Icon* i = icons().get(icon);
    if (!i) return FALSE;
    if (flags & DI_DEFAULTSIZE) width = height = 0;
    // A size of zero or less means the image's own size, which DrawIcon relies on.
    if (width <= 0) width = i->image.width();
    if (height <= 0) height = i->image.height();
    POINT pts[2] = {{x, y}, {x + width, y + height}};
    LPtoDP(dc, pts, 2);
    // QRect's second corner is inclusive, hence the -1: device x from 10 to 42 becomes 10 to 41,
    // still 32 pixels wide.
    QRect target(QPoint(pts[0].x, pts[0].y), QPoint(pts[1].x - 1, pts[1].y - 1));
    if (background) {
        // Filled before the image is drawn, in logical units, so the brush shows through the
        // transparent pixels.
        RECT r{x, y, x + width, y + height};
        FillRect(dc, &r, background);
    }
    QImage img = i->image;
    return PaintOnDC(dc, [&](QPainter& p) {
        // Only the mask bit without the image bit comes here. Other combinations draw the image
        // with its alpha.
        if ((flags & DI_NORMAL) == DI_MASK) {
            // The mask alone: black where the icon is opaque.
            QImage m(img.size(), QImage::Format_ARGB32);
            for (int yy = 0; yy < img.height(); ++yy)
                for (int xx = 0; xx < img.width(); ++xx)
                    m.setPixel(xx, yy, qAlpha(img.pixel(xx, yy)) ? 0xFF000000u : 0xFFFFFFFFu);
            p.drawImage(target, m);
        } else {
            p.drawImage(target, img);
        }
    });
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, 0, DI_NORMAL); }
