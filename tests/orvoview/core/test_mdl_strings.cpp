// The text table as the program holds it: the layers built into the program,
// lookups by id and by reference, and what bad ids and bad layers do.
#include <gtest/gtest.h>

#include <string>

#include "orvoview/core/core_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlStrings.h"

using namespace orvoview;
using core_test::LogPath;
using core_test::ReadAll;
using core_test::U8;
using core_test::W;
using orvo::forms::Value;

namespace {

// The log lines written while body runs.
template <typename F>
std::string LogDuring(F body) {
    // Only the length of the old log is used, so the log may grow while body runs but must not be
    // cut or started anew.
    const std::string before = ReadAll(LogPath());
    body();
    return ReadAll(LogPath()).substr(before.size());
}

// Counts line ends, so a last line without one would not be counted.
int Lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Goes through every id from 0 to kMaxTextId, both included, and also checks that none of these
// lookups writes to the log.
int FilledSlots() {
    int n = 0;
    std::string log = LogDuring([&] {
        for (int id = 0; id <= kMaxTextId; ++id) n += !GetText(id).empty();
    });
    EXPECT_EQ(log, "");
    return n;
}

// Language 1 is loaded before and after each test, as the table is shared by the whole program.
class TextTable : public ::testing::Test {
protected:
    void SetUp() override { Load(1); }
    void TearDown() override { Load(1); }
    // Clearing comes first: a slot the new language does not fill would otherwise keep the text of
    // the one before.
    static void Load(int32_t language) {
        ClearTexts();
        LoadTexts(language);
    }
};

}  // namespace

// Languages 3 and -1 fill as many slots as language 1, while 0 and 6 have counts of their own. A
// text added to or removed from a layer changes these numbers.
TEST_F(TextTable, CountsPerLanguageAfterLayering) {
    const struct {
        int32_t language;
        int filled;
    } cases[] = {{1, 1339}, {0, 1388}, {6, 1330}, {3, 1339}, {-1, 1339}};
    for (const auto& c : cases) {
        Load(c.language);
        EXPECT_EQ(FilledSlots(), c.filled) << "language " << c.language;
    }
    ClearTexts();
    LoadTextsCommon();
    // The common layer alone, with no language on top.
    EXPECT_EQ(FilledSlots(), 123);
}

// The same id is read under several languages: 5103 and 6060 differ between 1 and 6, and 1999 is
// empty in 1 but filled in 0. Texts are compared letter for letter, spelling included.
TEST_F(TextTable, LayersDecideWhatEachLanguageReads) {
    EXPECT_EQ(U8(GetTextById(1441)), "Contents...");
    EXPECT_EQ(U8(GetTextById(201)), "&Cancel");
    EXPECT_EQ(U8(GetTextById(5103)), "Admision ID");
    EXPECT_EQ(U8(GetTextById(6060)), "Use only application monitor");
    EXPECT_EQ(U8(GetTextById(1999)), "");
    EXPECT_EQ(U8(GetTextById(1901)), "");
    Load(0);
    EXPECT_EQ(U8(GetTextById(1999)), "Postavi kalibraciju");
    EXPECT_EQ(U8(GetTextById(1553)), "");
    EXPECT_EQ(U8(GetTextById(5402)), "Push Dicom");  // kept English from the common layer
    Load(6);
    EXPECT_EQ(U8(GetTextById(5103)), "Admission ID");
    EXPECT_EQ(U8(GetTextById(6060)), "Use only aplication monitor");
    EXPECT_EQ(U8(GetTextById(1901)), "Nema konzilijarnog mišljenja");
}

// 0 and 6100 are the ends of the table: empty but valid, so nothing is logged. 6101 and -1 are the
// first ids outside.
TEST_F(TextTable, IdsOutsideTheTableAreLoggedWithError9) {
    const struct {
        int32_t id;
        bool logged;
    } cases[] = {{0, false}, {6100, false}, {1, false}, {6101, true}, {-1, true}, {INT32_MIN, true}};
    for (const auto& c : cases) {
        // Starts as "x" so that an empty result has to come from GetText.
        String text = u"x";
        const std::string log = LogDuring([&] { text = GetText(c.id); });
        EXPECT_EQ(c.id == 1 ? "Orvo" : "", U8(text)) << c.id;
        if (c.logged) {
            EXPECT_EQ(Lines(log), 1) << c.id;
            EXPECT_NE(log.find("\tLANGUAGE = " + std::to_string(c.id) + "\t9: "), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "") << c.id;
        }
    }
    // The caller's own error is left as it was.
    orvo::forms::Err().Number = 53;
    // This lookup logs an error 9 of its own, yet the 53 set before must still be there
    // afterwards.
    GetText(7000);
    EXPECT_EQ(orvo::forms::Err().Number, 53);
    orvo::forms::Err().Clear();
}

