// The reader of legacy ("ORVO") exam files, on files written section by section.
#include <gtest/gtest.h>

#include "orvoview/exam/clsIO.h"
#include "orvoview/exam/clsIOOld.h"
#include "platform/forms/core/Locale.h"
#include "tests/orvoview/exam/exam_support.h"
#include "tools/fixtures/LegacyWriter.h"
#include "tools/fixtures/OrvWriter.h"

namespace orvoview::test {
namespace {

using namespace orvo::fixtures;

// Composes legacy files with LegacyWriter, saves them in a temporary folder and reads them with
// clsIOOld, directly or by way of clsIO. The tests then check the patient, the exam, the picture
// and multimedia lists, the files unpacked below the host's root, and the errors and messages the
// fake host recorded. These objects live as long as one test, so a second Read in the same test
// starts with what the first one left, unless the test resets it.
class LegacyReader : public ::testing::Test {
protected:
    void SetUp() override {
        // The exam date is compared as formatted text, so the date format must not depend on the
        // machine the test runs on.
        orvo::forms::SetUserLocale(orvo::forms::LocaleFormats{});
        ImageAttributes dicom;
        dicom.Width = 64;
        dicom.Height = 32;
        dicom.BitCount = 16;
        // What the host reports for an unpacked DICOM file. FullFile finds 00200013 again as image
        // number 5, 00200011 as series number 3 and 00281051 as window width 400.
        dicom.Attributes = {{0x00280008, u"1"}, {0x00282110, u"01"}, {0x00200013, u"5"},
                            {0x00200011, u"3"}, {0x00281050, u"40"}, {0x00281051, u"400"}};
        host.defaultAttributes = dicom;
    }
    void TearDown() override { orvo::forms::ResetUserLocale(); }

    // Takes the writer by value and returns the extended copy, so the caller's header stays as it
    // was. The spaces around Z and the field Nepoznato are deliberate: the first must still give a
    // sex, the second must be passed over without an error.
    static LegacyWriter Patient(LegacyWriter w) {
        w.Section(-1).TextField("BrojIskaznice", "P7").TextField("PrezimeIme", "Horvat, Ana");
        w.DateField("DatumRod", OleDate(1980, 2, 3)).TextField("Spol", " Z ").TextField("Nepoznato", "x");
        return w;
    }
    static LegacyWriter Full() {
        LegacyWriter w;
        w.HeaderForm(2, "unused", "import-7", "L-100");
        w = Patient(w);
        // Each embedded block comes before the section -3 that holds its fields, so a Code belongs
        // to the block just ahead of it.
        w.Section(-2)
            .DateField("Datum", OleDate(2001, 9, 10, 8, 30, 0))
            .TextField("Vrst", "RTG")
            .TextField("UID", "9.8.7");
        // Four number types of different widths in a row: a reader that consumed the wrong number
        // of bytes for one of them would miss the block that follows.
        w.Int16Field("Broj", 3).Float32Field("X", 1.5f).Float64Field("Y", 2.5).Int32Field("Z", 9);
        w.Embedded(3, Bytes(100, 0x44))
            .Section(-3)
            .TextField("Code", "c1")
            .TextField("Komentar", "k1")
            .Int16Field("Width", 9);
        w.Embedded(2, Bytes(50, 0x55)).Section(-3).TextField("Code", "c2");
        // Sections -5, -6 and -8 stand between two pictures to show that the reader gets past them
        // and still finds the third.
        w.Section(-5).TextField("a", "b").Section(-6).Section(-8).Int16Field("q", 1);
        w.Embedded(1, Bytes(10, 0x66)).Section(-3).TextField("Code", "c3");
        return w;
    }

    // Without withExam the exam and picture list are null, which asks for the patient alone. The
    // result is the reader's own return value; PatientOnlyReading shows when it is not 0.
    int32_t Read(const LegacyWriter& w, bool withExam = true) {
        path = dir / "old.orv";
        EXPECT_TRUE(w.Save(path));
        return clsIOOld(host).ReadExam(FromUtf8(path), patient, withExam ? &exam : nullptr,
                                       withExam ? &images : nullptr, &mm);
    }

