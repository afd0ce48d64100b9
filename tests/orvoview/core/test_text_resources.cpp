// The text resources of the three languages, read straight from the files:
// which ids each language fills after layering, and that every translation
// keeps the access keys, placeholders and layout marks of the English text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// This lies above 6074, the highest id in use, so the loops over all ids also prove that nothing
// stands beyond it.
constexpr int kMaxId = 6100;
using Layer = std::map<int, std::string>;

// Ids given as single ids and inclusive ranges.
std::set<int> Ids(std::initializer_list<std::pair<int, int>> ranges) {
    // Both ends of a range are included, so a single id is written as a pair of equal numbers.
    std::set<int> out;
    for (auto [from, to] : ranges)
        for (int id = from; id <= to; ++id) out.insert(id);
    return out;
}

// The ids of the common layer.
const std::set<int> kCommon = Ids({{2160, 2161},
                                   {4479, 4479},
                                   {4738, 4738},
                                   {5079, 5080},
                                   {5103, 5104},
                                   {5108, 5110},
                                   {5402, 5416},
                                   {5423, 5426},
                                   {5434, 5437},
                                   {5573, 5584},
                                   {5845, 5845},
                                   {5972, 5972},
                                   {6000, 6074}});
// Common ids that Croatian leaves with the English common text.
const std::set<int> kCroatianKeepsCommon = Ids({{5402, 5416}, {5423, 5426}, {5434, 5437}, {5972, 5972}});
// English ids without a Croatian text.
const std::set<int> kCroatianLacks = Ids({{2, 2},
                                          {111, 111},
                                          {339, 342},
                                          {1243, 1243},
                                          {1553, 1575},
                                          {1589, 1589},
                                          {1852, 1852},
                                          {1862, 1862},
                                          {2017, 2017},
                                          {2077, 2077}});
// Croatian texts at ids that are empty in English.
const std::set<int> kCroatianOnly = Ids({{113, 113},
                                         {115, 117},
                                         {241, 248},
                                         {264, 266},
                                         {364, 364},
                                         {425, 426},
                                         {1901, 1901},
                                         {1925, 1952},
                                         {1955, 1987},
                                         {1996, 1999}});
// The only common ids Slovenian writes itself.
const std::set<int> kSlovenianRewrites = {4479, 4738, 5110, 6074};
// English ids without a Slovenian text.
const std::set<int> kSlovenianLacks =
    Ids({{339, 342}, {1507, 1507}, {1852, 1852}, {1862, 1862}, {1988, 1988}, {4836, 4837}});

bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        // Plain char may be signed, and bytes from 0x80 up would then be negative and miss the
        // comparisons below.
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        unsigned cp = 0;
        // The lead byte tells how many bytes follow and holds the top bits. 0xC0 and 0xC1 are left
        // out because they could only start overlong forms, and nothing above 0xF4 can stay within
        // 0x10FFFF. For example, C5 A1 gives (0x05 << 6) | 0x21 = 0x161.
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence sits at i + extra, so this refuses a sequence cut off by
        // the end of the text before the loop reads past it.
        if (i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const unsigned minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        // Refuses overlong forms, such as E0 80 80, which decodes to 0 although three bytes must
        // give at least 0x800. It also refuses surrogates and values beyond Unicode.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Reads one layer file; every malformed line is noted in problems.
Layer ReadLayer(const std::string& name, std::vector<std::string>& problems) {
    const std::string path = std::string(ORVO_SOURCE_DIR) + "/resources/texts/" + name + ".txt";
    // Problems are collected rather than reported at once, since the files are read before the
    // first test; FilesAreWellFormed turns them into failures. Line number 0 stands for the file
    // as a whole.
    const auto fail = [&](int number, const std::string& why) {
        problems.push_back(path + ":" + std::to_string(number) + ": " + why);
    };
    // Binary mode keeps carriage returns in the content, so the check below can find them on any
    // platform.
    std::ifstream in(path, std::ios::binary);
    // Reading goes on with empty content, so a missing file gives an empty layer and a noted
    // problem.
    if (!in) fail(0, "cannot be read");
    std::stringstream all;
    all << in.rdbuf();
    const std::string content = all.str();
    if (!ValidUtf8(content)) fail(0, "not valid UTF-8");
    if (content.find('\r') != std::string::npos) fail(0, "carriage return");

    Layer layer;
    std::istringstream lines(content);
    std::string line;
    int number = 0, last = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The first line must be a comment and is never read as a text, even when it lacks the
        // semicolon.
        if (number == 1) {
            if (line.rfind(";", 0) != 0) fail(number, "the first line says what the file is");
            continue;
        }
        const auto tab = line.find('\t');
        const std::string idText = line.substr(0, tab);
        // At most four digits covers kMaxId and keeps stoi from throwing on an empty, foreign or
        // huge number.
        const bool digits = !idText.empty() && idText.size() <= 4 &&
                            std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (tab == std::string::npos || !digits) {
            fail(number, "not an id and a tab: " + line);
            continue;
        }
        const int id = std::stoi(idText);
        const std::string text = line.substr(tab + 1);
        // These checks note a problem but do not skip the line: the text is still stored, so one
        // bad line does not also upset the counts and coverage tests.
        if (id < 1 || id > kMaxId) fail(number, "id outside 1 to 6100");
        // Ids must rise strictly, so this catches a repeated id as well as one out of order.
        if (id <= last) fail(number, "ids not sorted and unique");
        if (text.empty()) fail(number, "empty text");
        if (!text.empty() && text.front() == '#') fail(number, "would read as a text reference");
        last = id;
        layer[id] = text;
    }
    return layer;
}

