// Runtime-internal Qt side of the forms runtime, shared by the form, the
// controls and their widgets. Not for form code.
#pragma once

#include <QCursor>
#include <functional>
#include <QPoint>

#include "platform/forms/Control.h"

class QWidget;
class QObject;
class QEvent;

namespace orvo::forms {

class Form;

// The cursor of a MousePointer value (0 default: none set).
QCursor CursorForPointer(int pointer);
// Marks a widget as the control's (events on it and its children go to the control).
void TagWidget(QWidget* widget, Control* control);
Control* ControlOfWidget(const QWidget* widget);  // walks up to the nearest tagged widget
void TagFormWidget(QWidget* widget, Form* form);
Form* FormOfWidget(const QWidget* widget);
// Mouse, key, focus and drag routing for a control's widget (and its children).
void WatchControlWidget(QWidget* widget, Control* control);
// True when the key event reaching `receiver` came up from a window inside a
// control that passed it through its form's key preview already.
bool KeyPreviewedBelow(const QObject* receiver);
// Qt's mouse button and modifier state as the runtime's Button and Shift.
int16_t ButtonOf(int qtButtons);
int16_t ShiftOf(int qtModifiers);
// Pixel rectangle of a twips rectangle, rounded half to even.
QRect PixelRect(double left, double top, double width, double height);
// True while a drag of the runtime's drag and drop is on.
bool DragInProgress();

}  // namespace orvo::forms

#include <QFont>

namespace orvo::forms {

// The pen of a BorderStyle / DrawStyle value (0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot).
Qt::PenStyle PenStyleOf(int borderStyle);

// The font GDI would draw this StdFont with (same face substitution and size rules).
QFont QtFont(const StdFont& font);
// A one-line text's advance in pixels in that font.
int TextPixelWidth(const StdFont& font, const String& text);

// Calls a form's protected event procedures for the runtime.
class FormEvents {
public:
    static void MouseDown(Form& f, int16_t b, int16_t s, float x, float y);
    static void MouseMove(Form& f, int16_t b, int16_t s, float x, float y);
    static void MouseUp(Form& f, int16_t b, int16_t s, float x, float y);
    static void Click(Form& f);
    static void DblClick(Form& f);
    static void DragDrop(Form& f, Control& source, float x, float y);
    static void DragOver(Form& f, Control& source, float x, float y, int16_t state);
};

}  // namespace orvo::forms

#include <QImage>

#include "platform/win32/wintypes.h"

namespace orvo::forms {

// A control's persistent drawing bitmap with a GDI DC on it (PictureBox,
// UserControl). The DC wraps the image in place: the image is never copied,
// and a resize points the DC at the new pixels.
class DrawingSurface {
public:
    ~DrawingSurface();
    // Keeps what was drawn at the top-left; new parts get the fill colour. True when the size changed.
    bool Resize(QSize size, QColor fill);
    void Clear(QColor fill);
    HDC DC(std::function<void()> changed);  // made on first use; changed runs after each GDI call
    QImage& Image() { return image_; }

private:
    QImage image_;
    HDC dc_ = 0;
};

}  // namespace orvo::forms
