/*
 * Ties each control to a Qt widget and turns the widget's events into the control's own. Attach
 * creates the widget, enters the control in the live list, tags the widget with it and installs an
 * event filter; from then on the filter raises mouse, key and focus events, with the form
 * previewing keys first. Handlers can unload the form in the middle of an event, so the filters
 * look the control up in the live list before and after calling out. Positions are kept in twips
 * and converted through the container when read or set. One drag state serves all controls.
 */
#include "platform/forms/Control.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <unordered_map>

#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/window_internal.h"

namespace orvo::forms {

namespace {

// Widgets carry these dynamic properties as tags; ControlOfWidget and FormOfWidget follow them
// back from a widget to its owner.
constexpr const char* kControlProperty = "orvoFormsControl";
constexpr const char* kFormProperty = "orvoFormsForm";

// The runtime's drag and drop between controls (DragMode, Drag, DragOver, DragDrop).
struct DragState {
    // Not null exactly while a drag is running; DragInProgress tests this.
    Control* source = nullptr;
    // Becomes null if Qt deletes the widget during the drag, and endDrag then skips the release.
    QPointer<QWidget> grabbed;
    // A plain pointer, so the control's destructor clears it.
    Control* overControl = nullptr;
    Form* overForm = nullptr;
};
DragState& drag() {
    static DragState d;
    return d;
}

// Controls alive now with the widget each made: a widget outlives its control
// until Qt deletes it later, and its filters and tags must not reach a dead one.
std::unordered_map<const Control*, QPointer<QWidget>>& live() {
    static std::unordered_map<const Control*, QPointer<QWidget>> m;
    return m;
}
// Controls of an unloaded form kept until the running handlers return.
std::unordered_map<const Control*, QPointer<QWidget>>& retired() {
    static std::unordered_map<const Control*, QPointer<QWidget>> m;
    return m;
}

// Going from control A to control B sends vbLeave to A and vbEnter to B; the next move over B
// sends vbOver. A forcedState of 0 or more replaces the state the target would get.
void dragOverAt(QPoint global, int16_t forcedState = -1) {
    DragState& d = drag();
    if (!d.source) return;
    QWidget* w = QApplication::widgetAt(global);
    Control* target = w ? ControlOfWidget(w) : nullptr;
    // A form is the target only where no control lies under the pointer.
    Form* form = target ? nullptr : (w ? FormOfWidget(w) : nullptr);
    // The leave goes out before the new target hears anything.
    if (d.overControl && d.overControl != target) {
        QWidget* tw = d.overControl->Widget();
        QPoint p = tw ? tw->mapFromGlobal(global) : QPoint();
        d.overControl->DragOver(*d.source, d.overControl->EventX(p.x()), d.overControl->EventY(p.y()), vbLeave);
    }
    if (target) {
        QPoint p = target->Widget()->mapFromGlobal(global);
        int16_t state = forcedState >= 0 ? forcedState : (target == d.overControl ? int16_t(vbOver) : int16_t(vbEnter));
        target->DragOver(*d.source, target->EventX(p.x()), target->EventY(p.y()), state);
    } else if (form) {
        QPoint p = form->ClientWidget()->mapFromGlobal(global);
        FormEvents::DragOver(*form, *d.source, float(form->TwipsToUnitsX(PixelsToTwipsX(p.x()), true)),
                             float(form->TwipsToUnitsY(PixelsToTwipsY(p.y()), true)),
                             form == d.overForm ? int16_t(vbOver) : int16_t(vbEnter));
    }
    // Remembered for the next move, which tells entering from staying by comparing with these.
    d.overControl = target;
    d.overForm = form;
}

// Ends the drag, with a DragDrop at the given point when drop is true and silently when it is
// false.
void endDrag(bool drop, QPoint global) {
    DragState& d = drag();
    Control* source = d.source;
    if (!source) return;
    if (d.grabbed) d.grabbed->releaseMouse();
    QApplication::restoreOverrideCursor();
    // Cleared before any handler runs, so a DragDrop handler can start a new drag and mouse events
    // count as ordinary again. The source was copied above for this reason.
    d = DragState{};
    if (!drop) return;
    QWidget* w = QApplication::widgetAt(global);
    if (Control* target = w ? ControlOfWidget(w) : nullptr) {
        QPoint p = target->Widget()->mapFromGlobal(global);
        target->DragDrop(*source, target->EventX(p.x()), target->EventY(p.y()));
    } else if (Form* form = w ? FormOfWidget(w) : nullptr) {
        QPoint p = form->ClientWidget()->mapFromGlobal(global);
        FormEvents::DragDrop(*form, *source, float(form->TwipsToUnitsX(PixelsToTwipsX(p.x()), true)),
                             float(form->TwipsToUnitsY(PixelsToTwipsY(p.y()), true)));
    }
}

// Marks a window that has its own KeyPreviewWatcher, so the control's filter can tell that a key
// was already shown to the form.
constexpr const char* kKeysPreviewedProperty = "orvoFormsKeysPreviewed";

// Keys of a window made inside a control after the control (a hosted
// control's own window): the form's key preview sees them first, as it sees
// the control's; the window then handles what the preview left.
class KeyPreviewWatcher : public QObject {
public:
    // The watcher is a child of the window it watches and is deleted with it.
    KeyPreviewWatcher(Control* control, QObject* parent) : QObject(parent), control_(control) {
        parent->setProperty(kKeysPreviewedProperty, true);
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Control* control_;
};

// (a popup of the control, a drop-down list say, keeps its keys)
void WatchLaterChild(Control* c, QObject* child) {
    // The new watcher gets the child's own ChildAdded events too, so windows added deeper down are
    // picked up in turn.
    if (child && child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
        child->installEventFilter(new KeyPreviewWatcher(c, child));
}

// Returning true swallows the event; false lets the window handle it.
bool KeyPreviewWatcher::eventFilter(QObject* watched, QEvent* event) {
    // (the type first: a move or a paint passes without a look-up)
    const QEvent::Type type = event->type();
    if (type != QEvent::ChildAdded && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    // control_ may point to a control already destroyed, so it is looked up by address before it
    // is used.
    if (!live().count(control_)) return false;
    if (type == QEvent::ChildAdded) {
        WatchLaterChild(control_, static_cast<QChildEvent*>(event)->child());
        return false;
    }
    // Once, where the key arrives: the parents it may reach after see it as previewed.
    if (watched != QApplication::focusWidget()) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    const bool down = type == QEvent::KeyPress;
    Form& form = control_->Parent();
    // A key without a virtual key code skips this preview but may still be previewed as a
    // character below.
    if (int16_t code = int16_t(orvo::VirtualKeyFromQt(ke->key(), ke->modifiers()))) {
        const int16_t shift = ShiftOf(int(ke->modifiers()));
        code = down ? form.PreviewKeyDown(code, shift) : form.PreviewKeyUp(code, shift);
        // A code of 0 means the form has consumed the key. The preview may also have unloaded the
        // form, so the control is looked up again.
        if (code == 0 || !live().count(control_)) return true;
    }
    // Characters from 8 up count as typed: Backspace (8) is previewed, Ctrl+A (1) is not.
    if (down && !ke->text().isEmpty() && ke->text()[0].unicode() >= 8) {
        const String typed = FromUtf8(ke->text().toStdString());
        if (!typed.empty() && form.PreviewKeyPress(int16_t(Asc(typed))) == 0) return true;
        if (!live().count(control_)) return true;
    }
    return false;
}

}  // namespace

// Tells a parent receiving a key that the focused window below it left unhandled, and whose
// watcher has shown it to the form already. A key arriving at the focused window itself gives
// false.
bool KeyPreviewedBelow(const QObject* receiver) {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus != receiver && focus->property(kKeysPreviewedProperty).isValid();
}

namespace {

// One per watched widget, shared by the widget and the parts it had when it was made.
class ControlWatcher : public QObject {
public:
    explicit ControlWatcher(Control* control, QObject* parent) : QObject(parent), control_(control) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Moves, resizes and paints (a scrolled album moves every cell) pass
        // without a look-up of the control.
        if (!Watches(event->type())) return false;
        // control_ is checked against the live list before it is touched, as the widget can
        // outlive it.
        if (!live().count(control_)) return false;
        Control* c = control_;
        QWidget* w = c->Widget();
        if (!w) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick: {
            // A control that raises no input events still takes part in a running drag as a place
            // to move over or drop on.
            if (!raisesInput(c) && !DragInProgress()) return false;
            auto* me = static_cast<QMouseEvent*>(event);
            QPoint global = me->globalPosition().toPoint();
            // A part (a list's viewport) that ignores a mouse event passes a copy up
            // to the control's own widget: one event, raised once.
            Seen seen{event->type(), global, me->timestamp(), int(me->buttons())};
            // An event seen first at a part is remembered; if the same one then reaches the
            // control's widget it is passed on without raising anything. The flag is reset here,
            // so one record suppresses at most one copy.
            if (watched == w) {
                bool again = fromPart_ && seen == lastFromPart_;
                fromPart_ = false;
                if (again) return false;
            } else {
                fromPart_ = true;
                lastFromPart_ = seen;
            }
            // While dragging, mouse events serve the drag alone and do not reach the widget.
            if (DragInProgress()) {
                if (event->type() == QEvent::MouseMove) dragOverAt(global);
                if (event->type() == QEvent::MouseButtonRelease) endDrag(true, global);
                return true;
            }
            // Measured from the control's own widget even when the event arrived at one of its
            // parts.
            QPoint p = w->mapFromGlobal(global);
            float x = c->EventX(p.x()), y = c->EventY(p.y());
            int16_t shift = ShiftOf(int(me->modifiers()));
            if (event->type() == QEvent::MouseButtonPress) {
                // With DragMode 1 a left press starts a drag in place of MouseDown; other buttons
                // still raise MouseDown.
                if (c->DragMode() == 1 && me->button() == Qt::LeftButton) {
                    c->Drag(vbBeginDrag);
                    return true;
                }
                c->MouseDown(ButtonOf(int(me->button())), shift, x, y);
            } else if (event->type() == QEvent::MouseButtonRelease) {
                c->MouseUp(ButtonOf(int(me->button())), shift, x, y);
                // (a MouseUp handler that unloaded the form retired the control)
                if (!live().count(c)) return false;
                // Click needs a left release inside the control. Controls whose Click comes from
                // elsewhere, such as check boxes and command buttons, answer false to clickOnUp so
                // that it is not raised twice.
                if (me->button() == Qt::LeftButton && w->rect().contains(p) && clickOnUp(c)) c->Click();
            } else if (event->type() == QEvent::MouseMove) {
                // A move has no button of its own, so the buttons held down are passed instead.
                c->MouseMove(ButtonOf(int(me->buttons())), shift, x, y);
            } else {
                // Qt sends this in place of the second press, so that press raises no MouseDown.
                c->DblClick();
            }
            (void)watched;
            return false;
        }
        case QEvent::ChildAdded: WatchLaterChild(c, static_cast<QChildEvent*>(event)->child()); return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!raisesInput(c)) return false;
            auto* ke = static_cast<QKeyEvent*>(event);
            bool down = event->type() == QEvent::KeyPress;
            int16_t shift = ShiftOf(int(ke->modifiers()));
            int16_t code = int16_t(orvo::VirtualKeyFromQt(ke->key(), ke->modifiers()));
            Form& form = c->Parent();
            // (a key a window inside the control left to its parents was previewed there)
            const bool previewed = KeyPreviewedBelow(watched);
            if (code) {
                // The form sees the key before the control does. Either can stop it by making the
                // code 0, and the widget then never gets it.
                if (!previewed) code = down ? form.PreviewKeyDown(code, shift) : form.PreviewKeyUp(code, shift);
                // (a preview that unloaded the form retired the control)
                if (code == 0 || !live().count(c)) return true;
                if (down) c->KeyDown(code, shift);
                else c->KeyUp(code, shift);
                // Tested again because the handler can have zeroed the code or unloaded the form.
                if (code == 0 || !live().count(c)) return true;
            }
            // A key that gives text raises KeyPress after KeyDown; characters below 8 are left
            // out.
            if (down && !ke->text().isEmpty() && ke->text()[0].unicode() >= 8) {
                String typed = FromUtf8(ke->text().toStdString());
                int16_t ascii = typed.empty() ? 0 : int16_t(Asc(typed));
                // Kept to notice a replacement by the preview or the handler.
                int16_t original = ascii;
                if (!previewed) ascii = form.PreviewKeyPress(ascii);
                if (ascii == 0 || !live().count(c)) return true;
                c->KeyPress(ascii);
                if (ascii == 0 || !live().count(c)) return true;
                if (ascii != original) {
                    // A replaced character goes on as if typed.
                    QString text = QString::fromStdU16String(Chr(uint8_t(ascii)));
                    QKeyEvent replaced(QEvent::KeyPress, 0, ke->modifiers(), text);
                    // If "a" (97) was changed to "A" (65), the widget is sent a key event carrying
                    // "A" and the original is swallowed.
                    QApplication::sendEvent(watched, &replaced);
                    return true;
                }
            }
            return false;
        }
        case QEvent::FocusIn:
            // Focus reaching a part of the control raises nothing here; just the control's own
            // widget counts.
            if (watched == w) c->GotFocus();
            return false;
        case QEvent::FocusOut:
            if (watched == w) c->LostFocus();
            return false;
        default: return false;
        }
    }

private:
    // Must list the types that eventFilter handles: a case added there is never reached unless its
    // type is added here too.
    static bool Watches(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
        case QEvent::ChildAdded:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut: return true;
        default: return false;
        }
    }
    // Two events with the same type, place, time and buttons are taken to be one event passed up
    // from a part.
    struct Seen {
        QEvent::Type type;
        QPoint global;
        quint64 timestamp;
        int buttons;
        bool operator==(const Seen&) const = default;
    };
    static bool clickOnUp(Control* c);
    static bool raisesInput(Control* c);
    Control* control_;
    bool fromPart_ = false;
    Seen lastFromPart_{};
};

}  // namespace

