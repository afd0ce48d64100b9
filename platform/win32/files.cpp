// Win32 files over POSIX descriptors. Names in the A forms are ANSI, in the W
// forms UTF-16; both become UTF-8 with '/' separators before reaching the
// file system. Share modes are not enforced (POSIX has no mandatory locks).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"

namespace {

// Opens, reads, writes, seeks, copies, moves and deletes files for callers that expect Win32
// results. The A and W entry points reject null names, convert the rest and call one shared helper
// per operation, so behaviour belongs in the helper and not in the pair. An open file is a
// FileObject in a handle table: createFile adds it, the read, write, seek and size calls look it
// up, and CloseHandle destroys it. CloseHandle also serves other handle kinds, through closers
// that must be registered first. Failures go from errno to a Win32 code and into SetLastError.
constexpr DWORD kErrorTooManyOpenFiles = 4;
constexpr DWORD kErrorNotSameDevice = 17;
constexpr DWORD kErrorGenFailure = 31;
constexpr DWORD kErrorDiskFull = 112;
constexpr DWORD kErrorFilenameTooLong = 206;

// Owns one open descriptor: destroying the object closes it, so no other code may close fd once it
// is stored here. An fd of -1 means there is nothing to close.
struct FileObject {
    int fd = -1;
    // The converted path to unlink, or empty to keep the file.
    std::string deleteOnClose;  // FILE_FLAG_DELETE_ON_CLOSE
    ~FileObject() {
        if (fd >= 0) close(fd);
        // Removal is by name and comes after the close, so it acts on whatever the path names at
        // that moment.
        if (!deleteOnClose.empty()) unlink(deleteOnClose.c_str());
    }
};

// Allocated once and never freed, so the table stays usable while other static objects are being
// destroyed at exit.
orvo::HandleTable<FileObject>& files() {
    static auto* t = new orvo::HandleTable<FileObject>(orvo::HandleKind::File);
    return *t;
}

// One closing function per handle kind, indexed by the kind's number; null means none is
// registered. The mutex guards the array.
struct CloseHandlers {
    std::mutex mutex;
    BOOL (*close[uint32_t(orvo::HandleKind::Count)])(HANDLE) = {};
};
// Built on first use, so a registration made during static initialisation finds it ready.
CloseHandlers& closers() {
    static CloseHandlers c;
    return c;
}

// Sets the last error and returns false, which converts to FALSE, so a BOOL function can fail in a
// single return statement.
bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

// ENOENT means a missing file, or a missing folder on the way (ERROR_PATH_NOT_FOUND).
DWORD missingError(const std::string& path) {
    // Only the direct parent is tested. For "a/b.txt" the slash is at 1 and "a" is checked: if it
    // is a folder, just the file is missing. With no slash, or only the leading one, the parent is
    // the current folder or the root, and no check is made.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
    struct stat st {};
    if (stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

// Takes the error by value because missingError calls stat, which can overwrite errno.
DWORD pathError(int e, const std::string& path) {
    return e == ENOENT ? missingError(path) : orvo::Win32ErrorFromErrno(e);
}

// Returns INVALID_HANDLE_VALUE on failure, not null. The order matters: open without blocking,
// check the type of what was opened, and only then make the descriptor blocking and hand it to the
// table.
HANDLE createFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    constexpr DWORD kGenericAll = 0x10000000u;
    bool rd = access & (GENERIC_READ | kGenericAll | 0x1u);
    bool wr = access & (GENERIC_WRITE | kGenericAll | 0x2u | 0x4u);
    int mode = rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    // Without blocking: opening a FIFO for reading would wait for a writer.
    int oflags = mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    bool existed = false;
    int fd = -1;
    // Applies only when this call creates the file, and the process umask can clear more bits. A
    // new 0444 file can still be written through the descriptor that created it.
    mode_t perm = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // Tries an exclusive create first, so the kernel's answer, not a separate check, tells whether
    // the file was already there. Only the second open receives the extra flag: O_TRUNC for
    // CREATE_ALWAYS, nothing for OPEN_ALWAYS.
    auto openCreating = [&](int extra) {
        fd = open(path.c_str(), oflags | O_CREAT | O_EXCL, perm);
        if (fd < 0 && errno == EEXIST) {
            existed = true;
            fd = open(path.c_str(), oflags | extra);
        }
    };
    switch (disposition) {
    case CREATE_NEW: fd = open(path.c_str(), oflags | O_CREAT | O_EXCL, perm); break;
    case CREATE_ALWAYS: openCreating(O_TRUNC); break;
    case OPEN_EXISTING: fd = open(path.c_str(), oflags); break;
    case OPEN_ALWAYS: openCreating(0); break;
    case TRUNCATE_EXISTING:
        if (!wr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        fd = open(path.c_str(), oflags | O_TRUNC);
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        // EEXIST is picked out here because the general mapping would turn it into
        // ERROR_ALREADY_EXISTS, while a failed CREATE_NEW must report ERROR_FILE_EXISTS.
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : pathError(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // Checked on the descriptor rather than the path, so the answer is about the very object that
    // was opened. Folders get through only with FILE_FLAG_BACKUP_SEMANTICS.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Files here are disk files: a FIFO, socket or device (a link to
    // /dev/zero on a CD) would block or never end.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // O_NONBLOCK was needed only for the open itself; from here on the descriptor is a regular
    // file or a folder.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Only a hint to the kernel, so its result is ignored.
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto file = std::make_unique<FileObject>();
    file->fd = fd;
    if (flags & FILE_FLAG_DELETE_ON_CLOSE) file->deleteOnClose = path;
    HANDLE h = files().add(std::move(file));
    if (!h) {
        SetLastError(kErrorTooManyOpenFiles);
        return INVALID_HANDLE_VALUE;
    }
    // As Windows: success, but say that an existing file was opened or overwritten.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return h;
}

BOOL copyFile(const std::string& from, const std::string& to, bool failIfExists) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(pathError(errno, from));
    struct stat sst {};
    fstat(in, &sst);
    if (S_ISDIR(sst.st_mode)) {
        close(in);
        return fail(ERROR_ACCESS_DENIED);
    }
    // O_TRUNC is left out on purpose: the target must keep its contents until it is known not to
    // be the source. A newly created target takes the source's permission bits, less the umask.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0), sst.st_mode & 0777);
    if (out < 0) {
        int e = errno;
        close(in);
        return fail(e == EEXIST ? ERROR_FILE_EXISTS : pathError(e, to));
    }
    struct stat dst {};
    fstat(out, &dst);
    // Two different paths can reach one file through a link, so device and inode are compared
    // instead of names.
    if (dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino) {  // truncating would lose the source
        close(in);
        close(out);
        return fail(ERROR_ACCESS_DENIED);
    }
    bool ok = ftruncate(out, 0) == 0;
    // 64 KiB per thread: too large to put on the stack lightly, and separate so that parallel
    // copies don't mix their data.
    static thread_local char buf[1 << 16];
    while (ok) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        // A write may accept less than it was given. If 65536 bytes were read and 40000 written,
        // the next pass sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
    }
    int e = errno;
    close(in);
    if (close(out) != 0) ok = false;
    return ok ? TRUE : fail(orvo::Win32ErrorFromErrno(e));
}

// Never replaces an existing target. It tries an atomic rename first, then check and rename, and
// for a file going to another device, copy and unlink.
BOOL moveFile(const std::string& from, const std::string& to) {
    struct stat st {};
    // lstat, because rename acts on a link itself and not on its target. It also settles a missing
    // source early, so a later ENOENT concerns the destination.
    if (lstat(from.c_str(), &st) != 0) return fail(pathError(errno, from));
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
    int e = errno;
    if (e == EINVAL || e == ENOSYS) {  // file systems without RENAME_NOREPLACE
        struct stat tst {};
        if (lstat(to.c_str(), &tst) == 0) return fail(ERROR_ALREADY_EXISTS);
        if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
        e = errno;
    }
    if (e == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    if (e == EXDEV) {  // Windows moves files, not folders, across volumes
        if (S_ISDIR(st.st_mode)) return fail(kErrorNotSameDevice);
        // Passing true keeps the no-replace rule on this path too. The source is removed only
        // after the copy has succeeded.
        if (!copyFile(from, to, true)) return FALSE;
        unlink(from.c_str());
        return TRUE;
    }
    return fail(pathError(e, to));
}

// Derived from the file's type and the caller's rights: a file this process may not write reads as
// read-only, whatever its mode bits say. Links are followed.
DWORD attributes(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(pathError(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (access(path.c_str(), W_OK) != 0) a |= FILE_ATTRIBUTE_READONLY;
    return a;
}

BOOL deleteFile(const std::string& path) {
    struct stat st {};
    // With lstat a link to a folder is not taken for a folder, so the link itself can be deleted.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    return unlink(path.c_str()) == 0 ? TRUE : fail(pathError(errno, path));
}

BOOL createDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return TRUE;
    return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : pathError(errno, path));
}

BOOL removeDirectory(const std::string& path) {
    if (rmdir(path.c_str()) == 0) return TRUE;
    // POSIX lets rmdir report a folder with contents by either of these codes.
    return fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : pathError(errno, path));
}

}  // namespace

namespace orvo {

// Sees only the number, so ENOENT is always a missing file here; callers that know the path use
// pathError to tell a missing folder apart.
DWORD Win32ErrorFromErrno(int error) {
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EXDEV: return kErrorNotSameDevice;
    case EIO: return ERROR_READ_FAULT;
    default: return kErrorGenFailure;
    }
}

void RegisterCloseHandler(HandleKind kind, BOOL (*close)(HANDLE)) {
    // The bound protects the array index. File is refused because CloseHandle deals with files
    // before it looks at the array. Registering a kind again replaces its earlier closer.
    if (uint32_t(kind) >= uint32_t(HandleKind::Count) || kind == HandleKind::File) return;
    std::lock_guard lock(closers().mutex);
    closers().close[uint32_t(kind)] = close;
}

// Lends the descriptor, or gives -1 for a handle not in the table. The table's object still owns
// it, so the caller must not close it.
int FileDescriptor(HANDLE file) {
    FileObject* f = files().get(file);
    return f ? f->fd : -1;
}

}  // namespace orvo

// The unnamed parameters are accepted and ignored.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, void*, DWORD disposition, DWORD flags, HANDLE) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return createFile(orvo::FileNameFromAnsi(name), access, disposition, flags);
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, void*, DWORD disposition, DWORD flags, HANDLE) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return createFile(orvo::FileNameFromWide(name), access, disposition, flags);
}

