// The overlay-text builder: items built once per image, the layout's font
// once per layout ID and cell, default layouts, mammography mirroring, the
// live updates and the left-hand text blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "support/TempDir.h"
#include "toptext_support.h"

namespace {

using namespace toptext_test;
using orvoview::viewer::clsTopTextColl;

// One cell and one fontID serve a whole test, as in a viewer cell that shows image after image.
// That lets the tests tell what is kept with the record from what is kept with the cell.
struct Builder : ::testing::Test {
    orvo_test::TempDir temp;
    orvo_test::FakeHandles handles;
    TextCell cell{handles};
    std::shared_ptr<orvoview::clsImage> rec = Record();
    orvoview::clsExam exam;
    int32_t fontID = 0;

    // A log folder of its own for each test makes the line counts below independent of other
    // tests.
    void SetUp() override { orvoview::SetLogFolder(temp.Path().string()); }
    // The folder setting is global and outlives the fixture, so it is reset while the temporary
    // directory still exists.
    void TearDown() override { orvoview::SetLogFolder(""); }
    // If nothing was logged and the file doesn't exist, this yields an empty string, so counting
    // in it gives 0.
    std::string Log() {
        std::ifstream in(orvoview::LogFilePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    // AddImage both reads fontID and updates it, so consecutive calls behave like showings in the
    // same cell.
    void Show(clsTopTextColl& c) { c.AddImage(cell, u"Doe", u"E1", u"2007", *rec, fontID, exam); }
};

TEST_F(Builder, ItemsAreBuiltOnceAndResentEveryShowing) {
    clsTopTextColl& c = orvoview::viewer::TopTextOf(*rec);
    EXPECT_EQ(&c, &orvoview::viewer::TopTextOf(*rec));  // kept with the record
    // A layout record is a field key, a position, a row, a caption and a flag for the viewer's own
    // keys. Position 0 is the top left.
    c.TTrec.Add(u"Patient.Name", 0, 1, u"", true);
    c.TTrec.Add(u"Image.ImageNumber", 3, 2, u"Im", true);
    Show(c);
    EXPECT_TRUE(c.Full);
    EXPECT_EQ(cell.Text(0, 1), u"Doe");
    EXPECT_EQ(cell.Text(3, 2), u"Im 7");
    // A new layout and a new image number later: the built items stay.
    c.TTrec.Clear();
    c.TTrec.Add(u"Exam.ExamNumber", 0, 1, u"", true);
    rec->ImageNumber = 8;
    // Full is already set, so the layout is not read again; only the items built earlier are sent.
    // That is why the old name and image number 7 are still expected.
    Show(c);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(cell.removals, 2);
    EXPECT_EQ(cell.Text(0, 1), u"Doe");
    EXPECT_EQ(cell.Text(3, 2), u"Im 7");
}

TEST_F(Builder, TheFontGoesToACellOncePerLayoutID) {
    clsTopTextColl c;
    c.TTrec.Add(u"Patient.Name", 0, 1, u"", true);
    // The layout ID, not the font data, decides whether the font is sent again.
    c.TTrec.rsFontName = u"Arial", c.TTrec.rsFontSize = 9, c.TTrec.ID = 77;
    c.TTrec.rsFontColor = 0x00FFFF, c.TTrec.rsShadowColor = 0x202020;
    Show(c);
    Show(c);
    EXPECT_EQ(cell.topFontSets, 1);
    // After sending the font, the builder notes the layout's ID here; a later showing with the
    // same ID skips the font.
    EXPECT_EQ(fontID, 77);
    EXPECT_EQ(cell.topFontName, u"Arial");
    EXPECT_EQ(cell.topBackMode, 1);
    EXPECT_EQ(cell.topFore, 0x00FFFF);
    EXPECT_EQ(cell.topBack, 0x202020);
    // Another image with a copy of the same layout: same ID, no font again.
    auto other = Record();
    clsTopTextColl& o = orvoview::viewer::TopTextOf(*other);
    // AddColl brings the layout ID along. It equals the 77 remembered in fontID, so another
    // record's collection doesn't send the font either.
    o.TTrec.AddColl(c.TTrec);
    o.AddImage(cell, u"Doe", u"E1", u"2007", *other, fontID, exam);
    EXPECT_EQ(cell.topFontSets, 1);
    // A new ID alone is enough to send the font again, although name, size and colours are
    // unchanged.
    c.TTrec.ID = 78;
    Show(c);
    EXPECT_EQ(cell.topFontSets, 2);
    // No font name: the cell keeps its font.
    c.TTrec.rsFontName.clear();
    c.TTrec.ID = 79;
    Show(c);
    EXPECT_EQ(cell.topFontSets, 2);
}

TEST_F(Builder, KeysCompareWithoutCaseAndTheFirstDuplicateWins) {
    clsTopTextColl c;
    c.Add(2, 1, u"w", u"Window");
    EXPECT_EQ(&c.Item(u"WINDOW"), &c.Item(u"window"));
    // Adding a key directly is strict about duplicates and throws, whereas the build from a layout
    // below must survive them.
    EXPECT_THROW(c.Add(2, 2, u"x", u"wInDoW"), orvo::forms::RuntimeError);

    // A layout naming "FPS" twice builds, shows the first and says so once.
    c.TTrec.Add(u"FPS", 1, 1, u"one", true);
    c.TTrec.Add(u"FPS", 1, 2, u"two", true);
    c.TTrec.ID = 5;
    // Drops the item added by hand but leaves the layout records, from which the next showing
    // builds.
    c.Clear(false);
    Show(c);
    EXPECT_TRUE(c.Full);
    // Until a rate is known, the FPS item shows a single blank instead of its caption.
    EXPECT_EQ(cell.Text(1, 1), u" ");
    EXPECT_EQ(cell.Text(1, 2), u"<none>");
    c.UpdateFPS(cell, 25);
    EXPECT_EQ(cell.Text(1, 1), u"one 25 fps");
    // Three more records build from copies of layout 5. Together with the first build that is four
    // duplicates, but the log may name the key only once.
    for (int i = 0; i < 3; ++i) {
        auto r = Record();
        clsTopTextColl& t = orvoview::viewer::TopTextOf(*r);
        t.TTrec.AddColl(c.TTrec);
        t.AddImage(cell, u"", u"", u"", *r, fontID, exam);
    }
    EXPECT_EQ(Count(Log(), "FPS"), 1);
}

TEST_F(Builder, DefaultLayoutOfABitmap) {
    auto bmp = Record(orvoview::kFtBmp);
    cell.ww = 255, cell.wc = 127.5f;
    clsTopTextColl& c = orvoview::viewer::TopTextOf(*bmp);
    c.AddImage(cell, u"", u"E1", u"20070304", *bmp, fontID, exam);
    EXPECT_EQ(cell.Text(0, 1), u"");  // an empty patient name is still a line
    EXPECT_EQ(cell.Text(0, 2), u"<none>");
    EXPECT_EQ(cell.Text(0, 3), u"EXAM");
    EXPECT_EQ(cell.Text(0, 4), u"  NUMBER: E1");
    EXPECT_EQ(cell.Text(0, 5), u"  DATE:   20070304");
    EXPECT_EQ(cell.Text(0, 6), u"<none>");
    EXPECT_EQ(cell.Text(0, 7), u"SERIES: 3");
    EXPECT_EQ(cell.Text(0, 8), u"IMAGE: 7");
    EXPECT_EQ(cell.Text(3, 1), u"<none>");
    EXPECT_EQ(cell.Text(2, 1), u"WW: 255    WC: 127.5");
    // Six lines at the top left (rows 1, 3, 4, 5, 7 and 8) plus the window line make seven; the
    // skipped rows are mere gaps, not items.
    EXPECT_EQ(c.Count(), 7);
    // The default layout names no font, so the cell keeps its own.
    EXPECT_EQ(cell.topFontSets, 0);
}

TEST_F(Builder, DefaultDicomLayoutAndItsFailures) {
    cell.Set(0x00200011, u"IS", u"4");
    cell.Set(0x00200013, u"IS", u"12");
    // The first three numbers are the row direction, towards the patient's left, and the last
    // three the column direction, towards the back. The left edge is therefore R, the right L, the
    // top A and the bottom P.
    cell.Set(0x00200037, u"DS", std::vector<AttrValue>{1.0, 0.0, 0.0, 0.0, 1.0, 0.0});
    rec->Compress = 2;  // lossless: the DICOM layout still says JPEG
    clsTopTextColl& c = orvoview::viewer::TopTextOf(*rec);
    Show(c);
    // The series and image numbers come from the DICOM attributes, 4 and 12, not from the record's
    // 3 and 7.
    EXPECT_EQ(cell.Text(0, 7), u"SERIES: 4");
    EXPECT_EQ(cell.Text(0, 8), u"IMAGE: 12");
    // An attribute the cell doesn't have leaves the label with an empty value; the line is still
    // sent.
    EXPECT_EQ(cell.Text(0, 9), u"ST: ");
    EXPECT_EQ(cell.Text(6, 1), u"R");
    EXPECT_EQ(cell.Text(7, 1), u"L");
    EXPECT_EQ(cell.Text(4, 1), u"A");
    EXPECT_EQ(cell.Text(5, 1), u"P");
    EXPECT_EQ(cell.Text(3, 1), u"Compression: JPEG(1:Unknown)");
    EXPECT_TRUE(c.Full);

    // A control that fails: no dialog, one log line for the image however
    // often it is shown, and the next showing tries again.
    auto broken = Record();
    cell.failAttributes = true;
    clsTopTextColl& b = orvoview::viewer::TopTextOf(*broken);
    for (int i = 0; i < 3; ++i) b.AddImage(cell, u"Doe", u"E1", u"2007", *broken, fontID, exam);
    // Full stays false after a failed build. This is what makes the next showing try again once
    // the attributes can be read.
    EXPECT_FALSE(b.Full);
    EXPECT_EQ(Count(Log(), "AddTopTextDicom"), 1);
    cell.failAttributes = false;
    b.AddImage(cell, u"Doe", u"E1", u"2007", *broken, fontID, exam);
    EXPECT_TRUE(b.Full);
}

TEST_F(Builder, MammographyMirrorsByLaterality) {
    cell.Set(0x00185101, u"CS", u"CC");
    cell.Set(0x00200037, u"DS", std::vector<AttrValue>{0.0, 1.0, 0.0, 0.0, 0.0, -1.0});
    struct Case {
        const char16_t* laterality;
        // A left breast moves text from the left-hand positions to the right-hand ones (0 to 1, 2
        // to 3), a right breast the other way round.
        int32_t from, to;
        // The edge whose orientation label is blanked: 6 is the left edge, 7 the right.
        int32_t emptied;
    } cases[] = {{u"L", 0, 1, 6}, {u"L", 2, 3, 6}, {u"R", 1, 0, 7}, {u"R", 3, 2, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(Narrow(k.laterality) + " " + std::to_string(k.from));
        cell.Set(0x00200062, u"CS", k.laterality);
        // Built items stay with their record, so each case needs a new one for its laterality and
        // positions to be used.
        auto r = Record();
        clsTopTextColl& c = orvoview::viewer::TopTextOf(*r);
        c.TTrec.Add(u"Image.acrViewCode", k.from, 1, u"", true);
        c.TTrec.Add(u"Special.DCMOrientation", 0, 0, u"", true);
        c.TTrec.Add(u"Special.WidthCenter", k.from, 2, u"", true);
        c.AddImage(cell, u"", u"", u"", *r, fontID, exam);
        // The laterality letter is put in front of the view position, so L and CC become LCC.
        EXPECT_EQ(cell.Text(k.to, 1), Narrow(k.laterality) == "L" ? u"LCC" : u"RCC");
        EXPECT_EQ(cell.Text(k.emptied, 1), u"");
        EXPECT_EQ(cell.Text(k.from, 1), u"<none>");
        // The window item goes back to its own place on an update; the mirrored copy stays.
        c.UpdateWindow(cell);
        EXPECT_NE(cell.Text(k.from, 2), u"<none>");
        EXPECT_NE(cell.Text(k.to, 2), u"<none>");
    }
}

TEST_F(Builder, LiveUpdates) {
    clsTopTextColl c;
    c.TTrec.Add(u"Image.Frame", 1, 1, u"", true);
    c.TTrec.Add(u"Special.WidthCenter", 2, 1, u"", true);
    c.TTrec.Add(u"Image.WindowWidth", 2, 2, u"W", true);
    c.TTrec.Add(u"FPS", 1, 2, u"", true);
    // Before the build nothing is sent.
    c.UpdateFrameNumber(cell, 2);
    c.UpdateWindow(cell);
    c.UpdateFPS(cell, 25);
    EXPECT_EQ(cell.topTextSends, 0);

    // A frame number is shown only for images with several frames, so the count is raised before
    // the build.
    rec->NOF = 10;
    cell.ww = 400, cell.wc = 40;
    Show(c);
    EXPECT_EQ(cell.Text(1, 1), u"1");
    c.UpdateFrameNumber(cell, 5);
    // The build sends the bare value, but an update joins caption, blank and value, so an empty
    // caption leaves a leading blank.
    EXPECT_EQ(cell.Text(1, 1), u" 5");
    cell.activeVoiLut = 2;
    cell.ww = 350.5f;
    c.UpdateWindow(cell);
    // While a VOI LUT is active, the combined window item names the LUT; the separate width item
    // goes on showing the number.
    EXPECT_EQ(cell.Text(2, 1), u"Voi Lut - 2");
    EXPECT_EQ(cell.Text(2, 2), u"W 350.5");
    c.UpdateFPS(cell, 0);
    // A rate of 0 blanks the whole item, caption included.
    EXPECT_EQ(cell.Text(1, 2), u"");
    c.UpdateFPS(cell, 25);
    EXPECT_EQ(cell.Text(1, 2), u" 25 fps");
    // The rewritten captions are what the next showing sends.
    cell.topTexts.clear();
    Show(c);
    EXPECT_EQ(cell.Text(1, 1), u" 5");
}

TEST_F(Builder, LeftHandTextBlocks) {
    clsTopTextColl c;
    c.Add(0, 2, u"two");
    c.Add(0, 1, u"one");
    // Same position and row as the first "two": the later item replaces it in the block.
    c.Add(0, 2, u"two again");
    c.Add(2, 1, u"bottom");
    c.Add(1, 1, u"right");
    c.Add(0, 60, u"far");  // outside the table: left out
    c.Add(0, -1, u"negative");
    c.Add(0, 0, u"row zero");
    String top, bottom;
    // Only the two left-hand positions are collected, 0 into the top block and 2 into the bottom
    // one. Lines come in row order, not in the order added, and each ends with a line break.
    c.AddImage3D(top, bottom);
    EXPECT_EQ(top, u"one\r\ntwo again\r\n");
    EXPECT_EQ(bottom, u"bottom\r\n");
}

}  // namespace

namespace {

TEST_F(Builder, CompressionItemFollowsTheFile) {
    const auto file = temp.Path() / "c.jpg";
    auto jpeg = Record(orvoview::kFtJpg);
    jpeg->FileName = String(file.u16string());
    jpeg->Width = 512, jpeg->Height = 512, jpeg->BitCount = 24, jpeg->Compress = 1;
    clsTopTextColl& c = orvoview::viewer::TopTextOf(*jpeg);
    c.TTrec.Add(u"Image.Compression", 3, 1, u"Comp", true);
    c.AddImage(cell, u"", u"", u"", *jpeg, fontID, exam);
    EXPECT_EQ(cell.Text(3, 1), u"Comp JPEG(1:Unkonwn)");  // not there yet
    // The unpacked image has 512 x 512 x 3 = 786432 bytes; divided by 98304 that gives the ratio
    // 8. The temporary stream closes at the end of this statement, so the full length is on disk
    // before the update reads it.
    std::ofstream(file, std::ios::binary) << std::string(98304, 'x');
    c.UpdateCompression(*jpeg, nullptr);  // stored, not sent
    EXPECT_EQ(cell.Text(3, 1), u"Comp JPEG(1:Unkonwn)");
    // The item itself already holds the new text although the cell still shows the old one.
    EXPECT_EQ(c.Item(u"compression").Caption, u"Comp JPEG(1:8)");
    c.UpdateCompression(*jpeg, &cell);
    EXPECT_EQ(cell.Text(3, 1), u"Comp JPEG(1:8)");
    // A bitmap has no compression item, so an update finds nothing to do.
    auto bmp = Record(orvoview::kFtBmp);
    clsTopTextColl& b = orvoview::viewer::TopTextOf(*bmp);
    b.TTrec.Add(u"Image.Compression", 3, 1, u"Comp", true);
    b.AddImage(cell, u"", u"", u"", *bmp, fontID, exam);
    // Comparing the number of sends proves that the update sent nothing at all, not just the same
    // text again.
    const int32_t sends = cell.topTextSends;
    b.UpdateCompression(*bmp, &cell);
    EXPECT_EQ(cell.topTextSends, sends);
}

}  // namespace
