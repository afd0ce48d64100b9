// Whether a file is the one looked at before, unchanged: the same device and
// inode, the same size and modification time to the nanosecond (a stat each).
#pragma once

#include <sys/stat.h>

namespace orvo {

inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace orvo
