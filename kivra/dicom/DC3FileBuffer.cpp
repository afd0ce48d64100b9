#include "kivra/dicom/DC3FileBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace dc3 {

namespace {

constexpr size_t kBufferBytes = size_t(64) << 10;

// The buffers of closed streams, for the next files: a new one was zeroed and
// faulted in page by page at every open, much of a small slice's read.
class SpareBuffers {
public:
    std::unique_ptr<char[]> Take() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!spare_.empty()) {
                std::unique_ptr<char[]> b = std::move(spare_.back());
                spare_.pop_back();
                return b;
            }
        }
        return std::unique_ptr<char[]>(new char[kBufferBytes]);
    }
    void Give(std::unique_ptr<char[]> b) {
        std::lock_guard<std::mutex> hold(lock_);
        if (b && spare_.size() < kKept) spare_.push_back(std::move(b));
    }

private:
    static constexpr size_t kKept = 8;  // streams open at once: a few decodes ahead and the shown image
    std::mutex lock_;
    std::vector<std::unique_ptr<char[]>> spare_;
};

// Never destroyed: a stream may close during the process's exit.
SpareBuffers& Spares() {
    static SpareBuffers* spares = new SpareBuffers;
    return *spares;
}

// pread until n bytes, the end or an error; the bytes read.
int64_t ReadAt(int fd, char* to, int64_t n, int64_t at) {
    int64_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, to + done, size_t(n - done), off_t(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

// The buffer and the stream over it, the buffer made first.
struct BufferHolder {
    explicit BufferHolder(int fd) : buffer(fd) {}
    FileBuffer buffer;
};

class FileStream final : private BufferHolder, public std::istream {
public:
    explicit FileStream(int fd) : BufferHolder(fd), std::istream(&buffer) {}
};

}  // namespace

FileBuffer::FileBuffer(int fd) : fd_(fd), buffer_(Spares().Take()) {
    setg(buffer_.get(), buffer_.get(), buffer_.get());
}

FileBuffer::~FileBuffer() {
    if (fd_ >= 0) ::close(fd_);
    Spares().Give(std::move(buffer_));
}

int64_t FileBuffer::Fill(int64_t at) {
    const int64_t got = ReadAt(fd_, buffer_.get(), int64_t(kBufferBytes), at);
    start_ = at;
    setg(buffer_.get(), buffer_.get(), buffer_.get() + got);
    return got;
}

FileBuffer::int_type FileBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    return Fill(Position()) > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

std::streamsize FileBuffer::xsgetn(char* s, std::streamsize n) {
    if (n <= 0) return 0;  // an empty value's read may come with no buffer at all
    std::streamsize done = std::min<std::streamsize>(n, egptr() - gptr());
    std::memcpy(s, gptr(), size_t(done));
    gbump(int(done));
    if (done == n) return done;
    const int64_t at = Position();
    if (n - done >= std::streamsize(kBufferBytes)) {
        // Past the buffer: straight into the caller's memory, the buffer left empty after it.
        const int64_t got = ReadAt(fd_, s + done, n - done, at);
        start_ = at + got;
        setg(buffer_.get(), buffer_.get(), buffer_.get());
        return done + got;
    }
    if (Fill(at) == 0) return done;
    const std::streamsize more = std::min<std::streamsize>(n - done, egptr() - gptr());
    std::memcpy(s + done, gptr(), size_t(more));
    gbump(int(more));
    return done + more;
}

FileBuffer::pos_type FileBuffer::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    int64_t base = 0;
    if (dir == std::ios_base::cur) base = Position();
    else if (dir == std::ios_base::end) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return pos_type(off_type(-1));
        base = int64_t(st.st_size);
    }
    return seekpos(pos_type(off_type(base + off)), which);
}

FileBuffer::pos_type FileBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
    const int64_t to = int64_t(off_type(pos));
    if (!(which & std::ios_base::in) || to < 0) return pos_type(off_type(-1));
    if (to >= start_ && to <= start_ + (egptr() - eback())) {
        setg(eback(), eback() + (to - start_), egptr());  // within what was read: no system call
    } else {
        start_ = to;
        setg(buffer_.get(), buffer_.get(), buffer_.get());
    }
    return pos;
}

std::unique_ptr<std::istream> OpenFileStream(const char* path, int64_t& size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
    return std::make_unique<FileStream>(fd);
}

}  // namespace dc3
