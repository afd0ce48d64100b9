// The reader of current exam files, on files written record by record.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "orvoview/exam/clsIO.h"
#include "platform/forms/core/Locale.h"
#include "platform/win32/winnls.h"
#include "tests/orvoview/exam/exam_support.h"
#include "tools/fixtures/OrvWriter.h"

namespace orvoview::test {
namespace {

using namespace orvo::fixtures;

// Fixture for the reader tests: a case builds a file with OrvWriter, saves it in dir, reads it
// through clsIO and then checks the filled exam and lists. What the reader tells the user lands in
// host.messages as text numbers, and what it reports as run-time errors lands in host.errors, so a
// test can tell a refused file from a broken one.
class ExamReader : public ::testing::Test {
protected:
    // Dates are read into text in the user's format and names are decoded with the ANSI code page,
    // so both are pinned here; the expected strings would otherwise depend on the machine.
    void SetUp() override {
        orvo::forms::SetUserLocale(orvo::forms::LocaleFormats{});  // English (United States) dates
        SetAnsiCodePage(1252);
    }
    // AnsiTextsFollowTheLanguage switches to code page 1250, so 1252 is put back for the tests
    // that run after it.
    void TearDown() override {
        orvo::forms::ResetUserLocale();
        SetAnsiCodePage(1252);
    }

    // Patient and exam records, then whatever the case adds.
    static OrvWriter Exam(int32_t version = 3) {
        // Of the three strings, the second comes back as exam.ImportWSUID.
        OrvWriter w(version, "h1", "import-uid", "h3");
        OrvPatient p;
        p.Code = "P1";
        p.Name = "Doe^John";
        p.BirthDate = OleDate(1970, 5, 6);
        p.SexID = 1;
        w.Patient(p);
        OrvExam e;
        e.PatientName = "Doe^John";
        e.UID = "1.2.3";
        e.ExamNumber = "E42";
        // Has a time of day, so it reads back with one; ResultDate below is a plain date and reads
        // back without. SFDate and SODate stay at their defaults.
        e.ExamDate = OleDate(2024, 3, 7, 14, 5, 9);
        e.ResultDate = OleDate(2024, 3, 8);
        e.ExamType = "CT";
        e.UserName = "dr. Who";
        w.Exam(e);
        return w;
    }
    // The values of one header hold for the image records that follow it, so a case needs just one
    // header for several images.
    static OrvImageHeader Header(int32_t image = 1, int32_t series = 2) {
        OrvImageHeader h;
        h.ImageNumber = image;
        h.SeriesNumber = series;
        h.Compress = 1;
        h.NOF = 1;
        h.WindowWidth = 400;
        h.WindowCenter = 40;
        h.Code = "c";
        h.Comment = "note";
        h.Width = 512;
        h.Height = 256;
        h.BitCount = 16;
        return h;
    }

    // Saves the file and reads it into the fixture's own exam and lists. Nothing is emptied
    // beforehand, so a case that reads several files and counts images should pass lists of its
    // own. A failed save is recorded, but the reading is still tried.
    int32_t Read(const OrvWriter& w, const std::string& name = "exam.orv") {
        path = dir / name;
        EXPECT_TRUE(w.Save(path));
        return clsIO(host).ReadExam(FromUtf8(path), exam, images, mm);
    }

