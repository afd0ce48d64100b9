// The overlay-text layout file: the selection by modality (checked against
// xmllint's XPath on the same files), the font settings, the line records,
// and how a broken or unusual file ends the reading.
#include <gtest/gtest.h>

#include <fstream>

#include "vimage_support.h"
#include "orvoview/exam/TopTextFile.h"

namespace orvoview::test {
namespace {

// Checks what LoadTopText makes of an XML layout file: which toptext element it takes for a
// modality, and the font settings and lines it fills in. GetRGB and TopTextFileName are checked
// beside it. read() writes the XML into the test's temp folder and loads it into a fresh layout,
// so only the log carries over from one read to the next. The log is sent to the same folder,
// because a reading that ends early is told from a short file by its log entry.
class TopTextTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogFolder(temp.path()); }
    // The log has to leave the folder before temp is destroyed with the fixture.
    void TearDown() override { SetLogFolder(""); }
    // Binary mode puts the bytes in the file as given, which the windows-1250 test relies on.
    // Under the default name each call replaces the file of the call before.
    std::string write(const std::string& xml, const std::string& name = "toptext.xml") {
        const std::string p = temp / name;
        std::ofstream(p, std::ios::binary) << xml;
        return p;
    }
    TopTextLayout read(const std::string& xml, const String& modality) {
        TopTextLayout layout;
        LoadTopText(FromUtf8(write(xml)), modality, layout);
        return layout;
    }
    // Holds the entries of all reads in the test so far, so a check for an empty log has to come
    // before a read that is meant to fail.
    std::string log() const { return ReadAll(temp / "orvo.log"); }
    TempDir temp;
};

// Two layouts for CT show that the first one wins, and the one for ANY serves modalities that have
// none. Among the children, element, element_patient and element1 become lines, while Element and
// other do not: the name must begin with "element" in lower case.
const char* kTwoLayouts = R"(<?xml version="1.0"?>
<toptextmain>
  <toptext modality="ANY" fontname="Any Font" fontbold="false" fontitalic="0" charset="0" shadowcolor="0">
    <element caption="Name:" orvotag="Patient.Name" section="0" position="0"/>
  </toptext>
  <toptext modality="CT" fontname="CT Font" fontsize="10.5" fontbold="True" fontitalic="-1" charset="238"
           fontcolor="#FF0000" shadowcolor="&amp;H808080">
    <element caption="Mod" dcmtag="00080060" section="1" position="2"/>
    <element_patient orvotag="PatientCode" section="2.5" position="3x"/>
    <Element caption="skipped"/>
    <other caption="skipped too"/>
    <element1 caption="Fixed text"/>
  </toptext>
  <toptext modality="CT" fontname="Second CT"/>
  <toptext fontname="No Modality" fontbold="1" fontitalic="1" charset="0" shadowcolor="0"/>
  <toptext modality="C'T" fontname="Quoted"/>
</toptextmain>
)";

TEST_F(TopTextTest, SelectionAgreesWithXPath) {
    const std::string file = write(kTwoLayouts);
    // MR and ct match nothing and end at ANY, since the comparison is case-sensitive. The empty
    // modality does too: a toptext without the attribute is not one whose modality is empty.
    for (const char* modality : {"CT", "MR", "", "ANY", "C'T", "ct"}) {
        TopTextLayout layout;
        LoadTopText(FromUtf8(file), FromUtf8(modality), layout);
        const std::string m = modality;
        // The modality stands in double quotes inside the XPath expression, so the apostrophe of
        // C'T does not end the string. The brackets before [1] make it the first match of the
        // whole file.
        std::string expected = Shell("xmllint --xpath \"string((//toptextmain/toptext[@modality=\\\"" + m +
                                     "\\\"])[1]/@fontname)\" " + Quote(file));
        while (!expected.empty() && expected.back() == '\n') expected.pop_back();
        // An empty font name is taken as "no match". That holds because every toptext in
        // kTwoLayouts has a fontname.
        if (expected.empty())
            expected = Shell("xmllint --xpath \"string((//toptextmain/toptext[@modality='ANY'])[1]/@fontname)\" " +
                             Quote(file));
        while (!expected.empty() && expected.back() == '\n') expected.pop_back();
        EXPECT_EQ(ToUtf8(layout.rsFontName), expected) << "modality " << m;
    }
}

