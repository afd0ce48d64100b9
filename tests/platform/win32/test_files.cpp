/*
 * Checks the Windows calls for files, folders, modules, time and shell paths as they run on Linux,
 * with the last error each failure must leave. The fixture gives every file test a temporary
 * folder of its own, and its helpers write and read files through the standard library, so results
 * are seen from outside the calls under test. Within a test the order matters, as later steps use
 * the files and handles that earlier ones left. The path helpers run from a table of operations.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/cdpath.h"
#include "platform/win32/handles.h"
#include "platform/win32/windows.h"
#include "support/EnvScope.h"

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orvo-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The A calls read their names in the ANSI page. Fixing it here keeps a test from
        // depending on the page an earlier one set.
        SetAnsiCodePage(1252);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // A missing file gives an empty string, just like an empty one, so the disposition test asks
    // for existence first.
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void spit(const std::string& p, const std::string& text) {
        // The unnamed stream closes at the end of the statement, so the text is written out before
        // the next call opens the file.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    std::string dir_;
};

TEST_F(Files, DispositionsBehaveAsOnWindows) {
    struct Case {
        DWORD disposition;
        // Whether the file is there, holding "old", before the call.
        bool exists;
        bool opens;
        DWORD error;               // GetLastError after the call
        const char* contentAfter;  // nullptr: no file
    };
    // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file but leave ERROR_ALREADY_EXISTS,
    // which tells the caller it was there. Only OPEN_EXISTING and OPEN_ALWAYS keep the old content
    // of a file they open. Disposition 0 is none of the five and must leave the file alone.
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {0, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        std::string p = path("f.bin");
        fs::remove(p);
        if (c.exists) spit(p, "old");
        HANDLE h =
            CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, 0);
        // Read straight after the call, before another one can change it. A plain success must set
        // ERROR_SUCCESS, not leave the error of the case before.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        EXPECT_EQ(fs::exists(p), c.contentAfter != nullptr);
        if (c.contentAfter) {
            EXPECT_EQ(slurp(p), c.contentAfter);
        }
    }
    // A missing folder on the way is ERROR_PATH_NOT_FOUND, unlike the missing file in an existing
    // folder from the table. A folder itself cannot be opened as a file and gives
    // ERROR_ACCESS_DENIED.
    HANDLE h = CreateFileA(path("no/such/dir/f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    h = CreateFileA(dir_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, 0);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Files, ReadWriteSeekAndSize) {
    HANDLE h = CreateFileW(fs::path(path("data.bin")).u16string().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Starts at 7, so the 0 below proves that the high half of the size was written.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    // Four bytes back from the end of ten is position 6, so the read below finds only "6789".
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // short read at the end is success
    EXPECT_EQ(n, 4u);
    EXPECT_STREQ(buf, "6789");
    // At the end of the file a read succeeds with 0 bytes; that count, not a failure, marks the
    // end.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // The position is 10 after the reads, so 20 back would be -10 and is refused.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    LONG hi = 1;  // 4 GiB + 2: the high part is honoured
    // The new position comes back in two halves, the low one as the result and the high one in hi.
    EXPECT_EQ(SetFilePointer(h, 2, &hi, FILE_BEGIN), 2u);
    EXPECT_EQ(hi, 1);
    EXPECT_TRUE(CloseHandle(h));
    // The first close ends the handle. Closing or reading through it again must fail with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HGLOBAL g = GlobalAlloc(GMEM_FIXED, 1);
    EXPECT_FALSE(WriteFile(HANDLE(g), "x", 1, &n, nullptr));  // another kind of handle
    EXPECT_FALSE(CloseHandle(HANDLE(g)));
    GlobalFree(g);
}

TEST_F(Files, CloseHandleDispatchesToRegisteredKinds) {
    // A handle built by hand, with its kind in the upper bits and slot 0x12345 below. Closing it
    // fails until a handler for that kind is registered.
    HANDLE other = (uint32_t(orvo::HandleKind::Other) << orvo::kHandleKindShift) | 0x12345;
    EXPECT_FALSE(CloseHandle(other));
    orvo::RegisterCloseHandler(orvo::HandleKind::Other,
                               [](HANDLE h) { return (h & orvo::kHandleSlotMask) == 0x12345 ? TRUE : FALSE; });
    EXPECT_TRUE(CloseHandle(other));
    // Taken out again, since a registration would otherwise outlast this test.
    orvo::RegisterCloseHandler(orvo::HandleKind::Other, nullptr);
}

TEST_F(Files, NamesAreConvertedToTheFileSystemsUtf8) {
    // 0xE9 is é in the ANSI page; '\\' separates folders as on Windows.
    ASSERT_TRUE(CreateDirectoryA((dir_ + "\\Slik\xE9").c_str(), nullptr));
    // The one byte 0xE9 of the ANSI name has become two bytes of UTF-8 on disk.
    EXPECT_TRUE(fs::is_directory(path("Slik\u00e9")));
    HANDLE h = CreateFileA((dir_ + "\\Slik\xE9\\a.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(path("Slik\u00e9/a.txt")));
    // A name the ANSI page cannot hold still opens through the wide form.
    std::u16string wide = fs::path(path("")).u16string() + u"\u0416\u0401.txt";
    h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(path("\u0416\u0401.txt")));
    EXPECT_EQ(GetFileAttributesW(wide.c_str()), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(Files, FolderCopyMoveAndDeleteRules) {
    std::string a = path("a.txt"), b = path("b.txt"), sub = path("sub");
    spit(a, "alpha");
    spit(b, "beta");
    // TRUE forbids replacing an existing target; the same copy with FALSE further down overwrites
    // it.
    EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(CopyFileA(a.c_str(), a.c_str(), FALSE));  // would destroy the source
    EXPECT_EQ(slurp(a), "alpha");
    EXPECT_TRUE(CopyFileA(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(slurp(b), "alpha");
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));  // MoveFile never replaces
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(DeleteFileA(b.c_str()));
    EXPECT_TRUE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_FALSE(fs::exists(a));
    // The move above took the file away, so there is nothing left to delete under this name.
    EXPECT_FALSE(DeleteFileA(a.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileAttributesA(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // DeleteFile takes files only. A folder goes through RemoveDirectory, and only once it is
    // empty.
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    spit(sub + "/x", "x");
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(DeleteFileA((sub + "\\x").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetFileAttributesA(sub.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(path("none/x").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, TempPathAndTempFileNames) {
    const orvo_test::EnvScope tmp("TMPDIR", dir_);
    char buf[MAX_PATH];
    // Without a buffer the result is the size needed, null included; with one it is the length
    // without the null. Hence dir_.size() + 2 here and + 1 below.
    DWORD need = GetTempPathA(0, nullptr);
    EXPECT_EQ(need, dir_.size() + 2);  // with the added '/' and the null
    EXPECT_EQ(GetTempPathA(MAX_PATH, buf), dir_.size() + 1);
    EXPECT_EQ(std::string(buf), dir_ + "/");

    char name[MAX_PATH];
    // Only the first three letters of the prefix are used, "orv" here. A number of 0 asks the call
    // to find a free one and create the file.
    UINT u = GetTempFileNameA(buf, "orvoimg", 0, name);
    ASSERT_NE(u, 0u);
    char hex[16];
    // The file name carries the returned number in upper-case hex without leading zeros.
    snprintf(hex, sizeof hex, "%X", u);
    EXPECT_EQ(std::string(name), std::string(buf) + "orv" + hex + ".TMP");
    EXPECT_TRUE(fs::exists(name));  // created, empty
    EXPECT_EQ(fs::file_size(name), 0u);
    UINT u2 = GetTempFileNameA(buf, "orv", 0, name);
    EXPECT_NE(u2, u);
    // Only the low 16 bits of a given number count: 0x1ABCD becomes 0xABCD.
    EXPECT_EQ(GetTempFileNameA(dir_.c_str(), "", 0x1ABCD, name), 0xABCDu);  // given numbers: no file
    EXPECT_EQ(std::string(name), dir_ + "/ABCD.TMP");
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(GetTempFileNameA(path("missing").c_str(), "x", 0, name), 0u);
}

// Its address lies in the test program itself, which lets the module test look the program up by
// address.
int functionInTheProgram() { return 1; }

TEST(Modules, NamesOfTheProgramAndItsLibraries) {
    char exe[4096] = {};
    // readlink adds no null, so the buffer is zeroed and its last byte kept out of reach.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    char buf[4096];
    DWORD n = GetModuleFileNameA(0, buf, sizeof buf);
    EXPECT_EQ(n, strlen(exe));
    EXPECT_STREQ(buf, exe);
    HMODULE program = GetModuleHandleA(nullptr);
    EXPECT_NE(program, 0u);
    EXPECT_EQ(ModuleFromAddress(reinterpret_cast<const void*>(&functionInTheProgram)), program);
    HMODULE platform = ModuleFromAddress(reinterpret_cast<const void*>(&GlobalAlloc));
    ASSERT_NE(platform, 0u);
    EXPECT_NE(platform, program);
    // The bare file name is enough to find a library that is already loaded.
    EXPECT_EQ(GetModuleHandleA("libplatform.so"), platform);
    WCHAR wide[4096];
    n = GetModuleFileNameW(platform, wide, 4096);
    EXPECT_TRUE(std::u16string(wide, n).ends_with(u"/libplatform.so"));
    char small[5];
    // A result equal to the buffer size marks a cut name; one that fits gives its length without
    // the null, as for exe above. Here four characters and the null fill the five bytes.
    EXPECT_EQ(GetModuleFileNameA(0, small, sizeof small), DWORD(sizeof small));  // truncated, terminated
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[4], '\0');
    EXPECT_EQ(GetModuleFileNameA(HMODULE(0x7FFFFFF), buf, sizeof buf), 0u);
}

TEST(Clock, TimesAreConsistent) {
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    // Needs the machine's clock to stand at 2024 or later.
    EXPECT_GE(utc.wYear, 2024);
    EXPECT_TRUE(utc.wMonth >= 1 && utc.wMonth <= 12 && utc.wDayOfWeek <= 6 && utc.wMilliseconds < 1000);
    // The 32-bit count is the low half of the 64-bit one, read between two reads of it.
    const ULONGLONG before = GetTickCount64();
    const DWORD tick = GetTickCount();
    const ULONGLONG after = GetTickCount64();
    EXPECT_LE(before, after);
    // Unsigned subtraction stays right when the 32-bit count wraps, about every 49.7 days: from
    // 0xFFFFFFFE to 1 it gives 3. Both sides are thus distances from the first reading.
    EXPECT_LE(DWORD(tick - DWORD(before)), DWORD(after - before));
    EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
    EXPECT_NE(GetCurrentThreadId(), 0u);
}

struct PathCase {
    // Picks the call to make in the test's loop; arg stays empty for calls that take only a path.
    const char* op;
    const char* path;
    const char* arg;
    const char* result;
    // Also TRUE for the operations that report no success of their own, as ok starts out that way.
    BOOL ok;
};

TEST(PathHelpers, BehaveAsTheShellDoes) {
    // Both path styles are covered, and an added separator follows the style of the path. A dot in
    // a folder name starts no extension, nor does one with a space after it. A root such as "C:\"
    // or "/" is never cut away.
    const PathCase cases[] = {
        {"RemoveFileSpec", "C:\\dir\\file.txt", "", "C:\\dir", TRUE},
        {"RemoveFileSpec", "C:\\file.txt", "", "C:\\", TRUE},
        {"RemoveFileSpec", "C:\\", "", "C:\\", FALSE},
        {"RemoveFileSpec", "/tmp/OrvoCD/x.bmp", "", "/tmp/OrvoCD", TRUE},
        {"RemoveFileSpec", "/x", "", "/", TRUE},
        {"RemoveFileSpec", "name", "", "", TRUE},
        {"Append", "C:\\dir", "file", "C:\\dir\\file", TRUE},
        {"Append", "/tmp/dir/", "\\sub\\f", "/tmp/dir/sub\\f", TRUE},
        {"Append", "/tmp/dir", "..\\x", "/tmp/x", TRUE},
        {"Combine", "C:\\a\\b", "..\\c", "C:\\a\\c", TRUE},
        {"Combine", "C:\\a", "\\root", "C:\\root", TRUE},
        {"Combine", "C:\\a", "D:\\x", "D:\\x", TRUE},
        {"Combine", "/opt/app", "view.ini", "/opt/app/view.ini", TRUE},
        {"AddExtension", "C:\\img", ".bmp", "C:\\img.bmp", TRUE},
        {"AddExtension", "C:\\img.jpg", ".bmp", "C:\\img.jpg", FALSE},
        {"RenameExtension", "C:\\dir.v2\\img.jpg", ".bmp", "C:\\dir.v2\\img.bmp", TRUE},
        {"RenameExtension", "C:\\dir.v2\\img", ".bmp", "C:\\dir.v2\\img.bmp", TRUE},
        {"RemoveExtension", "a.b\\c.tar.gz", "", "a.b\\c.tar", TRUE},
        {"RemoveExtension", "file. with space", "", "file. with space", TRUE},
        {"FindFileName", "C:\\dir\\f.txt", "", "f.txt", TRUE},
        {"FindFileName", "C:\\dir\\", "", "dir\\", TRUE},
        {"FindFileName", "/a/b/c", "", "c", TRUE},
        {"FindExtension", "x\\y.z\\file", "", "", TRUE},
        {"FindExtension", "thumb/IMG.JPG", "", ".JPG", TRUE},
        {"AddBackslash", "/tmp/OrvoCD", "", "/tmp/OrvoCD/", TRUE},
        {"AddBackslash", "C:\\x", "", "C:\\x\\", TRUE},
        {"AddBackslash", "C:\\x\\", "", "C:\\x\\", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.path << " " << c.arg);
        char buf[MAX_PATH] = {};
        strcpy(buf, c.path);
        std::string op = c.op;
        BOOL ok = TRUE;
        std::string got;
        if (op == "RemoveFileSpec") ok = PathRemoveFileSpecA(buf);
        else if (op == "Append") ok = PathAppendA(buf, c.arg);
        else if (op == "Combine") {
            // PathCombine writes to a buffer of its own; copying that to buf lets all operations
            // share one comparison.
            char dest[MAX_PATH];
            ok = PathCombineA(dest, c.path, c.arg) != nullptr;
            strcpy(buf, dest);
        } else if (op == "AddExtension") ok = PathAddExtensionA(buf, c.arg);
        else if (op == "RenameExtension") ok = PathRenameExtensionA(buf, c.arg);
        else if (op == "RemoveExtension") PathRemoveExtensionA(buf);
        else if (op == "FindFileName") strcpy(buf, PathFindFileNameA(c.path));
        else if (op == "FindExtension") strcpy(buf, PathFindExtensionA(c.path));
        else if (op == "AddBackslash") ok = PathAddBackslashA(buf) != nullptr;
        EXPECT_STREQ(buf, c.result);
        EXPECT_EQ(ok, c.ok);
    }
    char longPath[MAX_PATH];
    // MAX_PATH is 260, so these 258 characters leave room for one more and the null. A separator
    // and "more" need five, and the refused call must not change the length.
    memset(longPath, 'a', MAX_PATH - 2);
    longPath[MAX_PATH - 2] = 0;
    EXPECT_FALSE(PathAppendA(longPath, "more"));  // never beyond MAX_PATH
    EXPECT_EQ(strlen(longPath), size_t(MAX_PATH - 2));
    WCHAR w[MAX_PATH] = u"/tmp/a.txt";
    EXPECT_TRUE(PathRenameExtensionW(w, u".bmp"));
    EXPECT_EQ(std::u16string(w), u"/tmp/a.bmp");
    EXPECT_TRUE(PathFileExistsA("/proc/self/exe"));
    EXPECT_FALSE(PathFileExistsA("/no/such/file"));
    // A backslash separates folders here as well, so this names /tmp.
    EXPECT_TRUE(PathIsDirectoryA("\\tmp"));
    EXPECT_FALSE(PathIsDirectoryA("/proc/self/exe"));
}

// A FIFO or a device (as a CD may name) never blocks an open and is no file;
// a regular file still opens, and a link to one too.
TEST_F(Files, SpecialFilesNeitherBlockNorOpen) {
    // Opening a FIFO to read normally waits for a writer, so an open that does not guard against
    // it would hang the test here.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // The link leads to a device, so what counts is the kind of file behind a link; the link to a
    // plain file below opens for the same reason.
    ASSERT_EQ(symlink("/dev/zero", path("zero").c_str()), 0);
    spit(path("plain"), "abc");
    ASSERT_EQ(symlink(path("plain").c_str(), path("link").c_str()), 0);
    for (const char* name : {"fifo", "zero"}) {
        HANDLE h = CreateFileA(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << name;
        EXPECT_EQ(orvo::OpenRegularFile(path(name)), -1) << name;
        EXPECT_FALSE(orvo::ReadRegularFile(path(name), 1 << 20)) << name;
    }
    for (const char* name : {"plain", "link"}) {
        HANDLE h = CreateFileA(path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        char buffer[8] = {};
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
        EXPECT_EQ(std::string(buffer, got), "abc");
        CloseHandle(h);
        // The bound is inclusive: a file of three bytes passes with a limit of 3.
        EXPECT_EQ(orvo::ReadRegularFile(path(name), 3), std::optional<std::string>("abc")) << name;
    }
    // A bound below the file's size refuses it whole.
    errno = 0;
    EXPECT_FALSE(orvo::ReadRegularFile(path("plain"), 2));
    // errno lets a caller tell a file that is too large from one that cannot be opened.
    EXPECT_EQ(errno, EFBIG);
}

}  // namespace
