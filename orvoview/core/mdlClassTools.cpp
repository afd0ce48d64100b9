/*
 * Helpers for paths, folders, temporary files and failed writes. Paths may use either separator;
 * Native converts them for the POSIX calls, while the Win32-style calls take them unchanged.
 * Whether a folder can be written is found by making a temporary file in it, not by reading
 * permissions. Failures of the work folder travel as errno values, from which the message and the
 * error number are made, and one common source text marks the raised error so that it can be
 * recognised later.
 */
#include "orvoview/core/mdlClassTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"

namespace orvoview {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::string Native(const String& path) { return orvo::FileNameFromWide(path.c_str()); }

bool IsDirectory(const std::string& native) {
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The nearest folder above a missing one that exists, to learn its file system.
std::string ExistingAncestor(std::string native) {
    // The search starts before a trailing slash, or the same slash would be found again and the
    // loop would not end. With only "/a/" present, "/a/b/c/" is cut to "/a/b/" and then to "/a/".
    // A relative path with nothing left to cut gives the current folder.
    while (!native.empty() && !IsDirectory(native)) {
        const size_t cut = native.find_last_of('/', native.size() > 1 ? native.size() - 2 : 0);
        if (cut == std::string::npos) return ".";
        native.resize(cut + 1);
    }
    return native.empty() ? "." : native;
}

// LogError is given only the source, so number and description are put into the shared Err object
// around the call. Clearing it afterwards also drops an error the caller still had there.
void LogWithError(const String& source, long number, const String& description) {
    auto& err = orvo::forms::Err();
    err.Number = number;
    err.Description = description;
    LogError(source);
    err.Clear();
}

}  // namespace

// Adds a slash only when the path has slashes and no backslash: "/tmp/x" becomes "/tmp/x/", "abc"
// becomes "abc\". Blank text stays empty, which callers test for.
String AddBackslash(const String& text) {
    String s = orvo::forms::Trim(text);
    if (s.empty() || IsSeparator(s.back())) return s;
    const bool slash = s.find(u'/') != String::npos && s.find(u'\\') == String::npos;
    return s + (slash ? u'/' : u'\\');
}

// Cuts the first part off text and returns it with its separator: "a,b" gives "a," and leaves "b".
// Without a separator the whole text is returned and text is emptied, so a loop until empty ends.
String SplitFirst(String& text, char16_t separator) {
    const size_t at = text.find(separator);
    if (at == String::npos) {
        String all = text;
        text.clear();
        return all;
    }
    String first = text.substr(0, at + 1);
    text.erase(0, at + 1);
    return first;
}

String FileNameOf(const String& path) {
    const size_t at = path.find_last_of(u"\\/");
    return at == String::npos ? path : path.substr(at + 1);
}

// Lists the folders to make, outermost first: "C:\a\b" gives "C:\a\" and "C:\a\b\". A bare root
// gives no steps.
std::vector<String> DirTreeSteps(const String& path) {
    String rest = AddBackslash(path);
    std::vector<String> steps;
    if (rest.empty()) return steps;
    String root;
    if (rest.find(u':') != String::npos) {
        // A drive root ("C:\") is kept and put in front of the first element.
        const size_t at = rest.find_first_of(u"\\/");
        root = rest.substr(0, at + 1);
        rest.erase(0, at + 1);
    } else if (IsSeparator(rest.front())) {
        root = rest.substr(0, 1);
        rest.erase(0, 1);
    }
    String current = root;
    while (!rest.empty()) {
        // AddBackslash ended the path with a separator, so one is found on each pass; otherwise at
        // + 1 would wrap to 0 and nothing would be removed.
        const size_t at = rest.find_first_of(u"\\/");
        current += rest.substr(0, at + 1);
        rest.erase(0, at + 1);
        if (!IsSeparator(current.back()) || current.size() > root.size()) steps.push_back(current);
    }
    return steps;
}

bool CreateDirTree(const String& path) {
    const std::vector<String> steps = DirTreeSteps(path);
    if (steps.empty()) return false;
    for (const String& step : steps) CreateDirectoryW(step.c_str(), nullptr);  // existing ones fail harmlessly
    // Single failures say nothing, as existing folders fail too; only the last folder counts.
    return IsDirectory(Native(steps.back()));
}

// True when the folder exists or can be made, and a file can be created in it.
bool CheckFolderPath(const String& path) {
    const String folder = AddBackslash(path);
    if (folder.empty()) return false;
    const std::string native = Native(folder);
    if (!IsDirectory(native)) {
        // A missing folder on a read-only medium (a CD) is not made: nothing is tried.
        struct statvfs vfs {};
        if (::statvfs(ExistingAncestor(native).c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
        if (!CreateDirTree(folder)) {
            LogWithError(u"CheckFolderPath " + folder, 76, u"Path not found");
            return false;
        }
    }
    WCHAR name[MAX_PATH * 4] = {};
    // With number 0 the call creates the file as well as naming it, which is the write test; the
    // file is then removed.
    if (GetTempFileNameW(folder.c_str(), u"~tmp", 0, name) == 0) {
        LogWithError(u"CheckFolderPath " + folder, 75, u"Path/File access error");
        return false;
    }
    DeleteFileW(name);
    return true;
}

bool FileExist(const String& path) {
    if (path.empty()) return false;
    struct stat st {};
    const std::string native = Native(path);
    // Only a regular file (links followed) is a file: a FIFO or a device a
    // CD names would block or never end when read.
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExist(const String& path) { return !path.empty() && IsDirectory(Native(AddBackslash(path))); }

bool DeleteFile(const String& path) {
    if (DeleteFileW(path.c_str())) return true;
    LogWithError(u"DeleteFile file:" + path, 53, u"File not found");
    return false;
}

String GetTempDir(const String& subFolder) {
    WCHAR temp[MAX_PATH * 4] = {};
    const DWORD n = GetTempPathW(MAX_PATH * 4, temp);
    // A result as large as the buffer or larger means that the path did not fit.
    if (n == 0 || n >= MAX_PATH * 4) return {};
    String dir(temp, n);
    if (subFolder.empty()) return dir;
    const String sub = AddBackslash(dir + subFolder);
    return CheckFolderPath(sub) ? sub : dir;
}

// Without newExtension the empty file just created is returned. With one, ".tmp" is replaced, so
// "x12.tmp" and ".jpg" give "x12.jpg", and only a free name comes back, with no file behind it.
// The new extension must bring its own dot.
String GetTempName(const String& prefix, const String& newExtension, const String& folder) {
    String dir = folder.empty() ? WorkFolder() : folder;
    if (!DirExist(dir)) dir = GetTempDir();
    String previous;
    // GetTempFileName counts through its numbers; a few hundred tries is plenty.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        WCHAR name[MAX_PATH * 4] = {};
        if (GetTempFileNameW(dir.c_str(), prefix.c_str(), 0, name) == 0) break;
        // The rejected file is deleted only after the next one is made; while it exists, its
        // number cannot be handed out again.
        if (!previous.empty()) DeleteFileW(previous.c_str());
        const String made(name);
        if (newExtension.empty()) return made;
        if (made.size() < 4) break;
        const String candidate = made.substr(0, made.size() - 4) + newExtension;
        if (!FileExist(candidate) && !DirExist(candidate)) {
            DeleteFileW(made.c_str());
            return candidate;
        }
        previous = made;
    }
    if (!previous.empty()) DeleteFileW(previous.c_str());
    // The text table has no text 2105 in any language: the box says what failed.
    String text = ResolveReference(u"#2105");
    if (text.empty()) text = u"A temporary file cannot be made in " + dir;
    ShowError(text);
    return {};
}

String WorkFolder() { return orvo::Utf16FromUtf8(orvo::WorkFolder()); }

namespace {
// An exceeded quota or file size limit counts as full too and gets the disk-full number and
// message.
bool IsFull(int systemError) { return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG; }
}  // namespace

String WorkFolderMessage(const String& folder, int systemError) {
    const String reason = orvo::forms::FromUtf8(std::strerror(systemError));
    if (IsFull(systemError))
        return u"The work folder " + folder + u" is full (" + reason +
               u"). Free some space on its disk, then try again.";
    return u"The work folder " + folder + u" cannot be written (" + reason + u").";
}

long WorkFolderErrorNumber(int systemError) {
    return IsFull(systemError) ? orvo::forms::errDiskFull : orvo::forms::errPathFileAccess;
}
void RaiseWorkFolderError(int systemError, const String& folder) {
    orvo::forms::Raise(WorkFolderErrorNumber(systemError), kWorkFolderSource, WorkFolderMessage(folder, systemError));
}

bool IsWorkFolderError(const orvo::forms::RuntimeError& error) { return error.Source() == kWorkFolderSource; }
bool IsWorkFolderError(const orvo::forms::ErrObject& error) {
    return error.Number != 0 && error.Source == kWorkFolderSource;
}

// Only a missing path is looked into; other errors already name their cause. The nearest existing
// folder tells whether the disk is read-only or has no free blocks, and if neither, the first
// error stands.
int WriteErrorIn(const String& folder, int systemError) {
    if (systemError != ENOENT && systemError != ENOTDIR) return systemError;
    // A file whose folder could not be made: the disk says why.
    struct statvfs vfs {};
    if (::statvfs(ExistingAncestor(Native(AddBackslash(folder))).c_str(), &vfs) != 0) return systemError;
    if (vfs.f_flag & ST_RDONLY) return EROFS;
    if (vfs.f_bavail == 0) return ENOSPC;
    return systemError;
}

int WriteWhole(int fd, std::string_view bytes) {
    // A short write says nothing; the next one says why.
    for (size_t done = 0; done < bytes.size();) {
        // Without the reset, a write of 0 bytes could leave an old EINTR in errno and repeat for
        // ever; now it is reported as ENOSPC.
        errno = 0;
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (errno != EINTR) return errno ? errno : ENOSPC;
    }
    return 0;
}

// Returns 0 when a file can be created in the folder and filled, otherwise an errno value. The
// probe file is removed on success and on failure.
int FolderWriteError(const String& folder) {
    const std::string native = Native(AddBackslash(folder));
    if (!IsDirectory(native)) return WriteErrorIn(folder, ENOENT);
    WCHAR name[MAX_PATH * 4] = {};
    errno = 0;
    if (GetTempFileNameW(AddBackslash(folder).c_str(), u"~tm", 0, name) == 0) return errno ? errno : EACCES;
    const std::string probe = Native(String(name));
    int error = 0;
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
    } else {
        // A few kilobytes: an empty file still fits on a disk with no free block.
        error = WriteWhole(fd, std::string(4096, '\0'));
        // Closing can report a delayed write error; an earlier error is kept, being nearer the
        // cause.
        if (::close(fd) != 0 && error == 0) error = errno;
    }
    ::unlink(probe.c_str());
    return error;
}

// Logs each time but shows the box once per distinct message in a run, so another folder or reason
// is still shown.
void ShowWorkFolderProblem(const String& message) {
    static std::set<String> told;
    LogError(kWorkFolderSource + u": " + message);
    if (told.insert(message).second) ShowMessageBox(message, {});
}

}  // namespace orvoview
