#include "platform/forms/Form.h"

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/forms/ControlRef.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/MDIForm.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/activation.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"

namespace orvo::forms {

namespace {

std::vector<Form*>& loadedForms() {
    static std::vector<Form*> forms;
    return forms;
}

Form*& activeForm() {
    static Form* form = nullptr;
    return form;
}

// The modal forms shown now, the innermost last.
std::vector<Form*>& modalForms() {
    static std::vector<Form*> forms;
    return forms;
}

// The form's client: controls live here; mouse and paint on the bare form go to the form.
class FormClient : public QWidget {
public:
    explicit FormClient(Form* form, QWidget* parent) : QWidget(parent), form_(form) {
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);  // the form hears moves over its bare area with no button down too
    }
    // The form unloaded: the widget goes later, and what reaches it until then
    // (the release of the key that closed the form, say) is dropped.
    void Forget() { form_ = nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override { mouse(e, 0); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, 1); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, 2); }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (form_) FormEvents::DblClick(*form_);
    }
    void paintEvent(QPaintEvent* e) override {
        QWidget::paintEvent(e);
        if (form_) form_->NotePainted();
    }
    void resizeEvent(QResizeEvent*) override {
        if (form_) form_->NoteResized();
    }
    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }

private:
    void mouse(QMouseEvent* e, int kind) {
        if (!form_) return;
        float x = float(form_->TwipsToUnitsX(PixelsToTwipsX(int(e->position().x())), true));
        float y = float(form_->TwipsToUnitsY(PixelsToTwipsY(int(e->position().y())), true));
        int16_t shift = ShiftOf(int(e->modifiers()));
        if (kind == 0) FormEvents::MouseDown(*form_, ButtonOf(int(e->button())), shift, x, y);
        if (kind == 1) FormEvents::MouseMove(*form_, ButtonOf(int(e->buttons())), shift, x, y);
        if (kind == 2) {
            FormEvents::MouseUp(*form_, ButtonOf(int(e->button())), shift, x, y);
            if (form_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
                FormEvents::Click(*form_);
        }
    }
    // Keys reach the form itself when no control has the focus.
    void key(QKeyEvent* e, bool down) {
        if (!form_ || KeyPreviewedBelow(this)) return;
        // (a handler that unloads the form leaves it alive until the event is over)
        Form& form = *form_;
        int16_t shift = ShiftOf(int(e->modifiers()));
        int16_t code = int16_t(orvo::VirtualKeyFromQt(e->key(), e->modifiers()));
        bool preview = form.KeyPreview();
        form.KeyPreview(true);
        if (code) code = down ? form.PreviewKeyDown(code, shift) : form.PreviewKeyUp(code, shift);
        if (form_ && down && !e->text().isEmpty() && e->text()[0].unicode() >= 8) {
            String typed = FromUtf8(e->text().toStdString());
            if (!typed.empty()) form.PreviewKeyPress(int16_t(Asc(typed)));
        }
        form.KeyPreview(preview);
    }
    Form* form_;
};

class FormWindow : public QWidget {
public:
    explicit FormWindow(Form* form) : QWidget(nullptr), form_(form) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        // The form decides (QueryUnload / Unload); the window goes with the unload.
        e->ignore();
        if (form_) form_->CloseRequested();
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::ActivationChange && isActiveWindow() && !isEnabled() && !modalForms().empty()) {
            // A click on a window a modal one keeps disabled brings the modal
            // window back to the front and the keyboard to it, as the system does.
            QPointer<QWidget> modal = modalForms().back()->Window();
            if (modal && modal != this)
                QTimer::singleShot(0, modal, [modal] {
                    if (!modal || !modal->isVisible()) return;
                    modal->raise();
                    modal->activateWindow();
                });
        } else if (e->type() == QEvent::ActivationChange && isActiveWindow() && form_) {
            form_->NoteActivated();
        }
        QWidget::changeEvent(e);
    }

    bool event(QEvent* e) override {
        const bool done = QWidget::event(e);
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
            if (pendingAt || pendingSize) QTimer::singleShot(0, this, [this] { PlaceOnceFramed(); });
            break;
        default: break;
        }
        return done;
    }

public:
    // A place and size asked for before the window manager framed the window
    // (the first window of the process has no frame to go by) were applied
    // as the window's own; they are applied again as the frame once it is known.
    void PlaceOnceFramed();

    Form* form_;
    std::optional<QPoint> pendingAt;
    std::optional<QSize> pendingSize;
};

Qt::WindowFlags flagsFor(int border, bool controlBox, bool minButton, bool maxButton, bool topMost, bool taskbar,
                         bool owned) {
    Qt::WindowFlags f = Qt::Window;
    switch (border) {
    case vbBSNone: f |= Qt::FramelessWindowHint; break;
    case vbFixedToolWindow:
    case vbSizableToolWindow: f = Qt::Tool; break;
    case vbFixedDialog: f = Qt::Dialog; break;
    default: break;
    }
    if (border != vbBSNone) {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (controlBox) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        bool canMinMax = border == vbFixedSingle || border == vbSizable;
        if (controlBox && canMinMax && minButton) f |= Qt::WindowMinimizeButtonHint;
        if (controlBox && canMinMax && maxButton) f |= Qt::WindowMaximizeButtonHint;
    }
    // (not in the task bar: the window manager's state, KeepOutOfTaskbar; a tool
    // window would be one the window manager passes over as it hands the focus on)
    (void)taskbar;
    (void)owned;
    if (topMost) f |= Qt::WindowStaysOnTopHint;
    return f;
}

// The X connection where the application runs on X; null elsewhere (offscreen).
xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Out of task bars and pagers: the window manager's state, set on the window
// before it maps (Qt keeps the states it finds there when it maps a window).
void KeepOutOfTaskbar(QWidget* w) {
    xcb_connection_t* c = xConnection();
    if (!c || !w->isWindow()) return;
    const xcb_atom_t states[2] = {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                  internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->winId()), internAtom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(c);
}

