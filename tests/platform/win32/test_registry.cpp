/*
 * Exercises the registry calls against hive files in a temporary directory: keys and values are
 * created, queried, enumerated and deleted, then checked again from disk. The fixture points
 * ORVO_REGISTRY_DIR at a fresh directory, so a test starts with no hives. ReloadRegistry plays the
 * part of a program restart: what is read after it comes from the files. Tests about damage, hand
 * edits and leftover files change the directory directly, and those about sharing fork a child
 * that writes the same hive.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/windows.h"

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/orvo-registry-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Set before the reload, which drops whatever an earlier test in this process had loaded.
        // Forked children inherit the variable and so use the same directory.
        setenv("ORVO_REGISTRY_DIR", dir_.c_str(), 1);
        orvo::ReloadRegistry();
        // Fixes how the A functions convert text: in page 1252 the byte 0xB0 is U+00B0, which the
        // size test below depends on.
        SetAnsiCodePage(1252);
    }
    void TearDown() override {
        orvo::ReloadRegistry();
        fs::remove_all(dir_);
    }
    // Each root key has a file of its own, named after it, such as HKEY_CURRENT_USER.reg.
    std::string hiveFile(const char* name) { return dir_ + "/" + name + ".reg"; }
    // Binary mode keeps the bytes exact for comparisons. A file that cannot be opened gives an
    // empty string, not an error.
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The first `from` in the hive replaced by hand, saved as an editor does:
    // under a new name, then renamed over the file.
    static void editByHand(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = slurp(file);
        const size_t at = text.find(from);
        // A fatal assertion leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        {
            // The inner block closes the stream, and so flushes it, before the rename; otherwise
            // the hive could appear under its real name with text still missing.
            std::ofstream out(file + ".new", std::ios::binary);
            out << text;
        }
        // The rename swaps the whole file in one step, so a reader finds either the old text or
        // the new, and the path then leads to a different inode.
        ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
    }
    std::string dir_;
};

// Turns a string into the raw bytes a W call stores, two per UTF-16 unit: u"abc" gives 8 bytes
// with the null and 6 without. The string carries its own length, so nulls inside it are kept.
std::vector<BYTE> wideBytes(std::u16string s, bool withNull = true) {
    if (withNull) s.push_back(0);
    std::vector<BYTE> b(s.size() * 2);
    memcpy(b.data(), s.data(), b.size());
    return b;
}

// One value as passed to RegSetValueExW; the size of data is the exact byte count expected back,
// whatever the type would suggest.
struct StoredValue {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
};

// Every type and shape must come back byte for byte after a restart.
TEST_F(Registry, ValuesKeepTypeAndExactBytesAcrossRestart) {
    // The shapes a text file could easily lose: quotes, backslashes and a newline that need
    // escaping, strings with no null, an inner null or no bytes at all, a REG_DWORD of two bytes,
    // and a type number outside the usual set. Multi is 8 units with both nulls counted, and
    // wideBytes adds the closing one, making 18 bytes. Count holds 0x8000002A, low byte first.
    const std::vector<StoredValue> values = {
        {u"", REG_SZ, wideBytes(u"default value")},
        {u"Plain", REG_SZ, wideBytes(u"C:\\Program Files\\\"quoted\"\nnext line")},
        {u"Unicode \u0160\u00b0 \"name\"", REG_SZ, wideBytes(u"\u017e\u00b2 \U0001F600")},
        {u"NoNull", REG_SZ, wideBytes(u"abc", false)},
        {u"EmbeddedNull", REG_SZ, wideBytes(std::u16string(u"a\0b", 3))},
        {u"Empty", REG_SZ, {}},
        {u"Expand", REG_EXPAND_SZ, wideBytes(u"%TEMP%\\x")},
        {u"Multi", REG_MULTI_SZ, wideBytes(std::u16string(u"one\0two\0", 8))},
        {u"Count", REG_DWORD, {0x2A, 0, 0, 0x80}},
        {u"ShortDword", REG_DWORD, {1, 2}},
        {u"Flag", REG_BINARY, {1}},
        {u"Blob", REG_BINARY, {0, 0xFF, '\n', '"', '\\'}},
        {u"None", REG_NONE, {}},
        {u"Odd", 0x1234, {9, 8, 7}},
    };
    HKEY key = 0;
    DWORD disposition = 0;
    // The ] in the key name is also the character that closes a key line in a .reg file, so the
    // reader must not stop at it. The missing parent keys are created along the way.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\PELK\\OrvoView\\Odd%Name]\\Forms", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    for (const auto& v : values)
        ASSERT_EQ(RegSetValueExW(key, v.name, 0, v.type, v.data.data(), DWORD(v.data.size())), ERROR_SUCCESS);
    RegCloseKey(key);

    orvo::ReloadRegistry();
    // Every part of the path is cased differently from the creating call: lookup has to ignore
    // case after a reload too.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\pelk\\orvoview\\ODD%NAME]\\forms", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (const auto& v : values) {
        SCOPED_TRACE(std::string(orvo::Utf8FromUtf16(v.name)));
        DWORD type = 0, size = 0;
        // With a null buffer the call only reports type and size.
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, v.type);
        // Fatal, because the buffer below is sized from this number.
        ASSERT_EQ(size, v.data.size());
        // The spare byte keeps data() non-null for the values of zero length; a null pointer would
        // turn the call into another size query. The 0xCC filling exposes bytes the call did not
        // write.
        std::vector<BYTE> got(size + 1, 0xCC);
        ASSERT_EQ(RegQueryValueExW(key, v.name, nullptr, &type, got.data(), &size), ERROR_SUCCESS);
        got.resize(size);
        EXPECT_EQ(got, v.data);
    }
    // Values enumerate in the order they were set, with their own names.
    WCHAR name[64];
    DWORD nameLen = 64;
    // nameLen goes in as the capacity in characters and comes back as the name's length without
    // the null, so it is set again before the next call.
    ASSERT_EQ(RegEnumValueW(key, 2, name, &nameLen, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, nameLen), std::u16string(values[2].name));
    nameLen = 64;
    // The 14 values have indexes 0 to 13, so index 14 is the first past the end.
    EXPECT_EQ(RegEnumValueW(key, DWORD(values.size()), name, &nameLen, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);

    // Key names keep the case they were created with.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\pelk\\orvoview", 0, KEY_READ, &key), ERROR_SUCCESS);
    char sub[64];
    DWORD subLen = sizeof sub;
    ASSERT_EQ(RegEnumKeyExA(key, 0, sub, &subLen, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(sub, "Odd%Name]");
    // Nine characters, the null not counted.
    EXPECT_EQ(subLen, 9u);
    subLen = sizeof sub;
    EXPECT_EQ(RegEnumKeyExA(key, 1, sub, &subLen, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

// The reported size depends on the form that asks. The text is 9 characters and a null: the A form
// reports 10 bytes, the W form 20, although the value was set through the A form.
TEST_F(Registry, QueryFollowsWindowsSizeRules) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\PELK\\OrvoView\\Main", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // 0xB0 is the degree sign in the ANSI page; the store keeps UTF-16.
    const char text[] = "C:\\Slike\xB0";
    ASSERT_EQ(RegSetValueExA(key, "FolderPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"folderpath", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text * 2);
    // 20 bytes make 10 units, the last of them the null, so the buffer can be read below as a
    // terminated string.
    std::vector<char16_t> wide(size / 2);
    ASSERT_EQ(RegQueryValueExW(key, u"FolderPath", nullptr, &type, reinterpret_cast<BYTE*>(wide.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(wide.data()), u"C:\\Slike\u00b0");

    char small[4];
    // Too small on purpose: 4 bytes for a value of 10. The call fails but sets size to the 10
    // needed, so a caller can allocate that and try again.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "FolderPath", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    char buf[2048];
    // size is both input and output; it must hold the buffer's capacity again before each call
    // that passes a buffer.
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(key, "FolderPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_STREQ(buf, text);

    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_FILE_NOT_FOUND);
    // A null value name means the key's default value, which does not exist until it is set.
    EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);  // no default yet
    EXPECT_EQ(RegDeleteValueA(key, "FOLDERPATH"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "FolderPath", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "FolderPath"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, OpenDoesNotCreateAndHandlesAreChecked) {
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, 0u);
    // Software itself is missing too: the failed open above left no part of its path behind.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(hiveFile("HKEY_CURRENT_USER")));  // nothing written by reads

    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    HKEY again = 0;
    // A trailing backslash and other casing still name the same key, so it is opened and not
    // created a second time.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\a\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    // Closing one handle leaves the other handle to the same key usable; the closed one serves as
    // a bad handle below.
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);

    DWORD v = 1;
    // A live handle that is not a key: the check has to look at the kind of a handle, not just at
    // whether it exists.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 4);
    for (HKEY bad : {again /* closed */, HKEY(mem) /* another kind */, HKEY(0x12345)}) {
        EXPECT_EQ(RegSetValueExA(bad, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), LONG(ERROR_INVALID_HANDLE));
        EXPECT_EQ(RegCloseKey(bad), LONG(ERROR_INVALID_HANDLE));
    }
    GlobalFree(mem);
    // A leading backslash is refused, unlike the trailing one accepted above.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &again), 161);  // ERROR_BAD_PATHNAME
    RegCloseKey(key);
}

