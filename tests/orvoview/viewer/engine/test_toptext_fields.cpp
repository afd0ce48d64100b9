// Overlay fields: built-in keys, DICOM values with dates and times in the
// user's formats, line breaks, positioner angles, compression figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/core/Locale.h"
#include "support/TempDir.h"
#include "toptext_support.h"

namespace {

using namespace toptext_test;
using orvoview::viewer::clsTopTextColl;

// The cell stands in for the viewer control and supplies the DICOM attributes, while rec supplies
// the values of the viewer's own keys.
struct Fields : ::testing::Test {
    orvo_test::FakeHandles handles;
    TextCell cell{handles};
    std::shared_ptr<orvoview::clsImage> rec = Record();
    clsTopTextColl coll;
    orvoview::clsExam exam;
    int32_t fontID = 0;

    // The user locale is global, so a format set by one test would otherwise change the dates in
    // the next.
    void TearDown() override { orvo::forms::ResetUserLocale(); }
    // One record at top left row 1; the text shown there.
    String Show(const String& tag, bool orvoField, const String& caption = {}) {
        clsTopTextColl fresh;
        fresh.TTrec.Add(tag, 0, 1, caption, orvoField);
        cell.topTexts.clear();
        fresh.AddImage(cell, u"Doe^John", u"E12", u"2007-03-04", *rec, fontID, exam);
        return cell.Text(0, 1);
    }
};

TEST_F(Fields, DatesAndTimesFollowTheUsersFormats) {
    cell.Set(0x00080020, u"DA", u"20070304");
    cell.Set(0x00080021, u"DA", u"1750.03.04");
    cell.Set(0x00080022, u"DA", u"2007");
    cell.Set(0x00080030, u"TM", u"134502");
    cell.Set(0x00080031, u"TM", u"13:45:02");
    orvo::forms::LocaleFormats us;
    // In these patterns a single M, d or h drops the leading zero, so 20070304 becomes 3/4/2007
    // and 134502 becomes 1:45:02 PM.
    us.shortDate = u"M/d/yyyy", us.longTime = u"h:mm:ss tt";
    orvo::forms::SetUserLocale(us);
    EXPECT_EQ(Show(u"&H00080020", false, u"Date"), u"Date 3/4/2007");
    EXPECT_EQ(Show(u"&H00080030", false), u"1:45:02 PM");
    orvo::forms::LocaleFormats hr;
    hr.shortDate = u"d.M.yyyy", hr.longTime = u"H:mm:ss", hr.dateSeparator = u'.';
    orvo::forms::SetUserLocale(hr);
    EXPECT_EQ(Show(u"&H00080020", false, u"Date"), u"Date 4.3.2007");
    EXPECT_EQ(Show(u"&H00080031", false), u"13:45:02");
    // Before 1800 and a bare year: an empty value, the caption and its blank.
    EXPECT_EQ(Show(u"&H00080021", false, u"Date"), u"Date ");
    EXPECT_EQ(Show(u"&H00080022", false, u"Date"), u"Date ");
    // Without a caption there is nothing left to show, so the item is not sent at all.
    EXPECT_EQ(Show(u"&H00080022", false), u"<none>");
    // A path is no single tag: its value stays as the file has it.
    cell.Sequence(0, 0x00081111, {41});
    cell.InItem(41, 0x00080020, u"DA", String(u"20070304"));
    EXPECT_EQ(Show(u"&H00081111>&H00080020", false), u"20070304");
}

TEST_F(Fields, LineFeedsBecomeBlanksCarriageReturnsStay) {
    cell.Set(0x00204000, u"LT", u"  first\nsecond\rthird\n ");
    // The outer blanks and the final line feed are trimmed, the inner line feed turns into a
    // blank, and then the caption and its blank go in front.
    EXPECT_EQ(Show(u"&H00204000", false, u"C"), u"C first second\rthird");
}

TEST_F(Fields, BuiltInKeys) {
    rec->SeriesDescription = u"AX T1";
    rec->SetComment(u"note");
    rec->SetCode(u"K1");
    exam.ExamDevice = u"Scanner", exam.UsersIDName = u"Dr. X", exam.AccessionNumber = u"ACC";
    orvoview::clsPatient patient;
    patient.Code = u"P-77";
    struct Case {
        const char16_t* tag;
        const char16_t* caption;
        const char16_t* shown;
    } cases[] = {
        {u"Patient.Name", u"Name:", u"Name: Doe^John"},
        {u"Exam.ExamNumber", u"", u"E12"},
        {u"Exam.ExamDateTime", u"", u"2007-03-04"},
        {u"Image.SeriesNumber", u"Se", u"Se 3"},
        {u"Image.ImageNumber", u"Im", u"Im 7"},
        {u"Image.SeriesDescription", u"", u"AX T1"},
        {u"Image.Comment", u"", u"note"},
        {u"Image.Code", u"", u"K1"},
        {u"ExamDevice", u"", u"Scanner"},
        {u"Physician", u"By", u"By Dr. X"},
        {u"AccessionNumber", u"", u"ACC"},
        {u"PatientCode", u"", u"P-77"},
        {u"", u"Fixed label", u"Fixed label"},
        {u"FPS", u"Rate", u" "},
        {u"Image.Frame", u"Fr", u"<none>"},  // a single image has no frame number
        {u"No.Such.Key", u"Cap", u"not implemented"},
        {u"patient.name", u"", u"not implemented"},  // field keys compare exactly
    };
    // A caption goes before its value with one blank, and without a caption the value stands
    // alone. An empty key shows just the caption, while an unknown key shows a fixed text in place
    // of both.
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.tag));
        clsTopTextColl fresh;
        fresh.TTrec.Add(c.tag, 0, 1, c.caption, true);
        cell.topTexts.clear();
        // The patient code comes from the optional last argument, which the other tests here leave
        // out.
        fresh.AddImage(cell, u"Doe^John", u"E12", u"2007-03-04", *rec, fontID, exam, &patient);
        EXPECT_EQ(cell.Text(0, 1), c.shown);
    }
}

