#include "platform/forms/Form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/forms/ControlRef.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/MDIForm.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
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

// The form's client: controls live here; mouse and paint on the bare form go to the form.
class FormClient : public QWidget {
public:
    explicit FormClient(Form* form, QWidget* parent) : QWidget(parent), form_(form) {
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { mouse(e, 0); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, 1); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, 2); }
    void mouseDoubleClickEvent(QMouseEvent*) override { FormEvents::DblClick(*form_); }
    void paintEvent(QPaintEvent* e) override {
        QWidget::paintEvent(e);
        form_->NotePainted();
    }
    void resizeEvent(QResizeEvent*) override { form_->NoteResized(); }
    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }

private:
    void mouse(QMouseEvent* e, int kind) {
        float x = float(form_->TwipsToUnitsX(PixelsToTwipsX(int(e->position().x())), true));
        float y = float(form_->TwipsToUnitsY(PixelsToTwipsY(int(e->position().y())), true));
        int16_t shift = ShiftOf(int(e->modifiers()));
        if (kind == 0) FormEvents::MouseDown(*form_, ButtonOf(int(e->button())), shift, x, y);
        if (kind == 1) FormEvents::MouseMove(*form_, ButtonOf(int(e->buttons())), shift, x, y);
        if (kind == 2) {
            FormEvents::MouseUp(*form_, ButtonOf(int(e->button())), shift, x, y);
            if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) FormEvents::Click(*form_);
        }
    }
    // Keys reach the form itself when no control has the focus.
    void key(QKeyEvent* e, bool down) {
        int16_t shift = ShiftOf(int(e->modifiers()));
        int16_t code = int16_t(orvo::VirtualKeyFromQt(e->key(), e->modifiers()));
        bool preview = form_->KeyPreview();
        form_->KeyPreview(true);
        if (code) code = down ? form_->PreviewKeyDown(code, shift) : form_->PreviewKeyUp(code, shift);
        if (down && !e->text().isEmpty() && e->text()[0].unicode() >= 8) {
            String typed = FromUtf8(e->text().toStdString());
            if (!typed.empty()) form_->PreviewKeyPress(int16_t(Asc(typed)));
        }
        form_->KeyPreview(preview);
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
        if (e->type() == QEvent::ActivationChange && isActiveWindow() && form_) form_->NoteActivated();
        QWidget::changeEvent(e);
    }

public:
    Form* form_;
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
    // Not in the task bar: a tool window (X11 honours it as a skip-taskbar hint).
    if (!taskbar && !owned && border != vbFixedToolWindow && border != vbSizableToolWindow)
        f = (f & ~Qt::Window) | Qt::Tool;
    if (topMost) f |= Qt::WindowStaysOnTopHint;
    return f;
}

}  // namespace

struct Form::Impl {
    QPointer<FormWindow> window;
    QPointer<QWidget> client;
    QPointer<QMenuBar> menuBar;
    std::vector<std::unique_ptr<Control>> controls;
    std::vector<ControlRefBase*> refs;
    std::map<String, const ControlDesign*> arrayTemplates;  // folded name -> lowest design element
    QEventLoop* modalLoop = nullptr;
    std::vector<QPointer<QWidget>> disabledByModal;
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
    caption_ = design_.name;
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

void Form::MakeWindowAndControls() {
    caption_ = design_.name;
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
    for (ControlRefBase* ref : impl_->refs) {
        const String key = UCase(ref->Name());
        for (auto& c : impl_->controls)
            if (c->FoldedName() == key) ref->Wire(*c);
    }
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
    if (!c) Raise(340, spec);
    return *c;
}

ContainerBase& Form::ContainerNamed(const String& spec) {
    if (spec.empty()) return *this;
    auto* container = dynamic_cast<ContainerBase*>(&ContainerControlNamed(spec));
    if (!container) Raise(errTypeMismatch, spec);
    return *container;
}

void Form::DestroyWindow() {
    // Children before their containers: the reverse of creation.
    while (!impl_->controls.empty()) impl_->controls.pop_back();
    impl_->arrayTemplates.clear();
    impl_->defaultButton = impl_->cancelButton = nullptr;
    if (impl_->window) {
        impl_->window->form_ = nullptr;
        // Events still reach the window until deleteLater runs (an MDI area
        // activating the next child, say): they must not find this form.
        TagFormWidget(impl_->window, nullptr);
        impl_->window->hide();
        // An MDI child's frame goes with it.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(impl_->window->parentWidget())) sub->deleteLater();
        impl_->window->deleteLater();
    }
    impl_->window = nullptr;
    impl_->client = nullptr;
    impl_->menuBar = nullptr;
}

void Form::Show(int modal, Form* owner) {
    Load();
    if (!loaded_) Raise(364, design_.name);
    QWidget* w = impl_->window;
    if (mdiChild_) {
        MDIForm* frame = TheMDIForm();
        if (!frame) Raise(366, design_.name, u"No MDI form available to load");
        if (modal == vbModal) Raise(400, design_.name);
        frame->AddChild(*this);
        w->show();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            sub->show();
            sub->widget()->setFocus();
        }
        if (!impl_->resizedOnce) NoteResized();
        NoteActivated();
        return;
    }
    if (modal == vbModal && impl_->modalLoop) Raise(400, design_.name);
    if (modal == vbModal && w->isVisible()) Raise(400, design_.name);
    if (owner && owner != this && owner->Loaded()) {
        impl_->owner = owner;
        Qt::WindowFlags f = flagsFor(borderStyle_, controlBox_, minButton_, maxButton_, topMost_, showInTaskbar_, true);
        if (w->parentWidget() != owner->Window()) w->setParent(owner->Window(), f);
    }
    if (!w->isVisible() && !impl_->resizedOnce) {
        QRect screen =
            QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
        QRect frame = w->frameGeometry();
        QPoint at;
        if (positioned_) {
            at = QPoint(TwipsToPixelsX(left_), TwipsToPixelsY(top_));
        } else if (startUpPosition_ == vbStartUpOwner && impl_->owner && impl_->owner->Window()) {
            at = impl_->owner->Window()->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
        } else {
            at = screen.center() - QPoint(frame.width() / 2, frame.height() / 2);
        }
        w->move(at);
    }
    if (windowState_ == vbMaximized) w->showMaximized();
    else if (windowState_ == vbMinimized) w->showMinimized();
    else w->show();
    if (!impl_->resizedOnce) NoteResized();
    // (the offscreen platform has no stacking and says so on every raise)
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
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
    if (w->isVisible()) loop.exec(QEventLoop::DialogExec);
    impl_->modalLoop = nullptr;
    for (auto& p : impl_->disabledByModal)
        if (p) p->setEnabled(true);
    impl_->disabledByModal.clear();
    Form* back = impl_->previousActive;
    if (back && back->Loaded() && back->Visible()) back->NoteActivated();
}

