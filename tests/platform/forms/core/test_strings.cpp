// 1-based string functions, their edge positions and their errors.
#include <gtest/gtest.h>

#include "platform/forms/core/Strings.h"

using namespace orvo::forms;

// Pins the string functions at their edges: first and last positions, one past the end, empty
// text, and arguments out of range. Positions count from 1 and a search that finds nothing returns
// 0. The first two tests compare results directly; the last runs each bad call through Trap and
// reads the number from Err().
TEST(Strings, PositionsAreOneBased) {
    String s = u"Hello World";
    EXPECT_EQ(Mid(s, 1, 5), u"Hello");
    EXPECT_EQ(Mid(s, 7), u"World");
    EXPECT_EQ(Mid(s, 11, 5), u"d");
    EXPECT_EQ(Mid(s, 12), u"");
    EXPECT_EQ(Left(s, 50), s);
    EXPECT_EQ(Right(s, 5), u"World");
    EXPECT_EQ(Right(s, 0), u"");
    EXPECT_EQ(InStr(s, u"o"), 5);
    EXPECT_EQ(InStr(6, s, u"o"), 8);
    EXPECT_EQ(InStr(s, u"z"), 0);
    EXPECT_EQ(InStr(3, s, u""), 3);
    EXPECT_EQ(InStr(20, s, u"o"), 0);
    EXPECT_EQ(InStr(s, u"WORLD", vbTextCompare), 7);
    EXPECT_EQ(InStrRev(s, u"o"), 8);
    // The start is the last position looked at: of the "o"s at 5 and 8, only 5 lies within the
    // first 7.
    EXPECT_EQ(InStrRev(s, u"o", 7), 5);
    EXPECT_EQ(InStrRev(s, u"H", 1), 1);
    EXPECT_EQ(Len(u"µm°"), 3);
}

TEST(Strings, TrimCaseReplaceSplit) {
    EXPECT_EQ(Trim(u"  a b  "), u"a b");
    EXPECT_EQ(LTrim(u"  a "), u"a ");
    EXPECT_EQ(RTrim(u"\ta "), u"\ta");  // only spaces go
    // The capital of the micro sign is the Greek capital mu, not a Latin M.
    EXPECT_EQ(UCase(u"žabe µm"), u"ŽABE ΜM");
    EXPECT_EQ(LCase(u"ŽENSKI"), u"ženski");
    EXPECT_EQ(Replace(u"a\nb\nc", u"\n", u" "), u"a b c");
    EXPECT_EQ(Replace(u"aXbxc", u"x", u"-", 1, -1, vbTextCompare), u"a-b-c");
    // Text before the start is dropped, not copied: from position 3 "cabc" remains, and without
    // "b" that is "cac".
    EXPECT_EQ(Replace(u"abcabc", u"b", u"", 3), u"cac");
    EXPECT_EQ(Replace(u"aaa", u"a", u"b", 1, 2), u"bba");
    EXPECT_EQ(Split(u"a,,b", u","), (std::vector<String>{u"a", u"", u"b"}));
    EXPECT_EQ(Split(u"", u","), std::vector<String>{});
    // The limit counts pieces, so the last one keeps its separators.
    EXPECT_EQ(Split(u"a b c", u" ", 2), (std::vector<String>{u"a", u"b c"}));
    EXPECT_EQ(Join({u"a", u"b"}, u"\r\n"), u"a\r\nb");
    EXPECT_EQ(StrComp(u"abc", u"ABC", vbTextCompare), 0);
    EXPECT_EQ(StrComp(u"abc", u"ABC"), 1);
    EXPECT_EQ(Space(3), u"   ");
    EXPECT_EQ(AscW(u"A"), 65);
    EXPECT_EQ(Chr(22), String(1, char16_t(22)));
}

TEST(Strings, BadArgumentsRaiseFive) {
    std::function<void()> cases[] = {
        [] { Mid(u"abc", 0); }, [] { Left(u"abc", -1); }, [] { Right(u"abc", -2); }, [] { InStr(0, u"abc", u"a"); },
        [] { Asc(u""); },       [] { Chr(256); },         [] { Space(-1); },         [] { InStrRev(u"a", u"a", 0); },
    };
    for (auto& f : cases) {
        EXPECT_FALSE(Trap(f));
        EXPECT_EQ(Err().Number, 5);
    }
}