TEST_F(Registry, DeleteKeyRefusesSubkeysAndDeleteTreeRemovesThem) {
    HKEY clsid = 0, inproc = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &inproc, nullptr),
              ERROR_SUCCESS);
    const char path[] = "/usr/lib/libkivra.so";
    // The null name sets the default value, which the recreated key further down must not inherit.
    ASSERT_EQ(RegSetValueExA(inproc, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
              ERROR_SUCCESS);
    // A sibling of {X}, there to show that the tree delete stops at the key it was given.
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{Keep}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &clsid, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(clsid);

    // {X} still holds InprocServer32, so the plain delete refuses, while the tree delete takes the
    // key and what is under it.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}"), LONG(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "clsid\\{x}"), ERROR_SUCCESS);
    // The open handle now names a deleted key, even once a key of that name exists again.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(inproc, nullptr, nullptr, nullptr, nullptr, &size), LONG(ERROR_KEY_DELETED));
    HKEY recreated = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &recreated, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(inproc, nullptr, nullptr, nullptr, nullptr, &size), LONG(ERROR_KEY_DELETED));
    // The new key starts empty: the default value of the deleted one does not come back.
    EXPECT_EQ(RegQueryValueExA(recreated, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A handle to a deleted key still has to be closed, and closing it succeeds.
    EXPECT_EQ(RegCloseKey(inproc), ERROR_SUCCESS);
    RegCloseKey(recreated);
    // Deleting from the leaf up works with the plain call, since {X} has no subkeys left when its
    // turn comes.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_FILE_NOT_FOUND);

    // After the reload the answers come from the file, so the deletion must have been saved and
    // not just made in memory.
    orvo::ReloadRegistry();
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{X}", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{Keep}", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A hive file cut short anywhere is reported and never overwritten.
TEST_F(Registry, TruncatedHiveIsReportedAndLeftAlone) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PELK\\OrvoView\\AppOptions", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD lang = 2;
    ASSERT_EQ(RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string file = hiveFile("HKEY_CURRENT_USER");
    const std::string full = slurp(file);
    ASSERT_FALSE(full.empty());

    // The cuts run from an empty file to one lacking only its last byte. An empty file counts as
    // damaged, while a missing one is simply a hive with no keys. The cut before "Name" removes
    // whole values, so a loader that looked only for malformed lines could miss it.
    for (size_t cut :
         {size_t(0), size_t(5), full.size() / 2, full.find("\"Name\""), full.rfind(';'), full.size() - 1}) {
        SCOPED_TRACE(cut);
        std::string damaged = full.substr(0, cut);
        // The temporary stream is destroyed at the end of the statement, so the file is complete
        // and closed before the reload.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
        orvo::ReloadRegistry();
        EXPECT_FALSE(orvo::RegistryLoadError(HKEY_CURRENT_USER).empty());
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), LONG(ERROR_BADDB));
        EXPECT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            LONG(ERROR_BADDB));
        // Compared after the refused create, the call that would otherwise have saved a new hive
        // over the damaged one.
        EXPECT_EQ(slurp(file), damaged);
    }
    // Other hives are unaffected; the intact file reads again.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << full;
    orvo::ReloadRegistry();
    EXPECT_EQ(orvo::RegistryLoadError(HKEY_CURRENT_USER), "");
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\PELK\\OrvoView\\AppOptions", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD got = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Language", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, 2u);
    RegCloseKey(key);
}