TEST_F(TopTextTest, CtLayoutGivesItsFontAndLines) {
    const TopTextLayout l = read(kTwoLayouts, u"CT");
    EXPECT_EQ(l.rsFontName, u"CT Font");
    EXPECT_FLOAT_EQ(l.rsFontSize, 10.5f);
    EXPECT_TRUE(l.rsBold);
    EXPECT_TRUE(l.rsItalic);
    EXPECT_EQ(l.rsCharset, 238);
    // The file says #FF0000, red first; the stored number keeps red in the lowest byte, hence 255.
    EXPECT_EQ(l.rsFontColor, 255);
    EXPECT_EQ(l.rsShadowColor, 0x808080);
    ASSERT_EQ(l.Lines.size(), 3u);
    // A dcmtag is stored with &H in front of its digits and clears rsOrvoField; an orvotag is
    // stored as written and sets it.
    EXPECT_EQ(l.Lines[0].rsTag, u"&H00080060");
    EXPECT_FALSE(l.Lines[0].rsOrvoField);
    EXPECT_EQ(l.Lines[0].rsSection, 1);
    EXPECT_EQ(l.Lines[0].rsPosition, 2);
    EXPECT_EQ(l.Lines[0].rsCaption, u"Mod");
    EXPECT_EQ(l.Lines[1].rsTag, u"PatientCode");
    EXPECT_TRUE(l.Lines[1].rsOrvoField);
    EXPECT_EQ(l.Lines[1].rsSection, 2);   // 2.5 to the even neighbour
    EXPECT_EQ(l.Lines[1].rsPosition, 3);  // "3x" read as far as it is a number
    EXPECT_EQ(l.Lines[2].rsTag, u"");     // a fixed caption line
    EXPECT_TRUE(l.Lines[2].rsOrvoField);
    EXPECT_EQ(l.Lines[2].rsCaption, u"Fixed text");
    EXPECT_EQ(log(), "");
}

TEST_F(TopTextTest, FontAttributesAreReadOnlyWithAFontName) {
    // Invalid font values are not even looked at without a font name.
    for (const char* fontname : std::initializer_list<const char*>{"", nullptr}) {
        // An empty fontname and an absent one must read alike: the first round writes the
        // attribute, the second leaves it out.
        std::string attr = fontname ? " fontname=\"\"" : "";
        const TopTextLayout l =
            read("<toptextmain><toptext modality=\"ANY\"" + attr +
                     " fontbold=\"maybe\" charset=\"x\"><element caption=\"A\"/></toptext></toptextmain>",
                 u"MR");
        EXPECT_EQ(l.rsFontName, u"");
        EXPECT_EQ(l.Lines.size(), 1u);
    }
    EXPECT_EQ(log(), "");
    // A font name without "fontbold": the name stays, no lines, a log line.
    const TopTextLayout l = read(
        "<toptextmain><toptext modality=\"ANY\" fontname=\"F\" fontitalic=\"1\" charset=\"0\" "
        "shadowcolor=\"0\"><element caption=\"A\"/></toptext></toptextmain>",
        u"MR");
    // The name survives because it is stored before the missing attribute stops the reading; the
    // lines would have come after that.
    EXPECT_EQ(l.rsFontName, u"F");
    EXPECT_TRUE(l.Lines.empty());
    EXPECT_NE(log().find("LoadTopText"), std::string::npos);
}

TEST_F(TopTextTest, NonElementChildrenEndTheReading) {
    // Each case stands between two element children. White space alone is passed over, giving 2
    // lines and no log entry. Anything else stops the reading at that point, so the line already
    // read stays, the second is lost and the log says so.
    const struct {
        const char* name;
        const char* between;
        size_t lines;
        bool logged;
    } cases[] = {
        {"comment", "<!-- note -->", 1, true},
        {"text", "stray text", 1, true},
        {"indentation", "\n      \t  ", 2, false},
        {"processing instruction", "<?pi x?>", 1, true},
    };
    for (const auto& c : cases) {
        // Each case needs a log of its own: the entry from "text" would otherwise make
        // "indentation" look logged.
        std::remove((temp / "orvo.log").c_str());
        const TopTextLayout l = read(std::string("<toptextmain><toptext modality=\"ANY\"><element caption=\"1\"/>") +
                                         c.between + "<element caption=\"2\"/></toptext></toptextmain>",
                                     u"CT");
        EXPECT_EQ(l.Lines.size(), c.lines) << c.name;
        EXPECT_EQ(log().find("LoadTopText") != std::string::npos, c.logged) << c.name;
    }
}

