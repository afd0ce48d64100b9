// Shared by the fuzz targets: the readers under test open files by name, so each
// input is written to a per-process scratch file first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

namespace fuzz {

inline std::string ScratchFile(const char* extension) {
    const char* dir = std::getenv("TMPDIR");
    const std::string path =
        std::string(dir && *dir ? dir : "/tmp") + "/orvo-fuzz-" + std::to_string(getpid()) + extension;
    // Removed when the program ends normally.
    static struct Remover {
        std::set<std::string> paths;
        ~Remover() {
            for (const std::string& p : paths) std::remove(p.c_str());
        }
    } remover;
    remover.paths.insert(path);
    return path;
}

// The input as a file with the given extension; empty when it cannot be written.
inline std::string WriteInput(const uint8_t* data, size_t size, const char* extension) {
    const std::string path = ScratchFile(extension);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string();
    const bool ok = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return ok ? path : std::string();
}

}  // namespace fuzz