    // Holds the exam file and the images it names, as the CD folder would; root is where the
    // reader puts unpacked images and the thumbnails it has made.
    TempDir dir;
    TempDir root;
    // Must stay below root: members are initialised in the order of declaration, and this one
    // takes root's path.
    FakeHost host{root.path()};
    std::string path;
    clsExam exam;
    clsImages images, mm;
};

TEST_F(ExamReader, Version2IsRefusedWithMessage2072) {
    // The image exists, so the empty list below comes from the refusal and not from a missing
    // file.
    Touch(dir / "a.dcm");
    Read(Exam(2).ImageHeader(Header()).ReferencedImage("a.dcm").End());
    EXPECT_EQ(host.messages, std::vector<int32_t>{2072});
    EXPECT_EQ(images.Count(), 0);
    EXPECT_EQ(exam.ExamNumber, u"");
}

// An end tag with no patient or exam record is a valid file: the result is 0 and nothing is shown
// or reported.
TEST_F(ExamReader, EmptyExamReadsQuietly) {
    EXPECT_EQ(Read(OrvWriter().End()), 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(images.Count(), 0);
}

TEST_F(ExamReader, ExamRecordFillsTheExam) {
    Read(Exam().End());
    // The stored "Doe^John" has its caret turned into a comma and a space.
    EXPECT_EQ(exam.PatientName, u"Doe, John");
    EXPECT_EQ(exam.ImportWSUID, u"import-uid");
    EXPECT_EQ(exam.UID, u"1.2.3");
    EXPECT_EQ(exam.ExamNumber, u"E42");
    // 14:05:09 becomes 2:05:09 PM; the result date, stored at midnight, shows no time.
    EXPECT_EQ(exam.ExamDate, u"3/7/2024 2:05:09 PM");
    EXPECT_EQ(exam.ResultDate, u"3/8/2024");
    EXPECT_EQ(exam.SFDate, u"12:00:00 AM") << "a stored 0 is the midnight time alone";
    // One stored user name fills both fields.
    EXPECT_EQ(exam.username, u"dr. Who");
    EXPECT_EQ(exam.UsersIDName, u"dr. Who");
    EXPECT_TRUE(exam.addendum.empty());
}

// A bad date costs one error and not the rest of the file. NaN and 1e300 stand in the same exam
// record yet give a single report, and the image after them is still read.
TEST_F(ExamReader, ADateOutsideTheCalendarIsReportedAndTheReadingGoesOn) {
    Touch(dir / "1.dcm");
    OrvWriter w;
    OrvExam e;
    e.ExamNumber = "E1";
    e.ExamDate = std::nan("");
    e.SODate = 1e300;
    w.Exam(e).ImageHeader(Header()).ReferencedImage("1.dcm").End();
    Read(w);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].context, "Import Exam");
    EXPECT_EQ(host.errors[0].number, 6);
    EXPECT_EQ(images.Count(), 1);

    // Emptied so that the size check below counts the addendum's error alone.
    host.errors.clear();
    clsImages more;
    OrvWriter a;
    // A date of -1e9 days lies far before the calendar's start and gives the same error from an
    // addendum record.
    a.Addendum("x", "y", -1e9).End();
    a.Save(dir / "a.orv");
    clsIO(host).ReadExam(FromUtf8(dir / "a.orv"), exam, more, mm);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].number, 6);
}

// File type 4 and the header are written once, and both images take them. IDs run from 1 in
// reading order, whatever the header's image number (7 here) says.
TEST_F(ExamReader, TwoImagesUnderOneHeaderShareItsValues) {
    Touch(dir / "img/1.dcm");
    Touch(dir / "img/2.dcm");
    Read(
        Exam().FileType(4).ImageHeader(Header(7, 3)).ReferencedImage("img\\1.dcm").ReferencedImage("img\\2.dcm").End());
    ASSERT_EQ(images.Count(), 2);
    for (int i = 1; i <= 2; ++i) {
        ImagePtr img = images.Item(i);
        EXPECT_EQ(img->ID(), i);
        EXPECT_EQ(img->ImageNumber, 7);
        EXPECT_EQ(img->SeriesNumber, 3);
        EXPECT_EQ(img->SeriesID, 3);
        EXPECT_EQ(img->LargeFT(), 4);
        EXPECT_EQ(img->WindowWidth, 400);
        EXPECT_EQ(img->Width, 512);
        EXPECT_EQ(img->Code(), u"c");
        // Texts loaded from the file don't count as edited, and a referenced file belongs to the
        // exam folder, so it isn't marked for deletion as an unpacked one is.
        EXPECT_FALSE(img->TextChanged());
        EXPECT_FALSE(img->NeedDelete);
    }
    EXPECT_EQ(U8(images.Item(2)->FileName), dir / "img/2.dcm");
}

