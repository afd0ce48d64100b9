// A read-only input stream over a file descriptor. A data set is read by
// many small reads, seeks back and skips: here a seek within what was read
// costs no system call (a file stream drops its buffer and asks the kernel at
// every seek), and a read larger than the buffer (the pixel data) goes
// straight into the caller's memory.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>

namespace dc3 {

class FileBuffer final : public std::streambuf {
public:
    explicit FileBuffer(int fd);  // takes the descriptor
    ~FileBuffer() override;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    int64_t Position() const { return start_ + (gptr() - eback()); }
    // Reads at the file's offset at into the buffer; the bytes read (0 at the end or on an error).
    int64_t Fill(int64_t at);

    int fd_;
    std::unique_ptr<char[]> buffer_;  // kept for the next file when the stream closes
    int64_t start_ = 0;               // the file offset of the buffer's first byte
};

// The file at path opened for reading, with its size (-1 when it has none);
// null when it cannot be opened.
std::unique_ptr<std::istream> OpenFileStream(const char* path, int64_t& size);

}  // namespace dc3
