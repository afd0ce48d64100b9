// Clocks, sleeping and process/thread ids.
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/winbase.h"

namespace {

// Wraps the POSIX clocks, sleep and ids in their Win32 forms. Tick counts come from the monotonic
// clock, so setting the wall clock does not disturb them; dates come from the real-time clock
// through fill().
ULONGLONG monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ULONGLONG(ts.tv_sec) * 1000u + ULONGLONG(ts.tv_nsec) / 1000000u;
}

void fill(SYSTEMTIME* out, const tm& t, long nsec) {
    out->wYear = WORD(t.tm_year + 1900);
    out->wMonth = WORD(t.tm_mon + 1);
    out->wDayOfWeek = WORD(t.tm_wday);
    out->wDay = WORD(t.tm_mday);
    out->wHour = WORD(t.tm_hour);
    out->wMinute = WORD(t.tm_min);
    out->wSecond = WORD(t.tm_sec > 59 ? 59 : t.tm_sec);  // no leap second in SYSTEMTIME
    out->wMilliseconds = WORD(nsec / 1000000);
}

}  // namespace

// Keeps the low 32 bits, so it starts again at 0 after about 49.7 days.
DWORD GetTickCount() { return DWORD(monotonicMs()); }
ULONGLONG GetTickCount64() { return monotonicMs(); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        // pause() returns after a handled signal, hence the loop.
        for (;;) pause();
    }
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time left back into ts, so a signal does not lengthen the sleep. 1500
    // ms starts as 1 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

void GetLocalTime(SYSTEMTIME* time) {
    if (!time) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    fill(time, t, ts.tv_nsec);
}

void GetSystemTime(SYSTEMTIME* time) {
    if (!time) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    fill(time, t, ts.tv_nsec);
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }
DWORD GetCurrentThreadId() { return DWORD(gettid()); }
