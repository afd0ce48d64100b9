/*
 * Reads an exam file through a 64 KB buffer, makes numbers and texts of its little-endian bytes
 * and copies embedded blocks out to files. The readers all draw their bytes from fill, which
 * checks the request against the bytes left, and stored lengths pass checkedLength before they are
 * used. pread is given its offset, so pos_ alone says where the next read starts and Seek needs no
 * system call. Until a first Open succeeds the size is 0, and reading even one byte raises.
 */
#include "orvoview/exam/ExamFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>

#include "orvoview/core/mdlClassTools.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"

namespace orvoview {

using namespace orvo::forms;

namespace {
constexpr int64_t kBufSize = 64 * 1024;
constexpr int64_t kPiece = 4096;
// The runtime's dates, as days from 30 December 1899: 1 January 100 up to 1 January 10000.
constexpr double kFirstDate = -657434.0, kPastLastDate = 2958466.0;

[[noreturn]] void pastEnd() { Raise(errInputPastEnd); }
[[noreturn]] void accessError() { Raise(errPathFileAccess); }

// Closes a descriptor on every path out.
struct Fd {
    int fd;
    // A negative value means there is nothing to close. CopyBlockToFile sets it after closing the
    // file itself, since a second close could hit a descriptor that has been given out again.
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Most texts are plain ASCII: those need no code-page conversion.
String fromAnsi(const std::string& bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return FromAnsi(bytes);
    return String(bytes.begin(), bytes.end());
}
}  // namespace

ExamFile::~ExamFile() { Close(); }

void ExamFile::Open(const String& path) {
    Close();
    // Never blocks on a FIFO or device a CD names: only regular files open.
    int fd = orvo::OpenRegularFile(ToUtf8(path));
    if (fd < 0) {
        if (errno == ENOENT) Raise(errFileNotFound);
        accessError();
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        accessError();
    }
    // The members change only after both system calls have succeeded, so a failed Open leaves the
    // object closed.
    fd_ = fd;
    size_ = st.st_size;
    pos_ = 0;
    bufLen_ = 0;
}

void ExamFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    bufLen_ = 0;
}

// The end itself is a valid position. The buffer is kept, so a short step back is served from
// memory.
void ExamFile::Seek(int64_t position) {
    if (position < 0 || position > size_) pastEnd();
    pos_ = position;
}

void ExamFile::fill(void* out, int64_t count) {
    if (count < 0 || count > Remaining()) pastEnd();
    auto* dst = static_cast<char*>(out);
    while (count > 0) {
        // Each pass takes what the buffer holds. With bytes 0 to 65535 buffered and pos_ at 65534,
        // Int32 copies two bytes here, then the buffer is refilled from 65536 for the other two.
        if (pos_ >= bufStart_ && pos_ < bufStart_ + bufLen_) {
            const int64_t off = pos_ - bufStart_;
            const int64_t n = std::min(count, bufLen_ - off);
            std::memcpy(dst, buf_.get() + off, size_t(n));
            dst += n, pos_ += n, count -= n;
            continue;
        }
        if (count >= kBufSize) {  // large reads bypass the buffer
            // pread may return less than was asked for; the loop then goes on with the rest.
            const ssize_t got = ::pread(fd_, dst, size_t(count), pos_);
            if (got <= 0) accessError();
            dst += got, pos_ += got, count -= got;
            continue;
        }
        if (!buf_) buf_ = std::make_unique<char[]>(kBufSize);
        const ssize_t got = ::pread(fd_, buf_.get(), size_t(std::min(kBufSize, size_ - pos_)), pos_);
        // pread may have overwritten the old contents, so the buffer counts as empty until the new
        // range is known, also when the error below is raised.
        bufLen_ = 0;
        if (got <= 0) accessError();  // the file shrank under us
        bufStart_ = pos_;
        bufLen_ = got;
    }
}

std::string ExamFile::Bytes(int64_t count) {
    // fill checks this too, but only after the string would have been allocated; a broken count
    // has to stop here.
    if (count < 0 || count > Remaining()) pastEnd();
    std::string s(size_t(count), '\0');
    fill(s.data(), count);
    return s;
}

std::string ExamFile::UpTo(int64_t count) { return Bytes(std::min(count, Remaining())); }

int16_t ExamFile::Int16() {
    uint8_t b[2];
    fill(b, 2);
    return int16_t(b[0] | b[1] << 8);
}

int32_t ExamFile::Int32() {
    uint8_t b[4];
    fill(b, 4);
    // Unsigned shifts keep a top byte of 0x80 or more out of the sign bit of an int. Joining by
    // shifts gives the same value on any host byte order.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

float ExamFile::Float32() {
    const uint32_t v = uint32_t(Int32());
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

double ExamFile::Float64() {
    // Without the cast to uint32_t a negative low half would spread its sign over the upper 32
    // bits. The halves are read in separate statements because the low one comes first in the
    // file.
    const uint64_t lo = uint32_t(Int32());
    const uint64_t hi = uint32_t(Int32());
    const uint64_t v = lo | hi << 32;
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

int64_t ExamFile::checkedLength(int64_t n) {
    if (n < 0) Raise(errInvalidCall);
    if (n > Remaining()) pastEnd();
    return n;
}

String ExamFile::LongString() { return fromAnsi(Bytes(checkedLength(Int32()))); }

String ExamFile::RecordString() {
    // A stored length of FF FF comes back from Int16 as -1 and is turned into 65535 here, so it
    // never counts as negative.
    const int64_t n = uint16_t(Int16());
    return fromAnsi(Bytes(checkedLength(n)));
}

void ExamFile::SkipBlock() {
    const int64_t n = checkedLength(Int32());
    Seek(pos_ + n);
}

void ExamFile::CopyBlockToFile(const String& path) {
    const int32_t stored = Int32();
    if (stored <= 0) return;
    int64_t n = checkedLength(stored);
    // The end is noted before copying starts, so a failed write can still move the position past
    // the block.
    const int64_t end = pos_ + n;
    const std::string native = ToUtf8(path);
    // The file goes to the work folder: a failure there is the work folder's,
    // never the exam file's. Nothing half-written stays, and the reading can
    // go on after the block.
    auto workFolderFull = [&](int error) {
        ::unlink(native.c_str());
        Seek(end);
        const size_t slash = path.find_last_of(u'/');
        RaiseWorkFolderError(WriteErrorIn(slash == String::npos ? String() : path.substr(0, slash + 1), error));
    };
    Fd out{::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (out.fd < 0) workFolderFull(errno);
    char piece[kPiece];
    while (n > 0) {
        const int64_t k = std::min(n, kPiece);
        fill(piece, k);
        if (const int error = WriteWhole(out.fd, std::string_view(piece, size_t(k)))) workFolderFull(error);
        n -= k;
    }
    // Some file systems report a failed write only on closing, so this result counts as well. The
    // descriptor is given up either way, and the destructor must not close it again.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        workFolderFull(errno);
    }
    out.fd = -1;
}

double StoredDate(double oleDate) {
    // The range is tested in the negated form so that a NaN, for which both comparisons are false,
    // is refused too.
    if (!(oleDate >= kFirstDate && oleDate < kPastLastDate)) Raise(errOverflow);
    return oleDate;
}

String StoredDateText(double oleDate) { return DateText(StoredDate(oleDate)); }

}  // namespace orvoview