// A modal window stays above the window it belongs to: its owner's, else
// the active form's (an MDI child's frame), never a hidden helper window.
// Returns that window (null when there is none).
QWidget* OwnByActiveWindow(QWidget* w, Form* owner) {
    Form* by = owner ? owner : activeForm();
    QWidget* top = by && by->Loaded() && by->Window() ? by->Window()->window() : nullptr;
    if (!top || top == w || !top->isVisible()) top = QApplication::activeWindow();
    if (!top || top == w || !w->isWindow()) return nullptr;
    // (set even where the window is its owner's child: one made native before
    // it was given its owner keeps the helper window otherwise)
    w->winId();
    if (QWindow* handle = w->windowHandle(); handle && top->windowHandle())
        handle->setTransientParent(top->windowHandle());
    return top;
}

// An MDI child's place and size are its frame's in the MDI area.
QMdiSubWindow* subWindowOf(QWidget* w) { return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; }

xcb_atom_t frameExtentsAtom(xcb_connection_t* c) {
    static const xcb_atom_t atom = internAtom(c, "_NET_FRAME_EXTENTS");
    return atom;
}

// The frame the window manager says it gave a shown window; null where it
// says none. Qt reads it when the window is configured: a frame given after
// that (the first window of the process, the window manager slow on a busy
// machine) Qt never learns, and its frame stays the window itself.
QMargins xFrameExtents(QWidget* w) {
    xcb_connection_t* c = xConnection();
    if (!c || !w->testAttribute(Qt::WA_WState_Created) || !w->internalWinId()) return {};
    const xcb_atom_t atom = frameExtentsAtom(c);
    if (atom == XCB_ATOM_NONE) return {};
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w->internalWinId()), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QMargins m;
    if (r && r->type == XCB_ATOM_CARDINAL && r->format == 32 && xcb_get_property_value_length(r) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));  // left, right, top, bottom
        m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(r);
    return m;
}

// The window manager's frame of a top-level window: known once it framed
// the window; before that (a window made but not shown yet), the frame the
// last framed window had, so that a place and size stored as a frame come
// back as the same frame.
QMargins& lastFrameMargins() {
    static QMargins m;
    return m;
}
QMargins frameMarginsOf(QWidget* w, bool* estimated = nullptr) {
    if (estimated) *estimated = false;
    if (!w || !w->isWindow() || (w->windowFlags() & Qt::FramelessWindowHint)) return {};
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    QMargins m;
    if (frame != inner)
        m = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom());
    else if (w->isVisible()) m = xFrameExtents(w);
    if (!m.isNull() && !w->isMaximized() && !w->isFullScreen()) lastFrameMargins() = m;
    if (!m.isNull() || w->isVisible()) return m;
    if (estimated) *estimated = !lastFrameMargins().isNull();
    return lastFrameMargins();
}

// Puts a window's frame, m, at p. A window made is moved by its client:
// Qt moves a window by the frame it knows, which is none before the window
// manager framed the window, or when it framed it after Qt last looked. A
// window not made yet Qt places by its frame itself.
void moveFrameTo(QWidget* w, QPoint p, QMargins m) {
    if (!w->testAttribute(Qt::WA_WState_Created)) {
        w->move(p);
        return;
    }
    w->move(p + QPoint(m.left(), m.top()) - (w->geometry().topLeft() - w->pos()));
}

void FormWindow::PlaceOnceFramed() {
    if (!pendingAt && !pendingSize) return;
    // (a maximized window gets its normal place when it leaves that state)
    if (!isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    const QMargins m = frameMarginsOf(this);
    if (m.isNull()) return;
    const std::optional<QPoint> at = std::exchange(pendingAt, std::nullopt);
    const std::optional<QSize> size = std::exchange(pendingSize, std::nullopt);
    if (size) {
        const QSize inner = size->shrunkBy(m).expandedTo(QSize(0, 0));
        if (minimumSize() == maximumSize()) setFixedSize(inner);
        else resize(inner);
    }
    if (at) moveFrameTo(this, *at, m);
}

// A frame the window manager gives after Qt configured the window comes as
// a change of its frame extents: what was asked as the frame is placed again
// then (the window's own events may all have passed).
class FrameExtentsWatch final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        xcb_connection_t* c = xConnection();
        if (!c || p->atom != frameExtentsAtom(c)) return false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* fw = dynamic_cast<FormWindow*>(top);
            if (!fw || fw->internalWinId() != WId(p->window)) continue;
            // After Qt has taken the event in.
            QTimer::singleShot(0, fw, [fw] { fw->PlaceOnceFramed(); });  // (none if fw goes first)
            break;
        }
        return false;
    }
};
void WatchFrameExtents() {
    static bool installed = false;
    if (installed || !qApp || !xConnection()) return;
    static FrameExtentsWatch watch;
    qApp->installNativeEventFilter(&watch);
    installed = true;
}

QRect frameRectOf(QWidget* w) {
    if (QMdiSubWindow* sub = subWindowOf(w)) return sub->geometry();
    bool estimated = false;
    const QMargins m = frameMarginsOf(w, &estimated);
    // Qt keeps the place given to a window not made yet as its frame's.
    if (estimated && !w->testAttribute(Qt::WA_WState_Created)) return QRect(w->pos(), w->size().grownBy(m));
    // (not Qt's frame geometry: Qt may not know the frame yet)
    return w->geometry().marginsAdded(m);
}

// The frame's place and size, as asked where the window waits for its frame
// to be placed.
QRect placedRectOf(FormWindow* w) {
    QRect r = frameRectOf(w);
    if (w->pendingAt) r.moveTopLeft(*w->pendingAt);
    if (w->pendingSize) r.setSize(*w->pendingSize);
    return r;
}

