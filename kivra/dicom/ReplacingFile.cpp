#include "kivra/dicom/ReplacingFile.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/win32/winnls.h"

namespace {

// Room left for the temporary prefix in a file name of at most 255 bytes.
constexpr size_t kLongestBase = 200;

void Remove(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(orvo::FileNameFromAnsi(name.c_str()), ec);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& name) : target_(name) {
    if (name.empty()) return;
    static std::atomic<unsigned> counter{0};
    const size_t slash = name.find_last_of("/\\");
    // The mark of a file-system name stays in front of the temporary name.
    const size_t start = slash != std::string::npos ? slash + 1 : name[0] == orvo::kFileSystemNameMark ? 1 : 0;
    std::string base = name.substr(start);
    if (base.empty()) return;
    if (base.size() > kLongestBase) {
        // A long name keeps only its extension, which is all the format needs.
        const size_t dot = base.rfind('.');
        base = dot != std::string::npos && base.size() - dot <= kLongestBase ? base.substr(dot) : std::string();
    }
    temporary_ =
        name.substr(0, start) + "~orvo" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "~" + base;
}

ReplacingFile::~ReplacingFile() {
    if (!committed_ && !temporary_.empty()) Remove(temporary_);
}

bool ReplacingFile::Commit() {
    if (temporary_.empty() || committed_) return false;
    std::error_code ec;
    std::filesystem::rename(orvo::FileNameFromAnsi(temporary_.c_str()), orvo::FileNameFromAnsi(target_.c_str()), ec);
    if (ec) return false;  // the destructor removes the temporary file
    committed_ = true;
    return true;
}

bool WriteReplacing(const std::string& name, const std::function<bool(const char* name)>& write) {
    ReplacingFile file(name);
    return !file.TemporaryName().empty() && write(file.TemporaryName().c_str()) && file.Commit();
}
