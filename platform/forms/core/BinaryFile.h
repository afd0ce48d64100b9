// A file opened for binary access as the exam readers use it: little-endian
// integers and floats, fixed byte counts, positions, end-of-file. A read past
// the end gives zeros and sets Eof, as the runtime's binary Get does; nothing
// past the end is ever invented from memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvo::forms {

class BinaryFile {
public:
    enum Mode { ForRead, ForWrite, ForAppend };  // ForWrite creates or empties the file

    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Windows-style name ('\\' allowed). Error 53 (missing), 76 (bad folder) or 75.
    void Open(const String& name, Mode mode = ForRead);
    bool IsOpen() const { return file_ != nullptr; }
    void Close();

    int16_t ReadInt16() { return ReadValue<int16_t>(); }
    int32_t ReadInt32() { return ReadValue<int32_t>(); }
    float ReadSingle() { return ReadValue<float>(); }
    double ReadDouble() { return ReadValue<double>(); }
    uint8_t ReadByte() { return ReadValue<uint8_t>(); }
    // Up to count bytes; fewer (and Eof) at the end of the file.
    std::vector<uint8_t> ReadBytes(size_t count);
    // count bytes as ANSI text, cut at the first NUL.
    String ReadFixedString(size_t count);

    void Write(const void* data, size_t count);
    void WriteInt16(int16_t v) { Write(&v, 2); }
    void WriteInt32(int32_t v) { Write(&v, 4); }
    void WriteSingle(float v) { Write(&v, 4); }
    void WriteDouble(double v) { Write(&v, 8); }

    // 0-based byte offset (the runtime's Seek is this plus one).
    uint64_t Position() const;
    void SetPosition(uint64_t offset);
    void Skip(int64_t bytes);  // forward, or back with a negative count
    uint64_t Length() const;   // LOF
    bool Eof() const;          // at or past the end, or a read came up short

private:
    void Read(void* out, size_t count);
    template <typename T>
    T ReadValue() {
        T v;
        Read(&v, sizeof v);
        return v;
    }
    std::FILE* file_ = nullptr;
    bool shortRead_ = false;
};

}  // namespace orvo::forms