// The caption of a form whose design gives none: the program's title, which
// window lists and the task switcher show, rather than the form's internal
// name (that only where the program has no title).
String UntitledCaption(const String& formName) { return App().Title.empty() ? formName : App().Title; }

}  // namespace

constexpr int kStyleCacheKilobytes = 2048;

struct Form::Impl {
    QPointer<FormWindow> window;
    QPointer<QWidget> client;
    QPointer<QMenuBar> menuBar;
    std::vector<std::unique_ptr<Control>> controls;
    // Folded name -> its controls in creation order: handlers look controls up
    // by name at every step, and a viewer holds hundreds.
    std::unordered_map<String, std::vector<Control*>> byName;
    std::vector<ControlRefBase*> refs;
    std::map<String, const ControlDesign*> arrayTemplates;  // folded name -> lowest design element
    QEventLoop* modalLoop = nullptr;
    std::vector<QPointer<QWidget>> disabledByModal;
    QPointer<QWidget> modalOwnerWindow;  // in front and active again when the modal form goes
    std::shared_ptr<Form> keepAlive;
    Form* owner = nullptr;
    Form* previousActive = nullptr;
    Control* defaultButton = nullptr;
    Control* cancelButton = nullptr;
    bool resizedOnce = false;
};

// ---- FormEvents ----
void FormEvents::MouseDown(Form& f, int16_t b, int16_t s, float x, float y) {
    RunHandler([&] { f.Form_MouseDown(b, s, x, y); });
}
void FormEvents::MouseMove(Form& f, int16_t b, int16_t s, float x, float y) {
    RunHandler([&] { f.Form_MouseMove(b, s, x, y); });
}
void FormEvents::MouseUp(Form& f, int16_t b, int16_t s, float x, float y) {
    RunHandler([&] { f.Form_MouseUp(b, s, x, y); });
}
void FormEvents::Click(Form& f) {
    RunHandler([&] { f.Form_Click(); });
}
void FormEvents::DblClick(Form& f) {
    RunHandler([&] { f.Form_DblClick(); });
}
void FormEvents::DragDrop(Form& f, Control& src, float x, float y) {
    RunHandler([&] { f.Form_DragDrop(src, x, y); });
}
void FormEvents::DragOver(Form& f, Control& src, float x, float y, int16_t st) {
    RunHandler([&] { f.Form_DragOver(src, x, y, st); });
}

std::vector<Form*> Forms() { return loadedForms(); }
Form* ActiveForm() { return activeForm(); }

Form::Form(FormDesign design) : design_(std::move(design)), impl_(std::make_unique<Impl>()) {
    orvo::EnsureGuiApplication();
    // The style caches its drawings of controls per palette, and every new
    // form's coloured controls bring palettes of their own: the cache only
    // fills up to its limit. A small limit keeps a long session flat sooner.
    static const bool styleCacheLimited = [] {
        QPixmapCache::setCacheLimit(kStyleCacheKilobytes);
        return true;
    }();
    (void)styleCacheLimited;
    caption_ = UntitledCaption(design_.name);
    for (const Property& p : design_.props) ApplyFormProperty(p);
}

Form::~Form() {
    if (activeForm() == this) activeForm() = nullptr;
    auto& list = loadedForms();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (Form* f : list)
        if (f->impl_->owner == this) f->impl_->owner = nullptr;
    DestroyWindow();
}

void Form::RegisterRef(ControlRefBase* ref) { impl_->refs.push_back(ref); }
void Form::UnregisterRef(ControlRefBase* ref) {
    auto& refs = impl_->refs;
    refs.erase(std::remove(refs.begin(), refs.end(), ref), refs.end());
}

void Form::RaiseInitialize() {
    if (initialized_) return;
    initialized_ = true;
    RunHandler([&] { Form_Initialize(); });
}

void Form::RaiseTerminate() {
    if (terminated_ || !initialized_) return;
    terminated_ = true;
    RunHandler([&] { Form_Terminate(); });
}

void Form::ApplyFormProperty(const Property& p) {
    String n = UCase(p.name);
    const Value& v = p.value;
    if (n == u"CAPTION") caption_ = v.AsString();
    else if (n == u"TAG") tag_ = v.AsString();
    else if (n == u"KEYPREVIEW") keyPreview_ = v.AsBool();
    else if (n == u"BORDERSTYLE") borderStyle_ = int(v.AsLong());
    else if (n == u"CONTROLBOX") controlBox_ = v.AsBool();
    else if (n == u"MINBUTTON") minButton_ = v.AsBool();
    else if (n == u"MAXBUTTON") maxButton_ = v.AsBool();
    else if (n == u"SHOWINTASKBAR") showInTaskbar_ = v.AsBool();
    else if (n == u"TOPMOST") topMost_ = v.AsBool();
    else if (n == u"MDICHILD") mdiChild_ = v.AsBool();
    else if (n == u"STARTUPPOSITION") startUpPosition_ = int(v.AsLong());
    else if (n == u"WINDOWSTATE") windowState_ = int(v.AsLong());
    else if (n == u"SCALEMODE") scale_.mode = int(v.AsLong());
    else if (n == u"BACKCOLOR") backColor_ = OLE_COLOR(uint32_t(v.AsLong()));
    else if (n == u"FORECOLOR") foreColor_ = OLE_COLOR(uint32_t(v.AsLong()));
    else if (n == u"MOUSEPOINTER") mousePointer_ = int(v.AsLong());
    else if (n == u"ENABLED") enabled_ = v.AsBool();
    else if (n == u"LEFT") left_ = v.AsDouble(), positioned_ = true;
    else if (n == u"TOP") top_ = v.AsDouble(), positioned_ = true;
    else if (n == u"FONTNAME") font_.Name = v.AsString();
    else if (n == u"FONTSIZE") font_.Size = float(v.AsDouble());
    else if (n == u"FONTBOLD") font_.Bold = v.AsBool(), font_.Weight = font_.Bold ? 700 : 400;
    else Raise(errNoSuchMember, design_.name + u"." + p.name);
}