    TempDir dir;
    TempDir root;
    // Built from root's path, so root has to stay declared before it.
    FakeHost host{root.path()};
    std::string path;
    clsPatient patient;
    clsExam exam;
    clsImages images, mm;
};

TEST_F(LegacyReader, FullFile) {
    EXPECT_EQ(Read(Full()), 0);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(patient.Code, u"P7");
    EXPECT_EQ(patient.SexID, 2);
    EXPECT_EQ(patient.BirthDate, OleDate(1980, 2, 3));
    // The name is stored in the patient section but also ends up in the exam.
    EXPECT_EQ(exam.PatientName, u"Horvat, Ana");
    EXPECT_EQ(exam.ExamNumber, u"L-100");
    EXPECT_EQ(exam.ImportWSUID, u"import-7");
    EXPECT_EQ(exam.ExamDate, u"9/10/2001 8:30:00 AM");
    EXPECT_EQ(exam.ExamType, u"RTG");
    EXPECT_EQ(exam.UID, u"9.8.7");
    ASSERT_EQ(images.Count(), 3);

    ImagePtr dicom = images.Item(1);
    EXPECT_EQ(dicom->ID(), 1);
    EXPECT_EQ(dicom->LargeFT(), kFtDicom);
    EXPECT_EQ(dicom->SmallFT(), 1);
    EXPECT_EQ(dicom->Code(), u"c1");
    EXPECT_EQ(dicom->Comment(), u"k1");
    EXPECT_EQ(dicom->Width, 64) << "the file's size replaces the fields";
    EXPECT_EQ(dicom->Compress, -1);
    EXPECT_EQ(dicom->ImageNumber, 5);
    EXPECT_EQ(dicom->SeriesNumber, 3);
    EXPECT_EQ(dicom->WindowWidth, 400);
    EXPECT_EQ(dicom->SeriesID, 0);
    EXPECT_TRUE(dicom->NeedDelete) << "unpacked patient data is deleted with the list";
    EXPECT_EQ(U8(dicom->FileName), root.path() + "/image/0/1.dcm");
    EXPECT_EQ(ReadAll(U8(dicom->FileName)), std::string(100, 0x44));

    ImagePtr jpeg = images.Item(2), bmp = images.Item(3);
    EXPECT_EQ(jpeg->LargeFT(), kFtJpg);
    EXPECT_EQ(jpeg->Compress, -1);
    // The host's DICOM values do not reach the other formats: the JPEG takes its place in the
    // list, 2, as image number instead of 5, and its series number is 1 instead of 3.
    EXPECT_EQ(jpeg->ImageNumber, 2);
    EXPECT_EQ(jpeg->SeriesNumber, 1);
    EXPECT_EQ(jpeg->NOF, 1);
    EXPECT_EQ(bmp->LargeFT(), kFtBmp);
    EXPECT_EQ(bmp->Compress, 0);
    EXPECT_EQ(bmp->WindowWidth, 0);
}

// The caller need not know the format: clsIO gives the same three pictures and exam number for a
// legacy file, and the same patient code.
TEST_F(LegacyReader, CurrentReaderHandsLegacyFilesOver) {
    path = dir / "old.orv";
    Full().Save(path);
    clsIO io(host);
    io.ReadExam(FromUtf8(path), exam, images, mm);
    EXPECT_EQ(images.Count(), 3);
    EXPECT_EQ(exam.ExamNumber, u"L-100");
    clsPatient p;
    EXPECT_TRUE(io.ReadPatient(FromUtf8(path), p));
    EXPECT_EQ(p.Code, u"P7");
}

TEST_F(LegacyReader, HeaderForms) {
    LegacyWriter form1;
    form1.HeaderForm1("x", "N1");
    Read(Patient(form1).Section(-2).TextField("Vrst", "A"));
    EXPECT_EQ(exam.ExamNumber, u"N1");
    // This header form carries no import identifier, so the field stays empty.
    EXPECT_EQ(exam.ImportWSUID, u"");
    EXPECT_EQ(exam.ExamType, u"A");

    LegacyWriter padded;
    padded.HeaderForm(7, "x", "U", "N2", 13);  // the declared length covers 13 more bytes
    // A fresh exam, so that values of the first header form cannot satisfy the checks below.
    exam = clsExam();
    Read(Patient(padded).Section(-2).TextField("Vrst", "B"));
    EXPECT_EQ(exam.ExamNumber, u"N2");
    EXPECT_EQ(exam.ImportWSUID, u"U");
    EXPECT_EQ(exam.ExamType, u"B");
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(LegacyReader, FieldsWithoutValuesAndZeroDates) {
    LegacyWriter w;
    w.HeaderForm1("", "N");
    // A value no file here contains: if it is still there after reading, the stored zero was not
    // assigned.
    patient.BirthDate = 123.0;
    // A field without a value gives an empty code, and the name right after it is still read.
    w.Section(-1).NoValueField("BrojIskaznice", 5).TextField("PrezimeIme", "Name").DateField("DatumRod", 0);
    w.NoValueField("x", 2).NoValueField("y", 9).NoValueField("z", 11).Int16Field("k", 1, 3).Section(-2);
    Read(w);
    EXPECT_EQ(patient.Code, u"");
    EXPECT_EQ(patient.Name, u"Name");
    EXPECT_EQ(patient.BirthDate, 123.0) << "a stored 0 date is not assigned";
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(LegacyReader, EmbeddedBlocksAreCopiedExactly) {
    for (int size : {6000, 7000, 4096, 1}) {
        Bytes file(size);
        // Bytes rise by 13 modulo 256 from a start set by the size: 6000 begins with 112, then
        // 125. A lost or doubled byte shifts all that follow.
        for (int i = 0; i < size; ++i) file[i] = uint8_t(i * 13 + size);
        LegacyWriter w;
        w.HeaderForm1("", "N");
        w.Embedded(1, file).Section(-3).TextField("Code", "after");
        ASSERT_TRUE(w.Save(dir / "b.orv"));
        clsImages list;
        clsIOOld(host).ReadExam(FromUtf8(dir / "b.orv"), patient, &exam, &list);
        ASSERT_EQ(list.Count(), 1) << size;
        EXPECT_EQ(ReadAll(U8(list.Item(1)->FileName)), std::string(file.begin(), file.end())) << size;
        EXPECT_EQ(list.Item(1)->Code(), u"after") << "reading goes on right after the block";
    }
}

TEST_F(LegacyReader, ASectionTagAtTheEndOfTheFileIsNotHandled) {
    LegacyWriter w;
    w.HeaderForm1("", "N");
    // The second block is complete, but its section tag is the last thing in the file. A picture
    // joins the list when its section -3 is handled, so only the first one counts.
    w.Embedded(1, {1}).Section(-3).TextField("Code", "a").Embedded(1, {2}).Section(-3);
    Read(w);
    EXPECT_EQ(images.Count(), 1);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(LegacyReader, SectionMinus7StopsQuietly) {
    LegacyWriter w;
    w.HeaderForm1("", "N");
    // The first picture counts although its section has no fields; the block after section -7 is
    // never listed.
    w.Embedded(1, {1}).Section(-3).Section(-7).Embedded(1, {2}).Section(-3);
    EXPECT_EQ(Read(w), 0);
    EXPECT_EQ(images.Count(), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(LegacyReader, PatientOnlyReading) {
    LegacyWriter atEnd;
    atEnd.HeaderForm1("", "N");
    EXPECT_EQ(Read(Patient(atEnd), false), 0) << "patient fields running to the end of the file";
    EXPECT_EQ(patient.Code, u"P7");
    LegacyWriter followed;
    followed.HeaderForm1("", "N");
    // The result is 1 when another section follows the patient fields, but 0 when the file ends
    // there or, as below, when section 0 comes first.
    EXPECT_EQ(Read(Patient(followed).Section(-2), false), 1);
    LegacyWriter zero;
    zero.HeaderForm1("", "N");
    EXPECT_EQ(Read(Patient(zero).Section(0).Section(-2), false), 0);

    // Through the current reader: nothing is unpacked.
    LegacyWriter w;
    w.HeaderForm1("", "N");
    // The picture stands ahead of the patient section, so the reader has to get past the block to
    // reach the patient.
    w.Embedded(1, Bytes(500, 1)).Section(-3).TextField("Code", "x");
    path = dir / "p.orv";
    Patient(w).Section(-2).Save(path);
    clsPatient p;
    EXPECT_TRUE(clsIO(host).ReadPatient(FromUtf8(path), p));
    EXPECT_EQ(p.Code, u"P7");
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/image"));
}

TEST_F(LegacyReader, SoundRecordingIsListedAsMultimediaAndTheExamGoesOn) {
    LegacyWriter w;
    w.HeaderForm1("", "N");
    // A block of type 8 goes to the multimedia list, with its unpacked path in Thumbnail. The
    // picture after it is still number one of its own list.
    w.Embedded(8, Bytes(300, 0x80)).Section(-3).TextField("Code", "sound");
    w.Embedded(1, Bytes(20, 1)).Section(-3).TextField("Code", "picture");
    Read(w);
    EXPECT_TRUE(host.errors.empty());
    ASSERT_EQ(images.Count(), 1);
    EXPECT_EQ(images.Item(1)->Code(), u"picture");
    ASSERT_EQ(mm.Count(), 1);
    EXPECT_EQ(U8(mm.Item(1)->Thumbnail), root.path() + "/image/0/1.wav");
    EXPECT_EQ(ReadAll(U8(mm.Item(1)->Thumbnail)), std::string(300, '\x80'));
    EXPECT_TRUE(mm.Item(1)->NeedDelete);
}

TEST_F(LegacyReader, BrokenFilesEndWithAnError) {
    // Each body breaks one thing, and the number is the error the host must receive. The three
    // impossible lengths, one negative and two far beyond the end of the file, all end with the
    // same error, 62.
    struct Case {
        const char* what;
        std::function<void(LegacyWriter&)> body;
        int32_t error;
    } cases[] = {
        {"fields without an image", [](LegacyWriter& w) { w.Section(-3).TextField("Code", "x"); }, 91},
        {"negative header length", [](LegacyWriter& w) { w.Out().I32(2).I32(-100); }, 62},
        {"huge block", [](LegacyWriter& w) { w.Section(-4).Out().I16(1).I32(0x7fffffff); }, 62},
        {"huge field name", [](LegacyWriter& w) { w.Section(-1).Out().I32(0x7ffffff0); }, 62},
        {"text for a number", [](LegacyWriter& w) { w.Embedded(1, {1}).Section(-3).TextField("Width", "wide"); }, 13},
        {"unreadable image", [](LegacyWriter& w) { w.Embedded(1, {1}).Section(-3).TextField("Code", "x"); }, 5},
    };
    for (const Case& c : cases) {
        host.errors.clear();
        host.defaultAttributes.reset();
        // Only the unreadable image runs with a host that has no attributes to give; the other
        // cases get empty ones, so that a failing image cannot be the source of their error.
        if (std::string(c.what) != "unreadable image") host.defaultAttributes = ImageAttributes{};
        LegacyWriter w;
        // The negative length is itself part of a header, so that case writes its own.
        if (std::string(c.what) != "negative header length") w.HeaderForm1("", "N");
        c.body(w);
        clsImages list;
        Read(w);
        ASSERT_EQ(host.errors.size(), 1u) << c.what;
        EXPECT_EQ(host.errors[0].number, c.error) << c.what;
    }
}

TEST_F(LegacyReader, NotALegacyFile) {
    path = dir / "x.orv";
    Touch(path, "ORV");
    clsIOOld(host).ReadExam(FromUtf8(path), patient, &exam, &images);
    // A file that is not in the format at all is reported as a message, where the broken files
    // above are recorded as errors.
    EXPECT_EQ(host.messages, std::vector<int32_t>{2072});
}

}  // namespace
}  // namespace orvoview::test
