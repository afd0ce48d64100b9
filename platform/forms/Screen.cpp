/*
 * Answers for the screen: its size, twips ratio, pointer and active form, and converts between
 * twips and pixels. The conversions all rest on TwipsPerPixelX and Y, which take the fixed dpi if
 * one is set and otherwise the cached dpi of the primary screen. Qt signals clear that cache, so
 * the next request asks the screen again. Functions that need Qt call EnsureGuiApplication first,
 * as they may run before any form exists.
 */
#include "platform/forms/Screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <cmath>

#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/win32/qtapp.h"

namespace orvo::forms {

namespace {

// The primary screen's logical dpi, kept until the application, its primary
// screen or that screen's dpi changes: every twips conversion asks for it.
struct KnownDpi {
    int x = 0, y = 0;          // 0: to be asked again
    QObject* guard = nullptr;  // holds the watching connections; goes with the application
};

// Constant-initialised, with nothing to run at exit: the guard may go with the application after statics.
constinit KnownDpi known;

KnownDpi& Known() { return known; }

void ForgetDpi() { Known().x = Known().y = 0; }

int DpiOf(qreal logical) {
    // Rounds a fractional dpi to the nearest whole one, 95.6 to 96, and takes 96 for a result of 0
    // or less.
    const int dpi = int(std::lround(logical));
    return dpi > 0 ? dpi : 96;
}

KnownDpi LogicalDpi() {
    KnownDpi& k = Known();
    // x and y are set and cleared together, so testing x is enough.
    if (k.x > 0) return {k.x, k.y};
    orvo::EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    const int x = s ? DpiOf(s->logicalDotsPerInchX()) : 96, y = s ? DpiOf(s->logicalDotsPerInchY()) : 96;
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() != app->thread()) return {x, y};  // watched from the application's thread only
    // Deleting the guard runs its destroyed handler, which resets the whole cache. It must
    // therefore come before the new guard and the new dpi are stored.
    delete k.guard;  // the connections to the screen asked last go with it
    k.guard = new QObject(app);
    QObject::connect(k.guard, &QObject::destroyed, [] { Known() = {}; });
    if (qGuiApp) QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, k.guard, ForgetDpi);
    if (s) {
        QObject::connect(s, &QScreen::logicalDotsPerInchChanged, k.guard, ForgetDpi);
        // A removed screen clears the cache too, so its dpi doesn't outlive it.
        QObject::connect(s, &QObject::destroyed, k.guard, ForgetDpi);
    }
    k.x = x;
    k.y = y;
    return {x, y};
}

int logicalDpiX() { return LogicalDpi().x; }
int logicalDpiY() { return LogicalDpi().y; }

}  // namespace

ScreenObject& Screen() {
    static ScreenObject screen;
    return screen;
}

// Whole twips per pixel, as the runtime reports them (1440 / dpi).
float ScreenObject::TwipsPerPixelX() const { return float(1440 / (dpiOverride_ ? dpiOverride_ : logicalDpiX())); }
// Integer division drops the fraction: 1440 / 168 is 8.57 and gives 8.
float ScreenObject::TwipsPerPixelY() const { return float(1440 / (dpiOverride_ ? dpiOverride_ : logicalDpiY())); }

float ScreenObject::Width() const {
    orvo::EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    // 1920 pixels at 15 twips each give 28800; without a screen the width counts as 1024 pixels.
    return float((s ? s->geometry().width() : 1024) * TwipsPerPixelX());
}

float ScreenObject::Height() const {
    orvo::EnsureGuiApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    return float((s ? s->geometry().height() : 768) * TwipsPerPixelY());
}

void ScreenObject::MousePointer(int pointer) {
    orvo::EnsureGuiApplication();
    // Qt stacks override cursors. Taking the old one off before setting the next keeps at most one
    // of ours there, so a return to 0 uncovers the controls' own pointers.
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
    // Counted after the events have run, as their handlers may load or unload forms.
    return int(Forms().size());
}

// At 15 twips per pixel, 37.5 twips are 2.5 pixels and give 2, while 22.5 are 1.5 and also give 2.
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
    // Takes in vbDefault, vbArrow and vbCustom as well as unknown values.
    default: return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace orvo::forms