// The watcher asks the control's protected policies through this friend.
class ClickPolicy {
public:
    static bool Of(const Control* c) { return c->ClickOnMouseUp(); }
    static bool Input(const Control* c) { return c->RaisesInputEvents(); }
};

// Defined after ClickPolicy, whose members they call.
bool ControlWatcher::clickOnUp(Control* c) { return ClickPolicy::Of(c); }
bool ControlWatcher::raisesInput(Control* c) { return ClickPolicy::Input(c); }

void TagWidget(QWidget* widget, Control* control) {
    widget->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(control)));
}

// Walks up from the widget, so a part of a control leads to the control; the nearest tag decides.
Control* ControlOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid()) {
            auto* c = static_cast<Control*>(v.value<void*>());
            // The tag may name a dead or retired control. It is only compared with the live list,
            // never followed, and gives null then.
            return live().count(c) ? c : nullptr;
        }
        // A form's widget ends the search, so a control further out is not taken for the owner.
        if (w->property(kFormProperty).isValid()) return nullptr;
    }
    return nullptr;
}

void TagFormWidget(QWidget* widget, Form* form) {
    widget->setProperty(kFormProperty, QVariant::fromValue(static_cast<void*>(form)));
}

Form* FormOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kFormProperty);
        if (v.isValid()) return static_cast<Form*>(v.value<void*>());
    }
    return nullptr;
}