// The table after the fill: the common layer, then the language layer over it.
Layer Final(const Layer& common, const Layer& language) {
    // Works on a copy, so the shared layers stay as read. Where both have an id, the language
    // wins.
    Layer table = common;
    for (const auto& [id, text] : language) table[id] = text;
    return table;
}

// What a translation keeps of the English text: access keys ("&&" is a plain
// ampersand), leading blanks, separators of menus, grids and filters,
// substituted numbers and placeholders, and the endings that labels and
// continued commands carry.
struct Shape {
    int accessKeys = 0;
    size_t leadingBlanks = 0;
    int slashes = 0, bars = 0, percents = 0, carets = 0, less = 0, greater = 0, braces = 0;
    // Kept as text, so 05 and 5 count as different numbers.
    std::vector<std::string> numbers;
    bool colon = false, ellipsis = false;
    // The defaulted comparison covers all fields, so a field added to Shape is compared without
    // further work, but Describe must be extended by hand to show it.
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const std::string& t) {
    Shape s;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '&') {
            // The second half of a pair is skipped, otherwise it would count as an access key of
            // its own: "A && &B" has one key, not two.
            if (i + 1 < t.size() && t[i + 1] == '&') ++i;
            else ++s.accessKeys;
        }
        // Counts neighbouring pairs, so a single slash in a date or a unit does not matter.
        if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') ++s.slashes;
        // A comparison adds 0 or 1, so each line counts one mark.
        s.bars += c == '|';
        s.percents += c == '%';
        s.carets += c == '^';
        s.less += c == '<';
        s.greater += c == '>';
        s.braces += c == '{';
        // True only at the first digit of a run, so "10 x 25" gives 10 and 25, and the later
        // digits of a run do not start a number again.
        if (c >= '0' && c <= '9' && (i == 0 || t[i - 1] < '0' || t[i - 1] > '9')) {
            size_t j = i;
            while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
            s.numbers.push_back(t.substr(i, j - i));
        }
    }
    // Word order differs between languages, so the numbers are compared regardless of their
    // position.
    std::sort(s.numbers.begin(), s.numbers.end());
    // A text with nothing but blanks gives npos here, which still compares equal between two such
    // texts.
    s.leadingBlanks = t.find_first_not_of(' ');
    // Trailing blanks are dropped so that "Name: " still ends in a colon. For a blank text npos +
    // 1 wraps to 0, and end is empty.
    std::string end = t.substr(0, t.find_last_not_of(' ') + 1);
    s.colon = !end.empty() && end.back() == ':';
    // Three points and the single ellipsis character, which is three bytes in UTF-8, count as the
    // same ending.
    s.ellipsis = end.size() >= 3 && (end.ends_with("...") || end.ends_with("\xE2\x80\xA6"));
    return s;
}

