// Windows paths from a CD (exam index, exam files) resolved under the CD folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo {

// Resolves `windowsPath` ('\\' or '/' separated, any letter case) under `root`
// (a UTF-8 folder). Each component is matched case-insensitively against what
// exists; a component that does not exist is kept as written (so the caller
// can create it). Absolute paths, drive letters, UNC names, ".." and empty
// input are refused: std::nullopt.
std::optional<std::string> ResolveCdPath(const std::string& root, const std::string& windowsPath);

// Many names resolved under one CD folder, as ResolveCdPath resolves them,
// reading each folder once: a CD does not change while an exam is read.
// Links are followed only when they stay inside the folder.
class CdFolder {
public:
    explicit CdFolder(std::string root);
    ~CdFolder();
    CdFolder(const CdFolder&) = delete;
    CdFolder& operator=(const CdFolder&) = delete;

    std::optional<std::string> Resolve(const std::string& windowsPath);
    // The resolved name when it is an existing regular file, else nullopt.
    std::optional<std::string> ExistingFile(const std::string& windowsPath);

private:
    struct Listing;
    struct Resolved;
    std::optional<Resolved> resolve(const std::string& windowsPath);
    std::optional<Resolved> resolveParts(const std::vector<std::string>& parts, Resolved from);
    const Listing* listing(const std::string& dir);

    std::string root_;
    std::string canonRoot_;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// A file named by a CD opened for reading: without blocking (a FIFO or a
// device never hangs the caller) and only when it is a regular file (links
// followed). The descriptor, blocking again and close-on-exec, or -1 with
// errno ENOENT (missing), EISDIR (a folder) or ENODEV (any other kind).
int OpenRegularFile(const std::string& path);
// The whole of a regular file (as OpenRegularFile) of at most maxBytes;
// nullopt with errno as above, EFBIG when it is larger, EIO on a read error.
std::optional<std::string> ReadRegularFile(const std::string& path, uint64_t maxBytes);

// The work folder "<temp>/OrvoCD/", created on first use; empty on failure,
// with errno saying why.
std::string WorkFolder();

}  // namespace orvo