// The filter goes on the parts that exist now; windows added later directly under a watched widget
// are caught by ChildAdded.
void WatchControlWidget(QWidget* widget, Control* control) {
    auto* watcher = new ControlWatcher(control, widget);
    widget->installEventFilter(watcher);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(watcher);
}

// Takes one button or a set of them: left and right together give both bits.
int16_t ButtonOf(int qtButtons) {
    int16_t b = 0;
    if (qtButtons & Qt::LeftButton) b |= vbLeftButton;
    if (qtButtons & Qt::RightButton) b |= vbRightButton;
    if (qtButtons & Qt::MiddleButton) b |= vbMiddleButton;
    return b;
}

int16_t ShiftOf(int qtModifiers) {
    int16_t s = 0;
    if (qtModifiers & Qt::ShiftModifier) s |= vbShiftMask;
    if (qtModifiers & Qt::ControlModifier) s |= vbCtrlMask;
    if (qtModifiers & Qt::AltModifier) s |= vbAltMask;
    return s;
}

// A negative size becomes 0, while a negative position is kept.
QRect PixelRect(double left, double top, double width, double height) {
    int x = TwipsToPixelsX(left), y = TwipsToPixelsY(top);
    int w = TwipsToPixelsX(width), h = TwipsToPixelsY(height);
    return QRect(x, y, std::max(w, 0), std::max(h, 0));
}

