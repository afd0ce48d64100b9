// Format and dates, by tables, in two locales.
#include <gtest/gtest.h>

#include "platform/forms/core/Format.h"
#include "platform/forms/core/Locale.h"
#include "platform/forms/core/Strings.h"

using namespace orvo::forms;

namespace {

// Checks number formatting, date formatting, date serials and date parsing, mostly as tables that
// run once under US settings and once under Croatian ones. The locale is shared state behind
// Format, FormatDate, DateText and CDate, so a test that depends on it holds one of these guards
// while it runs. The destructor calls ResetUserLocale and does not put back the locale set before
// it, so guards do not nest: once an inner one ends, the outer one's settings are gone too.
struct LocaleGuard {
    explicit LocaleGuard(const LocaleFormats& f) { SetUserLocale(f); }
    ~LocaleGuard() { ResetUserLocale(); }
};

LocaleFormats us() { return LocaleFormats{}; }

// Only these five fields differ from the defaults. Month names are not among them, so "d mmm yyyy"
// gives "7 Mar 2024" in both columns of the date table.
LocaleFormats croatian() {
    LocaleFormats f;
    f.decimal = u',';
    f.thousands = u'.';
    f.dateSeparator = u'.';
    f.shortDate = u"dd.MM.yyyy";
    f.longTime = u"HH:mm:ss";
    return f;
}

}  // namespace

TEST(Format, NumberPatterns) {
    LocaleGuard g(us());
    // Patterns are written with "." and "," whatever the locale; only the output changes. The
    // sections after ";" serve negatives and then zero: -1.5 with "0.0;(0.0)" gives "(1.5)", its
    // sign replaced by the parentheses. A value that rounds to zero loses its sign, as -0.001
    // does.
    struct Case {
        double value;
        const char16_t* pattern;
        const char16_t* us;
        const char16_t* hr;
    } cases[] = {
        {3.14159, u"0.00", u"3.14", u"3,14"},
        {2.675, u"0.00", u"2.68", u"2,68"},  // the decimal value rounds, not the binary one
        {0.125, u"0.00", u"0.13", u"0,13"},
        {2.5, u"0", u"3", u"3"},  // Format rounds halves away from zero
        {-2.5, u"0", u"-3", u"-3"},
        {12.345, u"##0.0", u"12.3", u"12,3"},
        {0.04, u"##0.0", u"0.0", u"0,0"},
        {1234, u"#0", u"1234", u"1234"},
        {1.5, u"#0.0000", u"1.5000", u"1,5000"},
        {1234567.891, u"#,##0.00", u"1,234,567.89", u"1.234.567,89"},
        {0.5, u"#.##", u".5", u",5"},
        {5, u"#.##", u"5.", u"5,"},
        {0.256, u"0%", u"26%", u"26%"},
        {-1.5, u"0.0;(0.0)", u"(1.5)", u"(1,5)"},
        {0, u"0.0;-0.0;\"zero\"", u"zero", u"zero"},
        {-0.001, u"0.00", u"0.00", u"0,00"},
        {42, u"General Number", u"42", u"42"},
        {1234.5, u"Standard", u"1,234.50", u"1.234,50"},
        {3, u"Fixed", u"3.00", u"3,00"},
        {7, u"\"x\"0", u"x7", u"x7"},
        {99.95, u"0.0", u"100.0", u"100,0"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(Format(c.value, c.pattern)), ToUtf8(c.us)) << ToUtf8(c.pattern);
    // Takes effect over the guard above, which is still alive; nothing is formatted after either
    // ends.
    LocaleGuard h(croatian());
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(Format(c.value, c.pattern)), ToUtf8(c.hr)) << ToUtf8(c.pattern);
    EXPECT_EQ(FormatNumber(-1234.56789, 4), u"-1.234,5679");
}

