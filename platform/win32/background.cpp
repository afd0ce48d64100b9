/*
 * Environment switches, batch scheduling and run-time figures for background threads, the latter
 * two acting on the calling thread alone.
 */
#include "platform/win32/background.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvo {

bool BackgroundThreadOn(const char* name) {
    const char* v = std::getenv(name);
    // Unset, empty or "00" all count as on.
    return !(v && std::strcmp(v, "0") == 0);
}

void TakeTurnsAsBatch() {
    // SCHED_BATCH accepts only static priority 0.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

bool ThisThreadTurns(ThreadTurns* turns) {
    // Opened once per thread: the path names the thread that opens it.
    struct Stat {
        int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        ~Stat() {
            if (fd >= 0) close(fd);
        }
    };
    thread_local Stat stat;
    if (stat.fd < 0) return false;
    char text[96];
    // Offset 0 rereads fresh figures through the same descriptor; the spare byte holds the
    // terminator.
    const ssize_t n = pread(stat.fd, text, sizeof text - 1, 0);
    if (n <= 0) return false;
    text[n] = 0;
    return std::sscanf(text, "%lld %lld", &turns->ran, &turns->waited) == 2;
}

}  // namespace orvo
