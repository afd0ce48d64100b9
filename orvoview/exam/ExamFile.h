// The exam readers' view of an exam file: little-endian reads with every read
// and every length checked against the bytes left. A read past the end, a
// negative length or one that points past the end raises a run-time error
// (62, 5), so a broken file can neither loop nor make the reader allocate or
// read what it does not hold. (The runtime's BinaryFile gives zeros past the
// end instead, and reads a few bytes at a time too slowly for large exams.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

class ExamFile {
public:
    ExamFile() = default;
    ~ExamFile();
    ExamFile(const ExamFile&) = delete;
    ExamFile& operator=(const ExamFile&) = delete;

    void Open(const String& path);  // raises 53 (not found) or 75 (access)
    void Close();

    int64_t Position() const { return pos_; }
    int64_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    void Seek(int64_t position);  // within the file
    void Back(int64_t count) { Seek(pos_ - count); }

    std::string Bytes(int64_t count);  // exactly count bytes
    std::string UpTo(int64_t count);   // at most count bytes, fewer at the end
    int16_t Int16();
    int32_t Int32();
    float Float32();
    double Float64();
    // Texts stored in the ANSI code page.
    String LongString();    // int32 length
    String RecordString();  // 16-bit length (unsigned: up to 65535 bytes)
    void SkipBlock();       // int32 length, passed over by seeking
    // Block (int32 length) copied to a new file in the work folder in
    // 4096-byte pieces; a length of 0 or less writes nothing. When the file
    // cannot be written it is removed, the position is past the block and a
    // work-folder error is raised (RaiseWorkFolderError).
    void CopyBlockToFile(const String& path);

private:
    int64_t checkedLength(int64_t n);
    void fill(void* out, int64_t count);

    int fd_ = -1;
    int64_t size_ = 0;
    int64_t pos_ = 0;
    // Read-ahead: the records are read a few bytes at a time.
    std::unique_ptr<char[]> buf_;
    int64_t bufStart_ = 0;
    int64_t bufLen_ = 0;
};

// A stored date (days since 30 December 1899) as the runtime's text: the short
// date, then the time when not midnight. Raises 6 for a value that is no date
// of the runtime (before the year 100, after 9999, not a number).
String StoredDateText(double oleDate);
// The value itself, checked the same way.
double StoredDate(double oleDate);

}  // namespace orvoview
