// The shared small routines: numbers and dates under a decimal-comma
// locale, colours, storage names, chunking and length-prefixed texts.
#include <gtest/gtest.h>

#include <sstream>

#include "orvoview/core/core_support.h"
#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlFunction.h"
#include "orvoview/core/mdlWinApi.h"
#include "platform/forms/core/Locale.h"

using namespace orvoview;
namespace forms = orvo::forms;

namespace {

// A Croatian user: decimal comma, points between thousands, day first.
class DecimalCommaLocale : public ::testing::Test {
protected:
    // The user locale is shared by the whole process, so TearDown must reset it or later tests
    // would run with the decimal comma.
    void SetUp() override {
        forms::LocaleFormats hr;
        hr.decimal = u',';
        hr.thousands = u'.';
        hr.dateSeparator = u'.';
        hr.shortDate = u"d.M.yyyy";
        hr.longTime = u"H:mm:ss";
        forms::SetUserLocale(hr);
    }
    void TearDown() override { forms::ResetUserLocale(); }
};

}  // namespace

// When both separators occur, the last one is the decimal mark, so 1.234,5 and 1,234.5 both give
// 1234.5. One that repeats is grouping, as in 1,234,567. A single one is decimal, so 1,234 reads
// as 1.234. Blanks in front and text after the number are ignored, and text without a number gives
// 0.
TEST_F(DecimalCommaLocale, ValLocaleReadsEitherSeparator) {
    const struct {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"12,5", 12.5},
        {u"1.234.567", 1234567},
        {u"1,234.5", 1234.5},
        {u"1.234,5", 1234.5},
        {u"1,234", 1.234},
        {u"1,234,567", 1234567},
        {u"12.5", 12.5},
        {u"  -3,25 mm", -3.25},
        {u"abc", 0},
        {u"", 0},
        {u"7", 7},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ValLocale(c.text), c.value) << core_test::U8(c.text);
    forms::ResetUserLocale();  // the result does not depend on the locale
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ValLocale(c.text), c.value) << core_test::U8(c.text);
}

TEST_F(DecimalCommaLocale, DatesAndTimesInTheUsersFormat) {
    // The input is year, month, day, with or without points; the output follows shortDate, so
    // month 03 loses its zero.
    EXPECT_EQ(TextToDate(u"20040315"), u"15.3.2004");
    // February 2004 has 29 days, so day 30 becomes 1 March.
    EXPECT_EQ(TextToDate(u"2004.02.30"), u"1.3.2004");  // days roll over
    // The year 1799 is refused and gives an empty text, just like unreadable input.
    EXPECT_EQ(TextToDate(u"17991231"), u"");
    EXPECT_EQ(TextToDate(u"garbage"), u"");
    EXPECT_EQ(TextToDate(u""), u"");
    EXPECT_EQ(TextToTime(u"093005"), u"9:30:05");
    EXPECT_EQ(TextToTime(u"23:59:01"), u"23:59:01");
    EXPECT_EQ(TextToTime(u"xx"), u"");
    // DICOM times may stop after the minutes or the hour.
    EXPECT_EQ(TextToTime(u"1015"), u"10:15:00");
    EXPECT_EQ(TextToTime(u"10:15"), u"10:15:00");
    EXPECT_EQ(TextToTime(u"07"), u"7:00:00");

    String value = u" 15.3.2004. ";
    // IsDateMy also rewrites its argument: the outer blanks and the point after the year are gone
    // afterwards.
    EXPECT_TRUE(IsDateMy(value));
    EXPECT_EQ(value, u"15.3.2004");
    String withTime = u"15.3.2004. 10:20:30";
    // Just the point after the year goes; those between day, month and year stay, and so does the
    // time.
    EXPECT_EQ(CorrectDotInDate(withTime), u"15.3.2004 10:20:30");
    EXPECT_EQ(GetDate(u"15.3.2004."), u"15.3.2004");
    EXPECT_EQ(GetDate(u"15.3.2004 10:20:30"), u"15.3.2004 10:20:30");
    // Text that is no date comes back unchanged rather than empty.
    EXPECT_EQ(GetDate(u"not a date"), u"not a date");
    EXPECT_EQ(GetDate(u""), u"");
}