// A calibration record waits for the next image record and is used up by it, unlike the header,
// which stays in force. The second image is therefore left with CalibrationID 0.
TEST_F(ExamReader, CalibrationAppliesToTheNextImageOnly) {
    Touch(dir / "1.dcm");
    Touch(dir / "2.dcm");
    Read(Exam()
             .ImageHeader(Header())
             .Calibration(0.25f, 0.5f, 2.0f, "mm")
             .ReferencedImage("1.dcm")
             .ReferencedImage("2.dcm")
             .End());
    ASSERT_EQ(images.Count(), 2);
    EXPECT_EQ(images.Item(1)->CalibrationID, 2);
    // 0.25 and 0.5 are exact in binary, so comparing floats for equality holds here.
    EXPECT_EQ(images.Item(1)->Calibration().XW, 0.25f);
    EXPECT_EQ(images.Item(1)->Calibration().YH, 0.5f);
    EXPECT_EQ(images.Item(1)->Calibration().Unit, u"mm");
    EXPECT_EQ(images.Item(2)->CalibrationID, 0);
}

// The UID is DICOM's CT Image Storage class. Like a calibration it is used up by one image, so the
// second, which has no class record, stays unmarked.
TEST_F(ExamReader, SopClassMarksOnlyTheNextImage) {
    Touch(dir / "1.dcm");
    Touch(dir / "2.dcm");
    Read(Exam()
             .ImageHeader(Header())
             .SopClass("1.2.840.10008.5.1.4.1.1.2")
             .ReferencedImage("1.dcm")
             .ReferencedImage("2.dcm")
             .End());
    ASSERT_EQ(images.Count(), 2);
    EXPECT_TRUE(images.Item(1)->CT_MR_PET_dcm);
    EXPECT_FALSE(images.Item(2)->CT_MR_PET_dcm);
}

// The thumbnail is looked for in a "thumb" folder beside the image, named "m" plus the image's
// base name: img\0001.dcm gives img/thumb/m0001.jpg. The .jpg wins over a .bmp, letter case is
// ignored, and with neither on disk the host is asked to make one.
TEST_F(ExamReader, ThumbnailCandidates) {
    struct Case {
        std::vector<std::string> onDisk;  // under the exam folder "cd.1"
        std::string name;                 // as the exam file names the image
        std::string expected;             // relative to the exam folder; empty: made by the wrapper
    } cases[] = {
        {{"img/0001.dcm", "img/thumb/m0001.jpg", "img/thumb/m0001.bmp"}, "img\\0001.dcm", "img/thumb/m0001.jpg"},
        {{"img/0001.dcm", "img/thumb/m0001.bmp"}, "img\\0001.dcm", "img/thumb/m0001.bmp"},
        {{"img/0001.dcm"}, "img\\0001.dcm", ""},
        {{"img/0001", "img/thumb/m0001.jpg"}, "img\\0001", "img/thumb/m0001.jpg"},
        {{"IMG/0001.DCM", "IMG/THUMB/M0001.JPG"}, "img\\0001.dcm", "IMG/THUMB/M0001.JPG"},
        {{"0001.dcm", "thumb/m0001.jpg"}, "0001.dcm", "thumb/m0001.jpg"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new folder per case, so that no thumbnail of an earlier case is found.
        TempDir cd;
        // The dot in "cd.1" matters for the image without an extension: cutting the whole path at
        // its last dot would cut the folder's name instead.
        for (const std::string& f : c.onDisk) Touch(cd.path() + "/cd.1/" + f);
        const std::string file = cd.path() + "/cd.1/exam.orv";
        Exam().ImageHeader(Header()).ReferencedImage(c.name).End().Save(file);
        clsImages list, media;
        clsExam e;
        // The host is shared by the cases, so its record of made thumbnails has to start empty in
        // each.
        host.thumbnailsMade.clear();
        clsIO(host).ReadExam(FromUtf8(file), e, list, media);
        ASSERT_EQ(list.Count(), 1) << "case " << n;
        if (c.expected.empty()) {
            EXPECT_EQ(host.thumbnailsMade.size(), 1u);
            // A made thumbnail goes under the image root and is named after the image's ID, here
            // 1, not after its file.
            EXPECT_EQ(U8(list.Item(1)->Thumbnail), root.path() + "/image/thumb/0/m1.jpg");
        } else {
            EXPECT_EQ(U8(list.Item(1)->Thumbnail), cd.path() + "/cd.1/" + c.expected) << "case " << n;
            EXPECT_TRUE(host.thumbnailsMade.empty());
        }
        ++n;
    }
}

// The author's name comes in two forms: inside a Name element, or after a fixed head of 13
// characters, so "0123456789abcDr. B" gives "Dr. B". Each text is followed by its author and date,
// and a line of 53 dashes parts the two.
TEST_F(ExamReader, TwoAddendaAreJoined) {
    Read(Exam()
             .Addendum("<Login>x</Login><Name>Dr. A</Name>", "First text.", OleDate(2024, 1, 2, 10, 0, 0))
             .Addendum("0123456789abcDr. B", "Second text.", OleDate(2024, 1, 3))
             .End());
    const String expected = u"First text.\r\n\r\n(Dr. A, 1/2/2024 10:00:00 AM)\r\n" + String(53, u'-') +
                            u"\r\n\r\nSecond text.\r\n\r\n(Dr. B, 1/3/2024)";
    EXPECT_EQ(exam.addendum, expected);
}

// The same tag has two layouts: a block with a length until an image has been read, a plain 32-bit
// number after that. Taking one for the other would leave the reader out of step and turn the
// following bytes into false tags.
TEST_F(ExamReader, Tag10002IsABlockBeforeAnyImageAndANumberAfter) {
    Touch(dir / "1.dcm");
    OrvWriter w = Exam();
    w.BlockTag(10002, {1, 2, 3, 4, 5, 6});
    w.ImageHeader(Header()).ReferencedImage("1.dcm");
    w.Int32Tag(10002, 77);
    w.End();
    Read(w);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(images.Count(), 1);
}

// The reader keeps nothing of these records but must consume exactly their bytes. A wrong size
// would surface at a later tag as message 2072 or as a read error, which is why both lists must be
// empty.
TEST_F(ExamReader, DataOnlyRecordsArePassedOver) {
    OrvWriter w = Exam();
    w.Tag8("a", "b").Tag8("c", "d").Tag6(3, {9, 9, 9});
    w.Int32Tag(4500, 1).Int16Tag(6500, 2).Int16Tag(8500, 3).Int32Tag(10001, 4).StringTag(10005, "block");
    w.StringTag(10050, "text").StringTag(10111, "t").Int32Tag(30001, 5).Int32Tag(30004, 6).BlockTag(35000, {1});
    w.StringTag(19999, "x");
    w.End();
    Read(w);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.errors.empty());
}