// Keeps reading until the request is filled or the file ends, so a short count with TRUE means end
// of file. Overlapped requests are refused.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped) {
    if (read) *read = 0;
    FileObject* f = files().get(file);
    if (!f) return fail(ERROR_INVALID_HANDLE);
    // A null buffer is allowed when nothing is requested; the call then succeeds without touching
    // the file.
    if (overlapped || (toRead && !buffer)) return fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    while (done < toRead) {
        // The :: is required, as the parameter named read hides the system call.
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (read) *read = done;
            // The handle was found, so EBADF here means its descriptor was not opened for reading,
            // which is a matter of access.
            return fail(errno == EBADF ? ERROR_ACCESS_DENIED : orvo::Win32ErrorFromErrno(errno));
        }
        if (n == 0) break;  // end of file: success with fewer bytes
        done += DWORD(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped) {
    if (written) *written = 0;
    FileObject* f = files().get(file);
    if (!f) return fail(ERROR_INVALID_HANDLE);
    if (overlapped || (toWrite && !buffer)) return fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Bytes written before the error are still reported, so the caller can tell how far it
            // got.
            if (written) *written = done;
            return fail(errno == EBADF ? ERROR_ACCESS_DENIED : orvo::Win32ErrorFromErrno(errno));
        }
        done += DWORD(n);
    }
    if (written) *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    FileObject* f = files().get(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part, the low part is taken as unsigned: high 0 and distance -1 give 4294967295,
    // high -1 and distance -1 give -1. Without one, distance keeps its sign.
    int64_t offset =
        distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance)) : int64_t(distance);
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The target is worked out as an absolute position so that a negative one gets its own error.
    // In a 10-byte file, FILE_END with -4 gives 6, while -11 gives -1 and ERROR_NEGATIVE_SEEK.
    off_t base = whence == SEEK_SET ? 0 : lseek(f->fd, 0, whence);
    if (base + offset < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t pos = lseek(f->fd, base + offset, SEEK_SET);
    if (pos < 0) {
        SetLastError(orvo::Win32ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = LONG(uint64_t(pos) >> 32);
    SetLastError(ERROR_SUCCESS);  // so a position whose low part is 0xFFFFFFFF reads as success
    return DWORD(uint64_t(pos) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    FileObject* f = files().get(file);
    struct stat st {};
    if (!f || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // The size is split in two: 5368709120 bytes give high 1 and low 1073741824.
    if (sizeHigh) *sizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    // A low part of 0xFFFFFFFF equals INVALID_FILE_SIZE, so only the last error tells that size
    // from a failure.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(st.st_size) & 0xFFFFFFFFu);
}

BOOL CloseHandle(HANDLE object) {
    orvo::HandleKind kind = orvo::HandleKindOf(object);
    if (kind == orvo::HandleKind::File) return files().destroy(object) ? TRUE : fail(ERROR_INVALID_HANDLE);
    BOOL (*close)(HANDLE) = nullptr;
    if (kind != orvo::HandleKind::None) {
        std::lock_guard lock(closers().mutex);
        // The pointer is copied under the lock but called after it is released, so a closer may
        // itself call CloseHandle without deadlocking.
        close = closers().close[uint32_t(kind)];
    }
    return close ? close(object) : fail(ERROR_INVALID_HANDLE);
}

BOOL DeleteFileA(LPCSTR name) {
    return name ? deleteFile(orvo::FileNameFromAnsi(name)) : fail(ERROR_INVALID_PARAMETER);
}
BOOL DeleteFileW(LPCWSTR name) {
    return name ? deleteFile(orvo::FileNameFromWide(name)) : fail(ERROR_INVALID_PARAMETER);
}
BOOL CreateDirectoryA(LPCSTR name, void*) {
    return name ? createDirectory(orvo::FileNameFromAnsi(name)) : fail(ERROR_INVALID_PARAMETER);
}
BOOL CreateDirectoryW(LPCWSTR name, void*) {
    return name ? createDirectory(orvo::FileNameFromWide(name)) : fail(ERROR_INVALID_PARAMETER);
}
BOOL RemoveDirectoryA(LPCSTR name) {
    return name ? removeDirectory(orvo::FileNameFromAnsi(name)) : fail(ERROR_INVALID_PARAMETER);
}
BOOL RemoveDirectoryW(LPCWSTR name) {
    return name ? removeDirectory(orvo::FileNameFromWide(name)) : fail(ERROR_INVALID_PARAMETER);
}
DWORD GetFileAttributesA(LPCSTR name) {
    // The comma runs fail for its effect on the last error and discards its false; the value
    // returned is INVALID_FILE_ATTRIBUTES.
    if (!name) return fail(ERROR_INVALID_PARAMETER), INVALID_FILE_ATTRIBUTES;
    return attributes(orvo::FileNameFromAnsi(name));
}
DWORD GetFileAttributesW(LPCWSTR name) {
    if (!name) return fail(ERROR_INVALID_PARAMETER), INVALID_FILE_ATTRIBUTES;
    return attributes(orvo::FileNameFromWide(name));
}
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    // Both names are checked before either is converted, so a null never reaches the conversion.
    if (!from || !to) return fail(ERROR_INVALID_PARAMETER);
    return copyFile(orvo::FileNameFromAnsi(from), orvo::FileNameFromAnsi(to), failIfExists);
}
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    if (!from || !to) return fail(ERROR_INVALID_PARAMETER);
    return copyFile(orvo::FileNameFromWide(from), orvo::FileNameFromWide(to), failIfExists);
}
BOOL MoveFileA(LPCSTR from, LPCSTR to) {
    if (!from || !to) return fail(ERROR_INVALID_PARAMETER);
    return moveFile(orvo::FileNameFromAnsi(from), orvo::FileNameFromAnsi(to));
}
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    if (!from || !to) return fail(ERROR_INVALID_PARAMETER);
    return moveFile(orvo::FileNameFromWide(from), orvo::FileNameFromWide(to));
}
