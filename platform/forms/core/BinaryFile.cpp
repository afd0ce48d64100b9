/*
 * Wraps a stdio stream for binary reading and writing, turning failures into runtime errors. Open
 * must succeed before data can be read, written or positioned; otherwise those calls raise
 * errBadFileName. Reads that come up short set shortRead_, which Eof reports until SetPosition or
 * a new Open clears it.
 */
#include "platform/forms/core/BinaryFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "platform/win32/winnls.h"

namespace orvo::forms {

BinaryFile::~BinaryFile() { Close(); }

void BinaryFile::Open(const String& name, Mode mode) {
    Close();
    std::string path = orvo::FileNameFromWide(name.c_str());
    if (path.empty()) Raise(errBadFileName);
    const char* how = mode == ForRead ? "rb" : mode == ForWrite ? "wb" : "ab";
    file_ = std::fopen(path.c_str(), how);
    if (!file_) {
        int e = errno;
        // A missing name means a missing file when reading. The other modes create the file, so
        // there ENOENT points to a missing folder.
        Raise(e == ENOENT ? long(mode == ForRead ? errFileNotFound : errPathNotFound) : e == EACCES ? 70L : 75L);
    }
    struct stat st {};
    // On Linux fopen can open a directory for reading, and only later reads would fail, so it is
    // turned away here.
    if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
        Close();
        Raise(errPathFileAccess);
    }
    shortRead_ = false;
}

void BinaryFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void BinaryFile::Read(void* out, size_t count) {
    if (!file_) Raise(errBadFileName);
    size_t got = std::fread(out, 1, count, file_);
    if (got < count) {
        // Only the missing tail is zeroed: if 1 byte of a 4-byte integer is left, that byte is
        // kept and the other 3 become 0.
        std::memset(static_cast<char*>(out) + got, 0, count - got);
        shortRead_ = true;
    }
}

std::vector<uint8_t> BinaryFile::ReadBytes(size_t count) {
    if (!file_) Raise(errBadFileName);
    // Never more than the file still holds: a count from a broken file must not allocate gigabytes.
    uint64_t left = Length() > Position() ? Length() - Position() : 0;
    // With 10 bytes left and a count of 100, 10 are allocated and returned, and the size test
    // below marks the read as short.
    std::vector<uint8_t> out(size_t(count < left ? count : left));
    if (!out.empty()) out.resize(std::fread(out.data(), 1, out.size(), file_));
    if (out.size() < count) shortRead_ = true;
    return out;
}

String BinaryFile::ReadFixedString(size_t count) {
    std::vector<uint8_t> bytes = ReadBytes(count);
    std::string text(bytes.begin(), bytes.end());
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return orvo::ToUtf16(text);
}

void BinaryFile::Write(const void* data, size_t count) {
    if (!file_) Raise(errBadFileName);
    if (std::fwrite(data, 1, count, file_) != count) Raise(errDiskFull);
}

uint64_t BinaryFile::Position() const {
    if (!file_) Raise(errBadFileName);
    long p = std::ftell(file_);
    return p < 0 ? 0 : uint64_t(p);
}

void BinaryFile::SetPosition(uint64_t offset) {
    if (!file_) Raise(errBadFileName);
    // stdio allows seeking beyond the end, so this succeeds there and Eof then reports true from
    // the position alone.
    if (std::fseek(file_, long(offset), SEEK_SET) != 0) Raise(errInvalidCall);
    shortRead_ = false;
}

void BinaryFile::Skip(int64_t bytes) {
    // The target is absolute: at position 10, Skip(-4) goes to 6 and Skip(-11) raises. Going
    // through SetPosition also clears an earlier short read.
    int64_t target = int64_t(Position()) + bytes;
    if (target < 0) Raise(errInvalidCall);
    SetPosition(uint64_t(target));
}

uint64_t BinaryFile::Length() const {
    if (!file_) Raise(errBadFileName);
    // fstat sees only what has reached the system, so buffered writes are flushed first to be
    // counted.
    std::fflush(file_);
    struct stat st {};
    return fstat(fileno(file_), &st) == 0 ? uint64_t(st.st_size) : 0;
}

bool BinaryFile::Eof() const { return shortRead_ || Position() >= Length(); }

}  // namespace orvo::forms