// A tag carries no general length, so the reader can't step over one it doesn't know. Tag 7 ends
// the reading: 1.dcm and the exam stay, 2.dcm is never reached.
TEST_F(ExamReader, UnknownTagStopsWithMessageAndKeepsWhatWasRead) {
    Touch(dir / "1.dcm");
    Touch(dir / "2.dcm");
    Read(Exam().ImageHeader(Header()).ReferencedImage("1.dcm").Tag(7).ReferencedImage("2.dcm").End());
    EXPECT_EQ(host.messages, std::vector<int32_t>{2072});
    EXPECT_EQ(images.Count(), 1);
    EXPECT_EQ(exam.ExamNumber, u"E42");
}

// A localizer belongs to the image just before it and a calibration to the one just after. When
// 2.dcm is missing, its localizer F2 must not overwrite F1 on the first image, nor its calibration
// pass on to 3.dcm.
TEST_F(ExamReader, RecordsOfAMissingImageLandOnNoOtherImage) {
    Touch(dir / "1.dcm");
    Touch(dir / "3.dcm");
    OrvLocalizer first;
    first.Localizer = 1;
    first.FrameOfReferenceUID = "F1";
    first.ImageOrientation = "1\\0\\0\\0\\1\\0";
    OrvLocalizer orphan = first;
    orphan.FrameOfReferenceUID = "F2";
    OrvWriter w = Exam();
    w.ImageHeader(Header()).ReferencedImage("1.dcm").Localizer(first);
    w.Calibration(9.0f, 9.0f, 1.0f, "cm").ReferencedImage("2.dcm").Localizer(orphan);  // 2.dcm is missing
    w.ReferencedImage("3.dcm").End();
    Read(w);
    ASSERT_EQ(images.Count(), 2);
    EXPECT_EQ(images.Item(1)->DA().FrameOfReferenceUID, u"F1");
    EXPECT_EQ(images.Item(1)->DA().Localizer, 1);
    EXPECT_EQ(images.Item(2)->CalibrationID, 0) << "the missing image's calibration is dropped";
    EXPECT_EQ(images.Item(2)->DA().FrameOfReferenceUID, u"");
}

