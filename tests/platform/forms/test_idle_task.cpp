// Idle work: Soon runs once after the events pending now, Watch runs once the
// event loop has waited for input, and Stop or the task's end drops a run not
// yet made.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "platform/forms/Idle.h"
#include "platform/win32/qtapp.h"

using orvo::forms::IdleTask;

namespace {

// Events handled for a while, the loop never waiting for more (as a busy program).
void Busy(int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(10);
    }
}

// The loop waiting for input for a while.
void Waiting(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(IdleTask, SoonRunsOnceAfterThePendingEventsAndStopOrTheTasksEndDropsIt) {
    orvo::EnsureGuiApplication();
    int runs = 0;
    {
        IdleTask task([&] { ++runs; });
        task.Soon();
        task.Soon();
        EXPECT_EQ(runs, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1);
        task.Soon();
        task.Stop();
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1);
        task.Soon();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST(IdleTask, WatchRunsOnceTheLoopHasWaitedUntilStopped) {
    orvo::EnsureGuiApplication();
    int runs = 0;
    IdleTask task([&] { ++runs; });
    task.Watch(50);
    Busy(150);
    EXPECT_EQ(runs, 0) << "a loop that never waits is not idle";
    Waiting(300);
    EXPECT_GE(runs, 1);
    task.Stop();
    const int before = runs;
    Waiting(300);
    EXPECT_EQ(runs, before);
}