bool DragInProgress() { return drag().source != nullptr; }

// ---- Control ----

Control::~Control() {
    // The drag is cancelled without a DragDrop, so no handler receives a source that is being
    // destroyed.
    if (drag().source == this) endDrag(false, QCursor::pos());
    // Otherwise the next move of the drag would send vbLeave to a dead control.
    if (drag().overControl == this) drag().overControl = nullptr;
    auto it = live().find(this);
    if (it == live().end()) {
        it = retired().find(this);
        // In neither list: it was never attached, so there is no widget to take down.
        if (it == retired().end()) return;
    }
    {
        // Out of the live list first: hiding a widget with the focus sends
        // it a FocusOut, and its filters must not reach this control.
        QPointer<QWidget> w = it->second;
        // The widget pointer was copied out above because erasing makes the iterator invalid.
        live().erase(this);
        retired().erase(this);
        // Later, not now: the control may be going away inside its own widget's event.
        if (w) {
            // Slots connected to the widget capture this control; with signals blocked they cannot
            // run while the widget waits to be deleted.
            w->blockSignals(true);
            w->hide();
            w->setProperty(kControlProperty, QVariant());
            w->deleteLater();
        }
    }
}

// Moves the control from the live list to the retired one and hides its widget. The object itself
// stays valid for handlers still running, but the filters and ControlOfWidget no longer find it.
// The destructor deletes the widget later; a second call does nothing.
void Control::Retire() {
    auto it = live().find(this);
    if (it == live().end()) return;
    QPointer<QWidget> w = it->second;
    retired()[this] = w;
    live().erase(it);
    if (w) {
        w->blockSignals(true);
        w->hide();
    }
}