TEST_F(ExamReader, EmbeddedImageIsUnpackedUnderTheImageRoot) {
    Bytes file(6000);
    // Varied bytes, wrapping at 256 (37 * 7 = 259 is stored as 3), so that a cut or altered copy
    // doesn't compare equal.
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7);
    Read(Exam().ImageHeader(Header()).EmbeddedImage(1, file).EmbeddedImage(0, {}).End());
    ASSERT_EQ(images.Count(), 2);
    ImagePtr img = images.Item(1);
    // The file is named by image ID, and its extension follows the stored type: 1 gives .jpg, 0
    // gives .bmp for the second image.
    EXPECT_EQ(U8(img->FileName), root.path() + "/image/0/1.jpg");
    EXPECT_EQ(ReadAll(U8(img->FileName)), std::string(file.begin(), file.end()));
    // The unpacked file is the program's own copy, so it is marked for deletion.
    EXPECT_TRUE(img->NeedDelete);
    EXPECT_EQ(img->LargeFT(), 1);
    EXPECT_EQ(U8(img->Thumbnail), root.path() + "/image/thumb/0/m1.jpg");
    // A block of length 0 writes nothing but still gives an image.
    EXPECT_EQ(U8(images.Item(2)->FileName), root.path() + "/image/0/2.bmp");
    EXPECT_FALSE(std::filesystem::exists(U8(images.Item(2)->FileName)));
}

// The file name is built from the entry: ID 3 and "avi" give files/mm/mm3.avi. That file isn't on
// disk and the entry is kept all the same, while an extension holding a path drops the whole
// entry.
TEST_F(ExamReader, MultimediaEntriesAndSoundReport) {
    Touch(dir / "FILES/SOUND.WAV");
    Read(Exam().Multimedia(3, "Video", "avi").Multimedia(4, "bad", "..\\..\\x").SoundReport("files\\sound.wav").End());
    ASSERT_EQ(mm.Count(), 1);
    EXPECT_EQ(mm.Item(1)->ID(), 3);
    EXPECT_EQ(mm.Item(1)->Code(), u"Video");
    EXPECT_EQ(U8(mm.Item(1)->Thumbnail), dir / "FILES/mm/mm3.avi") << "matched to the folder on disk";
    EXPECT_EQ(U8(exam.SoundResultFileName), dir / "FILES/SOUND.WAV");
}

// Names with a parent folder, a drive, a root, a share or a link out of the folder are treated
// like missing files: they are skipped and the reading goes on to inside.dcm.
TEST_F(ExamReader, NamesThatLeaveTheExamFolderCountAsMissing) {
    TempDir outside;
    Touch(outside / "secret.dcm");
    Touch(dir / "cd/inside.dcm");
    // Asserted, because without the link its case would pass merely for want of a file. Both the
    // link and the absolute path lead to a secret.dcm that does exist.
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "cd/link").c_str()), 0);
    const std::string names[] = {"..\\secret.dcm",         "C:\\secret.dcm",   outside / "secret.dcm",
                                 "\\\\host\\share\\a.dcm", "link\\secret.dcm", "inside.dcm"};
    OrvWriter w = Exam();
    w.ImageHeader(Header());
    for (const std::string& n : names) w.ReferencedImage(n);
    w.End();
    path = dir / "cd/exam.orv";
    w.Save(path);
    clsIO(host).ReadExam(FromUtf8(path), exam, images, mm);
    ASSERT_EQ(images.Count(), 1);
    EXPECT_EQ(U8(images.Item(1)->FileName), dir / "cd/inside.dcm");
}

// The callback runs before an image is added and gets its full path. Cancelling on the second call
// therefore keeps the first image only, and no message is shown.
TEST_F(ExamReader, CancelStopsBeforeTheImage) {
    Touch(dir / "1.dcm");
    Touch(dir / "2.dcm");
    path = dir / "exam.orv";
    Exam().ImageHeader(Header()).ReferencedImage("1.dcm").ReferencedImage("2.dcm").End().Save(path);
    clsIO io(host);
    std::vector<std::string> seen;
    io.ProgressNextImage = [&](const String& name, bool& cancel) {
        seen.push_back(U8(name));
        cancel = seen.size() == 2;
    };
    io.ReadExam(FromUtf8(path), exam, images, mm);
    EXPECT_EQ(seen, (std::vector<std::string>{dir / "1.dcm", dir / "2.dcm"}));
    EXPECT_EQ(images.Count(), 1);
    EXPECT_TRUE(host.messages.empty());
}

