// Val, banker's rounding and the runtime's number texts, by tables.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Locale.h"
#include "platform/forms/core/Strings.h"

using namespace orvo::forms;

namespace {

// Swaps the roles of point and comma, so a test can tell functions that follow the locale from
// those that ignore it.
LocaleFormats comma() {
    LocaleFormats f;
    f.decimal = u',';
    f.thousands = u'.';
    f.dateSeparator = u'.';
    f.shortDate = u"dd.MM.yyyy";
    f.longTime = u"HH:mm:ss";
    return f;
}

// Restores the locale on every way out of a scope, so a failed assertion cannot affect later
// tests. It resets to the default and does not save an earlier setting, so guards should not be
// nested.
struct LocaleGuard {
    explicit LocaleGuard(const LocaleFormats& f) { SetUserLocale(f); }
    ~LocaleGuard() { ResetUserLocale(); }
};

}  // namespace

TEST(Val, ReadsTheLeadingNumber) {
    // Blanks are skipped even between digits, and reading stops at the first character that does
    // not fit. An exponent without digits is dropped, so "1e" is 1. Hex values up to FFFF are
    // signed 16-bit, which makes &H8000 -32768, while &H10000 is read as 32-bit and gives 65536.
    struct Case {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"", 0},
        {u"3x", 3},
        {u"  12.5mm", 12.5},
        {u"1 2 3", 123},
        {u"-4.25", -4.25},
        {u".5", 0.5},
        {u"1,5", 1},
        {u"abc", 0},
        {u"1e3", 1000},
        {u"2.5E-1x", 0.25},
        {u"1e", 1},
        {u"&HFF", 255},
        {u"&hff", 255},
        {u"&HFFFF", -1},
        {u"&H8000", -32768},
        {u"&H10000", 65536},
        {u"&HFFFFFFFF", -1},
        {u"&H000000FF", 255},
        {u"&O17", 15},
        {u"&H", 0},
        {u"\t7\n", 7},
        {u"+8", 8},
        {u"1.2.3", 1.2},
        {u"--1", 0},
        {u"0", 0},
        {u"0042", 42},
        {u"999999999999999", 999999999999999.0},
        {u"12345678901234567890", 12345678901234567890.0},
        {u"12 3", 123},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << ToUtf8(c.text);
    // Val ignores the locale: "." is the point everywhere.
    LocaleGuard g(comma());
    EXPECT_DOUBLE_EQ(Val(u"2.5"), 2.5);
    EXPECT_DOUBLE_EQ(Val(u"2,5"), 2);
}

TEST(Val, HexBeyond32BitsOverflows) {
    // Nine hex digits no longer fit in 32 bits. The decimal case below fails for another reason:
    // 1e999 is beyond the range of a double.
    EXPECT_FALSE(Trap([] { Val(u"&H100000000"); }));
    EXPECT_EQ(Err().Number, 6);
    EXPECT_FALSE(Trap([] { Val(u"1e999"); }));
    EXPECT_EQ(Err().Number, 6);
}

TEST(Rounding, HalvesGoToEven) {
    // One expected value serves CInt, CLng and Round, so inputs must stay within 16 bits after
    // rounding. -32768.5 just qualifies, because its tie goes to the even -32768.
    struct Case {
        double in;
        long cint;
    } cases[] = {
        {0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},         {-0.5, 0},          {-1.5, -2},
        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}, {7.0, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CInt(c.in), c.cint) << c.in;
        EXPECT_EQ(CLng(c.in), c.cint) << c.in;
        EXPECT_DOUBLE_EQ(Round(c.in), double(c.cint)) << c.in;
    }
    EXPECT_DOUBLE_EQ(Round(1.25, 1), 1.2);
    EXPECT_DOUBLE_EQ(Round(1.35, 1), 1.4);
    // Int rounds down and Fix cuts toward zero, so they differ only for negative fractions.
    EXPECT_DOUBLE_EQ(Int(-1.5), -2);
    EXPECT_DOUBLE_EQ(Fix(-1.5), -1);
    EXPECT_EQ(IntDiv(7.5, 2), 4);  // 8 \ 2
    // The quotient -3.5 is cut toward zero, not rounded to -4 or floored.
    EXPECT_EQ(IntDiv(-7, 2), -3);
    EXPECT_EQ(CByte(254.5), 254);
}