// Another process writing the hive: this one sees the change without a reload,
// having read the hive just before.
TEST_F(Registry, ChangesFromAnotherProcessAreSeen) {
    HKEY key = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    DWORD before = 0, beforeSize = 4;
    // This query makes the parent hold the hive from before the child's write, so a stale copy
    // would show below.
    EXPECT_EQ(RegQueryValueExA(key, "FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&before), &beforeSize),
              ERROR_FILE_NOT_FOUND);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The fork copied the parent's loaded hives; the reload makes the child start from the
        // file, as a separate program would.
        orvo::ReloadRegistry();
        HKEY k = 0;
        DWORD v = 77;
        LONG r =
            RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        if (r == ERROR_SUCCESS) r = RegSetValueExA(k, "FromChild", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
        // _exit ends the child without running the parent's exit handlers or returning into the
        // test runner. The exit code carries the result, since a failed assertion here would not
        // reach the parent.
        _exit(r == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DWORD got = 0, size = 4;
    // The same handle as before the fork is used: it stays valid when the hive is read again.
    EXPECT_EQ(RegQueryValueExA(key, "FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(got, 77u);
    RegCloseKey(key);
}

// A hive replaced by hand (not through the registry) is read again within a
// second, and a write right after it keeps what the hand wrote.
TEST_F(Registry, AHiveEditedByHandIsSeenAndKept) {
    HKEY key = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Hand", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(key, "Edited", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    // Gives the value, or -1 if the query fails. The 64-bit result keeps -1 apart from a stored
    // 0xFFFFFFFF.
    auto read = [&](const char* name) {
        DWORD got = 0, size = 4;
        return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size) == ERROR_SUCCESS
                   ? int64_t(got)
                   : -1;
    };
    ASSERT_EQ(read("Edited"), 1);
    const std::string file = hiveFile("HKEY_CURRENT_USER");
    // Old and new text are equally long, so the file's size does not give the edit away.
    ASSERT_NO_FATAL_FAILURE(editByHand(file, "dword:00000001", "dword:00000002"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The change may take a moment to be noticed, so the value is polled; the deadline keeps a
    // failure from hanging the test.
    while (read("Edited") != 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read("Edited"), 2);

    std::string text = slurp(file);
    const size_t at = text.find("dword:00000002");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of "dword:00000002".
    text.replace(at, 14, "dword:00000003");
    // This time the file is rewritten in place, and nothing waits before the next write.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    DWORD other = 9;
    // The write has to take in the file's current text first. Saving the hive as this process last
    // saw it would put 2 back over the 3.
    ASSERT_EQ(RegSetValueExA(key, "Other", 0, REG_DWORD, reinterpret_cast<BYTE*>(&other), 4), ERROR_SUCCESS);
    EXPECT_EQ(read("Edited"), 3);
    EXPECT_EQ(read("Other"), 9);
    RegCloseKey(key);
}

// Setting a value to what it holds leaves the file alone (a save waits for the
// disk); a value changed meanwhile by hand is still written back.
TEST_F(Registry, AValueSetAsItStandsIsNotWrittenAgain) {
    HKEY key = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Same", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::string file = hiveFile("HKEY_CURRENT_USER");
    // A link keeps the file's inode taken: a new file cannot reuse its number.
    const std::string held = file + ".held";
    // Moves the link to the file as it is now. The old link goes first, because create_hard_link
    // fails if the name exists.
    auto hold = [&] {
        fs::remove(held);
        fs::create_hard_link(file, held);
    };
    // A save puts a new file in place of the old one, so as long as both names lead to the same
    // inode, no save has happened since hold().
    auto untouched = [&] { return fs::equivalent(file, held); };
    auto set = [&](DWORD type, DWORD v) {
        return RegSetValueExA(key, "Darker", 0, type, reinterpret_cast<BYTE*>(&v), 4);
    };
    ASSERT_EQ(set(REG_DWORD, 1), ERROR_SUCCESS);
    hold();
    EXPECT_EQ(set(REG_DWORD, 1), ERROR_SUCCESS);
    EXPECT_TRUE(untouched());
    // Another type or other bytes are a change.
    EXPECT_EQ(set(REG_BINARY, 1), ERROR_SUCCESS);
    EXPECT_FALSE(untouched());
    // The link still leads to the file before that save, so it is renewed for the next check.
    hold();
    EXPECT_EQ(set(REG_BINARY, 2), ERROR_SUCCESS);
    EXPECT_FALSE(untouched());
    fs::remove(held);

    ASSERT_NO_FATAL_FAILURE(editByHand(file, "hex:02,00,00,00", "hex:03,00,00,00"));
    // This process last stored 2 and the file now says 3. Comparing with the remembered value
    // alone would skip the write and leave the 3, so the comparison has to be with the file's
    // current content.
    EXPECT_EQ(set(REG_BINARY, 2), ERROR_SUCCESS);
    EXPECT_NE(slurp(file).find("hex:02,00,00,00"), std::string::npos);
    orvo::ReloadRegistry();
    DWORD got = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Darker", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(got, 2u);
    RegCloseKey(key);
}

// Two processes writing the same hive at once: every value of both survives.
TEST_F(Registry, ConcurrentWritersLoseNothing) {
    // Makes 40 separate writes, child0 to child39 or parent0 to parent39, and stops at the first
    // failure, whose code it returns.
    auto writeValues = [](const char* prefix) {
        HKEY k = 0;
        LONG r =
            RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Busy", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        for (DWORD i = 0; r == ERROR_SUCCESS && i < 40; ++i) {
            std::string name = prefix + std::to_string(i);
            r = RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4);
        }
        RegCloseKey(k);
        return r;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        orvo::ReloadRegistry();
        _exit(writeValues("child") == ERROR_SUCCESS ? 0 : 1);
    }
    // The parent writes before it waits for the child, so that the two can overlap.
    EXPECT_EQ(writeValues("parent"), ERROR_SUCCESS);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The count must come from what both processes left in the file, not from the parent's memory.
    orvo::ReloadRegistry();
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Busy", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    char name[32];
    DWORD nameLen = sizeof name;
    while (RegEnumValueA(key, count, name, &nameLen, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        ++count;
        nameLen = sizeof name;
    }
    // The names do not collide, so 40 from each make 80; a save that overwrote the other process's
    // values would lower the count.
    EXPECT_EQ(count, 80u);
    RegCloseKey(key);
}

}  // namespace

// A hive with one damaged line is left alone until the program asks for a
// repair: then the damaged file is kept beside it, every good value is read,
// and writes work again. A second repair of a sound hive does nothing.
TEST_F(Registry, AHiveWithABadLineIsRepairedKeepingWhatCanBeRead) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PELK\\OrvoView\\Forms\\Measure", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD a = 7, b = 9;
    ASSERT_EQ(RegSetValueExA(key, "A", 0, REG_DWORD, reinterpret_cast<BYTE*>(&a), 4), ERROR_SUCCESS);
    // Stored between A and B, so that reading B back later shows the repair goes on past the bad
    // line.
    ASSERT_EQ(RegSetValueExA(key, "Broken", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "B", 0, REG_DWORD, reinterpret_cast<BYTE*>(&b), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string file = hiveFile("HKEY_CURRENT_USER");
    std::string text = slurp(file);
    const size_t at = text.find("\"Broken\"=");
    ASSERT_NE(at, std::string::npos);
    // Replaces the line up to its newline, which stays, so the line after it is still whole. The
    // letters zz are not hex digits, so the value cannot be parsed.
    text.replace(at, text.find('\n', at) - at, "\"Broken\"=dword:zz");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    orvo::ReloadRegistry();
    ASSERT_FALSE(orvo::RegistryLoadError(HKEY_CURRENT_USER).empty());
    EXPECT_EQ(slurp(file), text);  // untouched until asked

    const std::string copy = orvo::RepairRegistryHive(HKEY_CURRENT_USER);
    // The repair returns the path of the copy it kept, which must hold the damaged text unchanged.
    EXPECT_EQ(copy, file + ".bad");
    EXPECT_EQ(slurp(copy), text);
    EXPECT_EQ(orvo::RegistryLoadError(HKEY_CURRENT_USER), "");
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\PELK\\OrvoView\\Forms\\Measure", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    for (auto [name, want] : {std::pair{"A", 7u}, std::pair{"B", 9u}}) {
        DWORD got = 0, size = 4;
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
        EXPECT_EQ(got, want) << name;
    }
    DWORD size = 4;
    // The unreadable value is dropped, not replaced by a default.
    EXPECT_EQ(RegQueryValueExA(key, "Broken", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    DWORD c = 3;
    EXPECT_EQ(RegSetValueExA(key, "C", 0, REG_DWORD, reinterpret_cast<BYTE*>(&c), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    orvo::ReloadRegistry();
    EXPECT_EQ(orvo::RegistryLoadError(HKEY_CURRENT_USER), "");  // the file written back is sound
    // An empty return means there was nothing to repair, and no further copy is made.
    EXPECT_EQ(orvo::RepairRegistryHive(HKEY_CURRENT_USER), "");
    EXPECT_FALSE(fs::exists(file + ".bad2"));
}

// A save's temporary file that a killed process left goes; a live writer's stays.
TEST_F(Registry, TemporaryFilesOfKilledWritersAreRemoved) {
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    // Reaping the child frees its process number. Until then it would be a zombie, which still
    // counts as an existing process.
    waitpid(dead, nullptr, 0);
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A temporary's name ends in the process number of its writer, which is how a leftover is told
    // from a save in progress.
    const std::string stale = hiveFile("HKEY_CURRENT_USER") + ".tmp." + std::to_string(dead);
    // The parent of the test process stands for another writer that is still running.
    const std::string live = hiveFile("HKEY_CURRENT_USER") + ".tmp." + std::to_string(getppid());
    std::ofstream(stale) << "half";
    std::ofstream(live) << "half";
    // The result is the number of files removed: just the dead writer's.
    EXPECT_EQ(orvo::RemoveStaleRegistryTemporaries(), 1);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(hiveFile("HKEY_CURRENT_USER")));
}
