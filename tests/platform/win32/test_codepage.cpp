/*
 * Checks the code page conversions against fixed tables and Python's codecs, then the rules of the
 * calls themselves: sizes, last errors, default characters and broken input. Most tests go through
 * two helpers that ask for the size first and convert second. The ANSI page is a setting that one
 * test changes and leaves at 1252. The end covers conversions from several threads and the locale
 * queries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/win32/windows.h"

namespace {

// The length is passed instead of -1, so no null is converted or counted. A first call that
// returns 0, for empty input or for an error, gives an empty string.
std::u16string decode(UINT page, const std::string& bytes) {
    int n = MultiByteToWideChar(page, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::u16string out(size_t(n), u'\0');
    if (n) MultiByteToWideChar(page, 0, bytes.data(), int(bytes.size()), out.data(), n);
    return out;
}

// The mirror of decode. The default character goes to both calls, because a replacement counts
// towards the size too.
std::string encode(UINT page, const std::u16string& text, BOOL* usedDefault = nullptr, LPCSTR def = nullptr) {
    int n = WideCharToMultiByte(page, 0, text.data(), int(text.size()), nullptr, 0, def, usedDefault);
    std::string out(size_t(n), '\0');
    if (n) WideCharToMultiByte(page, 0, text.data(), int(text.size()), out.data(), n, def, usedDefault);
    return out;
}

struct Case {
    UINT page;
    std::string bytes;
    std::u16string text;
};

TEST(CodePage, KnownCharactersConvertBothWays) {
    // Bytes and characters need not match in number: page 932 makes two characters of three bytes,
    // page 54936 two of six, and the last UTF-8 character takes four bytes and is a surrogate pair
    // in the text.
    const Case cases[] = {
        {1252, "\xB0\xB2\x80", u"\u00b0\u00b2\u20ac"},            // degree, superscript two, euro
        {1250, "\xB0\xB2\x8A\x9E", u"\u00b0\u02db\u0160\u017e"},  // 0xB2 is the ogonek in 1250
        {28591, "\xE9\xA0", u"\u00e9\u00a0"},
        {28592, "\xA9\xB9\xC8", u"\u0160\u0161\u010c"},
        {28595, "\xB0", u"\u0410"},
        {28597, "\xE1", u"\u03b1"},
        {20127, "Plain ASCII", u"Plain ASCII"},
        {CP_UTF8, "\xE2\x82\xAC \xF0\x9F\x98\x80", u"\u20ac \U0001F600"},
        {932, "\xB1\x93\xfa", u"\uff71\u65e5"},
        {54936, "\xD6\xD0\x81\x30\x81\x30", u"\u4e2d\u0080"},
        // Bytes 1252 leaves undefined come through as the C1 controls, as on Windows.
        {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008d\u008f\u0090\u009d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(decode(c.page, c.bytes), c.text);
        // Starts as TRUE, so the check below proves that the call cleared it.
        BOOL used = TRUE;
        // The Windows call rejects a used-default pointer for UTF-8, so that page gets a null one.
        EXPECT_EQ(encode(c.page, c.text, c.page == CP_UTF8 ? nullptr : &used), c.bytes);
        if (c.page != CP_UTF8) {
            EXPECT_FALSE(used);
        }
    }
}

// Python's codecs are the oracle for every byte of the single-byte pages. One
// interpreter prints every table: starting it costs more than the whole check.
TEST(CodePage, SingleBytePagesMatchPythonCodecs) {
    const std::pair<UINT, const char*> pages[] = {
        {1250, "cp1250"},     {1251, "cp1251"},     {1252, "cp1252"},     {1253, "cp1253"},     {1254, "cp1254"},
        {1255, "cp1255"},     {1256, "cp1256"},     {1257, "cp1257"},     {1258, "cp1258"},     {874, "cp874"},
        {28591, "latin_1"},   {28592, "iso8859_2"}, {28593, "iso8859_3"}, {28594, "iso8859_4"}, {28595, "iso8859_5"},
        {28596, "iso8859_6"}, {28597, "iso8859_7"}, {28598, "iso8859_8"}, {28599, "iso8859_9"},
    };
    std::string codecs;
    for (const auto& page : pages) codecs += std::string("'") + page.second + "',";
    // Prints one number per line, 256 for each codec in the order of pages, with -1 for a byte the
    // codec does not define.
    const std::string cmd = "python3 -c \"for c in [" + codecs +
                            "]:\n for b in range(256):\n  try: print(ord(bytes([b]).decode(c)))\n"
                            "  except Exception: print(-1)\" 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    // popen starts a shell, so a missing python3 shows not here but as too few numbers further
    // down.
    if (!p) GTEST_SKIP() << "python3 is not available";
    std::vector<long> tables;
    long v;
    while (fscanf(p, "%ld", &v) == 1) tables.push_back(v);
    pclose(p);
    // 19 pages of 256 bytes make 4864 numbers. Any other count would shift the tables against the
    // pages, so nothing is compared then.
    if (tables.size() != 256 * std::size(pages)) GTEST_SKIP() << "python3 gave no tables";
    for (size_t i = 0; i < std::size(pages); ++i) {
        const auto& [page, codec] = pages[i];
        SCOPED_TRACE(codec);
        // The tables lie end to end: page 28592 at index 11 starts at number 11 * 256 = 2816.
        const long* want = tables.data() + 256 * i;
        for (int b = 0; b < 256; ++b) {
            char byte = char(b);
            char16_t w = 0;
            ASSERT_EQ(MultiByteToWideChar(page, 0, &byte, 1, &w, 1), 1);
            // Undefined bytes: the C1 control of that value below 0xA0, else U+FFFD.
            long expect = want[b] >= 0 ? want[b] : b < 0xA0 ? b : 0xFFFD;
            EXPECT_EQ(long(w), expect) << "byte " << b;
            if (want[b] >= 0) {  // and back to the same byte
                char back = 0;
                ASSERT_EQ(WideCharToMultiByte(page, 0, &w, 1, &back, 1, nullptr, nullptr), 1);
                // Without the cast a signed char would give -23 for byte 0xE9, where b is 233.
                EXPECT_EQ(uint8_t(back), b);
            }
        }
    }
}

TEST(CodePage, AnsiPageFollowsTheSetting) {
    // CP_ACP and the orvo helpers follow this setting: the same byte 0xB2 reads as U+02DB now and
    // as U+00B2 once the page is 1252.
    SetAnsiCodePage(1250);
    EXPECT_EQ(GetACP(), 1250u);
    EXPECT_EQ(decode(CP_ACP, "\xB2"), u"\u02db");
    EXPECT_EQ(orvo::ToUtf16("\x8A"), u"\u0160");
    EXPECT_EQ(orvo::FromUtf16(u"\u010d"), "\xE8");
    SetAnsiCodePage(1252);
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(decode(CP_ACP, "\xB2"), u"\u00b2");
    // Page 1252 has no U+010D, which page 1250 held as 0xE8, so the default character takes its
    // place.
    EXPECT_EQ(orvo::FromUtf16(u"\u010d"), "?");
    EXPECT_EQ(orvo::FileNameFromAnsi("dir\\\xE9.dcm"), "dir/\xC3\xA9.dcm");
    // A wide name passes the 8-bit APIs whole, whatever the page holds.
    const std::string wide = orvo::AnsiFileNameFromWide(u"dir\\\u0421\u043a\u0430\u043d\\\u626b.dcm");
    // Page 1252 holds neither the Cyrillic nor the Chinese letters, yet the name comes out
    // complete in UTF-8, its backslashes turned into slashes.
    EXPECT_EQ(orvo::FileNameFromAnsi(wide.c_str()), "dir/\xD0\xA1\xD0\xBA\xD0\xB0\xD0\xBD/\xE6\x89\xAB.dcm");
    EXPECT_EQ(orvo::AnsiFileNameFromWide(u""), "");
}

TEST(CodePage, UnmappableCharactersBecomeTheDefault) {
    BOOL used = FALSE;
    EXPECT_EQ(encode(1252, u"a\u010db", &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(encode(1252, u"\U0001F600", &used, "*"), "*");  // a surrogate pair is one character
    EXPECT_EQ(encode(20127, u"\u00e9t\u00e9", &used), "?t?");
    EXPECT_TRUE(used);
    EXPECT_EQ(encode(28591, u"\u20ac", &used), "?");
    EXPECT_EQ(encode(936, u"\u0e01", &used), "?");
    EXPECT_TRUE(used);
    // Windows' US-ASCII table drops the high bit of bytes above 0x7F.
    EXPECT_EQ(decode(20127, "\xE9"), u"i");
}

TEST(CodePage, WindowsCallRules) {
    char16_t w[8];
    // -1 converts through the null and counts it; 0 asks for the size.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, w, 8), 3);
    EXPECT_EQ(w[2], u'\0');
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"ab", -1, nullptr, 0, nullptr, nullptr), 3);

    // The wide buffer doubles as the byte output for the failing calls, which a char pointer may
    // do with any type.
    char* a = reinterpret_cast<char*>(w);
    // Each call must return 0 and leave the error beside it: for a short buffer, an unknown page,
    // a zero length, null input, a default character with UTF-8, or broken input under the strict
    // flags.
    const std::pair<std::function<int()>, DWORD> bad[] = {
        {[&] { return MultiByteToWideChar(1252, 0, "abc", 3, w, 2); }, ERROR_INSUFFICIENT_BUFFER},
        {[&] { return MultiByteToWideChar(12345, 0, "abc", 3, w, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, "abc", 0, w, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, nullptr, 3, w, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(1252, 0, u"abc", 3, a, 2, nullptr, nullptr); }, ERROR_INSUFFICIENT_BUFFER},
        {[&] { return WideCharToMultiByte(99, 0, u"abc", 3, nullptr, 0, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, nullptr, 0, "?", nullptr); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, w, 8); },
         ERROR_NO_UNICODE_TRANSLATION},
        {[&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, nullptr, 0, nullptr, nullptr); },
         ERROR_NO_UNICODE_TRANSLATION},
    };
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        // Cleared first, so that an error left by the case before cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(bad[i].first(), 0);
        EXPECT_EQ(GetLastError(), bad[i].second);
    }
    EXPECT_FALSE(IsValidCodePage(12345));
    EXPECT_TRUE(IsValidCodePage(28592));
    EXPECT_TRUE(IsValidCodePage(54936));

    // Broken UTF-8: one U+FFFD per bad sequence, never a failure without the flag.
    EXPECT_EQ(decode(CP_UTF8, "a\xC3(\xED\xA0\x80z"), u"a\ufffd(\ufffd\ufffd\ufffdz");
    EXPECT_EQ(encode(CP_UTF8, u"\xDC00x"), "\xEF\xBF\xBDx");
}

TEST(CodePage, StatefulJapaneseRoundTrips) {
    for (UINT page : {50220u, 50222u}) {
        SCOPED_TRACE(page);
        if (!IsValidCodePage(page)) GTEST_SKIP() << "iconv has no ISO-2022-JP";
        std::u16string text = u"Yamada^\u5c71\u7530=\u3084\u307e\u3060";
        std::string bytes = encode(page, text);
        // ISO-2022-JP changes character sets by escape sequences: ESC $ B starts the two-byte
        // characters and ESC ( B returns to ASCII.
        EXPECT_NE(bytes.find("\x1b$B"), std::string::npos);
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "\x1b(B");  // ends in ASCII
        EXPECT_EQ(decode(page, bytes), text);
        BOOL used = FALSE;
        std::string withDefault = encode(page, u"\u5c71\u0e01", &used);  // Thai has no JIS code
        EXPECT_TRUE(used);
        // The question mark is only read back as one if the encoder returned to ASCII before
        // writing it; in two-byte mode it would count as half a character.
        EXPECT_EQ(decode(page, withDefault), u"\u5c71?");
    }
}

TEST(CodePage, ThreadsConvertIndependently) {
    std::vector<std::thread> threads;
    // Each thread writes only its own element, which needs no lock with int. A vector<bool> would
    // pack neighbours into shared storage.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &ok] {
            // Neighbouring threads use different pages, so conversion state mixed up between them
            // would show as wrong text. A thread that meets a mismatch leaves early and its entry
            // stays 0.
            UINT page = t % 2 ? 54936 : 932;
            std::u16string text = u"\u4e2d\u6587 text ";
            for (int i = 0; i < 200; ++i)
                if (decode(page, encode(page, text)) != text) return;
            ok[size_t(t)] = 1;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, std::vector<int>(8, 1));
}

TEST(Locale, EnglishLanguageNameFromTheEnvironment) {
    char name[64];
    // The language depends on the machine, so only the count is checked: it includes the null and
    // is the same when just the size is asked for.
    int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name);
    ASSERT_GT(n, 1);
    EXPECT_EQ(size_t(n), strlen(name) + 1);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, nullptr, 0), n);
    // Eight letters and the null make 9. Slovenian below needs 10 bytes, so a buffer of 4 fails.
    EXPECT_EQ(GetLocaleInfoA(0x041A, LOCALE_SENGLANGUAGE, name, sizeof name), 9);
    EXPECT_STREQ(name, "Croatian");
    EXPECT_EQ(GetLocaleInfoA(0x0424, LOCALE_SENGLANGUAGE, name, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_NE(GetUserDefaultLCID(), 0u);
    const std::tuple<LCID, DWORD, const char*> infos[] = {
        {0x0409, LOCALE_SDECIMAL, "."},     {0x041A, LOCALE_SDECIMAL, ","},         {0x0424, LOCALE_STHOUSAND, "."},
        {0x0424, LOCALE_ILANGUAGE, "0424"}, {0x0424, LOCALE_SISO639LANGNAME, "sl"},
    };
    for (const auto& [lcid, type, want] : infos) {
        EXPECT_GT(GetLocaleInfoA(lcid, type, name, sizeof name), 0);
        EXPECT_STREQ(name, want);
    }
    EXPECT_EQ(GetLocaleInfoA(0x0409, 0x7777, name, sizeof name), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

}  // namespace
