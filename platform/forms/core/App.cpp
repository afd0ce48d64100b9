/*
 * Answers questions about the running program from the link /proc/self/exe and from a lock file.
 * Path and EXEName read the link afresh on each call. PrevInstance builds the lock file's name
 * from EXEName and the user id, then remembers its answer for later calls.
 */
#include "platform/forms/core/App.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/win32/winnls.h"

namespace orvo::forms {

namespace {

std::string executable() {
    char buf[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace

String AppObject::Path() const {
    std::string exe = executable();
    size_t slash = exe.rfind('/');
    return orvo::Utf16FromUtf8(slash == std::string::npos ? "." : slash == 0 ? "/" : exe.substr(0, slash));
}

String AppObject::EXEName() const {
    std::string exe = executable();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    exe = exe.substr(exe.rfind('/') + 1);
    size_t dot = exe.rfind('.');
    // A dot in first place belongs to the name, so ".tool" stays whole while "tool.bin" becomes
    // "tool".
    if (dot != std::string::npos && dot > 0) exe.resize(dot);
    return orvo::Utf16FromUtf8(exe);
}

bool AppObject::PrevInstance() {
    if (lockState_ >= 0) return lockState_ == 1;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string dir =
        runtime && *runtime ? runtime : (getenv("TMPDIR") && *getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
    std::string name = dir + "/" + orvo::Utf8FromUtf16(EXEName()) + "-" + std::to_string(getuid()) + ".instance";
    // The descriptor is kept in lockFd_ because closing it would release the lock; O_CLOEXEC keeps
    // programs started by exec from inheriting it.
    lockFd_ = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file we cannot open says nothing about another copy: run.
    lockState_ = lockFd_ >= 0 && flock(lockFd_, LOCK_EX | LOCK_NB) != 0 ? 1 : 0;
    return lockState_ == 1;
}

AppObject& App() {
    static AppObject app;
    if (app.Title.empty()) app.Title = app.EXEName();
    return app;
}

}  // namespace orvo::forms