TEST_F(Fields, AnglesAddTheirIncrementPerFrame) {
    cell.Set(0x00181510, u"DS", u"30");
    cell.Set(0x00181511, u"DS", u"-6.5");
    // The sign becomes a prefix and only the magnitude is shown: positive is LAO or CRA, negative
    // RAO or CAU.
    EXPECT_EQ(clsTopTextColl::PrimaryAngleText(cell, 0), u"LAO 30");
    EXPECT_EQ(clsTopTextColl::SecondaryAngleText(cell, 0), u"CAU 7");  // magnitude rounded half up
    // With one increment per frame, each is an offset from the base angle and not from the frame
    // before. Frame index 0 gives 30 + 1.5 = 31.5, shown as 32; index 2 gives 30 + 3.5 = 33.5,
    // shown as 34.
    cell.Set(0x00181520, u"DS", std::vector<AttrValue>{String(u"1.5"), String(u"2.5"), String(u"3.5")});
    EXPECT_EQ(clsTopTextColl::PrimaryAngleText(cell, 0), u"LAO 32");
    EXPECT_EQ(clsTopTextColl::PrimaryAngleText(cell, 2), u"LAO 34");
    cell.Set(0x00181521, u"DS", u"2");                                 // one increment: k times it
    EXPECT_EQ(clsTopTextColl::SecondaryAngleText(cell, 3), u"CAU 1");  // -6.5 + 3 x 2
    // -6.5 + 5 x 2 = 3.5: the sum crosses zero, so the prefix changes to CRA and the magnitude
    // rounds to 4.
    EXPECT_EQ(clsTopTextColl::SecondaryAngleText(cell, 5), u"CRA 4");
    cell.Set(0x00181510, u"DS", u"-40");
    // -40 + 2.5 = -37.5; the magnitude is rounded, so this gives 38 and not 37.
    EXPECT_EQ(clsTopTextColl::PrimaryAngleText(cell, 1), u"RAO 38");

    // The build shows caption and angle; a frame change the angle alone.
    cell.Set(0x00181510, u"DS", u"30");
    clsTopTextColl c;
    c.TTrec.Add(u"&H00181510", 1, 2, u"Pos", false);
    c.AddImage(cell, u"", u"", u"", *rec, fontID, exam);
    EXPECT_EQ(cell.Text(1, 2), u"Pos LAO 32");
    // Frame numbers count from 1 here, but the angle functions count from 0, so frame 3 uses the
    // third increment, 3.5.
    c.UpdateFrameNumber(cell, 3);
    EXPECT_EQ(cell.Text(1, 2), u"LAO 34");
}

TEST_F(Fields, CompressionRatioFromTheFileLength) {
    orvo_test::TempDir temp;
    const auto file = temp.Path() / "a.jpg";
    // 512 x 512 pixels of 24 bits are 786432 bytes, eight times this file's length.
    std::ofstream(file, std::ios::binary) << std::string(98304, 'x');
    auto jpeg = Record(orvoview::kFtJpg);
    jpeg->FileName = String(file.u16string());
    jpeg->Width = 512, jpeg->Height = 512, jpeg->BitCount = 24, jpeg->Compress = 1;
    EXPECT_EQ(clsTopTextColl::CompressionText(*jpeg, u"Comp"), u"Comp JPEG(1:8)");
    jpeg->Compress = 2;
    EXPECT_EQ(clsTopTextColl::CompressionText(*jpeg, u""), u"Lossless(1:8)");
    // A file that can't be found must not raise an error; the ratio is replaced by a fixed word.
    jpeg->FileName = String((temp.Path() / "missing.jpg").u16string());
    jpeg->Compress = 1;
    EXPECT_EQ(clsTopTextColl::CompressionText(*jpeg, u""), u"JPEG(1:Unkonwn)");
    // DICOM counts only when lossy; other files never.
    auto dicom = Record(orvoview::kFtDicom);
    EXPECT_EQ(clsTopTextColl::CompressionText(*dicom, u"C"), u"");
    EXPECT_EQ(clsTopTextColl::CompressionText(*Record(orvoview::kFtBmp), u"C"), u"");

    // The default layout of a JPEG file: its own line, whatever Compress says.
    jpeg->FileName = String(file.u16string());
    jpeg->Compress = 0;
    // The collection has no layout records, which is what brings in the default layout.
    clsTopTextColl c;
    c.AddImage(cell, u"P", u"E", u"D", *jpeg, fontID, exam);
    EXPECT_EQ(cell.Text(3, 1), u"Compression: JPEG(1:8)");
}

}  // namespace
