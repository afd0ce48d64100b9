// The Qt widgets behind a window: the frame (non-client parts, scroll bars)
// and the client area, which turns Qt events into window messages.
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QWidget>

#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// The outer widget of a window. It keeps the handle rather than a Window pointer and looks the
// window up again when an event comes, since the window may be gone while Qt still delivers events
// to the widget.
class WindowFrame : public QWidget {
public:
    WindowFrame(HWND hwnd, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), hwnd_(hwnd) {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    // Clearing frame and client before DestroyWindow keeps the teardown away from widgets Qt is
    // already deleting. If the window no longer names this widget as its frame, nothing is
    // destroyed.
    ~WindowFrame() override {
        // Deleted by Qt (a parent widget went away) while the window lives.
        if (Window* w = FindWindowObject(hwnd_); w && w->frame == this) {
            w->frame = nullptr;
            w->client = nullptr;
            DestroyWindow(hwnd_);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (Window* w = FindWindowObject(hwnd_)) PaintFrame(w, this);
    }
    void resizeEvent(QResizeEvent*) override {
        if (FindWindowObject(hwnd_)) LayoutWindow(hwnd_);
    }
    void moveEvent(QMoveEvent*) override {
        // Top-level windows the user (or the window manager) moved.
        if (isWindow()) NotifyMove(hwnd_);
    }
    void changeEvent(QEvent* e) override {
        // The base class sees the change first; the messages sent below can run program code.
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && isWindow() && FindWindowObject(hwnd_))
            NoteActivation(hwnd_, isActiveWindow(), 0);
        // Minimising is reported here with a client size of 0 by 0 packed in the last argument,
        // without going through LayoutWindow.
        if (e->type() == QEvent::WindowStateChange && isMinimized() && FindWindowObject(hwnd_))
            SendMessageInternal(hwnd_, WM_SIZE, SIZE_MINIMIZED, 0, true);
    }
    // Ignoring comes first because Qt would otherwise hide the widget itself. The send stays last:
    // WM_CLOSE may destroy the window, so no member is touched after it.
    void closeEvent(QCloseEvent* e) override {
        // The window procedure decides (DefWindowProc destroys the window).
        e->ignore();
        if (FindWindowObject(hwnd_)) SendMessageInternal(hwnd_, WM_CLOSE, 0, 0, true);
    }

private:
    HWND hwnd_;
};

class WindowClient : public TabKeysToWindow<QWidget> {
public:
    WindowClient(HWND hwnd, QWidget* parent) : TabKeysToWindow(parent), hwnd_(hwnd) {
        // Promises Qt that each paint covers what it exposes, so Qt clears nothing beforehand;
        // PaintClient copies the backing image over those rectangles.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Without tracking, Qt reports moves only while a button is held down.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The region is passed, not its bounding box, so that PaintClient can copy each exposed
    // rectangle and compare the exposure with the update region.
    void paintEvent(QPaintEvent* e) override { PaintClient(hwnd_, this, e->region()); }
    void mousePressEvent(QMouseEvent* e) override { DeliverMouse(hwnd_, e, MouseAction::Press); }
    void mouseReleaseEvent(QMouseEvent* e) override { DeliverMouse(hwnd_, e, MouseAction::Release); }
    // Qt sends this in place of the second press, so a double click arrives as press, release,
    // double click, release.
    void mouseDoubleClickEvent(QMouseEvent* e) override { DeliverMouse(hwnd_, e, MouseAction::DoubleClick); }
    void mouseMoveEvent(QMouseEvent* e) override { DeliverMouse(hwnd_, e, MouseAction::Move); }
    void wheelEvent(QWheelEvent* e) override { DeliverWheel(hwnd_, e); }
    void keyPressEvent(QKeyEvent* e) override { DeliverKey(hwnd_, e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { DeliverKey(hwnd_, e, false); }
    void focusInEvent(QFocusEvent*) override { DeliverFocus(hwnd_, true); }
    void focusOutEvent(QFocusEvent*) override { DeliverFocus(hwnd_, false); }

private:
    HWND hwnd_;
};

}  // namespace

QWidget* MakeFrameWidget(Window* w, QWidget* parent, Qt::WindowFlags flags) {
    return new WindowFrame(w->hwnd, parent, flags);
}

QWidget* MakeClientWidget(Window* w, QWidget* parent) { return new WindowClient(w->hwnd, parent); }

}  // namespace orvo