// A good image comes first in each case, then a damaged tail without an end tag. Negative lengths
// give error 5 and lengths beyond the file give 62, both before the list or the exam is lost.
TEST_F(ExamReader, BrokenLengthsEndWithAnErrorAndKeepWhatWasRead) {
    Touch(dir / "1.dcm");
    struct Case {
        const char* what;
        // Writes the damaged bytes straight to the writer's output after the tag.
        std::function<void(OrvWriter&)> tail;
        int32_t error;
    } cases[] = {
        {"negative long string", [](OrvWriter& w) { w.Tag(10000).Out().I32(-5); }, 5},
        {"huge long string", [](OrvWriter& w) { w.Tag(10000).Out().I32(0x7fffffff); }, 62},
        {"huge block", [](OrvWriter& w) { w.Tag(15000).Out().I32(0x7ffffff0); }, 62},
        {"negative skipped block", [](OrvWriter& w) { w.Tag(15000).Out().I32(-100); }, 5},
        {"huge embedded image", [](OrvWriter& w) { w.Tag(4).Out().I32(1).I32(1 << 30); }, 62},
        {"no end tag", [](OrvWriter&) {}, 62},
        {"record string past the end", [](OrvWriter& w) { w.Tag(12).Out().I32(1).I16(-1); }, 62},
        {"unknown typed value",
         [](OrvWriter& w) {
             // The 8 is the one field here that isn't zero; it is the type of the value that
             // follows, one the reader doesn't accept, hence error 13.
             w.Tag(3)
                 .Out()
                 .I32(0)
                 .I32(0)
                 .I32(0)
                 .I16(0)
                 .I16(0)
                 .I16(0)
                 .I16(0)
                 .I32(0)
                 .I32(0)
                 .I32(0)
                 .I16(0)
                 .I16(0)
                 .I16(8)
                 .I32(0);
         },
         13},
        {"localizer number out of range", [](OrvWriter& w) { w.Tag(11002).Out().I32(0).I32(40000); }, 6},
    };
    for (const Case& c : cases) {
        clsImages list, media;
        clsExam e;
        // Errors add up in the shared host, and each case expects exactly one.
        host.errors.clear();
        OrvWriter w = Exam();
        w.ImageHeader(Header()).ReferencedImage("1.dcm");
        c.tail(w);
        w.Save(dir / "broken.orv");
        clsIO(host).ReadExam(FromUtf8(dir / "broken.orv"), e, list, media);
        ASSERT_EQ(host.errors.size(), 1u) << c.what;
        EXPECT_EQ(host.errors[0].number, c.error) << c.what;
        // The context is empty because these errors end the reading itself; a bad date is reported
        // under "Import Exam" and the reading goes on.
        EXPECT_EQ(host.errors[0].context, "") << c.what;
        EXPECT_EQ(list.Count(), 1) << c.what;
        EXPECT_EQ(e.ExamNumber, u"E42") << c.what;
    }
}

// One file is read under two code pages: byte E8 is è in 1252 and č in 1250. The text is decoded
// when the file is read, with the page then set, so the file itself holds no hint of its language.
TEST_F(ExamReader, AnsiTextsFollowTheLanguage) {
    OrvPatient p;
    p.Name = "Ku\xE8";
    OrvWriter w;
    w.Patient(p);
    OrvExam e;
    e.PatientName = "Ku\xE8";
    w.Exam(e).End();
    path = dir / "ansi.orv";
    w.Save(path);
    clsPatient english;
    ASSERT_TRUE(clsIO(host).ReadPatient(FromUtf8(path), english));
    EXPECT_EQ(U8(english.Name), "Ku\xC3\xA8");  // è
    SetAnsiCodePage(1250);
    clsPatient croatian;
    ASSERT_TRUE(clsIO(host).ReadPatient(FromUtf8(path), croatian));
    EXPECT_EQ(U8(croatian.Name), "Ku\xC4\x8D");  // č
    clsExam ex;
    clsIO(host).ReadExam(FromUtf8(path), ex, images, mm);
    EXPECT_EQ(U8(ex.PatientName), "Ku\xC4\x8D");
}