// Spells out the compared fields, so a failure message shows which mark differs between the two
// texts.
std::string Describe(const Shape& s) {
    std::ostringstream o;
    o << "keys " << s.accessKeys << ", lead " << s.leadingBlanks << ", // " << s.slashes << ", | " << s.bars << ", % "
      << s.percents << ", ^ " << s.carets << ", < " << s.less << ", > " << s.greater << ", { " << s.braces << ", ':' "
      << s.colon << ", '...' " << s.ellipsis << ", numbers";
    for (const auto& n : s.numbers) o << ' ' << n;
    return o.str();
}

class TextResources : public ::testing::Test {
protected:
    // The files are read once for the whole suite. The tests share the layers through static
    // pointers and do not change them.
    static void SetUpTestSuite() {
        problems_ = new std::vector<std::string>;
        common_ = new Layer(ReadLayer("common", *problems_));
        english_ = new Layer(ReadLayer("en", *problems_));
        croatian_ = new Layer(ReadLayer("hr", *problems_));
        slovenian_ = new Layer(ReadLayer("sl", *problems_));
    }
    static void TearDownTestSuite() {
        delete problems_;
        delete common_;
        delete english_;
        delete croatian_;
        delete slovenian_;
    }
    // Looks up without inserting, so a missing id gives an empty text. Since ReadLayer reports
    // empty texts as problems, empty means absent in well-formed files.
    static std::string At(const Layer& table, int id) {
        const auto it = table.find(id);
        return it == table.end() ? std::string() : it->second;
    }
    // Takes a layer as read from its file, to tell which common ids it writes itself; a merged
    // table would contain all of them.
    static std::set<int> CommonIdsOf(const Layer& layer) {
        std::set<int> out;
        for (const auto& [id, text] : layer)
            if (kCommon.count(id)) out.insert(id);
        return out;
    }
    static std::vector<std::string>* problems_;
    static Layer* common_;
    static Layer* english_;
    static Layer* croatian_;
    static Layer* slovenian_;
};
std::vector<std::string>* TextResources::problems_ = nullptr;
Layer* TextResources::common_ = nullptr;
Layer* TextResources::english_ = nullptr;
Layer* TextResources::croatian_ = nullptr;
Layer* TextResources::slovenian_ = nullptr;

TEST_F(TextResources, FilesAreWellFormed) {
    // Adds a failure per problem without stopping, so one run lists them all.
    for (const auto& problem : *problems_) ADD_FAILURE() << problem;
}

TEST_F(TextResources, FinalCountsPerLanguage) {
    // The totals agree with the id lists above. Croatian lacks 35 English ids and adds 84: 1339 -
    // 35 + 84 = 1388. Slovenian lacks 10 and adds 1901: 1339 - 10 + 1 = 1330. A text added to or
    // removed from a file has to be followed here and in the lists.
    EXPECT_EQ(common_->size(), 123u);
    EXPECT_EQ(Final(*common_, *english_).size(), 1339u);
    EXPECT_EQ(Final(*common_, *croatian_).size(), 1388u);
    EXPECT_EQ(Final(*common_, *slovenian_).size(), 1330u);
    // The highest id filled: the word that no help file ships.
    EXPECT_EQ(At(Final(*common_, *english_), 6074), "The help file is not part of this version of the program.");
    // A map is sorted by key, so the last entry holds the highest id.
    for (const Layer* layer : {common_, english_, croatian_, slovenian_}) EXPECT_LE(layer->rbegin()->first, 6074);
}

TEST_F(TextResources, CommonLayerAndEnglishRewrites) {
    std::set<int> ids;
    for (const auto& [id, text] : *common_) ids.insert(id);
    // Comparing whole sets finds missing ids as well as unexpected ones.
    EXPECT_EQ(ids, kCommon);
    EXPECT_EQ(At(*common_, 5103), "Admission ID");
    EXPECT_EQ(At(*common_, 6060), "Use only aplication monitor");

    // English rewrites 95 common ids, changing only the two texts above.
    EXPECT_EQ(CommonIdsOf(*english_).size(), 95u);
    for (int id : CommonIdsOf(*english_)) {
        if (id == 5103 || id == 6060) continue;
        // Compares the layers as read; in the merged table the English text would be compared with
        // itself.
        EXPECT_EQ(At(*english_, id), At(*common_, id)) << id;
    }
    const Layer english = Final(*common_, *english_);
    EXPECT_EQ(At(english, 5103), "Admision ID");
    EXPECT_EQ(At(english, 6060), "Use only application monitor");
    EXPECT_EQ(At(english, 1441), "Contents...");
    EXPECT_EQ(At(english, 201), "&Cancel");
    // 1999 and 1901 exist only in translations, so English shows nothing there, and 0 is below the
    // first valid id.
    EXPECT_EQ(At(english, 1999), "");
    EXPECT_EQ(At(english, 1901), "");
    EXPECT_EQ(At(english, 0), "");
}

