#include "kivra/dicom/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/win32/winnls.h"

namespace fs = std::filesystem;

namespace {

// Room left for the temporary prefix in a file name of at most 255 bytes.
constexpr size_t kLongestBase = 200;
// Links followed before a name counts as a loop, as the kernel's limit.
constexpr int kMostLinks = 40;
// Names tried when one is taken (a stale file of an earlier process).
constexpr int kNameTries = 8;

// The file a save to name writes: name itself, or the end of its chain of
// links; empty for a loop of links.
fs::path FileBehind(fs::path name) {
    for (int hops = 0; hops < kMostLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(name, ec))) return name;
        const fs::path to = fs::read_symlink(name, ec);
        if (ec) return name;
        name = to.is_absolute() ? to : name.parent_path() / to;
    }
    return {};
}

// base, or its extension alone when it leaves no room for the prefix.
std::string ShortBase(const std::string& base) {
    if (base.size() <= kLongestBase) return base;
    // A long name keeps only its extension, which is all the format needs.
    const size_t dot = base.rfind('.');
    return dot != std::string::npos && base.size() - dot <= kLongestBase ? base.substr(dot) : std::string();
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& name) {
    if (name.empty()) return;
    const fs::path given = orvo::FileNameFromAnsi(name.c_str());
    const std::string base = given.filename().string();
    if (base.empty()) return;
    target_ = FileBehind(given);
    if (target_.empty()) return;
    // Private while the user's data goes in; Commit gives it the target's
    // mode. A new file is made as any new file, under the user's umask.
    struct stat old {};
    const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? S_IRUSR | S_IWUSR : 0666;
    static std::atomic<unsigned> counter{0};
    for (int i = 0; i < kNameTries; ++i) {
        // Beside the file written, so the rename stays on its file system; the
        // given name's extension, since a link's target may have none.
        const fs::path temp = target_.parent_path() / ("~orvo" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(counter++) + "~" + ShortBase(base));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return;
        }
        ::close(fd);
        temporaryPath_ = temp;
        temporary_ = orvo::kFileSystemNameMark + temp.string();
        return;
    }
}

ReplacingFile::~ReplacingFile() {
    if (!committed_ && !temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

bool ReplacingFile::Commit() {
    if (temporaryPath_.empty() || committed_) return false;
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        mode_t mode = old.st_mode & 07777;
        // The group first: changing it may clear the set-id bits the mode
        // restores. Only a group the user belongs to can be set; the rights of
        // another group are not handed to the user's own.
        if (::chown(temporaryPath_.c_str(), uid_t(-1), old.st_gid) != 0) mode &= ~(S_IRWXG | S_ISGID);
        if (::chmod(temporaryPath_.c_str(), mode) != 0) return false;
    }
    if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0) return false;  // the destructor removes it
    committed_ = true;
    return true;
}

bool WriteReplacing(const std::string& name, const std::function<bool(const char* name)>& write) {
    ReplacingFile file(name);
    return !file.TemporaryName().empty() && write(file.TemporaryName().c_str()) && file.Commit();
}