TEST(Rounding, RoundHalfEvenSaturatesWithoutError) {
    // Finite values outside the range are clamped to the nearest limit, but NaN and both
    // infinities give 0. The lowest limit is written as a subtraction because 2147483648 does not
    // fit in an int before the minus sign applies.
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-2.5, -2},
        {-3.5, -4},
        {2.5001, 3},
        {-0.4999, 0},
        {2147483647.4, 2147483647},
        {2147483648.0, 2147483647},
        {1e300, 2147483647},
        {-2147483648.4, -2147483647 - 1},
        {-1e300, -2147483647 - 1},
        {std::nan(""), 0},
        {HUGE_VAL, 0},
        {-HUGE_VAL, 0},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so that an error left by earlier code is not blamed on this call.
        Err().Clear();
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
        EXPECT_EQ(Err().Number, 0) << c.in;  // never error 6, unlike CLng
    }
}

TEST(Rounding, OutOfRangeAndBadTextRaise) {
    // Range is checked after rounding: 32767.5 ties to 32768 and overflows CInt. Likewise the
    // divisor 0.4 rounds to 0, so IntDiv raises 11, division by zero.
    struct Case {
        const char* what;
        std::function<void()> f;
        long number;
    } cases[] = {
        {"CInt above", [] { CInt(32767.5); }, 6},       {"CInt below", [] { CInt(-32769.0); }, 6},
        {"CLng above", [] { CLng(2147483648.0); }, 6},  {"CLng NaN", [] { CLng(std::nan("")); }, 6},
        {"CByte negative", [] { CByte(-1.0); }, 6},     {"division by zero", [] { IntDiv(1, 0.4); }, 11},
        {"CDbl of text", [] { CDbl(u"12abc"); }, 13},   {"CDbl of nothing", [] { CDbl(u""); }, 13},
        {"CBool of text", [] { CBool(u"maybe"); }, 13}, {"Round decimals", [] { Round(1, -1); }, 5},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Trap(c.f)) << c.what;
        EXPECT_EQ(Err().Number, c.number) << c.what;
    }
}

TEST(Conversion, LocaleTextsBothWays) {
    EXPECT_DOUBLE_EQ(CDbl(u" 1,234.5 "), 1234.5);
    EXPECT_EQ(CStr(2.5), u"2.5");
    EXPECT_EQ(CStrSingle(0.1f), u"0.1");
    EXPECT_EQ(CStrSingle(1.0f / 3.0f), u"0.3333333");
    EXPECT_EQ(CStr(1.0 / 3.0), u"0.333333333333333");
    EXPECT_EQ(CStr(-7L), u"-7");
    // Str keeps a leading place for the sign, blank when the number is not negative. CStr adds no
    // such space.
    EXPECT_EQ(Str(3.0), u" 3");
    EXPECT_EQ(Str(-3.5), u"-3.5");
    EXPECT_EQ(Hex(255L), u"FF");
    // Negative values are shown as 32-bit two's complement, so -1 gives eight digits even where
    // long is wider.
    EXPECT_EQ(Hex(-1L), u"FFFFFFFF");
    EXPECT_TRUE(CBool(u"true"));
    EXPECT_FALSE(CBool(u"FALSE"));
    EXPECT_TRUE(CBool(u"-1"));
    EXPECT_EQ(CLng(u"&H10"), 16);
    // From here on the comma is the decimal mark. CDbl, CStr, CStrSingle and IsNumeric follow it,
    // while Str still writes a point.
    LocaleGuard g(comma());
    EXPECT_DOUBLE_EQ(CDbl(u"1.234,5"), 1234.5);
    EXPECT_EQ(CStr(2.5), u"2,5");
    EXPECT_EQ(CStrSingle(0.25f), u"0,25");
    EXPECT_EQ(Str(2.5), u" 2.5");
    EXPECT_TRUE(IsNumeric(u"3,75"));
    EXPECT_FALSE(IsNumeric(u"3x"));
}