void Form::EndModal() {
    if (impl_->modalLoop) impl_->modalLoop->exit(0);
}

void Form::Hide() {
    if (!loaded_) Load();
    if (impl_->window) impl_->window->hide();
    if (activeForm() == this) {
        activeForm() = nullptr;
        RunHandler([&] { Form_Deactivate(); });
    }
    EndModal();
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
        if (QCoreApplication::instance())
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
    if (keyPreview_) RunHandler([&] { Form_KeyDown(keyCode, shift); });
    if (keyCode == 13 && impl_->defaultButton && impl_->defaultButton->Enabled() && impl_->defaultButton->Visible()) {
        Control* focused = ControlOfWidget(QApplication::focusWidget());
        // A button with the focus presses itself; a multi-line text box keeps Enter.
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
    if (keyPreview_) RunHandler([&] { Form_KeyUp(keyCode, shift); });
    return keyCode;
}

int16_t Form::PreviewKeyPress(int16_t keyAscii) {
    if (keyPreview_) RunHandler([&] { Form_KeyPress(keyAscii); });
    return keyAscii;
}

// ---- properties ----

void Form::Caption(const String& caption) {
    Load();
    caption_ = caption;
    if (impl_->window) impl_->window->setWindowTitle(QString::fromStdU16String(caption));
}

float Form::Left() const {
    QWidget* w = impl_->window;
    return w ? float(PixelsToTwipsX(w->frameGeometry().x())) : float(left_);
}

float Form::Top() const {
    QWidget* w = impl_->window;
    return w ? float(PixelsToTwipsY(w->frameGeometry().y())) : float(top_);
}

float Form::Width() const {
    QWidget* w = impl_->window;
    return w ? float(PixelsToTwipsX(w->frameGeometry().width())) : float(design_.width);
}

float Form::Height() const {
    QWidget* w = impl_->window;
    return w ? float(PixelsToTwipsY(w->frameGeometry().height())) : float(design_.height);
}

void Form::Move(float left, float top, float width, float height) {
    Load();
    QWidget* w = impl_->window;
    // A window made now has its frame where the platform knows it before showing,
    // so the client (ScaleWidth, ScaleHeight) is right before Show too.
    if ((width != kKeep || height != kKeep) && !mdiChild_ && !w->testAttribute(Qt::WA_WState_Created)) w->winId();
    QRect frame = w->frameGeometry(), inner = w->geometry();
    int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    if (left != kKeep || top != kKeep) {
        int x = left == kKeep ? frame.x() : TwipsToPixelsX(left);
        int y = top == kKeep ? frame.y() : TwipsToPixelsY(top);
        w->move(x, y);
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
    if (position == 0) impl_->window->raise();
    else impl_->window->lower();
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
    String key = UCase(name);
    for (auto& c : impl_->controls)
        if (c->Index() == index && c->FoldedName() == key) return c.get();
    return nullptr;
}

Control& Form::GetControl(const String& name, int index) {
    Load();
    Control* c = Find(name, index);
    if (!c) Raise(340, design_.name + u"." + name);
    return *c;
}

std::vector<int> Form::Indexes(const String& name) const {
    std::vector<int> out;
    String key = UCase(name);
    for (auto& c : impl_->controls)
        if (c->FoldedName() == key) out.push_back(c->Index());
    std::sort(out.begin(), out.end());
    return out;
}

Control& Form::LoadControl(const String& name, int index) {
    Load();
    auto t = impl_->arrayTemplates.find(UCase(name));
    if (t == impl_->arrayTemplates.end() || index < 0) Raise(340, design_.name + u"." + name);
    if (Find(name, index)) Raise(360, design_.name + u"." + name);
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
    if (!c) Raise(340, design_.name + u"." + name);
    for (const ControlDesign& d : design_.controls)
        if (d.index == index && UCase(d.name) == UCase(name)) Raise(362, design_.name + u"." + name);
    if (impl_->defaultButton == c) impl_->defaultButton = nullptr;
    if (impl_->cancelButton == c) impl_->cancelButton = nullptr;
    auto& list = impl_->controls;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    std::unique_ptr<Control> gone = std::move(*it);
    list.erase(it);
}

}  // namespace orvo::forms
