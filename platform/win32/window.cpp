// Window objects: the handle table, creation and destruction, wrapped Qt
// widgets, and the per-window values (GetWindowLong…).
#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "platform/win32/casefold.h"
#include "platform/win32/handles.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// Keeps the Win32 idea of a window on top of Qt widgets. A handle table owns the Window objects, a
// list keeps their creation order, and a property on each widget leads back to the handle.
// Creation registers the object, builds its frame and client widgets and then sends the creation
// messages; destruction sends its messages down the tree before the entry goes. A window procedure
// may destroy any window while it runs, so code here looks the handle up again after a message
// instead of trusting an earlier pointer. Widgets made by the program can be wrapped as foreign
// windows, which do not own their widget.
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr char kHwndProperty[] = "orvoHwnd";

// Owns the Window objects; pointers handed out elsewhere are borrowed and end with the table
// entry.
HandleTable<Window>& table() {
    static HandleTable<Window> t(HandleKind::Window);
    return t;
}

// Every live window in creation order (enumeration, FindWindow, z-order of
// children follows the widgets).
std::vector<HWND>& allWindows() {
    static std::vector<HWND> v;
    return v;
}

void forget(HWND hwnd) {
    auto& v = allWindows();
    v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
}

}  // namespace

// A QGuiApplication alone is not enough: widgets need a QApplication, so an instance of another
// type counts as failure.
bool EnsureWidgetsApplication() {
    if (!EnsureGuiApplication()) return false;
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Our own widgets are hidden and deleted. A foreign widget belongs to the program, so it only
// loses the handle property, and wrapping it again later makes a new window.
Window::~Window() {
    if (!foreign && frame) {
        frame->setProperty(kHwndProperty, QVariant());
        if (client) client->setProperty(kHwndProperty, QVariant());
        frame->hide();
        // Deleted later and not at once, because the window may be destroyed from inside one of
        // this widget's own event handlers.
        frame->deleteLater();
    } else if (foreign && frame) {
        frame->setProperty(kHwndProperty, QVariant());
    }
}

// Leaves the last error alone, for internal checks where a missing window is normal.
// GetWindowObject is the variant for API calls that must report it.
Window* FindWindowObject(HWND hwnd) { return table().get(hwnd); }

namespace {
std::atomic<uint64_t> lastChange{0};
}  // namespace

// fetch_add returns the old value, so the first serial is 1, and 0 means that nothing has changed
// yet. Relaxed order is enough for distinct, rising numbers; it does not order other memory
// between threads.
uint64_t NextChangeSerial() { return lastChange.fetch_add(1, std::memory_order_relaxed) + 1; }
uint64_t LatestChangeSerial() { return lastChange.load(std::memory_order_relaxed); }

// A window has room for one watcher, so a second call replaces the first. The window keeps the
// pointer, so target must stay valid until watching stops or the window is gone; it starts with
// the window's current serial.
void WatchWindowChanges(HWND hwnd, uint64_t* target) {
    Window* w = FindWindowObject(hwnd);
    if (!w || !target) return;
    w->alsoChanged = target;
    *target = w->changed;
}

// Clears only its own registration, so a watcher that was replaced and stops late does not cut off
// its successor.
void StopWatchingWindowChanges(HWND hwnd, const uint64_t* target) {
    Window* w = FindWindowObject(hwnd);
    if (w && w->alsoChanged == target) w->alsoChanged = nullptr;
}

Window* GetWindowObject(HWND hwnd) {
    Window* w = table().get(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Climbs from the widget to the nearest ancestor with a live handle, so a plain Qt child inside a
// window leads to that window. A property whose window is already gone is passed over.
HWND HwndFromWidget(const QWidget* widget) {
    for (const QWidget* p = widget; p; p = p->parentWidget()) {
        QVariant v = p->property(kHwndProperty);
        if (v.isValid()) {
            HWND h = HWND(v.toUInt());
            if (FindWindowObject(h)) return h;
        }
    }
    return 0;
}

QWidget* WidgetFromWindow(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    return w ? w->frame.data() : nullptr;
}

QWidget* ClientWidgetOf(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    return w ? w->client.data() : nullptr;
}

// Returns the widget's handle if it has a live one, otherwise wraps the widget as a foreign
// window. No creation messages are sent, as the widget already exists; frame and client are both
// the widget itself.
HWND WindowFromWidget(QWidget* widget) {
    if (!widget) return 0;
    QVariant v = widget->property(kHwndProperty);
    if (v.isValid() && FindWindowObject(HWND(v.toUInt()))) return HWND(v.toUInt());
    auto w = std::make_unique<Window>();
    // One class shared by the wrapped widgets and made at first use; it is not looked up through
    // FindClass.
    static std::shared_ptr<WindowClass> foreignClass = [] {
        auto c = std::make_shared<WindowClass>();
        c->name = u"OrvoQtWidget";
        c->proc = DefWindowProcW;
        c->unicode = true;
        return c;
    }();
    w->cls = foreignClass;
    w->proc = DefWindowProcW;
    w->unicode = true;
    w->foreign = true;
    w->created = true;
    w->style = widget->isWindow() ? (WS_POPUP | WS_CLIPCHILDREN) : (WS_CHILD | WS_CLIPCHILDREN);
    w->frame = widget;
    w->client = widget;
    w->text = widget->windowTitle().toStdU16String();
    // The table takes over the unique_ptr below, so the raw pointer is kept to finish the object
    // after the move.
    Window* raw = w.get();
    HWND h = table().add(std::move(w));
    if (!h) return 0;
    raw->hwnd = h;
    // The parent is the nearest ancestor that has a handle, and stays 0 when none has.
    if (!widget->isWindow()) raw->parent = HwndFromWidget(widget->parentWidget());
    widget->setProperty(kHwndProperty, QVariant(uint(h)));
    allWindows().push_back(h);
    // When destroyed is emitted the widget part of the object is already gone. The pointers are
    // cleared first so that DestroyWindow and the destructor do not touch it. The lookup covers a
    // window that was destroyed earlier.
    QObject::connect(widget, &QObject::destroyed, [h] {
        if (Window* fw = FindWindowObject(h)) {
            fw->frame = nullptr;
            fw->client = nullptr;
            DestroyWindow(h);
        }
    });
    return h;
}

// Returns direct children only, as a copy, so callers may destroy windows while they go through
// it.
std::vector<HWND> ChildrenOf(HWND hwnd) {
    std::vector<HWND> out;
    Window* w = FindWindowObject(hwnd);
    if (!w || !w->client) return out;
    // Widget order is the z-order (bottom first); windows without a widget last.
    for (QObject* o : w->client->children()) {
        auto* widget = qobject_cast<QWidget*>(o);
        if (!widget || widget->isWindow()) continue;
        QVariant v = widget->property(kHwndProperty);
        if (!v.isValid()) continue;
        HWND c = HWND(v.toUInt());
        Window* cw = FindWindowObject(c);
        if (cw && cw->parent == hwnd) out.push_back(c);
    }
    return out;
}

// Also a copy, in creation order. Foreign windows are left out, so enumeration, FindWindow and the
// search for owned windows do not see the program's own widgets.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    for (HWND h : allWindows()) {
        Window* w = FindWindowObject(h);
        if (w && IsTopLevel(w) && !w->foreign) out.push_back(h);
    }
    return out;
}

bool IsTopLevel(const Window* w) { return !(w->style & WS_CHILD); }

void ApplyTopLevelFlags(Window* w) {
    if (!w->frame || !IsTopLevel(w)) return;
    if (w->foreign) {
        // A program's window: only the topmost state is ours to change.
        bool top = (w->exStyle & WS_EX_TOPMOST) != 0;
        // Skipped when nothing would change, because changing the flag of a Qt window hides it and
        // may make its native window anew.
        if (!w->frame->isWindow() || w->frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == top) return;
        bool visible = !w->frame->isHidden();
        w->frame->setWindowFlag(Qt::WindowStaysOnTopHint, top);
        if (visible) w->frame->show();
        return;
    }
    // The flags are built afresh from the styles. WS_CAPTION consists of two bits, so the test
    // below compares with the whole mask; a pop-up with only WS_BORDER still counts as having no
    // caption.
    Qt::WindowFlags f = (w->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    // Pop-ups without a caption draw their own frame; captions come from Qt.
    if ((w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
    if (w->exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    if (w->frame->windowFlags() != f) {
        // setWindowFlags hides the widget, so its state is read before and a visible window is
        // shown again.
        bool visible = !w->frame->isHidden();
        w->frame->setWindowFlags(f);
        if (visible) w->frame->show();
    }
}

namespace {

// The arguments of both CreateWindowEx forms, with the strings in UTF-16. hasName keeps a null
// window name apart from an empty one, so the window procedure sees the same difference.
struct CreateArgs {
    DWORD exStyle;
    std::u16string className;
    std::u16string name;
    bool hasName;
    DWORD style;
    int x, y, cx, cy;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
    bool unicode;
};

// Sends WM_NCCREATE or WM_CREATE with a creation structure in the character set of the window's
// class, whichever form the caller used. The structure and its strings live only during the call,
// so a procedure must copy what it wants to keep. The style comes from the window, so WS_VISIBLE
// is not in it.
LRESULT sendCreate(Window* w, UINT message, const CreateArgs& a) {
    HWND h = w->hwnd;
    if (w->unicode) {
        CREATESTRUCTW cs{a.param,
                         a.instance,
                         a.menu,
                         a.parent,
                         a.cy,
                         a.cx,
                         a.y,
                         a.x,
                         LONG(w->style),
                         a.hasName ? a.name.c_str() : nullptr,
                         a.className.c_str(),
                         w->exStyle};
        return CallProcInternal(w->proc, true, h, message, 0, reinterpret_cast<LPARAM>(&cs), true);
    }
    // Named locals, because the structure points into them until the call returns.
    std::string name = AnsiFromWide(a.name), cls = AnsiFromWide(a.className);
    CREATESTRUCTA cs{a.param,     a.instance, a.menu, a.parent,       a.cy,
                     a.cx,        a.y,        a.x,    LONG(w->style), a.hasName ? name.c_str() : nullptr,
                     cls.c_str(), w->exStyle};
    return CallProcInternal(w->proc, false, h, message, 0, reinterpret_cast<LPARAM>(&cs), false);
}

// Checks the class and parent first, then registers the object, builds the widgets, places them
// and sends the messages. Nothing needs undoing before the object is in the table; from the
// messages on, a refusal goes through DestroyWindow. Returns 0 if the window does not survive its
// own creation.
HWND createWindow(CreateArgs a) {
    if (!EnsureWidgetsApplication()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    auto cls = FindClass(a.className, a.instance);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    Window* parent = nullptr;
    if (a.style & WS_CHILD) {
        if (!a.parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return 0;
        }
        // The child's frame is placed inside the parent's client widget, so a parent without one
        // cannot take children.
        parent = GetWindowObject(a.parent);
        if (!parent || !parent->client) return 0;
    } else if (a.parent && a.parent != HWND_MESSAGE) {
        parent = GetWindowObject(a.parent);
        if (!parent) return 0;
        // The owner of a top-level window is always a top-level window.
        while (parent && !IsTopLevel(parent)) parent = FindWindowObject(parent->parent);
    }

    auto obj = std::make_unique<Window>();
    Window* w = obj.get();
    w->cls = cls;
    w->proc = cls->proc;
    w->unicode = cls->unicode;
    // The window stays hidden until its creation messages are done; ShowWindow at the end uses the
    // caller's flag.
    w->style = a.style & ~WS_VISIBLE;
    // A window that is neither child nor pop-up is an overlapped one, which has a caption even if
    // the caller did not ask for it.
    if (!(a.style & (WS_CHILD | WS_POPUP))) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
    w->exStyle = a.exStyle;
    w->instance = a.instance;
    // The class's extra bytes, zeroed, which GetWindowLong and SetWindowLong reach with indices
    // from 0.
    w->extra.assign(size_t(cls->wndExtra), 0);
    w->vscroll.shown = (a.style & WS_VSCROLL) != 0;
    w->hscroll.shown = (a.style & WS_HSCROLL) != 0;
    // The menu argument has two meanings: a control id for a child, a menu handle for other
    // windows.
    if (a.style & WS_CHILD) {
        w->parent = a.parent;
        w->id = LONG_PTR(a.menu);
    } else {
        w->owner = parent ? parent->hwnd : 0;
        w->menu = a.menu;
    }
    HWND h = table().add(std::move(obj));
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // Set before the widgets are made and messages sent, since both need the handle.
    w->hwnd = h;
    allWindows().push_back(h);

    // Widgets: children live in the parent's client area; owned top-level
    // windows are Qt windows parented to their owner (kept above it).
    QWidget* qtParent = nullptr;
    Qt::WindowFlags flags;
    if (a.style & WS_CHILD) {
        qtParent = parent->client;
    } else {
        qtParent = parent ? parent->frame.data() : nullptr;
        flags = Qt::Window;
    }
    w->frame = MakeFrameWidget(w, qtParent, flags);
    // PaintFrame fills every pixel the client leaves: without this Qt would
    // repaint the parent (and siblings below) under each repaint of the window.
    w->frame->setAttribute(Qt::WA_OpaquePaintEvent);
    w->frame->setProperty(kHwndProperty, QVariant(uint(h)));
    // A class may supply its own client widget. Frame and client both carry the handle, so a
    // lookup from either finds this window.
    w->client = cls->makeClient ? cls->makeClient(w, w->frame) : MakeClientWidget(w, w->frame);
    w->client->setProperty(kHwndProperty, QVariant(uint(h)));
    ApplyTopLevelFlags(w);
    if (a.style & WS_DISABLED) w->frame->setEnabled(false);

    // Position: CW_USEDEFAULT only means something for top-level windows.
    int x = a.x, y = a.y, cx = a.cx, cy = a.cy;
    if (!(a.style & WS_CHILD)) {
        QRect avail = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1024, 768);
        // A default x replaces y as well, whatever y holds, and a default width replaces the
        // height. With 1920 x 1040 available the size becomes 1440 x 780.
        if (x == CW_USEDEFAULT) x = avail.x() + 40, y = avail.y() + 40;
        if (cx == CW_USEDEFAULT) cx = avail.width() * 3 / 4, cy = avail.height() * 3 / 4;
    } else {
        if (x == CW_USEDEFAULT) x = 0, y = 0;
        if (cx == CW_USEDEFAULT) cx = 0, cy = 0;
    }
    w->frame->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    // Win32 sizes include the frame, while setGeometry sets the area inside it. For windows whose
    // caption comes from Qt, the size asked for is therefore kept as the outer size.
    if (IsTopLevel(w) && !(w->frame->windowFlags() & Qt::FramelessWindowHint))
        w->wantOuter = QSize(std::max(cx, 0), std::max(cy, 0));
    LayoutWindow(h);  // no WM_SIZE yet: WM_CREATE has not run

    // The procedure is told the real owner: a child passed as owner has been replaced by its
    // top-level window, and HWND_MESSAGE by 0.
    a.parent = a.style & WS_CHILD ? a.parent : (w->owner);
    // The two messages refuse in different ways: WM_NCCREATE by returning 0, WM_CREATE by
    // returning -1.
    if (!sendCreate(w, WM_NCCREATE, a)) {
        DestroyWindow(h);
        return 0;
    }
    // The procedure may have destroyed the window during the message, so w is fetched again before
    // use.
    if (!(w = FindWindowObject(h))) return 0;
    if (sendCreate(w, WM_CREATE, a) == -1) {
        DestroyWindow(h);
        return 0;
    }
    if (!(w = FindWindowObject(h))) return 0;
    w->created = true;
    // Copied before the message, since a WM_SIZE handler may destroy the window and w with it.
    QSize cs = w->clientSize;
    SendMessageInternal(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(cs.width()), WORD(cs.height())), true);
    NotifyMove(h);
    if (!FindWindowObject(h)) return 0;
    if (a.style & WS_VISIBLE) {
        // When both styles are given, maximized wins over minimized.
        int cmd = (a.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (a.style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
        ShowWindow(h, cmd);
    }
    return FindWindowObject(h) ? h : 0;
}

// WM_DESTROY to the window, then the subtree; WM_NCDESTROY after the children.
void destroyTree(HWND h) {
    if (!FindWindowObject(h)) return;
    SendMessageInternal(h, WM_DESTROY, 0, 0, true);
    // Goes through a copy of the children. Marking each one first makes a DestroyWindow call for
    // it, from a handler further down, return early once its creation is complete.
    for (HWND c : ChildrenOf(h)) {
        if (Window* cw = FindWindowObject(c)) cw->destroying = true;
        destroyTree(c);
    }
    SendMessageInternal(h, WM_NCDESTROY, 0, 0, true);
    // Looked up again after the messages. Timers, queued messages, device contexts and scroll bars
    // go while the object still exists; removing the queued messages keeps them from arriving for
    // a dead handle.
    if (Window* w = FindWindowObject(h)) {
        KillWindowTimers(h);
        RemovePostedMessages([h](const MSG& m) { return m.hwnd == h; });
        ReleaseWindowDCs(w);
        DestroyScrollBars(w);
    }
    forget(h);
    // The entry goes last, so the procedure can use the handle up to and including WM_NCDESTROY.
    table().destroy(h);
}

}  // namespace
}  // namespace orvo

using namespace orvo;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    CreateArgs a{exStyle,
                 ClassNameFromArg(className),
                 WideFromAnsi(windowName),
                 windowName != nullptr,
                 style,
                 x,
                 y,
                 width,
                 height,
                 parent,
                 menu,
                 instance,
                 param,
                 false};
    // An empty name means the argument did not give a usable class name, so the call fails before
    // a window exists.
    if (a.className.empty()) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), HWND(0);
    return createWindow(std::move(a));
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    CreateArgs a{exStyle,
                 ClassNameFromArgW(className),
                 windowName ? std::u16string(windowName) : std::u16string(),
                 windowName != nullptr,
                 style,
                 x,
                 y,
                 width,
                 height,
                 parent,
                 menu,
                 instance,
                 param,
                 true};
    if (a.className.empty()) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), HWND(0);
    return createWindow(std::move(a));
}

// Destroys owned windows, then hides the window, drops its input state and takes down the tree.
// The hiding comes before the messages, so the user does not see the children disappear one by
// one.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    // Catches a second call for the same window, for instance from its WM_DESTROY handler, which
    // would otherwise send the messages again.
    if (w->destroying && w->created) return TRUE;  // already on its way
    w->destroying = true;
    // Owned windows go first, as on Windows.
    for (HWND t : TopLevelWindows())
        if (Window* tw = FindWindowObject(t); tw && tw->owner == hwnd) DestroyWindow(t);
    // The procedures of owned windows may have destroyed this one too; it is gone, so that counts
    // as success.
    if (!(w = FindWindowObject(hwnd))) return TRUE;
    if (w->frame && !w->foreign) w->frame->hide();
    ForgetWindowInput(hwnd);
    destroyTree(hwnd);
    return TRUE;
}

// ---- Window values ----------------------------------------------------------

namespace {

// The negative index is refused before the cast to size_t. With 8 extra bytes, index 4 works for a
// 4-byte value but not for an 8-byte one.
bool extraRange(const Window* w, int index, size_t size) {
    if (index < 0 || size_t(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

// Serves the Long and LongPtr calls; size is the width of the caller's value and matters for the
// extra bytes and the window procedure. Because 0 is also a valid value, failure shows only in the
// last error.
LONG_PTR getLong(HWND hwnd, int index, size_t size) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: {
        // Visibility and enabling are read from the widget, which holds their current state, and
        // not from the stored style bits.
        DWORD s = w->style & ~(WS_VISIBLE | WS_DISABLED);
        if (w->frame && !w->frame->isHidden()) s |= WS_VISIBLE;
        if (w->frame && !w->frame->isEnabled()) s |= WS_DISABLED;
        return LONG_PTR(LONG(s));
    }
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    case GWLP_HINSTANCE: return LONG_PTR(w->instance);
    case GWLP_HWNDPARENT: return LONG_PTR(w->parent ? w->parent : w->owner);
    case GWLP_WNDPROC:
        // A value narrower than a pointer cannot hold the procedure's address, so the request ends
        // as an invalid index instead of returning a cut pointer.
        if (size < sizeof(LONG_PTR)) break;
        return reinterpret_cast<LONG_PTR>(w->proc);
    default:
        if (index >= 0) {
            if (!extraRange(w, index, size)) return 0;
            if (size == sizeof(LONG)) {
                LONG v;
                // Copied byte by byte because the index need not be aligned for the type.
                std::memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
            LONG_PTR v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, size_t size, bool unicode) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    // The old value may be 0, just like the failure result. Clearing the error first lets the
    // caller tell the two apart.
    SetLastError(0);
    switch (index) {
    case GWL_STYLE:
        old = getLong(hwnd, index, size);
        // Visibility and enabling go through ShowWindow/EnableWindow; the
        // frame follows at the next SWP_FRAMECHANGED or resize, as on Windows.
        w->style = (DWORD(value) & ~(WS_VISIBLE | WS_DISABLED)) | (w->style & (WS_VISIBLE | WS_DISABLED));
        // Classes that make their own client widget, and foreign windows, do not have their scroll
        // bars switched by these style bits.
        if (!w->cls->makeClient && !w->foreign) {
            w->vscroll.shown = (w->style & WS_VSCROLL) != 0;
            w->hscroll.shown = (w->style & WS_HSCROLL) != 0;
        }
        return old;
    case GWL_EXSTYLE:
        old = LONG(w->exStyle);
        w->exStyle = DWORD(value);
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        // A 32-bit call stores the value sign-extended, so -1 reads back as -1 through the
        // pointer-sized call too.
        w->userData = size == sizeof(LONG) ? LONG_PTR(LONG(value)) : value;
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_HINSTANCE:
        old = LONG_PTR(w->instance);
        w->instance = HINSTANCE(value);
        return old;
    case GWLP_WNDPROC:
        if (size < sizeof(LONG_PTR)) break;
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // The old procedure is noted with the flag it had, so this must come before w->unicode
        // changes.
        NoteProcCharset(w->proc, w->unicode);
        w->proc = reinterpret_cast<WNDPROC>(value);
        // The form of the call decides: the A form makes the window an ANSI one, the W form a
        // Unicode one.
        w->unicode = unicode;
        NoteProcCharset(w->proc, unicode);
        return old;
    default:
        if (index >= 0) {
            if (!extraRange(w, index, size)) return 0;
            old = getLong(hwnd, index, size);
            if (size == sizeof(LONG)) {
                LONG v = LONG(value);
                std::memcpy(w->extra.data() + index, &v, sizeof v);
            } else {
                std::memcpy(w->extra.data() + index, &value, sizeof value);
            }
            return old;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

}  // namespace

LONG GetWindowLongA(HWND h, int i) { return LONG(getLong(h, i, sizeof(LONG))); }
LONG GetWindowLongW(HWND h, int i) { return LONG(getLong(h, i, sizeof(LONG))); }
// A and W differ only in the last argument, which matters only when the window procedure is
// replaced. The reading calls are the same in both forms.
LONG SetWindowLongA(HWND h, int i, LONG v) { return LONG(setLong(h, i, v, sizeof(LONG), false)); }
LONG SetWindowLongW(HWND h, int i, LONG v) { return LONG(setLong(h, i, v, sizeof(LONG), true)); }
LONG_PTR GetWindowLongPtrA(HWND h, int i) { return getLong(h, i, sizeof(LONG_PTR)); }
LONG_PTR GetWindowLongPtrW(HWND h, int i) { return getLong(h, i, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND h, int i, LONG_PTR v) { return setLong(h, i, v, sizeof(LONG_PTR), false); }
LONG_PTR SetWindowLongPtrW(HWND h, int i, LONG_PTR v) { return setLong(h, i, v, sizeof(LONG_PTR), true); }

// Made at the first call and kept. It is not added to the list of windows, so enumeration and
// FindWindow do not return it.
HWND GetDesktopWindow() {
    // A widget-less stand-in whose rectangles are the primary screen's.
    static HWND desktop = [] {
        auto w = std::make_unique<Window>();
        auto cls = std::make_shared<WindowClass>();
        cls->name = u"#32769";
        cls->proc = DefWindowProcW;
        cls->unicode = true;
        w->cls = cls;
        w->proc = DefWindowProcW;
        w->unicode = true;
        w->foreign = true;
        w->created = true;
        w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        Window* raw = w.get();
        HWND h = table().add(std::move(w));
        raw->hwnd = h;
        return h;
    }();
    return desktop;
}

BOOL IsWindow(HWND hwnd) { return FindWindowObject(hwnd) != nullptr; }

BOOL IsWindowUnicode(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w && w->unicode;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    // Goes through a copy and checks each handle again, because the callback may destroy windows
    // that are still to come.
    for (HWND h : TopLevelWindows())
        if (FindWindowObject(h) && !proc(h, param)) break;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (!proc || !GetWindowObject(parent)) return FALSE;
    // All descendants, depth first, as Windows enumerates them.
    std::function<bool(HWND)> walk = [&](HWND p) {
        for (HWND c : ChildrenOf(p)) {
            if (!FindWindowObject(c)) continue;
            if (!proc(c, param)) return false;
            if (!walk(c)) return false;
        }
        return true;
    };
    walk(parent);
    return TRUE;
}

namespace {
template <class Match>
HWND findTop(Match match) {
    for (HWND h : TopLevelWindows())
        if (Window* w = FindWindowObject(h); w && match(w)) return h;
    return 0;
}
}  // namespace

// A null class or window name matches everything. Class names are compared without regard to case,
// window text exactly, and the oldest matching top-level window wins.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::u16string cls = className ? ClassNameFromArgW(className) : std::u16string();
    if (className && cls.empty()) return 0;
    return findTop([&](Window* w) {
        if (className && FoldCase(w->cls->name) != FoldCase(cls)) return false;
        if (windowName && w->text != windowName) return false;
        return true;
    });
}

// Null arguments stay null after the conversion; an empty string would instead match only windows
// without text.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    std::u16string cls = className ? ClassNameFromArg(className) : std::u16string();
    std::u16string name = WideFromAnsi(windowName);
    return FindWindowW(className ? cls.c_str() : nullptr, windowName ? name.c_str() : nullptr);
}

// Searches direct children only and returns the first match in widget order, the bottom one if
// several share an id.
HWND GetDlgItem(HWND parent, int id) {
    if (!GetWindowObject(parent)) return 0;
    for (HWND c : ChildrenOf(parent))
        if (Window* w = FindWindowObject(c); w && LONG(w->id) == id) return c;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// A top-level window has a menu and no control id, so it gives 0.
int GetDlgCtrlID(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w && !IsTopLevel(w) ? int(w->id) : 0;
}

// Also gives 0 when there is no such control; GetDlgItem has then set the last error.
LRESULT SendDlgItemMessageA(HWND parent, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(parent, id);
    return c ? SendMessageA(c, message, wParam, lParam) : 0;
}
