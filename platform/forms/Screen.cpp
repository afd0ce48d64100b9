#include "platform/forms/Screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/win32/qtapp.h"

namespace orvo::forms {

namespace {

int logicalDpiX() {
    orvo::EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    int dpi = s ? int(std::lround(s->logicalDotsPerInchX())) : 96;
    return dpi > 0 ? dpi : 96;
}

int logicalDpiY() {
    orvo::EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    int dpi = s ? int(std::lround(s->logicalDotsPerInchY())) : 96;
    return dpi > 0 ? dpi : 96;
}

}  // namespace

ScreenObject& Screen() {
    static ScreenObject screen;
    return screen;
}

// Whole twips per pixel, as the runtime reports them (1440 / dpi).
float ScreenObject::TwipsPerPixelX() const { return float(1440 / (dpiOverride_ ? dpiOverride_ : logicalDpiX())); }
float ScreenObject::TwipsPerPixelY() const { return float(1440 / (dpiOverride_ ? dpiOverride_ : logicalDpiY())); }

float ScreenObject::Width() const {
    orvo::EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    return float((s ? s->geometry().width() : 1024) * TwipsPerPixelX());
}

float ScreenObject::Height() const {
    orvo::EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    return float((s ? s->geometry().height() : 768) * TwipsPerPixelY());
}

void ScreenObject::MousePointer(int pointer) {
    orvo::EnsureGuiApplication();
    if (mousePointer_ != 0) QApplication::restoreOverrideCursor();
    mousePointer_ = pointer;
    if (pointer != 0) QApplication::setOverrideCursor(CursorForPointer(pointer));
}

Form* ScreenObject::ActiveForm() const { return forms::ActiveForm(); }

Control* ScreenObject::ActiveControl() const {
    Form* f = forms::ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

int DoEvents() {
    orvo::EnsureGuiApplication();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return int(Forms().size());
}

int TwipsToPixelsX(double twips) { return int(std::nearbyint(twips / Screen().TwipsPerPixelX())); }
int TwipsToPixelsY(double twips) { return int(std::nearbyint(twips / Screen().TwipsPerPixelY())); }
double PixelsToTwipsX(int pixels) { return double(pixels) * Screen().TwipsPerPixelX(); }
double PixelsToTwipsY(int pixels) { return double(pixels) * Screen().TwipsPerPixelY(); }

QCursor CursorForPointer(int pointer) {
    switch (pointer) {
    case vbCrosshair: return QCursor(Qt::CrossCursor);
    case vbIbeam: return QCursor(Qt::IBeamCursor);
    case vbSizePointer:
    case vbSizeAll: return QCursor(Qt::SizeAllCursor);
    case vbSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case vbSizeNS: return QCursor(Qt::SizeVerCursor);
    case vbSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case vbSizeWE: return QCursor(Qt::SizeHorCursor);
    case vbUpArrow: return QCursor(Qt::UpArrowCursor);
    case vbHourglass: return QCursor(Qt::WaitCursor);
    case vbNoDrop: return QCursor(Qt::ForbiddenCursor);
    case vbArrowHourglass: return QCursor(Qt::BusyCursor);
    case vbArrowQuestion: return QCursor(Qt::WhatsThisCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace orvo::forms