void Form::CreateWindow() {
    auto* window = new FormWindow(this);
    WatchFrameExtents();
    TagFormWidget(window, this);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* client = new FormClient(this, window);
    layout->addWidget(client);
    impl_->window = window;
    impl_->client = client;
    window->resize(TwipsToPixelsX(design_.width), TwipsToPixelsY(design_.height));
    client->resize(window->size());
}

QWidget* Form::Window() const { return impl_->window; }
QWidget* Form::ClientWidget() const { return impl_->client; }
// Made when the first menu needs it: most forms (every hosted control's) have none.
QWidget* Form::MenuBarWidget() const {
    if (!impl_->menuBar && impl_->window) {
        auto* bar = new QMenuBar(impl_->window);
        bar->setNativeMenuBar(false);
        bar->hide();  // shown once a visible top-level menu is on it
        if (auto* layout = qobject_cast<QVBoxLayout*>(impl_->window->layout())) layout->setMenuBar(bar);
        impl_->menuBar = bar;
    }
    return impl_->menuBar;
}

void Form::Load() {
    if (loaded_ || loading_) return;
    Prepare();            // the window and controls, unless made ahead
    if (loaded_) return;  // Initialize loaded it
    loading_ = true;
    prepared_ = false;
    loaded_ = true;
    loadedForms().push_back(this);
    impl_->keepAlive = weak_from_this().lock();
    RebuildTabOrder();
    LayoutAligned();
    RunHandler([&] { Form_Load(); });
    loading_ = false;
}