bool Control::Retired() const { return retired().count(this) != 0; }

// Gives the control its place and its widget. The form, container and name are stored before
// CreateWidget so that an override can use them.
void Control::Attach(Form& form, ContainerBase& container, const String& name, int index) {
    form_ = &form;
    container_ = &container;
    name_ = name;
    foldedName_ = UCase(name);
    index_ = index;
    widget_ = CreateWidget(container.ClientWidget());
    // Entered before the filter is installed, since the filter ignores a control that is not
    // listed. A control without a widget is listed too, with a null one.
    live()[this] = widget_;
    if (widget_) {
        TagWidget(widget_, this);
        WatchControlWidget(widget_, this);
        TrackMouse(widget_);
        ApplyGeometry();
        WidgetCreated();
        ApplyLook();
        // Shown last, so the widget first appears with its place and look already set.
        widget_->setVisible(visible_);
    }
}

void Control::ReplaceWidget(QWidget* widget) {
    // The old widget is silenced, untagged and deleted later, because this may run inside one of
    // its own events.
    if (QWidget* old = live()[this]) {
        old->blockSignals(true);
        old->hide();
        old->setProperty(kControlProperty, QVariant());
        old->deleteLater();
    }
    widget_ = widget;
    live()[this] = widget;
    if (widget) TrackMouse(widget);
    ApplyGeometry();
}

void Control::TrackMouse(QWidget* widget) {
    // MouseMove comes without a button pressed too, as the runtime raises it;
    // Qt sends such moves only to widgets that ask (parts such as a list's viewport included).
    if (!RaisesInputEvents()) return;
    widget->setMouseTracking(true);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->setMouseTracking(true);
}

