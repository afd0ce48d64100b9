/*
 * These tests pin down the value types under the COM layer: GUID text, BSTR memory layout and OLE
 * colours. GUID parsing is checked against accepted and malformed forms, then formatted back into
 * a buffer whose size includes the null. The BSTR tests read the length prefix directly and free
 * what they allocate, since ownership stays with the caller. The colour test runs a table of
 * inputs through OleTranslateColor, with and without an output pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/com.h"
#include "platform/win32/winuser.h"

namespace {

TEST(Guid, ParsesEitherCaseAndFormatsUpperCase) {
    GUID g{};
    ASSERT_EQ(CLSIDFromString(u"{60af82ce-2305-11D3-927d-0000E8DF8AEE}", &g), S_OK);
    EXPECT_EQ(g.Data1, 0x60AF82CEu);
    EXPECT_EQ(g.Data2, 0x2305);
    EXPECT_EQ(g.Data3, 0x11D3);
    EXPECT_EQ(g.Data4[0], 0x92);
    EXPECT_EQ(g.Data4[7], 0xEE);
    char16_t text[39];
    // The text is 38 characters, and the returned count includes the null, so 39 is the smallest
    // buffer that works.
    ASSERT_EQ(StringFromGUID2(g, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{60AF82CE-2305-11D3-927D-0000E8DF8AEE}");
    EXPECT_EQ(StringFromGUID2(g, text, 38), 0);  // no room for the null
}

TEST(Guid, RejectsMalformedText) {
    const char16_t* bad[] = {
        u"60AF82CE-2305-11D3-927D-0000E8DF8AEE",     // no braces
        u"{60AF82CE-2305-11D3-927D-0000E8DF8AE}",    // short
        u"{60AF82CE-2305-11D3-927D-0000E8DF8AEEE}",  // long
        u"{60AF82CE-2305-11D3-927D-0000E8DF8AEG}",   // not hex
        u"{60AF82CE 2305-11D3-927D-0000E8DF8AEE}",   // wrong separator
        u"{",
    };
    for (const char16_t* text : bad) {
        GUID g{};
        EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING);
    }
    GUID g{1, 2, 3, {4}};
    EXPECT_EQ(CLSIDFromString(nullptr, &g), S_OK);  // null text is CLSID_NULL
    EXPECT_TRUE(g == GUID_NULL);
    EXPECT_EQ(CLSIDFromString(u"{60AF82CE-2305-11D3-927D-0000E8DF8AEE}", nullptr), E_INVALIDARG);
}

// Reads the byte count stored in the four bytes before the first character. The argument must not
// be null, and memcpy avoids reading through a pointer of the wrong type.
uint32_t Prefix(BSTR s) {
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(s) - 4, 4);
    return n;
}

TEST(Bstr, NullAndEmptyStayDistinct) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);  // allowed

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], u'\0');
    SysFreeString(empty);

    BSTR zeroed = SysAllocStringLen(nullptr, 3);  // room for three characters, zero-filled
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 3u);
    EXPECT_EQ(zeroed[0] | zeroed[1] | zeroed[2] | zeroed[3], 0);
    SysFreeString(zeroed);
}

TEST(Bstr, KeepsByteLengthPrefixEmbeddedNullsAndTerminator) {
    // The literal holds seven characters but only four are taken: a, b, null and c. That makes 8
    // bytes, and s[4] is the added terminator, not the d of the source.
    BSTR s = SysAllocStringLen(u"ab\0cdef", 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    EXPECT_EQ(SysStringByteLen(s), 8u);
    EXPECT_EQ(Prefix(s), 8u);
    EXPECT_EQ(s[2], u'\0');
    EXPECT_EQ(s[3], u'c');
    EXPECT_EQ(s[4], u'\0');
    SysFreeString(s);

    // An odd byte count is kept exactly, while the character count rounds down: 3 / 2 = 1. The two
    // bytes after the data are the wide terminator.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(std::memcmp(bytes, "abc\0\0", 5), 0);
    SysFreeString(bytes);
}

TEST(Bstr, ReallocationMayReadFromTheOldString) {
    BSTR s = SysAllocString(u"hello world");
    // The source lies inside the string being replaced, so the new text must be copied before the
    // old block is released.
    ASSERT_EQ(SysReAllocStringLen(&s, s + 6, 5), TRUE);
    EXPECT_EQ(std::u16string(s), u"world");
    ASSERT_EQ(SysReAllocString(&s, s), TRUE);
    EXPECT_EQ(std::u16string(s), u"world");
    // A null source frees the string and stores null, which still counts as success.
    ASSERT_EQ(SysReAllocString(&s, nullptr), TRUE);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
}

}  // namespace

namespace {

TEST(OleTranslateColor, MapsSystemIndexesAndRejectsUnknownForms) {
    struct Case {
        OLE_COLOR in;
        HRESULT hr;
        COLORREF out;
    } cases[] = {
        {0x000000FF, S_OK, 0x000000FF},     {0x8000000F, S_OK, GetSysColor(15)},  // COLOR_BTNFACE
        {0x80000005, S_OK, GetSysColor(5)},                                       // COLOR_WINDOW
        {0x80000040, E_INVALIDARG, 0},      {0x02123456, S_OK, 0x00123456},      {0x01000003, S_OK, 0x01000003},
        {0x03000000, E_INVALIDARG, 0},      {0xFF000000, E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        // The filler matches no expected colour, so a success that forgets to write the output is
        // caught.
        COLORREF out = 0xDEADBEEF;
        EXPECT_EQ(OleTranslateColor(c.in, 0, &out), c.hr) << std::hex << c.in;
        if (c.hr == S_OK) {
            EXPECT_EQ(out, c.out) << std::hex << c.in;
        }
        EXPECT_EQ(OleTranslateColor(c.in, 0, nullptr), c.hr);
    }
}

}  // namespace