void Form::Prepare() {
    if (loaded_ || loading_ || prepared_) return;
    RaiseInitialize();
    if (loaded_ || prepared_) return;
    loading_ = true;
    try {
        MakeWindowAndControls();
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
    prepared_ = true;
}

void Form::PrepareShow() {
    QWidget* w = impl_->window;
    if (!w) return;
    if (w->isWindow()) (void)w->winId();  // a child (an MDI form's) stays without one
    QAccessible::queryAccessibleInterface(w);
    for (QWidget* child : w->findChildren<QWidget*>()) QAccessible::queryAccessibleInterface(child);
}

void Form::MakeWindowAndControls() {
    caption_ = UntitledCaption(design_.name);
    for (const Property& p : design_.props) ApplyFormProperty(p);
    CreateWindow();
    QWidget* w = impl_->window;
    w->setWindowTitle(QString::fromStdU16String(caption_));
    w->setWindowFlags(flagsFor(borderStyle_, controlBox_, minButton_, maxButton_, topMost_, showInTaskbar_, false));
    if (borderStyle_ != vbSizable && borderStyle_ != vbSizableToolWindow) w->setFixedSize(w->size());
    BackColor(backColor_);
    Font(font_);
    MousePointer(mousePointer_);
    w->setEnabled(enabled_);
    ++controlsSerial_;
    try {
        CreateControls();
    } catch (...) {
        DestroyWindow();
        throw;
    }
}

void Form::CreateControls() {
    for (const ControlDesign& d : design_.controls) {
        CreateControl(d, nullptr);
        if (d.index >= 0) {
            const ControlDesign*& t = impl_->arrayTemplates[UCase(d.name)];
            if (!t || d.index < t->index) t = &d;
        }
    }
    for (ControlRefBase* ref : impl_->refs)
        if (auto named = impl_->byName.find(UCase(ref->Name())); named != impl_->byName.end())
            for (Control* c : named->second) ref->Wire(*c);
}

Control& Form::CreateControl(const ControlDesign& d, ContainerBase* where) {
    if (!d.make) Raise(errInvalidCall, design_.name + u"." + d.name);
    std::unique_ptr<Control> c = d.make();
    Menu* asMenu = dynamic_cast<Menu*>(c.get());
    ContainerBase& container = asMenu ? *this : where ? *where : ContainerNamed(d.container);
    if (auto* menu = asMenu) {
        Menu* parent = nullptr;
        if (!d.container.empty()) {
            parent = dynamic_cast<Menu*>(&ContainerControlNamed(d.container));
            if (!parent) Raise(errTypeMismatch, d.container);
        }
        menu->SetParentMenu(parent);
    }
    c->SetTwips(d.left, d.top, d.width, d.height);
    c->tabIndex_ = int(impl_->controls.size());
    for (const Property& p : d.props)
        if (c->ShapesWidget(p.name)) c->SetProperty(p.name, p.value);
    c->Attach(*this, container, d.name, d.index);
    Control& ref = *c;
    impl_->controls.push_back(std::move(c));
    impl_->byName[ref.FoldedName()].push_back(&ref);
    for (const Property& p : d.props) ref.SetProperty(p.name, p.value);
    return ref;
}

Control& Form::ContainerControlNamed(const String& spec) {
    String name = spec;
    int index = -1;
    size_t open = spec.find(u'(');
    if (open != String::npos) {
        name = spec.substr(0, open);
        index = int(Val(spec.substr(open + 1)));
    }
    Control* c = Find(name, index);
    if (!c) Raise(errNoControlArrayElement, spec);
    return *c;
}

ContainerBase& Form::ContainerNamed(const String& spec) {
    if (spec.empty()) return *this;
    auto* container = dynamic_cast<ContainerBase*>(&ContainerControlNamed(spec));
    if (!container) Raise(errTypeMismatch, spec);
    return *container;
}

void Form::DestroyWindow() {
    // A handler (this form's or one waiting in a modal box) may still hold
    // the controls: they go quiet now and are destroyed after it returns.
    auto controls = std::make_shared<std::vector<std::unique_ptr<Control>>>(std::move(impl_->controls));
    impl_->controls.clear();
    impl_->byName.clear();
    ++controlsSerial_;
    // Either way they are out of reach before the window hides (a box losing
    // the focus then must not validate).
    if (InEventHandler()) {
        for (auto& c : *controls) c->Retire();
    } else {
        // Children before their containers: the reverse of creation.
        while (!controls->empty()) controls->pop_back();
    }
    impl_->arrayTemplates.clear();
    impl_->defaultButton = impl_->cancelButton = nullptr;
    QPointer<QWidget> window = impl_->window.data(), sub;
    if (window) {
        impl_->window->form_ = nullptr;
        if (auto* client = dynamic_cast<FormClient*>(impl_->client.data())) client->Forget();
        // Events still reach the window until deleteLater runs (an MDI area
        // activating the next child, say): they must not find this form.
        TagFormWidget(impl_->window, nullptr);
        impl_->window->hide();
        // An MDI child's frame goes with it.
        sub = qobject_cast<QMdiSubWindow*>(impl_->window->parentWidget());
        // (an empty frame left on show would take clicks until it goes)
        if (sub) sub->hide();
    }
    AfterEventHandlers([controls, window, sub] {
        // Children before their containers: the reverse of creation.
        while (!controls->empty()) controls->pop_back();
        if (sub) sub->deleteLater();
        if (window) window->deleteLater();
    });
    impl_->window = nullptr;
    impl_->client = nullptr;
    impl_->menuBar = nullptr;
}

void Form::Show(int modal, Form* owner) {
    Load();
    if (!loaded_) Raise(errObjectUnloaded, design_.name);
    QWidget* w = impl_->window;
    if (mdiChild_) {
        MDIForm* frame = TheMDIForm();
        if (!frame) Raise(errNoMdiForm, design_.name, u"No MDI form available to load");
        if (modal == vbModal) Raise(errFormShownCantShowModal, design_.name);
        frame->AddChild(*this);
        w->show();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            sub->show();
            sub->raise();  // shown, a child comes in front of the others
            sub->widget()->setFocus();
        }
        if (!impl_->resizedOnce) NoteResized();
        NoteActivated();
        return;
    }
    if (modal == vbModal && impl_->modalLoop) Raise(errFormShownCantShowModal, design_.name);
    if (modal == vbModal && w->isVisible()) Raise(errFormShownCantShowModal, design_.name);
    if (owner && owner != this && owner->Loaded()) {
        impl_->owner = owner;
        Qt::WindowFlags f = flagsFor(borderStyle_, controlBox_, minButton_, maxButton_, topMost_, showInTaskbar_, true);
        if (w->parentWidget() != owner->Window()) w->setParent(owner->Window(), f);
    }
    if (modal == vbModal) {
        // Given back when it goes: the window the user was in, else the one it belongs to.
        QWidget* active = QApplication::activeWindow();
        impl_->modalOwnerWindow = OwnByActiveWindow(w, impl_->owner);
        if (active && active != w && active->isVisible()) impl_->modalOwnerWindow = active;
    }
    if (!w->isVisible() && !impl_->resizedOnce) {
        QRect screen =
            QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
        const QMargins margins = frameMarginsOf(w);
        QRect frame = frameRectOf(w);
        QPoint at;
        if (positioned_) {
            at = QPoint(TwipsToPixelsX(left_), TwipsToPixelsY(top_));
            // A place stored on another desktop: the title bar stays on a screen.
            const QScreen* on = QGuiApplication::screenAt(at + QPoint(frame.width() / 2, 0));
            const QRect room = on ? on->availableGeometry() : screen;
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
        } else if (startUpPosition_ == vbStartUpOwner && impl_->owner && impl_->owner->Window()) {
            at = impl_->owner->Window()->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
        } else {
            at = screen.center() - QPoint(frame.width() / 2, frame.height() / 2);
        }
        moveFrameTo(w, at, margins);
        if (impl_->window->pendingAt) impl_->window->pendingAt = at;
    }
    if (!showInTaskbar_ && !w->isVisible()) KeepOutOfTaskbar(w);
    if (windowState_ == vbMaximized) w->showMaximized();
    else if (windowState_ == vbMinimized) w->showMinimized();
    else w->show();
    if (!impl_->resizedOnce) NoteResized();
    // (the offscreen platform has no stacking and says so on every raise)
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    // (a window shown without activating, a tip, leaves the active window as it is)
    if (w->testAttribute(Qt::WA_ShowWithoutActivating) && modal != vbModal) return;
    w->activateWindow();
    NoteActivated();
    if (modal != vbModal) return;

    // Modal: the other windows are disabled until this one is hidden or unloaded.
    for (Form* f : loadedForms())
        if (f != this && f->Window() && f->Window()->isEnabled()) {
            f->Window()->setEnabled(false);
            impl_->disabledByModal.push_back(f->Window());
        }
    // This window is a child of its owner's: disabling the owner disabled it too.
    w->setEnabled(enabled_);
    impl_->previousActive = impl_->owner ? impl_->owner : nullptr;
    std::shared_ptr<Form> hold = weak_from_this().lock();  // alive until the loop is left
    QEventLoop loop;
    impl_->modalLoop = &loop;
    modalForms().push_back(this);
    if (w->isVisible()) loop.exec(QEventLoop::DialogExec);
    modalForms().erase(std::remove(modalForms().begin(), modalForms().end(), this), modalForms().end());
    impl_->modalLoop = nullptr;
    EnableWhatModalDisabled();
    // That window comes back in front and active, as a closed dialog's owner
    // does; left to the window manager, the activation would go to whichever
    // window it picks (the main window, over a viewer).
    QPointer<QWidget> ownerWindow = std::exchange(impl_->modalOwnerWindow, nullptr);
    const bool inFront = ownerWindow && ownerWindow->isVisible() && ownerWindow->isEnabled() &&
                         (modalForms().empty() || modalForms().back()->Window() == ownerWindow);
    if (inFront) BringToFront(ownerWindow);
    // The form active again is the one whose window came back, not the owner
    // when that is another (a box the main window owns, over a viewer).
    Form* back = impl_->previousActive;
    if (inFront)
        for (Form* f : loadedForms())
            if (f->Window() == ownerWindow) back = f;
    if (back && back->Loaded() && back->Visible()) back->NoteActivated();
}

