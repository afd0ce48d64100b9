// A widget as the screen shows it after its paints, against a fresh drawing of
// the whole widget: a paint that skips work must leave the two equal.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <map>

namespace orvo_test {

// Lets posted paints and timers run for a moment.
inline void SettlePaints(int ms = 60) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline QImage FreshDrawing(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The widget's part of what its top-level window shows.
inline QImage ShownOnScreen(QWidget* window, QWidget* w) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    return screen.copy(QRect(w->mapTo(window, QPoint(0, 0)), w->size())).convertToFormat(QImage::Format_RGB32);
}

// Paint events per widget it is installed on as an event filter.
struct PaintCounter : QObject {
    std::map<QObject*, int> paints;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints[o];
        return false;
    }
};

}  // namespace orvo_test
