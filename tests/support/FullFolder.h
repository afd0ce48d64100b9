// A work folder that cannot take files, made at test time, for the tests of
// what the program says when its disk is full or read-only.
//
//   orvo_test::FileSizeLimit limit(4096);  // writes past 4 KiB fail (EFBIG)
//   orvo_test::SmallDisk disk(folder, 1 << 20);
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
//   disk.Fill(40 << 10);                   // 40 KiB left free
//   disk.ReadOnly();
//
// FileSizeLimit lowers this process's soft RLIMIT_FSIZE for its scope (the
// signal it raises ignored), which works anywhere, also as root. SmallDisk
// mounts a tmpfs, which needs the right to mount: where that is missing it
// says why and the test skips.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace orvo_test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t previousSignal_ = SIG_DFL;
};

class SmallDisk {
public:
    SmallDisk(std::filesystem::path folder, size_t bytes) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) mounted_ = true;
        else why_ = "a tmpfs cannot be mounted here (" + std::string(std::strerror(errno)) + ")";
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

    // A filler file takes all but about `leave` bytes of the disk.
    bool Fill(size_t leave = 0) {
        const std::string filler = (folder_ / ".filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const std::string block(4096, 'f');
        for (;;) {
            struct statvfs vfs {};
            if (::fstatvfs(fd, &vfs) != 0) break;
            const size_t free = size_t(vfs.f_bavail) * vfs.f_frsize;
            if (free <= leave) break;
            const size_t n = std::min(block.size(), free - leave);
            if (::write(fd, block.data(), n) <= 0) break;
        }
        return ::close(fd) == 0;
    }
    bool ReadOnly() { return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace orvo_test