void Form::EnableWhatModalDisabled() {
    for (auto& p : impl_->disabledByModal)
        if (p) p->setEnabled(true);
    impl_->disabledByModal.clear();
}

void Form::EndModal() {
    if (!impl_->modalLoop) return;
    // The other windows take input again before this one goes: the window
    // manager hands the activation on as it unmaps, and a disabled owner
    // would send it back to a modal window that is no longer there.
    EnableWhatModalDisabled();
    impl_->modalLoop->exit(0);
    // (handed over before the window goes too: the window manager hands the
    // focus on as it unmaps a focused window, to a window of its own choice)
    HandActivationBack(impl_->modalOwnerWindow, impl_->window);
}

void Form::Hide() {
    if (!loaded_) Load();
    EndModal();
    if (impl_->window) impl_->window->hide();
    // An MDI child's frame too: an empty one would take the clicks meant for the window under it.
    if (QMdiSubWindow* sub = subWindowOf(impl_->window)) sub->hide();
    if (activeForm() == this) {
        activeForm() = nullptr;
        RunHandler([&] { Form_Deactivate(); });
    }
}

bool Form::Unload(int mode) {
    if (!loaded_ || unloading_) return true;
    if (!QueryUnloadAll(mode)) return false;
    return FinishUnload();
}

bool Form::QueryUnloadAll(int mode) {
    int16_t cancel = 0;
    RunHandler([&] { Form_QueryUnload(cancel, int16_t(mode)); });
    if (cancel) return false;
    if (auto* mdi = dynamic_cast<MDIForm*>(this))
        for (Form* child : mdi->Children()) {
            RunHandler([&] { child->Form_QueryUnload(cancel, int16_t(vbFormMDIForm)); });
            if (cancel) return false;
        }
    return true;
}

bool Form::FinishUnload() {
    if (!loaded_ || unloading_) return true;
    if (auto* mdi = dynamic_cast<MDIForm*>(this))
        for (Form* child : mdi->Children())
            if (!child->FinishUnload()) return false;
    int16_t cancel = 0;
    RunHandler([&] { Form_Unload(cancel); });
    if (cancel) return false;
    unloading_ = true;
    if (activeForm() == this) activeForm() = nullptr;
    EndModal();
    // Owned forms go with their owner, as windows do.
    for (Form* f : Forms())
        if (f->impl_->owner == this) f->Unload(vbFormOwner);
    DestroyWindow();
    auto& list = loadedForms();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    loaded_ = false;
    unloading_ = false;
    impl_->resizedOnce = false;
    impl_->owner = nullptr;
    // Let go later: the caller may be this form's own event procedure.
    if (auto keep = std::move(impl_->keepAlive)) {
        // (after the handlers, from the event loop: nothing of the form is on the stack then)
        if (InEventHandler()) AfterEventHandlers([keep]() mutable { keep.reset(); });
        else if (QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [keep]() mutable { keep.reset(); }, Qt::QueuedConnection);
    }
    return true;
}

bool Form::CloseRequested() { return Unload(vbFormControlMenu); }

void Form::NoteActivated() {
    Form*& active = activeForm();
    if (active == this || !loaded_) return;
    Form* previous = active;
    active = this;
    if (previous) RunHandler([&] { previous->Form_Deactivate(); });
    if (activeForm() == this) RunHandler([&] { Form_Activate(); });
}

void Form::NoteResized() {
    if (!loaded_ || !impl_->window || !impl_->window->isVisible()) return;
    impl_->resizedOnce = true;
    LayoutAligned();
    RunHandler([&] { Form_Resize(); });
}

void Form::NotePainted() {
    if (loaded_) RunHandler([&] { Form_Paint(); });
}

void Form::LayoutAligned() {
    QWidget* client = ClientWidget();
    if (!client) return;
    double l = 0, t = 0, r = PixelsToTwipsX(client->width()), b = PixelsToTwipsY(client->height());
    for (auto& c : impl_->controls) {
        if (!c->Align() || &c->Container() != this || !c->Visible()) continue;
        switch (c->Align()) {
        case vbAlignTop:
            c->SetTwips(l, t, r - l, c->HeightTwips());
            t += c->HeightTwips();
            break;
        case vbAlignBottom:
            c->SetTwips(l, b - c->HeightTwips(), r - l, c->HeightTwips());
            b -= c->HeightTwips();
            break;
        case vbAlignLeft:
            c->SetTwips(l, t, c->WidthTwips(), b - t);
            l += c->WidthTwips();
            break;
        case vbAlignRight:
            c->SetTwips(r - c->WidthTwips(), t, c->WidthTwips(), b - t);
            r -= c->WidthTwips();
            break;
        default: break;
        }
    }
    AlignedLayoutDone(l, t, r, b);
}

void Form::RebuildTabOrder() {
    std::vector<Control*> order;
    for (auto& c : impl_->controls)
        if (c->Widget()) order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->Widget(), order[i]->Widget());
}

void Form::DefaultButton(Control* button) { impl_->defaultButton = button; }
void Form::CancelButton(Control* button) { impl_->cancelButton = button; }