// The twips stay as they are and are now measured in the new container; Left and Top read in that
// container's units.
void Control::Container(ContainerBase& container) {
    container_ = &container;
    if (widget_) {
        widget_->setParent(container.ClientWidget());
        ApplyGeometry();
        // Qt hides a widget when its parent changes, so the visibility has to be set again.
        widget_->setVisible(visible_);
    }
}

HWND Control::hWnd() const { return widget_ ? orvo::WindowFromWidget(widget_) : 0; }

// Converted on each read, so a new scale in the container changes the number without moving the
// control. Left and Top include the scale's origin, Width and Height do not.
float Control::Left() const { return float(container_->TwipsToUnitsX(left_, true)); }
float Control::Top() const { return float(container_->TwipsToUnitsY(top_, true)); }
float Control::Width() const { return float(container_->TwipsToUnitsX(width_, false)); }
float Control::Height() const { return float(container_->TwipsToUnitsY(height_, false)); }

void Control::Move(float left, float top, float width, float height) {
    // Checked before anything changes; kKeep is a marker and not a size, so it is exempt.
    if ((width != kKeep && width < 0) || (height != kKeep && height < 0)) Raise(errInvalidPropertyValue, name_);
    // A kept value stays in twips and does not go through the container's units and back, which
    // could round it.
    double l = left == kKeep ? left_ : container_->UnitsToTwipsX(left, true);
    double t = top == kKeep ? top_ : container_->UnitsToTwipsY(top, true);
    double w = width == kKeep ? width_ : container_->UnitsToTwipsX(width, false);
    double h = height == kKeep ? height_ : container_->UnitsToTwipsY(height, false);
    SetTwips(l, t, w, h);
}

void Control::SetTwips(double left, double top, double width, double height) {
    // Whole twips, as the runtime keeps them.
    left_ = std::nearbyint(left);
    top_ = std::nearbyint(top);
    width_ = std::nearbyint(std::max(width, 0.0));
    height_ = std::nearbyint(std::max(height, 0.0));
    ApplyGeometry();
}

void Control::ApplyGeometry() {
    if (!widget_) return;
    QRect r = PixelRect(left_, top_, width_, height_);
    // A change too small to alter the pixel rectangle updates the twips but leaves the widget
    // alone. Resized runs after a mere move as well as after a change of size.
    if (r != widget_->geometry()) {
        widget_->setGeometry(r);
        Resized();
    }
}

void Control::Visible(bool visible) {
    visible_ = visible;
    if (widget_) widget_->setVisible(visible);
    // An aligned control takes up room along its form's edge, so showing or hiding it lays the
    // others out again.
    if (align_ && form_) form_->LayoutAligned();
}

void Control::Enabled(bool enabled) {
    enabled_ = enabled;
    if (widget_) widget_->setEnabled(enabled);
}

void Control::ToolTipText(const String& text) {
    toolTip_ = text;
    if (widget_) widget_->setToolTip(QString::fromStdU16String(text));
}

void Control::TabIndex(int index) {
    // A negative index counts as 0. Before the form is loaded the order is not rebuilt here.
    tabIndex_ = index < 0 ? 0 : index;
    if (form_ && form_->Loaded()) form_->RebuildTabOrder();
}

