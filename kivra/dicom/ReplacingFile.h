// A file written under a temporary name beside its target and renamed over
// the target only when the whole write succeeded, so a failed save (a full
// disk, an error half-way) leaves what the target held, and a save whose
// source is its own target still reads the old file while it writes.
#pragma once

#include <functional>
#include <string>

class ReplacingFile {
public:
    // name: an 8-bit file name as the members take it (ANSI page, or the file
    // system's name behind its mark).
    explicit ReplacingFile(const std::string& name);
    ~ReplacingFile();  // removes the temporary file unless it was committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The 8-bit name to write; empty when the target names no file. It keeps
    // the target's extension, which chooses the format of image files.
    const std::string& TemporaryName() const { return temporary_; }
    // Renames the temporary file over the target; false, and the temporary
    // file removed, when that fails.
    bool Commit();

private:
    std::string target_, temporary_;
    bool committed_ = false;
};

// write(8-bit name) writes the whole file and says whether it succeeded.
bool WriteReplacing(const std::string& name, const std::function<bool(const char* name)>& write);