TEST_F(TextTable, ReferencesAndKeys) {
    // Only a "#" in first place makes a reference. Blanks and a sign around the number are
    // accepted; what does not read as a 32-bit number, such as "#12abc" or "#99999999999", comes
    // back without its "#" and without a log line. A proper number outside the table gives an
    // empty text and is logged.
    const struct {
        const char* text;
        const char* expected;
        bool logged;
    } refs[] = {
        {"#1441", "Contents...", false},
        {"#201", "&Cancel", false},
        {"plain", "plain", false},
        {"", "", false},
        {"#", "", false},
        {"#99999", "", true},
        {"#abc", "abc", false},
        {"#12abc", "12abc", false},
        {"# 1441 ", "Contents...", false},
        {"#+1441", "Contents...", false},
        {"#-1", "", true},
        {"#99999999999", "99999999999", false},
        {" #1441", " #1441", false},
    };
    for (const auto& r : refs) {
        String got;
        const std::string log = LogDuring([&] { got = ResolveText(W(r.text)); });
        EXPECT_EQ(U8(got), r.expected) << r.text;
        EXPECT_EQ(Lines(log), r.logged ? 1 : 0) << r.text;
    }
    // Numbers round half to even; texts that read as numbers convert.
    EXPECT_EQ(U8(Strings().Item(Value(200.5))), "&OK");
    // 201.5 goes to 202 and 200.5 to 200, so both round to the even id.
    EXPECT_EQ(U8(Strings().Item(Value(201.5))), "&Close");
    EXPECT_EQ(U8(Strings().Item(Value(u"2.01e2"))), "&Cancel");
    EXPECT_EQ(U8(Strings().Item(Value(u""))), "");
    EXPECT_TRUE(IsStringRef(u"#"));
    EXPECT_FALSE(IsStringRef(u""));
    // The full-width sign looks alike but is another character.
    EXPECT_FALSE(IsStringRef(u"＃1"));
}

TEST_F(TextTable, ErrorBoxesResolveThroughTheTable) {
    EXPECT_EQ(U8(ResolveReference(u"#200")), "&OK");
    Load(0);
    // Text 1999 is empty in language 1, so this answer shows that the table now loaded is used.
    EXPECT_EQ(U8(ResolveReference(u"#1999")), "Postavi kalibraciju");
}

TEST_F(TextTable, DamagedLayersKeepTheirGoodLinesAndAreLogged) {
    ClearTexts();
    int written = 0;
    const std::string log = LogDuring([&] {
        written = FillTextLayer(
            "; a layer\n12\tok\r\nbad line\n99999\ttoo high\n0\tzero\n13\t\n\n14\t  blanks  \n"
            "x15\tletters\n",
            "test");
    });
    EXPECT_EQ(written, 2);
    EXPECT_EQ(U8(GetText(12)), "ok");
    EXPECT_EQ(U8(GetText(14)), "  blanks  ");
    EXPECT_EQ(U8(GetText(13)), "");
    // One line for the whole layer, however many of its lines are bad.
    EXPECT_EQ(Lines(log), 1);
    EXPECT_NE(log.find("FillTextLayer(test)"), std::string::npos);
    EXPECT_NE(log.find("5 unreadable lines, the first at line 3"), std::string::npos) << log;

    // An empty layer stores nothing but is still logged under its name.
    const std::string missing = LogDuring([&] { EXPECT_EQ(FillTextLayer({}, "hr"), 0); });
    EXPECT_NE(missing.find("FillTextLayer(hr)"), std::string::npos);
    EXPECT_TRUE(EmbeddedTextLayer("xx").empty());
    EXPECT_FALSE(EmbeddedTextLayer("sl").empty());
}