void Control::TabStop(bool stop) {
    tabStop_ = stop;
    // Without a tab stop the widget can still take the focus by a click; Tab passes it by.
    if (widget_) widget_->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void Control::BackColor(OLE_COLOR color) {
    backColor_ = color;
    ApplyLook();
}

void Control::ForeColor(OLE_COLOR color) {
    foreColor_ = color;
    ApplyLook();
}

void Control::Font(const StdFont& font) {
    font_ = font;
    // Bold raises a lighter weight to 700 and leaves a heavier one, such as 900, alone.
    if (font_.Bold && font_.Weight < 700) font_.Weight = 700;
    ApplyLook();
}

void Control::MousePointer(int pointer) {
    mousePointer_ = pointer;
    if (!widget_) return;
    // With pointer 0 the widget has no cursor of its own and shows its parent's.
    if (pointer == 0) widget_->unsetCursor();
    else widget_->setCursor(CursorForPointer(pointer));
}

void Control::Align(int align) {
    if (align < 0 || align > 4) Raise(errInvalidPropertyValue, name_);
    align_ = align;
    if (form_) form_->LayoutAligned();
}

// Puts the colours and font on the widget. It does nothing before the widget exists; Attach calls
// it once there is one.
void Control::ApplyLook() {
    if (!widget_) return;
    QPalette pal = widget_->palette();
    uint32_t back = TranslateColor(backColor_), fore = TranslateColor(foreColor_);
    QColor b(int(back & 0xFF), int(back >> 8 & 0xFF), int(back >> 16 & 0xFF));
    QColor f(int(fore & 0xFF), int(fore >> 8 & 0xFF), int(fore >> 16 & 0xFF));
    // A look already in place is not set again: a window's set-up sets each
    // control's colours and font several times over, mostly to what it has.
    auto holds = [&](QPalette::ColorRole role, const QColor& c) {
        // The role must hold this colour in all three groups, and as a value set on the palette
        // itself.
        const QBrush brush(c);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            if (!pal.isBrushSet(g, role) || pal.brush(g, role) != brush) return false;
        return true;
    };
    // WA_SetPalette tells a palette given to this widget from one it merely inherits; an inherited
    // match could change with the parent.
    if (!widget_->testAttribute(Qt::WA_SetPalette) || !holds(QPalette::Window, b) || !holds(QPalette::Button, b) ||
        !holds(QPalette::WindowText, f) || !holds(QPalette::ButtonText, f) || !holds(QPalette::Text, f)) {
        pal.setColor(QPalette::Window, b);
        pal.setColor(QPalette::Button, b);
        pal.setColor(QPalette::WindowText, f);
        pal.setColor(QPalette::ButtonText, f);
        pal.setColor(QPalette::Text, f);
        widget_->setPalette(pal);
    }
    ApplyFont();
}

void Control::ApplyFont() {
    if (!widget_) return;
    const QFont font = QtFont(font_);
    const QFont& has = widget_->font();
    // Fonts can compare equal and still differ in which attributes were set explicitly. The mask
    // is compared too, as the unset ones follow the parent.
    if (!widget_->testAttribute(Qt::WA_SetFont) || has != font || has.resolveMask() != font.resolveMask())
        widget_->setFont(font);
}

void Control::ZOrder(int position) {
    if (!widget_) return;
    // Position 0 brings the control to the front, other values send it to the back.
    if (position == 0) widget_->raise();
    else widget_->lower();
}

void Control::SetFocus() {
    // As the runtime: a hidden or disabled control cannot take the focus (error 5).
    if (!widget_ || !visible_ || !enabled_ || !widget_->isVisible()) Raise(errInvalidCall, name_);
    widget_->setFocus(Qt::OtherFocusReason);
    if (form_) form_->NoteActivated();
}

void Control::Refresh() {
    // Paints at once, where update would wait for the event loop.
    if (widget_) widget_->repaint();
}

void Control::Drag(int action) {
    DragState& d = drag();
    QPoint global = QCursor::pos();
    if (action == vbBeginDrag) {
        // There is one drag state, so a drag already running is cancelled first and gets no
        // DragDrop.
        if (d.source) endDrag(false, global);
        if (!widget_) return;
        d.source = this;
        d.grabbed = widget_;
        // With the mouse grabbed, moves outside the widget still come to it and so to the filter
        // that drives the drag.
        widget_->grabMouse();
        QApplication::setOverrideCursor(QCursor(Qt::DragMoveCursor));
    } else if (d.source == this) {
        // vbEndDrag drops at the pointer and other actions cancel. A control that is not the
        // source is ignored.
        endDrag(action == vbEndDrag, global);
    }
}

// Event positions count from the control's own edge, so they are converted like sizes, without the
// container's scale origin.
float Control::EventX(int pixelX) const { return float(container_->TwipsToUnitsX(PixelsToTwipsX(pixelX), false)); }
float Control::EventY(int pixelY) const { return float(container_->TwipsToUnitsY(PixelsToTwipsY(pixelY), false)); }

// Sets a property by name without regard to case, through the same setters code uses, so checks
// and repaints apply. The font parts change a copy of the font and hand it to Font as a whole. An
// unknown name raises an error naming the control and the member.
void Control::SetProperty(const String& name, const Value& v) {
    String n = UCase(name);
    if (n == u"LEFT") Left(float(v.AsDouble()));
    else if (n == u"TOP") Top(float(v.AsDouble()));
    else if (n == u"WIDTH") Width(float(v.AsDouble()));
    else if (n == u"HEIGHT") Height(float(v.AsDouble()));
    else if (n == u"VISIBLE") Visible(v.AsBool());
    else if (n == u"ENABLED") Enabled(v.AsBool());
    else if (n == u"TAG") Tag(v.AsString());
    else if (n == u"TOOLTIPTEXT") ToolTipText(v.AsString());
    else if (n == u"TABINDEX") TabIndex(int(v.AsLong()));
    else if (n == u"TABSTOP") TabStop(v.AsBool());
    else if (n == u"BACKCOLOR") BackColor(OLE_COLOR(uint32_t(v.AsLong())));
    else if (n == u"FORECOLOR") ForeColor(OLE_COLOR(uint32_t(v.AsLong())));
    else if (n == u"MOUSEPOINTER") MousePointer(int(v.AsLong()));
    else if (n == u"DRAGMODE") DragMode(int(v.AsLong()));
    else if (n == u"ALIGN") Align(int(v.AsLong()));
    else if (n == u"FONTNAME" || n == u"FONT.NAME") {
        StdFont f = font_;
        f.Name = v.AsString();
        Font(f);
    } else if (n == u"FONTSIZE" || n == u"FONT.SIZE") {
        StdFont f = font_;
        f.Size = float(v.AsDouble());
        Font(f);
    } else if (n == u"FONTBOLD" || n == u"FONT.BOLD") {
        StdFont f = font_;
        f.Bold = v.AsBool();
        // Font raises the weight for bold but does not lower it, so turning bold off has to set
        // 400 here.
        f.Weight = f.Bold ? 700 : 400;
        Font(f);
    } else if (n == u"FONTITALIC" || n == u"FONT.ITALIC") {
        StdFont f = font_;
        f.Italic = v.AsBool();
        Font(f);
    } else if (n == u"FONTUNDERLINE" || n == u"FONT.UNDERLINE") {
        StdFont f = font_;
        f.Underline = v.AsBool();
        Font(f);
    } else if (n == u"FONT.CHARSET" || n == u"FONTCHARSET") {
        StdFont f = font_;
        f.Charset = int16_t(v.AsLong());
        Font(f);
    } else Raise(errNoSuchMember, name_ + u"." + name);
}

Value Control::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"NAME") return name_;
    if (n == u"INDEX") return index_;
    if (n == u"LEFT") return Left();
    if (n == u"TOP") return Top();
    if (n == u"WIDTH") return Width();
    if (n == u"HEIGHT") return Height();
    if (n == u"VISIBLE") return visible_;
    if (n == u"ENABLED") return enabled_;
    if (n == u"TAG") return tag_;
    if (n == u"TOOLTIPTEXT") return toolTip_;
    if (n == u"TABINDEX") return tabIndex_;
    if (n == u"BACKCOLOR") return long(backColor_);
    if (n == u"FORECOLOR") return long(foreColor_);
    if (n == u"MOUSEPOINTER") return mousePointer_;
    if (n == u"HWND") return long(hWnd());
    if (n == u"FONTNAME") return font_.Name;
    if (n == u"FONTSIZE") return font_.Size;
    if (n == u"FONTBOLD") return font_.Bold;
    // Derived controls try their own names first and pass the rest here, so a name unknown to both
    // ends in this error.
    Raise(errNoSuchMember, name_ + u"." + name);
}

// Just a RuntimeError gives the fallback, whichever error it is; other exceptions pass through to
// the caller.
Value Control::GetPropertyOr(const String& name, const Value& fallback) const {
    try {
        return GetProperty(name);
    } catch (const RuntimeError&) {
        return fallback;
    }
}

}  // namespace orvo::forms