int16_t Form::PreviewKeyDown(int16_t keyCode, int16_t shift) {
    if (keyPreview_ && loaded_) RunHandler([&] { Form_KeyDown(keyCode, shift); });
    if (keyCode == 13 && impl_->defaultButton && impl_->defaultButton->Enabled() && impl_->defaultButton->Visible()) {
        Control* focused = ControlOfWidget(QApplication::focusWidget());
        // A button with the focus presses itself; a multi-line text box keeps Enter.
        if (focused && focused->TypeName() == u"SSCommand" && focused->Enabled()) {
            focused->Click();
            return 0;
        }
        if (!focused ||
            (focused->TypeName() != u"CommandButton" && !focused->GetPropertyOr(u"MultiLine", false).AsBool())) {
            impl_->defaultButton->Click();
            return 0;
        }
    }
    if (keyCode == 27 && impl_->cancelButton && impl_->cancelButton->Enabled() && impl_->cancelButton->Visible()) {
        impl_->cancelButton->Click();
        return 0;
    }
    return keyCode;
}

int16_t Form::PreviewKeyUp(int16_t keyCode, int16_t shift) {
    if (keyPreview_ && loaded_) RunHandler([&] { Form_KeyUp(keyCode, shift); });
    return keyCode;
}

int16_t Form::PreviewKeyPress(int16_t keyAscii) {
    if (keyPreview_ && loaded_) RunHandler([&] { Form_KeyPress(keyAscii); });
    return keyAscii;
}

// ---- properties ----

void Form::Caption(const String& caption) {
    Load();
    caption_ = caption;
    if (impl_->window) impl_->window->setWindowTitle(QString::fromStdU16String(caption));
}

float Form::Left() const {
    FormWindow* w = impl_->window;
    return w ? float(PixelsToTwipsX(placedRectOf(w).x())) : float(left_);
}

float Form::Top() const {
    FormWindow* w = impl_->window;
    return w ? float(PixelsToTwipsY(placedRectOf(w).y())) : float(top_);
}

float Form::Width() const {
    FormWindow* w = impl_->window;
    return w ? float(PixelsToTwipsX(placedRectOf(w).width())) : float(design_.width);
}

float Form::Height() const {
    FormWindow* w = impl_->window;
    return w ? float(PixelsToTwipsY(placedRectOf(w).height())) : float(design_.height);
}

void Form::Move(float left, float top, float width, float height) {
    Load();
    QWidget* w = impl_->window;
    if (QMdiSubWindow* sub = subWindowOf(w)) {
        // The frame in the MDI area takes the rectangle; the window fills it at once.
        QRect g = sub->geometry();
        const int dw = sub->width() - w->width(), dh = sub->height() - w->height();
        if (left != kKeep) g.moveLeft(TwipsToPixelsX(left));
        if (top != kKeep) g.moveTop(TwipsToPixelsY(top));
        if (width != kKeep) g.setWidth(std::max(0, TwipsToPixelsX(width)));
        if (height != kKeep) g.setHeight(std::max(0, TwipsToPixelsY(height)));
        const QSize inner(std::max(0, g.width() - dw), std::max(0, g.height() - dh));
        // (a child without a sizable border keeps a fixed size: the new one)
        if (w->minimumSize() == w->maximumSize()) w->setFixedSize(inner);
        sub->setGeometry(g);
        w->resize(inner);
        left_ = PixelsToTwipsX(g.x()), top_ = PixelsToTwipsY(g.y());
        positioned_ = true;
        return;
    }
    // A window made now has its frame where the platform knows it before showing,
    // so the client (ScaleWidth, ScaleHeight) is right before Show too.
    if ((width != kKeep || height != kKeep) && !mdiChild_ && !w->testAttribute(Qt::WA_WState_Created)) w->winId();
    // What an earlier call asked before the frame was known goes first, now that it may be.
    impl_->window->PlaceOnceFramed();
    bool estimated = false;
    const QMargins margins = frameMarginsOf(w, &estimated);
    QRect frame = frameRectOf(w), inner = w->geometry();
    int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    if (left != kKeep || top != kKeep) {
        int x = left == kKeep ? frame.x() : TwipsToPixelsX(left);
        int y = top == kKeep ? frame.y() : TwipsToPixelsY(top);
        moveFrameTo(w, QPoint(x, y), margins);
        left_ = PixelsToTwipsX(x), top_ = PixelsToTwipsY(y);
        positioned_ = true;
    }
    if (width != kKeep || height != kKeep) {
        int cw = width == kKeep ? inner.width() : std::max(0, TwipsToPixelsX(width) - dw);
        int ch = height == kKeep ? inner.height() : std::max(0, TwipsToPixelsY(height) - dh);
        if (w->minimumSize() == w->maximumSize()) w->setFixedSize(cw, ch);
        else w->resize(cw, ch);
        if (!w->isVisible() && impl_->client)
            impl_->client->resize(cw,
                                  ch - (impl_->menuBar && impl_->menuBar->isVisible() ? impl_->menuBar->height() : 0));
    }
    // No frame known yet: what was asked is the frame's once the window manager framed the window.
    FormWindow* fw = impl_->window;
    if (!estimated && margins.isNull() && !(w->windowFlags() & Qt::FramelessWindowHint) &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (left != kKeep || top != kKeep) fw->pendingAt = frameRectOf(w).topLeft();
        if (width != kKeep || height != kKeep) fw->pendingSize = frameRectOf(w).size();
    } else {
        fw->pendingAt.reset();
        fw->pendingSize.reset();
    }
}

bool Form::Visible() const { return impl_->window && impl_->window->isVisible(); }

void Form::Visible(bool visible) {
    if (visible) Show();
    else Hide();
}

void Form::Enabled(bool enabled) {
    enabled_ = enabled;
    if (impl_->window) impl_->window->setEnabled(enabled);
}

void Form::BackColor(OLE_COLOR color) {
    backColor_ = color;
    if (!impl_->client) return;
    uint32_t rgb = TranslateColor(color);
    QPalette pal = impl_->client->palette();
    pal.setColor(QPalette::Window, QColor(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)));
    impl_->client->setPalette(pal);
}

void Form::Font(const StdFont& font) {
    font_ = font;
    if (impl_->client) impl_->client->setFont(QtFont(font_));
}