TEST_F(ExamReader, ReadPatientTakesThePatientAndThreeExamFields) {
    path = dir / "p.orv";
    Exam().End().Save(path);
    clsPatient p;
    ASSERT_TRUE(clsIO(host).ReadPatient(FromUtf8(path), p));
    EXPECT_EQ(p.Code, u"P1");
    EXPECT_EQ(p.Name, u"Doe, John");
    // ReadPatient gives dates as numbers, where ReadExam gives formatted text.
    EXPECT_EQ(p.BirthDate, OleDate(1970, 5, 6));
    EXPECT_EQ(p.SexID, 1);
    EXPECT_EQ(p.ExamNumber, u"E42");
    EXPECT_EQ(p.ExamDate, OleDate(2024, 3, 7, 14, 5, 9));
    EXPECT_EQ(p.ExamType, u"CT");
}

// The exam record may come long after the patient, so ReadPatient has to step over image and
// multimedia records too, keeping count of their sizes without storing them.
TEST_F(ExamReader, ReadPatientPassesOverRecordsBetweenPatientAndExam) {
    Touch(dir / "1.dcm");
    OrvPatient p;
    p.Code = "P9";
    OrvExam e;
    e.ExamNumber = "E9";
    e.ExamType = "MR";
    OrvLocalizer l;
    l.FrameOfReferenceUID = "F";
    OrvWriter w;
    w.Patient(p);
    // 0x7fffffff is a plain number here; taken for a length it would run past the end of the file.
    w.Int32Tag(10001, 12345).Int32Tag(30001, 0x7fffffff).ImageHeader(Header()).Calibration(1, 1, 1, "mm");
    // The block form of 10002 is still right after a header and a calibration: it is the image
    // record that switches the tag to a number.
    w.BlockTag(10002, {1, 2}).ReferencedImage("1.dcm").Int32Tag(10002, 5).Localizer(l).Tag8("a", "b");
    w.Int16Tag(6500, 1).Multimedia(1, "x", "avi").Tag6(1, {1, 2, 3}).EmbeddedImage(1, {1, 2, 3});
    w.Exam(e).End();
    path = dir / "between.orv";
    w.Save(path);
    clsPatient got;
    ASSERT_TRUE(clsIO(host).ReadPatient(FromUtf8(path), got));
    EXPECT_EQ(got.Code, u"P9");
    EXPECT_EQ(got.ExamNumber, u"E9");
    EXPECT_EQ(got.ExamType, u"MR");
    EXPECT_TRUE(host.errors.empty());
}

// A file whose first record isn't a patient is refused with false alone; an old version also gives
// message 2072.
TEST_F(ExamReader, ReadPatientRefusesFilesWithoutAPatientFirst) {
    OrvExam e;
    path = dir / "nopatient.orv";
    OrvWriter().Exam(e).End().Save(path);
    clsPatient p;
    EXPECT_FALSE(clsIO(host).ReadPatient(FromUtf8(path), p));
    EXPECT_TRUE(host.messages.empty());
    path = dir / "v2.orv";
    OrvWriter(2).End().Save(path);
    EXPECT_FALSE(clsIO(host).ReadPatient(FromUtf8(path), p));
    EXPECT_EQ(host.messages, std::vector<int32_t>{2072});
}

// A file that exists but has neither format gives message 2072, while one that can't be found is
// reported as error 53.
TEST_F(ExamReader, NeitherFormatIsRefused) {
    path = dir / "junk.orv";
    Touch(path, "GIF89a....");
    Read(OrvWriter().End(), "ok.orv");
    host.messages.clear();
    clsIO(host).ReadExam(FromUtf8(dir / "junk.orv"), exam, images, mm);
    EXPECT_EQ(host.messages, std::vector<int32_t>{2072});
    clsIO(host).ReadExam(FromUtf8(dir / "missing.orv"), exam, images, mm);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].number, 53);
}

}  // namespace
}  // namespace orvoview::test