TEST_F(DecimalCommaLocale, NumericKeyFilter) {
    // The accepted codes are backspace, comma, minus, point and the digits, of which 48 and 57 are
    // the first and last. The refused 47 and 58 lie just outside the digits.
    for (int16_t key : {8, 44, 45, 46, 48, 57}) EXPECT_TRUE(IsNumericKey(key)) << key;
    for (int16_t key : {32, 43, 47, 58, 65}) EXPECT_FALSE(IsNumericKey(key)) << key;
    String text = u"12";
    int16_t key = 65;
    bool cancel = false;
    // A non-zero key means a key press: a refused key is set to 0, and the text is left alone.
    NumericKeyFilter(text, u"0.00", key, cancel);
    EXPECT_EQ(key, 0);
    key = 0;
    // Key 0 means the entry is finished: the text is put into the given format with the user's
    // decimal comma, so 12 becomes 12,00.
    NumericKeyFilter(text, u"0.00", key, cancel);
    EXPECT_EQ(text, u"12,00");
    EXPECT_FALSE(cancel);
    text = u"12x";
    // The key is still 0 here, so this is another finished entry. Text that is no number sets
    // cancel and stays as typed, so the user can correct it.
    NumericKeyFilter(text, u"0.00", key, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(text, u"12x");
}

TEST(SmallRoutines, CodesAndTexts) {
    // Blanks are trimmed before the letter is looked up. An unknown letter gives 3, while a blank
    // text gives 0.
    EXPECT_EQ(SexLetterToCode(u"  \u017d "), 2);
    EXPECT_EQ(SexLetterToCode(u"x"), 3);
    EXPECT_EQ(SexLetterToCode(u"M"), 1);
    EXPECT_EQ(SexLetterToCode(u" "), 0);
    EXPECT_EQ(SexCodeToLetter(2), u"f");
    EXPECT_EQ(SexCodeToLetter(9), u"");
    EXPECT_EQ(ReplaceChar(u"1,234,5", u",", u""), u"12345");
    // Only the first character of the replacement is used, so +/ inserts a plus. An empty
    // replacement deletes the character, as in the line above.
    EXPECT_EQ(ReplaceChar(u"a-b-c", u"-", u"+/"), u"a+b+c");
    EXPECT_EQ(MinLong(3, -4), -4);
    EXPECT_EQ(MaxLong(3, -4), 3);
    EXPECT_EQ(NzLong(std::nullopt, 7), 7);
    // Text that is no number gets the default, the same as a missing value.
    EXPECT_EQ(NzLong(String(u"x"), 7), 7);
    EXPECT_EQ(NzLong(String(u"12"), 7), 12);
}

TEST(SmallRoutines, ShadeColor) {
    // The amount is applied to each colour byte and held within 0 to 255: 0x80 + 30 = 0x9E, and
    // 0xF0 + 20 stops at 0xFF. At the extremes the direction or the step changes: white lightened
    // by 30 drops to 0xE1, 0x101010 lightened by 30 rises by 60 to 0x4C, and 0x000010 darkened by
    // 50 rises by 50 in each byte.
    const struct {
        int32_t colour, amount;
        bool lighten;
        int32_t expected;
    } cases[] = {
        {0x808080, 30, true, 0x9E9E9E},  {0x808080, 50, false, 0x4E4E4E}, {0xFFFFFF, 30, true, 0xE1E1E1},
        {0x101010, 30, true, 0x4C4C4C},  {0x000010, 50, false, 0x323242}, {0xF0F0F0, 20, true, 0xFFFFFF},
        {0x0000FF, 10, false, 0x0000F5}, {0x123456, 0, true, 0x123456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadeColor(c.colour, c.amount, c.lighten), c.expected)
            << std::hex << c.colour << " " << std::dec << c.amount << " " << c.lighten;
}

TEST(SmallRoutines, StorageNames) {
    // The folder is the id divided by 1000 without the remainder: 12345 goes to 12, and 7 goes to
    // 0. Thumbnails use the same folder with an m before the id.
    EXPECT_EQ(ImageSubPath(12345), u"12\\12345");
    EXPECT_EQ(ThumbSubPath(12345), u"12\\m12345");
    EXPECT_EQ(ImageSubPath(7), u"0\\7");
    EXPECT_EQ(FileTypeExtension(4), u".dcm");
    EXPECT_EQ(FileTypeExtension(10), u".mpg");
    EXPECT_EQ(FileTypeExtension(11), u"");
    EXPECT_EQ(FileTypeExtension(-1), u"");

    const auto dir = core_test::FreshDir("storage");
    const auto previous = std::filesystem::current_path();
    // The names returned below are relative and their folders are really created, so the test
    // works in a fresh directory. The old one must be restored at the end for the tests that
    // follow.
    std::filesystem::current_path(dir);
    clsImageOptions options;
    // The type goes in and out: -1 asks for the default, which is written back as 1 (.jpg) for a
    // small image and 0 (.bmp) for a large one.
    int32_t type = -1;
    EXPECT_EQ(options.NewFileNameSmall(7, type), u"image\\thumb\\0\\m7.jpg");
    EXPECT_EQ(type, 1);
    type = 1;
    EXPECT_EQ(options.NewFileNameLarge(12345, type), u"image\\12\\12345.jpg");
    type = -1;
    EXPECT_EQ(options.NewFileNameLarge(12345, type), u"image\\12\\12345.bmp");
    EXPECT_EQ(type, 0);
    // Asking for a name has already created the folder, though no image was saved.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "image" / "12"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "image" / "thumb" / "0"));
    std::filesystem::current_path(previous);
}

TEST(SmallRoutines, ChunksAndLengthPrefixedTexts) {
    int32_t count = -1, rest = -1;
    // 10000 = 2 * 4096 + 1808. The return value is the size of the first piece: a full chunk here,
    // or the whole length when it is below one chunk.
    EXPECT_EQ(SplitChunks(10000, count, rest, 4096), 4096);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(rest, 1808);
    EXPECT_EQ(SplitChunks(100, count, rest, 4096), 100);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rest, 100);

    // A text is a 4-byte length, lowest byte first, and then its bytes. The explicit 11 (4 + 3 +
    // 4) is needed because the literal contains zero bytes, which would otherwise end the string
    // early.
    std::string file("\x03\0\0\0abc\0\0\0\0", 11);
    file += std::string("\xff\xff\xff\x7f", 4);  // a length far past the end
    std::istringstream in(file);
    EXPECT_EQ(ReadLenString(in), "abc");
    EXPECT_EQ(ReadLenString(in), "");
    // The length claims 2147483647 bytes with none left, so the result is no value, which differs
    // from the empty text before it.
    EXPECT_EQ(ReadLenString(in), std::nullopt);
    // Four 0xFF bytes are -1 as a signed length.
    std::istringstream negative(std::string("\xff\xff\xff\xff", 4));
    EXPECT_EQ(ReadLenString(negative), std::nullopt);
    // The data ends after two of the four length bytes.
    std::istringstream shortLength(std::string("\x01\0", 2));
    EXPECT_EQ(ReadLenString(shortLength), std::nullopt);

    // The same from a binary file.
    const auto dir = core_test::FreshDir("lenstring");
    { std::ofstream(dir / "index.bin", std::ios::binary) << file; }
    forms::BinaryFile binary;
    binary.Open(core_test::W((dir / "index.bin").string()));
    EXPECT_EQ(ReadLenString(binary), "abc");
    EXPECT_EQ(ReadLenString(binary), "");
    EXPECT_EQ(ReadLenString(binary), std::nullopt);
    // Reading again after a failure fails again instead of returning stale text.
    EXPECT_EQ(ReadLenString(binary), std::nullopt);
}

TEST(SmallRoutines, IniValuesAreTrimmedWithTheDefaultForEmpty) {
    const auto dir = core_test::FreshDir("ini");
    { std::ofstream(dir / "view.ini") << "[Exam]\r\nName =  Knee  \r\nEmpty=\r\n"; }
    const String file = core_test::W((dir / "view.ini").string());
    // Section and key are found whatever their case, and the blanks around the value are dropped.
    EXPECT_EQ(ReadIniString(u"exam", u"NAME", u"d", file), u"Knee");
    // A key that is present but empty counts as missing, and so does a file that does not exist.
    EXPECT_EQ(ReadIniString(u"Exam", u"Empty", u"d", file), u"d");
    EXPECT_EQ(ReadIniString(u"Exam", u"Missing", u"d", file), u"d");
    EXPECT_EQ(ReadIniString(u"Exam", u"Name", u"d", file + u"-missing"), u"d");
}

TEST(SmallRoutines, ClipboardTakesOnlySingleImages) {
    EXPECT_TRUE(ImageCopiesToClipboard(false, 0, 1));
    // A frame count of 0 is accepted like 1; from 2 on the image is refused.
    EXPECT_TRUE(ImageCopiesToClipboard(false, 1, 0));
    EXPECT_TRUE(ImageCopiesToClipboard(false, 4, 1));
    EXPECT_FALSE(ImageCopiesToClipboard(false, 4, 2));
    // The type is checked as well: 9 is refused even for a single frame.
    EXPECT_FALSE(ImageCopiesToClipboard(false, 9, 1));
    EXPECT_FALSE(ImageCopiesToClipboard(true, 0, 1));
}

// A failed reading is silent and leaves no error behind: the next plain box
// and log line must not carry it.
TEST_F(DecimalCommaLocale, FailedDatesAndTimesLeaveNoErrorBehind) {
    for (const String& text : {String(u""), String(u"garbage"), String(u"2004ab15")}) {
        // Cleared before each text, so a number found afterwards can only come from this call.
        forms::Err().Clear();
        EXPECT_EQ(TextToDate(text), u"");
        EXPECT_EQ(forms::Err().Number, 0) << core_test::U8(text);
    }
    for (const String& text : {String(u"xx"), String(u"")}) {
        forms::Err().Clear();
        EXPECT_EQ(TextToTime(text), u"");
        EXPECT_EQ(forms::Err().Number, 0) << core_test::U8(text);
    }
}