TEST_F(TextResources, CroatianCoverageOverAllIds) {
    const Layer english = Final(*common_, *english_);
    const Layer croatian = Final(*common_, *croatian_);
    for (int id = 0; id <= kMaxId; ++id) {
        // A text is expected where English has one, minus the listed gaps, plus the Croatian
        // extras. So 1553 must be absent, although English has it, and 1901 must be present,
        // although English does not.
        const bool expected = (english.count(id) && !kCroatianLacks.count(id)) || kCroatianOnly.count(id);
        EXPECT_EQ(croatian.count(id) == 1, expected) << id;
        // Checks the list itself: an id that English also fills would meet the expectation above
        // without belonging here.
        if (kCroatianOnly.count(id)) {
            EXPECT_EQ(english.count(id), 0u) << id;
        }
        // This asks the Croatian file itself, because the merged table is filled at these ids
        // either way.
        if (kCommon.count(id)) {
            // Every common id is Croatian except the few that keep English.
            EXPECT_EQ(croatian_->count(id) == 0, kCroatianKeepsCommon.count(id) == 1) << id;
        }
    }
    EXPECT_EQ(At(croatian, 1999), "Postavi kalibraciju");
    EXPECT_EQ(At(croatian, 1901), "Nema konzilijarnog mišljenja");
    EXPECT_EQ(At(croatian, 1553), "");
    EXPECT_EQ(At(croatian, 5402), "Push Dicom");
}

TEST_F(TextResources, SlovenianCoverageOverAllIds) {
    const Layer english = Final(*common_, *english_);
    const Layer slovenian = Final(*common_, *slovenian_);
    // Exact equality: a fifth rewritten common id would fail here, although the merged table would
    // have the same ids.
    EXPECT_EQ(CommonIdsOf(*slovenian_), kSlovenianRewrites);
    for (int id = 0; id <= kMaxId; ++id) {
        // 1901 is the one id Slovenian fills and English does not; its text is the Croatian one,
        // as checked below.
        const bool expected = (english.count(id) && !kSlovenianLacks.count(id)) || id == 1901;
        EXPECT_EQ(slovenian.count(id) == 1, expected) << id;
    }
    EXPECT_EQ(At(slovenian, 1901), At(*croatian_, 1901));
    // Slovenian does not rewrite 5103 and 6060, so it shows the common texts, not the ones English
    // puts over them.
    EXPECT_EQ(At(slovenian, 5103), "Admission ID");
    EXPECT_EQ(At(slovenian, 6060), "Use only aplication monitor");
}

// Every text a translation shows for an English text keeps its shape; texts
// that stay English through the common layer are the English ones.
TEST_F(TextResources, TranslationsKeepKeysAndPlaceholders) {
    const Layer english = Final(*common_, *english_);
    for (const auto& [name, layer] : {std::pair{"hr", croatian_}, std::pair{"sl", slovenian_}}) {
        const Layer table = Final(*common_, *layer);
        int compared = 0;
        for (const auto& [id, text] : table) {
            const auto en = english.find(id);
            // Skips ids with no English text to compare with, and ids the translation does not
            // write itself. The latter show the common text, which can differ from the English
            // one, as at 5103.
            if (en == english.end() || !layer->count(id)) continue;
            ++compared;
            const Shape want = ShapeOf(en->second), got = ShapeOf(text);
            EXPECT_TRUE(want == got) << name << " " << id << ": \"" << en->second << "\" -> \"" << text
                                     << "\"\n  English: " << Describe(want) << "\n  this:    " << Describe(got);
            // Needed besides the shape, because a blank translation of a blank English text would
            // have an equal shape.
            EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << name << " " << id << " is blank";
        }
        // Keeps the test from passing on empty or badly read files, where the loop would compare
        // nothing. By the id lists, Croatian compares 1388 - 84 - 24 = 1280 texts and Slovenian
        // 1330 - 1 - 119 = 1210, so Slovenian has little room before the limit must change.
        EXPECT_GT(compared, 1200) << name;
    }
}

}  // namespace
