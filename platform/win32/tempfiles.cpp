// The temporary folder and GetTempFileName's names, as Windows forms them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"

namespace {

// Finds the temporary folder and builds temporary file names in it. The A and W calls share
// templates over the character type; names are built in the caller's encoding and converted to the
// file system's only for open(). The one lasting state is a counter for picking free numbers, kept
// separately for each character type.
constexpr DWORD kErrorBufferOverflow = 111;

// An unset or empty TMPDIR gives /tmp, so dir is never empty when back() looks at it.
std::string tempFolder() {
    const char* t = getenv("TMPDIR");
    std::string dir = t && *t ? t : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Returns the length without the null on success, but the size with it when the buffer is missing
// or too small, and then writes nothing. For "/tmp/" a size of 6 returns 5 and a size of 5 returns
// 6.
template <class Ch>
DWORD copyOut(const std::basic_string<Ch>& s, DWORD size, Ch* buffer) {
    if (!buffer || size < s.size() + 1) return DWORD(s.size() + 1);  // the size needed, with the null
    std::char_traits<Ch>::copy(buffer, s.c_str(), s.size() + 1);
    return DWORD(s.size());
}

// Windows: "<path>\<up to 3 prefix chars><hex>.TMP"; unique 0 picks a free
// number and creates the empty file. The separator added here is '/'.
template <class Ch>
UINT tempFileName(std::basic_string<Ch> path, std::basic_string<Ch> prefix, UINT unique, Ch* out,
                  std::string (*toFs)(const Ch*)) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An empty path gets no separator, which would turn a relative name into one in the root
    // folder.
    if (!path.empty() && path.back() != Ch('/') && path.back() != Ch('\\')) path += Ch('/');
    prefix = prefix.substr(0, 3);
    // Counts up to four hex digits and the four characters of ".TMP"; >= keeps a place for the
    // null.
    if (path.size() + prefix.size() + 4 + 4 >= MAX_PATH) {
        SetLastError(kErrorBufferOverflow);
        return 0;
    }
    // Uses the low 16 bits without leading zeros: 0x1A2B gives "1A2B.TMP", 5 gives "5.TMP".
    auto nameFor = [&](UINT n) {
        char hex[16];
        snprintf(hex, sizeof hex, "%X.TMP", n & 0xFFFFu);
        std::basic_string<Ch> s = path + prefix;
        for (const char* p = hex; *p; ++p) s += Ch(*p);
        return s;
    };
    // A number given by the caller only forms the name: no file is created and none is looked for.
    if (unique) {
        std::basic_string<Ch> s = nameFor(unique);
        std::char_traits<Ch>::copy(out, s.c_str(), s.size() + 1);
        return unique & 0xFFFFu;
    }
    // Starting at the process id makes it less likely that two processes try the same numbers; the
    // atomic step keeps threads apart.
    static unsigned counter = unsigned(getpid());
    for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
        UINT n = (__atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED) & 0xFFFFu);
        // 0 is the failure result, so it cannot serve as a number.
        if (!n) continue;
        std::basic_string<Ch> s = nameFor(n);
        // O_EXCL makes the test and the creation one step, so no other process can take the name
        // in between.
        int fd = open(toFs(s.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            std::char_traits<Ch>::copy(out, s.c_str(), s.size() + 1);
            return n;
        }
        // Only a name already in use is worth another try; other errors would come back for each
        // number.
        if (errno != EEXIST) {
            // A missing folder is ERROR_DIRECTORY (267) on Windows.
            SetLastError(errno == ENOENT || errno == ENOTDIR ? 267 : orvo::Win32ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    // Converted before copyOut, so the length returned counts ANSI bytes.
    return copyOut(orvo::FromUtf16(orvo::Utf16FromUtf8(tempFolder()), CP_ACP), size, buffer);
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) { return copyOut(orvo::Utf16FromUtf8(tempFolder()), size, buffer); }

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempName) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return tempFileName<char>(path, prefix ? prefix : "", unique, tempName, &orvo::FileNameFromAnsi);
}

UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempName) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return tempFileName<char16_t>(path, prefix ? prefix : u"", unique, tempName, &orvo::FileNameFromWide);
}