TEST(Format, DatePatterns) {
    // A date is whole days plus a fraction of a day: 14:05:09 adds 50709/86400, about 0.587.
    Date d = DateSerial(2024, 3, 7) + TimeSerial(14, 5, 9);
    // "MM" is the month in "YYYYMMDD" but the minutes after "HH", while "nn" means minutes
    // anywhere. The "/" is replaced by the locale's date separator.
    struct Case {
        const char16_t* pattern;
        const char16_t* us;
        const char16_t* hr;
    } cases[] = {
        {u"yyyy", u"2024", u"2024"},
        {u"YYYYMMDD", u"20240307", u"20240307"},
        {u"HHMMSS", u"140509", u"140509"},
        {u"hh:mm:ss", u"14:05:09", u"14:05:09"},
        {u"dd/mm/yy", u"07/03/24", u"07.03.24"},
        {u"d mmm yyyy", u"7 Mar 2024", u"7 Mar 2024"},
        {u"h:nn AM/PM", u"2:05 PM", u"2:05 PM"},
        {u"Short Date", u"3/7/2024", u"07.03.2024"},
        {u"Long Time", u"2:05:09 PM", u"14:05:09"},
        {u"General Date", u"3/7/2024 2:05:09 PM", u"07.03.2024 14:05:09"},
    };
    {
        // The inner block ends this guard before the Croatian one is set.
        LocaleGuard g(us());
        for (const Case& c : cases) EXPECT_EQ(ToUtf8(FormatDate(d, c.pattern)), ToUtf8(c.us)) << ToUtf8(c.pattern);
        EXPECT_EQ(DateText(DateSerial(2024, 3, 7)), u"3/7/2024");  // midnight: no time
        EXPECT_EQ(DateText(TimeSerial(0, 1, 1)), u"12:01:01 AM");  // date 0: time alone
    }
    LocaleGuard h(croatian());
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(FormatDate(d, c.pattern)), ToUtf8(c.hr)) << ToUtf8(c.pattern);
    EXPECT_EQ(DateText(TimeSerial(0, 1, 1)), u"00:01:01");
}

TEST(Dates, SerialsRollOver) {
    // Day zero is 30 December 1899, which makes 1 January 1900 day 2.
    EXPECT_DOUBLE_EQ(DateSerial(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(DateSerial(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(DateSerial(2000, 13, 1), DateSerial(2001, 1, 1));
    // Day 0 is the day before the first, here 29 February of a leap year.
    EXPECT_DOUBLE_EQ(DateSerial(2000, 3, 0), DateSerial(2000, 2, 29));
    EXPECT_DOUBLE_EQ(DateSerial(2000, 0, 1), DateSerial(1999, 12, 1));
    EXPECT_DOUBLE_EQ(DateSerial(2001, 2, 29), DateSerial(2001, 3, 1));
    // Two-digit years fall in either century: 24 becomes 2024, but 75 becomes 1975.
    EXPECT_DOUBLE_EQ(DateSerial(24, 1, 1), DateSerial(2024, 1, 1));
    EXPECT_DOUBLE_EQ(DateSerial(75, 1, 1), DateSerial(1975, 1, 1));
    // The last second of a leap day: parts rounded up carelessly from the fraction would slip into
    // 1 March.
    Date d = DateSerial(2024, 2, 29) + TimeSerial(23, 59, 59);
    EXPECT_EQ(Year(d), 2024);
    EXPECT_EQ(Month(d), 2);
    EXPECT_EQ(Day(d), 29);
    EXPECT_EQ(Hour(d), 23);
    EXPECT_EQ(Minute(d), 59);
    EXPECT_EQ(Second(d), 59);
    EXPECT_EQ(Weekday(d), 5);  // a Thursday
    EXPECT_DOUBLE_EQ(TimeSerial(25, 0, 0), 1 + 1.0 / 24);
    // Trap returns false when its body raises, and leaves the error number in Err().
    EXPECT_FALSE(Trap([] { DateSerial(10000, 1, 1); }));
    EXPECT_EQ(Err().Number, 5);
}

TEST(Dates, TextToDate) {
    {
        LocaleGuard g(us());
        EXPECT_DOUBLE_EQ(CDate(u"3/7/2024"), DateSerial(2024, 3, 7));
        // Year-first text is read as year, month, day even under the US month-first order.
        EXPECT_DOUBLE_EQ(CDate(u"2024-03-07 14:05"), DateSerial(2024, 3, 7) + TimeSerial(14, 5, 0));
        EXPECT_DOUBLE_EQ(CDate(u"2:05:09 PM"), TimeSerial(14, 5, 9));
        EXPECT_DOUBLE_EQ(CDate(u"12:00 AM"), 0);
        EXPECT_TRUE(IsDate(u"2/29/2024"));
        // Parsing refuses a day the month lacks, whereas DateSerial rolls it over.
        EXPECT_FALSE(IsDate(u"2/30/2024"));
        EXPECT_FALSE(IsDate(u"hello"));
        EXPECT_FALSE(IsDate(u""));
        EXPECT_FALSE(IsDate(u"25:00"));
        EXPECT_FALSE(Trap([] { CDate(u"13/13/2024"); }));
        EXPECT_EQ(Err().Number, 13);
    }
    LocaleGuard h(croatian());
    // Day first now: the same digits in US order would mean 3 July.
    EXPECT_DOUBLE_EQ(CDate(u"07.03.2024"), DateSerial(2024, 3, 7));
    EXPECT_DOUBLE_EQ(CDate(u"7.3.2024 08:30:00"), DateSerial(2024, 3, 7) + TimeSerial(8, 30, 0));
}
