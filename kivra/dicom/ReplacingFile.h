// A file written under a temporary name beside its target and renamed over
// the target only when the whole write succeeded, so a failed save (a full
// disk, an error half-way) leaves what the target held, and a save whose
// source is its own target still reads the old file while it writes.
//
// The replacement keeps what the user set on the old file: its mode (and its
// group where the user may set it); a target that is a symbolic link is saved
// through to the file it names, and the link stays.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class ReplacingFile {
public:
    // name: an 8-bit file name as the members take it (ANSI page, or the file
    // system's name behind its mark). The temporary file is made here, private
    // to the user until Commit gives it the target's mode.
    explicit ReplacingFile(const std::string& name);
    ~ReplacingFile();  // removes the temporary file unless it was committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The 8-bit name to write (the file system's name behind its mark); empty
    // when the target names no file or the temporary file cannot be made. It
    // keeps the extension of the name given, which chooses the format of
    // image files.
    const std::string& TemporaryName() const { return temporary_; }
    // Gives the temporary file the target's mode and renames it over the
    // target; false, and the temporary file removed, when that fails.
    bool Commit();

private:
    std::filesystem::path target_, temporaryPath_;
    std::string temporary_;
    bool committed_ = false;
};

// write(8-bit name) writes the whole file and says whether it succeeded.
bool WriteReplacing(const std::string& name, const std::function<bool(const char* name)>& write);
