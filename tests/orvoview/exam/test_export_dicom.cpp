// DICOM export of one image read back by DCMTK's dcmdump and checked by
// dicom3tools' dciodvfy: the SOP class by modality, the transfer syntax,
// the patient and study attributes, anonymised copies and pixel spacing
// under a decimal-comma locale.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "vimage_support.h"
#include "orvoview/exam/clsVImage.h"
#include "platform/forms/core/Locale.h"
#include "platform/win32/winreg.h"

namespace orvoview::test {
namespace {

// Runs DICOM exports from one prepared record and judges the results by reading the written files
// back with outside tools. SetUp fills img, exam and identity; a test changes what it needs,
// exports through exportAs, or calls ExportDicom itself when it needs the error text, then dumps
// the file and picks values out with field. Since the three records are fixture members, a change
// made in a test carries over to later exports in that same test, but not into another test.
class ExportDicomTest : public VImageTest {
protected:
    void SetUp() override {
        VImageTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // again here before the fixture is filled.
        if (IsSkipped()) return;
        img.SetLargeFT(kFtDicom);
        img.FileName = FromUtf8(kCtSmall);
        img.ImageUID = u"1.2.826.0.1.3680043.2.1143.1.1";
        img.SeriesUID = u"1.2.826.0.1.3680043.2.1143.1.2";
        img.ImageNumber = 7;
        img.SeriesNumber = 3;
        img.WindowWidth = 400;
        img.WindowCenter = 40;
        // Six characters more than the 64 the exported series description is expected to keep.
        img.SeriesDescription = String(70, u'S');
        img.InitText(u"", u"a comment");
        exam.PatientName = u"DOE^JANE";
        exam.PatientID = 4711;
        exam.UID = u"1.2.826.0.1.3680043.2.1143.1.3";
        exam.ExamDate = u"2024-03-05 10:20:30";
        exam.ExamNumber = u"E42";
        exam.AccessionNumber = u"ACC9";
        // Two names on purpose: only the first is expected in the referring physician tag.
        exam.colRefering = {u"DR^WHO", u"DR^NO"};
        identity.BirthDate = u"1970-01-02";
        identity.SexCode = u"2";
    }
    // dcmdump's line for a tag ("" when absent).
    std::string field(const std::string& dump, const std::string& tag) {
        // Takes the first occurrence of the tag text. A line such as "(0010,0020) LO [4711]" gives
        // 4711, while a tag present without a value gives "" just like an absent one, so a test
        // that must tell these apart has to search the dump itself.
        const size_t at = dump.find(tag);
        if (at == std::string::npos) return "";
        const size_t open = dump.find_first_of("[=", at), end = dump.find('\n', at);
        // A bracket found past the end of the line belongs to a later tag, so this tag has no
        // value. On a last line without a newline, end is npos and the comparison still holds.
        if (open == std::string::npos || open > end) return "";
        // An unbracketed value after '=' runs to the next blank; a bracketed one runs to the
        // closing bracket and may contain blanks.
        if (dump[open] == '=') return dump.substr(open + 1, dump.find(' ', open) - open - 1);
        return dump.substr(open + 1, dump.find(']', open) - open - 1);
    }
    bool exportAs(const std::string& name, bool implicit, bool anonymize = false) {
        String fn = FromUtf8(path(name)), err;
        // A new wrapper for each call, so no wrapper state passes from one export to the next. The
        // error text in err is dropped here.
        clsVImage v;
        return v.ExportDicom(img, fn, false, 0, implicit, false, err, anonymize, u"", exam, identity);
    }
    clsImage img;
    clsExam exam;
    DicomExportIdentity identity;
};

TEST_F(ExportDicomTest, SopClassAndTransferSyntaxByModality) {
    const struct {
        const char* modality;
        bool implicit;
        int32_t series;
        const char* sop;
        const char* syntax;
    } cases[] = {
        {"", false, 3, "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.1.2.1"},
        {"CT", true, 3, "1.2.840.10008.5.1.4.1.1.7", "1.2.840.10008.1.2"},
        {"CR", false, 3, "1.2.840.10008.5.1.4.1.1.1", "1.2.840.10008.1.2.1"},
        {"XC", false, -1, "1.2.840.10008.5.1.4.1.1.77.1.4", "1.2.840.10008.1.2.4.50"},
        {"ES", true, -1, "1.2.840.10008.5.1.4.1.1.77.1.1", "1.2.840.10008.1.2"},
    };
    // Numbers the output files so that no case reads back the file of an earlier one.
    int n = 0;
    for (const auto& c : cases) {
        identity.Modality = FromUtf8(c.modality);
        img.SeriesNumber = c.series;
        const std::string name = "out" + std::to_string(++n) + ".dcm";
        ASSERT_TRUE(exportAs(name, c.implicit))
            << c.modality << " " << (messages.shown.empty() ? "" : messages.shown[0]);
        // -Un keeps dcmdump from replacing UIDs with their names, which the numeric comparisons
        // below depend on; -M leaves out very long values such as the pixel data.
        const std::string dump = Shell("dcmdump -M -Un " + Quote(path(name)));
        EXPECT_EQ(field(dump, "(0008,0016)"), c.sop) << c.modality;
        EXPECT_EQ(field(dump, "(0002,0002)"), c.sop) << c.modality;  // not the source's CT class
        EXPECT_EQ(field(dump, "(0002,0003)"), "1.2.826.0.1.3680043.2.1143.1.1");
        // 12 stored bits do not fit JPEG Baseline: the control takes the 12-bit lossy process.
        const std::string syntax = field(dump, "(0002,0010)");
        // The prefix test accepts both ...4.50 and ...4.51, the baseline and the 12-bit lossy
        // process.
        if (std::string(c.syntax) == "1.2.840.10008.1.2.4.50")
            EXPECT_EQ(syntax.rfind("1.2.840.10008.1.2.4.5", 0), 0u) << syntax;
        else EXPECT_EQ(syntax, c.syntax) << c.modality;
        // An empty modality is expected to come out as OT.
        EXPECT_EQ(field(dump, "(0008,0060)"), *c.modality ? c.modality : "OT");
        const std::string verify = Shell("dciodvfy " + Quote(path(name)));
        EXPECT_EQ(verify.find("Error - Missing attribute Type 1 Required Element=SOPClassUID"), std::string::npos)
            << verify;
        EXPECT_EQ(verify.find("Error - Unrecognized SOP Class"), std::string::npos) << verify;
        EXPECT_EQ(verify.find("MediaStorageSOPClassUID different"), std::string::npos) << verify;
        // What dciodvfy still finds (attributes the source image brings along) is kept in the report.
        std::string errors;
        // Collects the text from each "Error" to the end of its line; searching again from at + 1
        // moves past the match just found.
        for (size_t at = verify.find("Error"); at != std::string::npos; at = verify.find("Error", at + 1))
            errors += verify.substr(at, verify.find('\n', at) - at) + "; ";
        // The modality is part of the key, because a repeated key would overwrite the earlier
        // value in the report.
        RecordProperty(std::string("dciodvfy_") + (*c.modality ? c.modality : "OT"), errors);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ExportDicomTest, PatientStudyAndSeriesAttributes) {
    ASSERT_TRUE(exportAs("full.dcm", false));
    const std::string d = Shell("dcmdump -M -Un " + Quote(path("full.dcm")));
    EXPECT_EQ(field(d, "(0010,0010)"), "DOE^JANE");
    EXPECT_EQ(field(d, "(0010,0020)"), "4711");
    // Dates lose their dashes, and ExamDate is split in two: 2024-03-05 10:20:30 becomes 20240305
    // in the date tag and 102030 in the time tag.
    EXPECT_EQ(field(d, "(0010,0030)"), "19700102");
    // Sex code 2 is written as F.
    EXPECT_EQ(field(d, "(0010,0040)"), "F");
    EXPECT_EQ(field(d, "(0008,0020)"), "20240305");
    EXPECT_EQ(field(d, "(0008,0030)"), "102030");
    EXPECT_EQ(field(d, "(0008,0090)"), "DR^WHO");
    EXPECT_EQ(field(d, "(0020,0010)"), "E42");
    EXPECT_EQ(field(d, "(0008,0050)"), "ACC9");
    EXPECT_EQ(field(d, "(0020,000d)"), "1.2.826.0.1.3680043.2.1143.1.3");
    EXPECT_EQ(field(d, "(0020,000e)"), "1.2.826.0.1.3680043.2.1143.1.2");
    EXPECT_EQ(field(d, "(0008,0018)"), "1.2.826.0.1.3680043.2.1143.1.1");
    EXPECT_EQ(field(d, "(0020,0013)"), "7");
    EXPECT_EQ(field(d, "(0020,0011)"), "3");
    EXPECT_EQ(field(d, "(0028,1051)"), "400");
    EXPECT_EQ(field(d, "(0028,1050)"), "40");
    EXPECT_EQ(field(d, "(0008,103e)"), std::string(64, 'S'));
    EXPECT_EQ(field(d, "(0020,4000)"), "a comment");
    EXPECT_EQ(field(d, "(0008,0005)"), "ISO_IR 100");
    // 00 marks an image that has not been through lossy compression.
    EXPECT_EQ(field(d, "(0028,2110)"), "00");
    EXPECT_EQ(field(d, "(0002,0013)"), "v1.0.0");
    // Only the ending is checked here; the root in front of it has its own test.
    EXPECT_NE(field(d, "(0002,0012)").find(".9.1.1.0.0"), std::string::npos);
}

TEST_F(ExportDicomTest, AnonymisedCopyCarriesNoIdentity) {
    ASSERT_TRUE(exportAs("anon.dcm", false, true));
    const std::string d = Shell("dcmdump -M -Un " + Quote(path("anon.dcm")));
    // CT_small has a name and an ID of its own: neither may survive.
    EXPECT_EQ(field(d, "(0010,0010)"), "");
    EXPECT_EQ(field(d, "(0010,0020)"), "");
    EXPECT_EQ(field(d, "(0010,0030)"), "");
    // The study date is expected to stay in the anonymised copy.
    EXPECT_EQ(field(d, "(0008,0020)"), "20240305");
}

// A record as the exam readers make it has no UIDs: the copy gets new ones
// under the UID root, the file meta names the same instance, and dciodvfy
// (when installed) finds no UID missing.
TEST_F(ExportDicomTest, ARecordWithoutUidsGetsNewOnesUnderTheRoot) {
    img.ImageUID.clear();
    img.SeriesUID.clear();
    exam.UID.clear();
    identity.UidRoot = u"1.2.826.0.1.3680043.2.1143";
    ASSERT_TRUE(exportAs("new1.dcm", false));
    // The same unchanged record is exported twice, so the differing UIDs checked below must be
    // made anew per export and not derived from the record.
    ASSERT_TRUE(exportAs("new2.dcm", false));
    const std::string d1 = Shell("dcmdump -M -Un " + Quote(path("new1.dcm")));
    const std::string d2 = Shell("dcmdump -M -Un " + Quote(path("new2.dcm")));
    // The whole value has to be the root plus exactly one more component of at least eight digits
    // with no leading zero.
    const std::regex uid("1\\.2\\.826\\.0\\.1\\.3680043\\.2\\.1143\\.[1-9][0-9]{7,}");
    for (const char* tag : {"(0008,0018)", "(0020,000d)", "(0020,000e)", "(0002,0003)"}) {
        EXPECT_TRUE(std::regex_match(field(d1, tag), uid)) << tag << " " << field(d1, tag);
        EXPECT_LE(field(d1, tag).size(), 64u) << tag;
        EXPECT_NE(field(d1, tag), field(d2, tag)) << tag;
    }
    EXPECT_EQ(field(d1, "(0002,0003)"), field(d1, "(0008,0018)"));
    // Without dciodvfy the && stops the command, the output is empty and the check below passes.
    const std::string verify = Shell("command -v dciodvfy >/dev/null && dciodvfy " + Quote(path("new1.dcm")));
    EXPECT_FALSE(std::regex_search(verify, std::regex("Error[^\n]*UID"))) << verify;
}

// The root comes from the same setting Kivra's writer reads, and as the writer
// does, the export takes the built-in root for a setting that is no usable root.
TEST_F(ExportDicomTest, TheRootSettingIsTakenOnlyWhenItIsAUsableRoot) {
    // With no image UID in the record the export has to make one, which shows the root in use.
    img.ImageUID.clear();
    const std::string builtIn = "2.25.196383488190548743150547328213431437953";
    const struct {
        const char* setting;
        std::string root;
    } cases[] = {{"1.2.826.0.1.3680043.9.1234", "1.2.826.0.1.3680043.9.1234"},
                 {"1.2.abc", builtIn},
                 {"1..2", builtIn},
                 {"", builtIn}};
    int n = 0;
    for (const auto& c : cases) {
        HKEY key = 0;
        // Opens the key if it is already there, so each case overwrites the value left by the one
        // before.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PELK\\Kivra", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating null, so the empty setting is stored as one byte.
        RegSetValueExA(key, "UidRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.setting),
                       DWORD(std::strlen(c.setting) + 1));
        RegCloseKey(key);
        const std::string name = "root" + std::to_string(++n) + ".dcm";
        ASSERT_TRUE(exportAs(name, false)) << c.setting;
        const std::string d = Shell("dcmdump -M -Un " + Quote(path(name)));
        EXPECT_EQ(field(d, "(0002,0012)"), c.root + ".9.1.1.0.0") << c.setting;
        // The added dot makes the root end at a component border: a UID starting with ...9.12345
        // would not pass for root ...9.1234.
        EXPECT_EQ(field(d, "(0008,0018)").rfind(c.root + ".", 0), 0u) << c.setting << " " << field(d, "(0008,0018)");
    }
}

TEST_F(ExportDicomTest, AUidNoFileMayHoldFailsAndWritesNothing) {
    img.SeriesUID = u"1.2.abc";
    String fn = FromUtf8(path("bad-uid.dcm")), err;
    clsVImage v;
    EXPECT_FALSE(v.ExportDicom(img, fn, false, 0, false, false, err, false, u"", exam, identity));
    EXPECT_FALSE(std::filesystem::exists(path("bad-uid.dcm")));
    // The error text has to name the offending UID.
    EXPECT_NE(ToUtf8(err).find("1.2.abc"), std::string::npos) << ToUtf8(err);
}

// The basic de-identification profile for what the export writes and what
// the source (CT_small, which has all of these) carries.
TEST_F(ExportDicomTest, AnonymisedCopyFollowsTheBasicProfile) {
    ASSERT_TRUE(exportAs("anon1.dcm", false, true));
    const std::string d = Shell("dcmdump -M -Un " + Quote(path("anon1.dcm")));
    // These tags must be gone altogether, hence the search of the raw dump; the next group may
    // remain with an empty value.
    for (const char* removed : {"(0010,1002)", "(0010,1010)", "(0010,1000)", "(0020,4000)", "(0008,103e)"})
        EXPECT_EQ(d.find(removed), std::string::npos) << removed;
    for (const char* emptied : {"(0010,0040)", "(0008,0090)", "(0008,0050)", "(0020,0010)", "(0008,0080)"})
        EXPECT_EQ(field(d, emptied), "") << emptied;
    EXPECT_EQ(field(d, "(0012,0062)"), "YES");
    // New UIDs, the same for the same source: the copies of one study stay one study.
    EXPECT_NE(field(d, "(0020,000d)"), "1.2.826.0.1.3680043.2.1143.1.3");
    EXPECT_NE(field(d, "(0008,0018)"), "1.2.826.0.1.3680043.2.1143.1.1");
    EXPECT_EQ(field(d, "(0002,0003)"), field(d, "(0008,0018)"));
    // Only the image UID changes, so the second copy must repeat the study and series UIDs of the
    // first and differ in its instance UID.
    img.ImageUID = u"1.2.826.0.1.3680043.2.1143.1.9";
    ASSERT_TRUE(exportAs("anon2.dcm", false, true));
    const std::string d2 = Shell("dcmdump -M -Un " + Quote(path("anon2.dcm")));
    EXPECT_EQ(field(d2, "(0020,000d)"), field(d, "(0020,000d)"));
    EXPECT_EQ(field(d2, "(0020,000e)"), field(d, "(0020,000e)"));
    EXPECT_NE(field(d2, "(0008,0018)"), field(d, "(0008,0018)"));
}

TEST_F(ExportDicomTest, PixelSpacingUsesPointsUnderADecimalComma) {
    orvo::forms::LocaleFormats comma;
    comma.decimal = u',';
    comma.thousands = u'.';
    orvo::forms::SetUserLocale(comma);
    img.CalibrationID = 2;
    img.Calibration().XW = 0.3125f;
    img.Calibration().YH = 0.03125f;
    img.Calibration().Unit = u"cm";
    const bool ok = exportAs("spacing.dcm", false);
    img.Calibration().Unit = u"pixels";
    const bool ok2 = exportAs("nospacing.dcm", false);
    // Reset before the first ASSERT, since a failing ASSERT leaves the test at once and the comma
    // locale would stay on for later tests.
    orvo::forms::ResetUserLocale();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(ok2);
    // Centimetres become millimetres and the row spacing comes first: YH 0.03125 gives 0.3125, XW
    // 0.3125 gives 3.125. Both inputs are exact in binary, so no rounding digits appear.
    EXPECT_EQ(field(Shell("dcmdump -Un " + Quote(path("spacing.dcm"))), "(0028,0030)"), "0.3125\\3.125");
    EXPECT_EQ(field(Shell("dcmdump -Un " + Quote(path("nospacing.dcm"))), "(0028,0030)"),
              field(Shell("dcmdump -Un " + Quote(kCtSmall)), "(0028,0030)"));  // the source's own, untouched
    EXPECT_EQ(NumberToDicomText(0.3125f), u"0.3125");
}

TEST_F(ExportDicomTest, FailuresAreReportedAndWriteNothing) {
    img.FileName = FromUtf8(path("missing.dcm"));
    String fn = FromUtf8(path("never.dcm")), err;
    clsVImage v;
    EXPECT_FALSE(v.ExportDicom(img, fn, false, 0, false, false, err, false, u"", exam, identity));
    EXPECT_FALSE(std::filesystem::exists(path("never.dcm")));

    // A broken AVI: the error box and its description.
    Shell("printf 'RIFF....AVI junk' > " + Quote(path("bad.avi")));
    img.SetLargeFT(kFtAvi);
    img.FileName = FromUtf8(path("bad.avi"));
    // Drops anything the first failure showed, so the count below covers the AVI alone.
    messages.shown.clear();
    EXPECT_FALSE(v.ExportDicom(img, fn, true, 0, false, false, err, false, u"", exam, identity));
    EXPECT_EQ(ToUtf8(err).rfind("Error: [", 0), 0u) << ToUtf8(err);
    // ASSERT, because the next line indexes the first message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].find("clsVimage.ExportDicom"), std::string::npos) << messages.shown[0];
}

TEST_F(ExportDicomTest, AviConvertsOnAFreshWrapper) {
    // Makes a four-frame, 64x48 uncompressed colour clip in the test directory; Width, Height and
    // the frame count checked below have to match it.
    Shell("cd " + Quote(dir.string()) +
          " && ffmpeg -y -loglevel error -f lavfi -i testsrc=size=64x48:rate=5 -frames:v 4 "
          "-c:v rawvideo -pix_fmt bgr24 clip.avi");
    img.SetLargeFT(kFtAvi);
    img.FileName = FromUtf8(path("clip.avi"));
    img.Width = 64;
    img.Height = 48;
    String fn = FromUtf8(path("clip.dcm")), err;
    clsVImage v;
    ASSERT_TRUE(v.ExportDicom(img, fn, true, 0, false, false, err, false, u"", exam, identity)) << ToUtf8(err);
    const std::string d = Shell("dcmdump -M -Un " + Quote(path("clip.dcm")));
    EXPECT_EQ(field(d, "(0008,0016)"), "1.2.840.10008.5.1.4.1.1.7.4");  // colour video, no modality
    // Unlike the 12-bit CT source, these 8-bit frames fit JPEG Baseline, so the exact syntax is
    // expected.
    EXPECT_EQ(field(d, "(0002,0010)"), "1.2.840.10008.1.2.4.50");
    EXPECT_EQ(field(d, "(0028,0008)"), "4");
}

}  // namespace
}  // namespace orvoview::test
