// INI reading with Windows' quote, comment, blank and case rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/forms/core/Ini.h"

namespace {

// Writes a small INI file before each test and reads it back through the GetPrivateProfile
// functions, removing it afterwards. The file mixes line endings, quoting, a comment, a key
// without "=", and a section name that occurs twice in different case, so each rule has a line to
// act on. Tests for values go through get(), which also checks the terminator; those for lists and
// wide text call the functions directly to see the raw buffer.
class Ini : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time from overwriting each
        // other's file.
        path_ = std::string(::testing::TempDir()) + "forms_ini_" + std::to_string(getpid()) + ".ini";
        std::ofstream out(path_, std::ios::binary);
        out << "; leading comment\r\n"
               "orphan=before any section\r\n"
               "[Paths]\r\n"
               "  Viewer  =  C:\\Orvo\\view.exe  \r\n"
               "Quoted=\"  spaced  \"\r\n"
               "Single='x'\r\n"
               "Half=\"open\r\n"
               "Inline=value ; not a comment\r\n"
               ";Hidden=1\r\n"
               "Empty=\r\n"
               "Bare\r\n"
               "viewer=second wins never\r\n"
               "[ Other ]\n"
               "Key=\xE8\x61\n"  // "èa" in the ANSI page
               "[paths]\n"
               "Late=from a second section of the same name\n";
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::string get(const char* section, const char* key, const char* def = "dflt", DWORD size = 2550) {
        // The filler is not NUL, so the terminator check below passes only if the call wrote one
        // at buf[n].
        std::string buf(size, '\x7f');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, path_.c_str());
        EXPECT_EQ(buf[n], '\0');
        return buf.substr(0, n);
    }

    std::string path_;
};

}  // namespace

TEST_F(Ini, ValuesFollowWindowsRules) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Paths", "Viewer", "C:\\Orvo\\view.exe"},
        {"PATHS", "viewer", "C:\\Orvo\\view.exe"},  // first match wins
        {"Paths", "Quoted", "  spaced  "},
        {"Paths", "Single", "x"},
        {"Paths", "Half", "\"open"},
        {"Paths", "Inline", "value ; not a comment"},
        {"Paths", ";Hidden", "dflt"},
        {"Paths", "Empty", ""},
        {"Paths", "Bare", ""},
        {"Paths", "Missing", "dflt"},
        {"Paths", "Late", "dflt"},  // only the first section of a name is read
        {"Nowhere", "Viewer", "dflt"},
        {"Other", "Key", "\xE8\x61"},
        {"", "orphan", "dflt"},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(Ini, DefaultsTruncationAndLists) {
    EXPECT_EQ(get("Paths", "Missing", "fallback   "), "fallback");
    EXPECT_EQ(get("Paths", "Missing", nullptr), "");
    // The size counts the terminator: 5 leaves room for four characters.
    EXPECT_EQ(get("Paths", "Viewer", "", 5), "C:\\O");
    std::string buf(200, '\x7f');
    // A null section lists the section names, each ended by NUL, with one more NUL after the last.
    // Three names of five letters give n = 18, and the 19th byte compared is that final NUL. The
    // repeated name is listed although its keys are not read.
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), 200, path_.c_str());
    EXPECT_EQ(buf.substr(0, n + 1), std::string("Paths\0Other\0paths\0", 19));
    n = GetPrivateProfileStringA("other", nullptr, "", buf.data(), 200, path_.c_str());
    EXPECT_EQ(buf.substr(0, n + 1), std::string("Key\0\0", 5));
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), 8, path_.c_str());
    // A list that does not fit returns the size less two, 8 - 2 = 6, and the last two bytes are
    // NUL.
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(buf.substr(0, 8), std::string("Paths\0O\0", 8).substr(0, 6) + std::string("\0\0", 2));
    char small[4];
    EXPECT_EQ(GetPrivateProfileStringA("Paths", "Viewer", "d", small, 4, "/nonexistent/x.ini"), 1u);
    EXPECT_STREQ(small, "d");
    EXPECT_EQ(GetPrivateProfileIntA("Paths", "Missing", 42, path_.c_str()), 42u);
}

TEST_F(Ini, WideFormConvertsFromTheAnsiPage) {
    char16_t buf[16];
    // Widens byte by byte, which is right only for an ASCII path.
    std::u16string wpath(path_.begin(), path_.end());
    DWORD n = GetPrivateProfileStringW(u"Other", u"Key", u"", buf, 16, wpath.c_str());
    EXPECT_EQ(std::u16string(buf, n), u"\u00E8a");
}