TEST_F(TopTextTest, AbsentForeignOrBrokenFilesGiveAnEmptyLayout) {
    TopTextLayout l;
    l.Lines.push_back({u"old", 0, 0, u"", true});
    l.rsFontName = u"old";
    l.rsCharset = 238;
    LoadTopText(FromUtf8(temp / "none.xml"), u"CT", l);
    EXPECT_TRUE(l.Lines.empty());
    EXPECT_EQ(l.rsFontName, u"");
    EXPECT_EQ(l.rsCharset, 238);  // the other settings are kept by an empty read
    EXPECT_EQ(log(), "");

    // A well-formed file with another root is simply not a layout and is not logged; the next one
    // leaves its element open, so it is not valid XML and is logged.
    EXPECT_TRUE(read("<other><toptext modality=\"ANY\"><element/></toptext></other>", u"CT").Lines.empty());
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(read("<toptextmain><toptext modality=\"ANY\"><element caption=\"x\"></toptext>", u"CT").Lines.empty());
    EXPECT_NE(log().find("LoadTopText"), std::string::npos);
}

// A CD's file nested a million deep (broken or hostile) is read without
// recursing as deep: it gives no layout, the ones before and after it are read.
TEST_F(TopTextTest, ADeeplyNestedFileEndsTheReadingWithoutOverflowingTheStack) {
    const int depth = 1000000;
    std::string xml = "<toptextmain>";
    for (int i = 0; i < depth; ++i) xml += "<a>";
    xml += "<toptext modality=\"CT\"><element caption=\"deep\" section=\"1\" position=\"1\"/></toptext>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    xml += "</toptextmain>";
    EXPECT_TRUE(read(xml, u"CT").Lines.empty());
    // An ordinary file read afterwards shows that the deep one left nothing behind.
    EXPECT_EQ(read(kTwoLayouts, u"CT").Lines.size(), 3u);
}

TEST_F(TopTextTest, ColoursInEveryForm) {
    // After # the digits are red, green, blue and the result has red lowest, so #00ff00 keeps its
    // value while #FF0000 becomes 0x0000FF. #F00 is not doubled as in CSS but comes out as 000F00
    // would. #1234567 uses its first six digits, 12 34 56, giving 0x563412, and digits that are
    // not hexadecimal give 0. A number or an &H value is taken unswapped.
    const struct {
        const char* text;
        int32_t rgb;
    } cases[] = {{"#FF0000", 0x0000FF}, {"#F00", 0x000F00}, {"255", 255},           {"&HFF0000", 0xFF0000},
                 {"#00ff00", 0x00FF00}, {"#GG0000", 0},     {"#1234567", 0x563412}, {"#", 0}};
    for (const auto& c : cases) EXPECT_EQ(GetRGB(FromUtf8(c.text)), c.rgb) << c.text;
    EXPECT_EQ(log(), "");
    // A text that is neither a # colour nor a number gives white and a log entry.
    EXPECT_EQ(GetRGB(u"red"), 0xFFFFFF);
    EXPECT_NE(log().find("GetRGB"), std::string::npos);
}

TEST_F(TopTextTest, DeclaredEightBitEncodingIsHonoured) {
    // The literal is split after \xc8 because the "a" that follows is a hexadecimal digit and
    // would be taken into the escape.
    const TopTextLayout l = read(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<toptextmain>\n  <toptext modality=\"ANY\">\n"
        "    <element caption=\"\xc8"
        "as:\" orvotag=\"Exam.ExamDate\"/>\n  </toptext>\n</toptextmain>\n",
        u"US");
    ASSERT_EQ(l.Lines.size(), 1u);
    // Byte C8 is U+010C in windows-1250; as UTF-8 it could not be followed by "a".
    EXPECT_EQ(l.Lines[0].rsCaption, u"\u010Cas:");
}

TEST_F(TopTextTest, FileNameInTheListFolder) {
    // Outer spaces are dropped and a slash already there is not doubled. The separator follows the
    // folder's own, as the backslash case shows.
    EXPECT_EQ(TopTextFileName(u" /cd/ "), u"/cd/toptext.xml");
    EXPECT_EQ(TopTextFileName(u"/cd"), u"/cd/toptext.xml");
    EXPECT_EQ(TopTextFileName(u"D:\\cd"), u"D:\\cd\\toptext.xml");
}

}  // namespace
}  // namespace orvoview::test
