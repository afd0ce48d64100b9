#include "platform/forms/Idle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include "platform/forms/Event.h"

namespace orvo::forms {

struct IdleTask::Impl {
    std::function<void()> work;
    QObject context;  // its end disconnects the watch and drops queued calls
    QTimer quiet;
    QMetaObject::Connection watch;
    bool soon = false;
    bool ranOnQuiet = false;  // the loop's next wait follows our own run, not input

    void Run() { RunHandler(work); }
};

IdleTask::IdleTask(std::function<void()> work) : impl_(std::make_unique<Impl>()) {
    impl_->work = std::move(work);
    impl_->quiet.setSingleShot(true);
    Impl* d = impl_.get();
    QObject::connect(&d->quiet, &QTimer::timeout, &d->context, [d] {
        d->ranOnQuiet = true;
        d->Run();
    });
}

IdleTask::~IdleTask() { Stop(); }

void IdleTask::Soon() {
    Impl* d = impl_.get();
    if (d->soon || !QCoreApplication::instance()) return;
    d->soon = true;
    QMetaObject::invokeMethod(
        &d->context,
        [d] {
            if (!d->soon) return;
            d->soon = false;
            d->Run();
        },
        Qt::QueuedConnection);
}

void IdleTask::Watch(int quietMs) {
    Impl* d = impl_.get();
    d->quiet.setInterval(quietMs);
    if (d->watch) return;
    QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
    if (!loop) return;
    // aboutToBlock: the loop has run what was pending and waits for more.
    d->watch = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &d->context, [d] {
        if (d->ranOnQuiet) {
            d->ranOnQuiet = false;
            return;
        }
        // Counted from the first wait: a timer ticking elsewhere must not put it off for ever.
        if (!d->quiet.isActive()) d->quiet.start();
    });
}

void IdleTask::Stop() {
    Impl* d = impl_.get();
    d->soon = false;
    d->quiet.stop();
    d->ranOnQuiet = false;
    if (d->watch) QObject::disconnect(d->watch);
    d->watch = {};
}

}  // namespace orvo::forms