void Form::MousePointer(int pointer) {
    mousePointer_ = pointer;
    if (!impl_->window) return;
    if (pointer == 0) impl_->window->unsetCursor();
    else impl_->window->setCursor(CursorForPointer(pointer));
}

int Form::WindowState() const {
    QWidget* w = impl_->window;
    if (!w) return windowState_;
    if (w->isMinimized()) return vbMinimized;
    if (w->isMaximized()) return vbMaximized;
    return vbNormal;
}

void Form::WindowState(int state) {
    windowState_ = state;
    QWidget* w = impl_->window;
    if (!w || !w->isVisible()) return;
    if (state == vbMaximized) w->showMaximized();
    else if (state == vbMinimized) w->showMinimized();
    else w->showNormal();
}

void Form::TopMost(bool topMost) {
    topMost_ = topMost;
    QWidget* w = impl_->window;
    if (!w) return;
    bool shown = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    if (shown && !showInTaskbar_) KeepOutOfTaskbar(w);
    if (shown) w->show();  // changing flags hides a window
}

HWND Form::hWnd() {
    Load();
    return orvo::WindowFromWidget(impl_->window);
}

Control* Form::ActiveControl() const {
    QWidget* focus = QApplication::focusWidget();
    Control* c = focus ? ControlOfWidget(focus) : nullptr;
    return c && &c->Parent() == this ? c : nullptr;
}

void Form::Refresh() {
    if (impl_->window) impl_->window->repaint();
}

void Form::ZOrder(int position) {
    if (!impl_->window) return;
    // An MDI child goes in front of (or behind) the others with its frame.
    QWidget* target = subWindowOf(impl_->window) ? static_cast<QWidget*>(subWindowOf(impl_->window)) : impl_->window;
    if (position == 0) target->raise();
    else target->lower();
}

void Form::SetFocus() {
    if (!impl_->window || !impl_->window->isVisible() || !enabled_) Raise(errInvalidCall, design_.name);
    impl_->window->activateWindow();
    NoteActivated();
}

float Form::TextWidth(const String& text) const {
    return float(TwipsToUnitsX(PixelsToTwipsX(TextPixelWidth(font_, text)), false));
}

float Form::TextHeight(const String& text) const {
    QFontMetrics m(QtFont(font_));
    int lines = 1 + int(std::count(text.begin(), text.end(), u'\n'));
    return float(TwipsToUnitsY(PixelsToTwipsY(m.height() * lines), false));
}

void Form::PopupMenu(Menu& menu, int flags, float x, float y, Menu* defaultMenu) {
    QPoint global = QCursor::pos();
    if (x != kKeep && y != kKeep && impl_->client)
        global = impl_->client->mapToGlobal(
            QPoint(TwipsToPixelsX(UnitsToTwipsX(x, true)), TwipsToPixelsY(UnitsToTwipsY(y, true))));
    menu.Popup(global, flags, defaultMenu);
}

// ---- controls ----

std::vector<Control*> Form::Controls() const {
    std::vector<Control*> out;
    for (auto& c : impl_->controls) out.push_back(c.get());
    return out;
}

Control* Form::Find(const String& name, int index) const {
    const auto named = impl_->byName.find(UCase(name));
    if (named == impl_->byName.end()) return nullptr;
    for (Control* c : named->second)
        if (c->Index() == index) return c;
    return nullptr;
}

Control& Form::GetControl(const String& name, int index) {
    Load();
    Control* c = Find(name, index);
    if (!c) Raise(errNoControlArrayElement, design_.name + u"." + name);
    return *c;
}

std::vector<int> Form::Indexes(const String& name) const {
    std::vector<int> out;
    if (const auto named = impl_->byName.find(UCase(name)); named != impl_->byName.end())
        for (const Control* c : named->second) out.push_back(c->Index());
    std::sort(out.begin(), out.end());
    return out;
}

Control& Form::LoadControl(const String& name, int index) {
    Load();
    auto t = impl_->arrayTemplates.find(UCase(name));
    if (t == impl_->arrayTemplates.end() || index < 0) Raise(errNoControlArrayElement, design_.name + u"." + name);
    if (Find(name, index)) Raise(errObjectAlreadyLoaded, design_.name + u"." + name);
    std::vector<int> present = Indexes(name);
    Control* lowest = present.empty() ? nullptr : Find(name, present.front());
    ControlDesign d = *t->second;
    d.index = index;
    Control& c = CreateControl(d, lowest && !dynamic_cast<Menu*>(lowest) ? &lowest->Container() : nullptr);
    if (lowest) {
        c.SetTwips(lowest->LeftTwips(), lowest->TopTwips(), lowest->WidthTwips(), lowest->HeightTwips());
        c.Font(lowest->Font());
        c.BackColor(lowest->BackColor());
        c.ForeColor(lowest->ForeColor());
        c.Enabled(lowest->Enabled());
        c.Tag(lowest->Tag());
    }
    // New elements start hidden, except menu items which take the design's visibility.
    if (!dynamic_cast<Menu*>(&c)) c.Visible(false);
    for (ControlRefBase* ref : impl_->refs)
        if (UCase(ref->Name()) == UCase(name)) ref->Wire(c);
    return c;
}

void Form::UnloadControl(const String& name, int index) {
    Control* c = Find(name, index);
    if (!c) Raise(errNoControlArrayElement, design_.name + u"." + name);
    for (const ControlDesign& d : design_.controls)
        if (d.index == index && UCase(d.name) == UCase(name)) Raise(errUnloadDesignControl, design_.name + u"." + name);
    if (impl_->defaultButton == c) impl_->defaultButton = nullptr;
    if (impl_->cancelButton == c) impl_->cancelButton = nullptr;
    auto& list = impl_->controls;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    std::unique_ptr<Control> gone = std::move(*it);
    list.erase(it);
    std::erase(impl_->byName[c->FoldedName()], c);
}

}  // namespace orvo::forms
