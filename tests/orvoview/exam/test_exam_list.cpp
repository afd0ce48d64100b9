// The exam list of a CD folder: the index in both forms, CRC filtering,
// rows through the exam reader, the progress window and the temporary copy.
#include <sys/stat.h>

#include "orvoview/core/CdIndexCipher.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlSettings.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Locale.h"
#include "support/FullFolder.h"
#include "tests/orvoview/exam/exam_list_support.h"
#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/OrvWriter.h"

namespace orvoview::test {
namespace {

namespace fx = orvo::fixtures;

// Builds CD folders in a temporary directory, with exam files and an encoded view.ini made by the
// fixture writers, and runs ExamList over them against a ListHost that records rows, messages,
// errors, busy changes and progress. Exam files have to be written before their index, because an
// index entry carries the CRC text of the finished file. ReadExamList then takes the folder name,
// and the checks compare its return value with what the host recorded. The locale formats are
// shared state outside the fixture, so they are set before a test and reset after it.
class ExamListTest : public CdTest {
protected:
    void SetUp() override {
        CdTest::SetUp();
        cd = dir / "cd";
        std::filesystem::create_directories(cd);
        // Date columns are compared with General Date texts, so the formats are fixed here and do
        // not depend on the machine running the tests.
        orvo::forms::SetUserLocale(orvo::forms::LocaleFormats{});
    }
    void TearDown() override {
        orvo::forms::ResetUserLocale();
        CdTest::TearDown();
    }
    // An exam file of the current format with this patient code; padding
    // grows the file to at least `size` bytes with a skipped record.
    std::string exam(const std::string& name, const std::string& code, size_t size = 0,
                     double birth = fx::OleDate(1970, 5, 17)) {
        fx::OrvPatient p;
        p.Code = code;
        p.Name = "Horvat, Ana";
        p.BirthDate = birth;
        p.SexID = 2;
        fx::OrvExam e;
        e.ExamNumber = "E-" + code;
        e.ExamDate = fx::OleDate(2024, 3, 7, 10, 15, 0);
        e.ExamType = "CT";
        fx::OrvWriter w;
        w.Patient(p).Exam(e);
        // The payload is 12 bytes short of the gap because the tag's own header and the end of the
        // file add those 12 bytes, which brings the file to exactly `size`. The margin of 16 keeps
        // the unsigned subtraction from wrapping: the smallest payload is 5 bytes. With the
        // default size of 0 no padding is written.
        if (size > w.Data().size() + 16) w.BlockTag(10003, fx::Bytes(size - w.Data().size() - 12, 0x5a));
        w.End();
        const std::string path = cd + "/" + name;
        // A non-fatal check, since ASSERT_TRUE needs a function that returns void.
        EXPECT_TRUE(w.Save(path));
        return path;
    }
    // A failed ASSERT_TRUE leaves this helper but not the test that called it. A second call in
    // the same test replaces the earlier view.ini.
    void index(const std::string& text, bool twoRecords = true) {
        ASSERT_TRUE(fx::WriteIndex(cd + "/view.ini", text, twoRecords));
    }
    // The name stored in the index and the path whose CRC is taken are separate, so a test can
    // index a file under other letter case or with backslashes and still give it the right CRC.
    // The file must already be complete on disk.
    static fx::IndexEntry entry(const std::string& file, const std::string& path) {
        fx::IndexEntry e;
        e.FileName = file;
        e.Crc = fx::IndexCrcText(path);
        return e;
    }
    // Column 1 holds the patient code, so the result shows which exams were listed and in what
    // order.
    std::vector<std::string> codes(const ListHost& host) const {
        std::vector<std::string> out;
        for (const ExamRow& r : host.rows) out.push_back(U8(r[1]));
        return out;
    }
    // The trailing slash belongs to the name handed over; mPath is later expected to hold the same
    // text, slash included.
    String folder() const { return FromUtf8(cd + "/"); }

    std::string cd;
};

TEST_F(ExamListTest, BothIndexFormsListTheirExams) {
    for (bool twoRecords : {true, false}) {
        SCOPED_TRACE(twoRecords);
        const std::string a = exam("a.orv", "P1"), b = exam("b.orv", "P2");
        index(fx::IndexText({entry("a.orv", a), entry("b.orv", b)}), twoRecords);
        ListHost host(dir / "img");
        ExamList list(host);
        EXPECT_EQ(list.ReadExamList(folder()), 2);
        EXPECT_EQ(codes(host), (std::vector<std::string>{"P1", "P2"}));
        EXPECT_TRUE(host.messages.empty());
        EXPECT_TRUE(host.errors.empty());
        // Busy goes on once and off once for the whole reading, not once per file.
        EXPECT_EQ(host.busy, (std::vector<bool>{true, false}));
        list.DeleteCopy();
    }
}

TEST_F(ExamListTest, RowColumnsFollowTheRecord) {
    const std::string a = exam("Exam1.orv", "P1");
    // The index spells the name in capitals while the disc has Exam1.orv, so the row appears only
    // if the lookup ignores case, even on a file system that does not.
    index(fx::IndexText({entry("EXAM1.ORV", a)}));
    ListHost host(dir / "img");
    ExamList list(host);
    ASSERT_EQ(list.ReadExamList(folder()), 1);
    const ExamRow& r = host.rows[0];
    EXPECT_EQ(U8(r[0]), a);  // the name as found on the disc, whatever its case in the index
    EXPECT_EQ(U8(r[2]), "Horvat, Ana");
    EXPECT_EQ(U8(r[3]), U8(orvo::forms::FormatDate(orvo::forms::DateSerial(1970, 5, 17), u"General Date")));
    // The exam was written with SexID 2, which the row shows as this letter.
    EXPECT_EQ(U8(r[5]), "f");
    EXPECT_EQ(U8(r[10]), "E-P1");
    EXPECT_EQ(U8(r[11]), U8(orvo::forms::FormatDate(fx::OleDate(2024, 3, 7, 10, 15, 0), u"General Date")));
    EXPECT_EQ(U8(r[12]), "CT");
    EXPECT_TRUE(r[13].empty());
}

// The time of day acts as a switch. 1 January 1956 at 0:01:01 gives "1956", while 2 March 1956 at
// midnight gives the full date. The value 0 counts as no date and gives an empty text, not the OLE
// day zero, 30 December 1899.
TEST_F(ExamListTest, BirthTimeOneMinuteOneSecondShowsTheYearAlone) {
    EXPECT_EQ(U8(BirthDateText(fx::OleDate(1956, 1, 1, 0, 1, 1))), "1956");
    EXPECT_EQ(U8(BirthDateText(fx::OleDate(1956, 3, 2, 0, 0, 0))),
              U8(orvo::forms::FormatDate(orvo::forms::DateSerial(1956, 3, 2), u"General Date")));
    EXPECT_EQ(U8(BirthDateText(0)), "");
}

TEST_F(ExamListTest, EntriesAreTestedInIndexOrderAndGapsSkipped) {
    const std::string a = exam("a.orv", "P1"), c = exam("c.orv", "P3");
    // Orvo2 is missing; Orvo4 lies beyond the count; a file named twice gives two rows.
    index(
        "[Options]\r\nOrvoFileNo=3\r\n[Orvo3]\r\nOrvoName=c.orv\r\n[Orvo1]\r\nOrvoName=a.orv\r\n"
        "[Orvo4]\r\nOrvoName=a.orv\r\n[a.orv]\r\nOrvoCRC=" +
        fx::IndexCrcText(a) + "\r\n[c.orv]\r\nOrvoCRC=" + fx::IndexCrcText(c) + "\r\n");
    ListHost host(dir / "img");
    ExamList list(host);
    // The count of 3 makes the reading try Orvo1, Orvo2 and Orvo3 by number. Orvo1 gives P1, Orvo2
    // has no section and is passed over, and Orvo3 gives P3 although its section stands first in
    // the text.
    EXPECT_EQ(list.ReadExamList(folder()), 2);
    EXPECT_EQ(codes(host), (std::vector<std::string>{"P1", "P3"}));

    index(fx::IndexText({entry("a.orv", a), entry("a.orv", a)}));
    // A fresh host starts with no rows, so the two expected here come from the second index alone.
    ListHost twice(dir / "img");
    ExamList again(twice);
    EXPECT_EQ(again.ReadExamList(folder()), 2);
    EXPECT_EQ(codes(twice), (std::vector<std::string>{"P1", "P1"}));
}

TEST_F(ExamListTest, CrcMismatchesAndEscapingNamesAreDroppedSilently) {
    const std::string a = exam("a.orv", "P1"), b = exam("b.orv", "P2");
    // The name climbs out of the CD folder, so this valid exam lands beside it, where the escaping
    // entry below points.
    exam("../outside.orv", "P9");
    fx::IndexEntry wrong = entry("b.orv", b);
    // Flipping the lowest bit keeps the text a well-formed number that differs from the real CRC,
    // so this tests the comparison and not the number parsing.
    wrong.Crc = std::to_string(fx::IndexCrc(b) ^ 1);
    // The CRC given here is the right one for the file, so it is the name that keeps the entry out
    // of the list.
    fx::IndexEntry escaping = entry("..\\outside.orv", dir / "outside.orv");
    fx::IndexEntry absolute = entry("/etc/passwd", "/etc/passwd");
    index(fx::IndexText({entry("a.orv", a), wrong, escaping, absolute}));
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 1);
    EXPECT_EQ(codes(host), (std::vector<std::string>{"P1"}));
    // One good row is enough for the reading to end without a message, however many entries were
    // dropped.
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.read.size(), 1u);  // the others never reach the reader
}

TEST_F(ExamListTest, ZeroOrMissingCrcReachesTheReaderWhichRejectsWhatItCannotRead) {
    exam("a.orv", "P1");
    Touch(cd + "/junk.orv", "not an exam file");
    // A missing file counts as CRC 0 and goes on to the reader, as does a
    // missing OrvoCRC; only files the reader accepts give rows.
    index(
        "[Options]\r\nOrvoFileNo=3\r\n[Orvo1]\r\nOrvoName=a.orv\r\n[Orvo2]\r\nOrvoName=gone.orv\r\n"
        "[Orvo3]\r\nOrvoName=junk.orv\r\n[junk.orv]\r\nOrvoCRC=0\r\n");
    ListHost host(dir / "img");
    ExamList list(host);
    // Tracing the three entries: a.orv has no OrvoCRC, which stands for 0 and differs from its
    // real CRC; gone.orv compares 0 with 0 and reaches the reader, which gives no row; junk.orv
    // has 0 in the index but a different CRC on disk.
    EXPECT_EQ(list.ReadExamList(folder()), 0);
    EXPECT_EQ(host.read.size(), 1u);  // gone.orv: CRC 0 matches; a.orv's real CRC does not
    // This number goes with a reading that ends with an empty list; a missing file count leads to
    // it as well.
    EXPECT_EQ(host.messages, (std::vector<int32_t>{4693}));
}

TEST_F(ExamListTest, BlockRuleSwitchesAboveOneMebibyte) {
    // 1024 * 1024 is 1048576, so the first file sits exactly on the limit and still counts as
    // small, and the second is one byte over it.
    const std::string small = exam("small.orv", "S", 1048576), big = exam("big.orv", "B", 1048577);
    // The exact sizes matter: if the padding were a byte out, both files could fall on the same
    // side of the limit and the test would prove nothing.
    ASSERT_EQ(std::filesystem::file_size(small), 1048576u);
    ASSERT_EQ(std::filesystem::file_size(big), 1048577u);
    ListHost host(dir / "img");
    // zlib over the whole file and over the blocks, independently of the program.
    EXPECT_EQ(host.crc.CalculateLargeFile(FromUtf8(small), false), fx::IndexCrc(small));
    EXPECT_EQ(host.crc.CalculateLargeFile(FromUtf8(big), false), fx::IndexCrc(big));
    // The same two files then go through a whole reading, where a CRC taken by the wrong rule
    // would drop the row.
    index(fx::IndexText({entry("small.orv", small), entry("big.orv", big)}));
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 2);
}

TEST_F(ExamListTest, CrcAndCountTexts) {
    // Decimal texts must fit a signed 32-bit number, so 2147483648 fails by one. Hexadecimal texts
    // are taken as a 32-bit pattern, so &HFFFFFFFF is -1, but a ninth significant digit is an
    // error and is not cut off. A sign and surrounding spaces are accepted; fractions, exponents
    // and an empty text are not.
    struct Case {
        const char16_t* text;
        std::optional<int32_t> value;  // nullopt: an error
    } cases[] = {{u"0", 0},
                 {u" -17 ", -17},
                 {u"+5", 5},
                 {u"2147483647", INT32_MAX},
                 {u"-2147483648", INT32_MIN},
                 {u"2147483648", {}},
                 {u"&HFFFFFFFF", -1},
                 {u"&h7fffffff", INT32_MAX},
                 {u"&H1FFFFFFFF", {}},
                 {u"&H", {}},
                 {u"12.5", {}},
                 {u"1e3", {}},
                 {u"abc", {}},
                 {u"", {}},
                 {u"&HZZ", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.text));
        int32_t got = 0;
        // Trap runs the lambda and tells whether it finished without an error; after an error
        // `got` says nothing, so the value is compared only where one is expected.
        const bool ok = orvo::forms::Trap([&] { got = IndexWholeNumber(c.text); });
        EXPECT_EQ(ok, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(got, *c.value);
        }
    }
}

TEST_F(ExamListTest, HexCrcIsAccepted) {
    const std::string a = exam("a.orv", "P1");
    char hex[16];
    // The cast prints a negative CRC as its bit pattern, so -1 becomes &HFFFFFFFF and is read back
    // as -1. Eight padded digits, the two-character prefix and the closing zero take 11 of the 16
    // bytes.
    std::snprintf(hex, sizeof hex, "&H%08X", uint32_t(fx::IndexCrc(a)));
    index("[Options]\r\nOrvoFileNo=1\r\n[Orvo1]\r\nOrvoName=a.orv\r\n[a.orv]\r\nOrvoCRC=" + std::string(hex) + "\r\n");
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 1);
}

TEST_F(ExamListTest, BadNumbersStopTheReadingWithError) {
    const std::string a = exam("a.orv", "P1");
    // One bad number per text: a count that is a word, a CRC with a trailing letter, and a CRC far
    // above the 32-bit range.
    for (const char* text :
         {"[Options]\r\nOrvoFileNo=two\r\n[Orvo1]\r\nOrvoName=a.orv\r\n",
          "[Options]\r\nOrvoFileNo=1\r\n[Orvo1]\r\nOrvoName=a.orv\r\n[a.orv]\r\nOrvoCRC=12x\r\n",
          "[Options]\r\nOrvoFileNo=1\r\n[Orvo1]\r\nOrvoName=a.orv\r\n[a.orv]\r\nOrvoCRC=99999999999\r\n"}) {
        SCOPED_TRACE(text);
        index(text);
        ListHost host(dir / "img");
        ExamList list(host);
        EXPECT_EQ(list.ReadExamList(folder()), 0);
        ASSERT_EQ(host.errors.size(), 1u);
        EXPECT_EQ(host.errors[0].text, "Error");
        EXPECT_NE(host.errors[0].number, 0);
        EXPECT_TRUE(host.rows.empty());
        // The error has already been reported, so the message for an empty list does not follow
        // it.
        EXPECT_TRUE(host.messages.empty());
        // The busy state must be lifted on the error path too, or the program would stay busy
        // after a bad index.
        EXPECT_EQ(host.busy.back(), false);
        list.DeleteCopy();
    }
}

TEST_F(ExamListTest, MissingCountMeansNoFiles) {
    // A section for Orvo1 is present, yet without OrvoFileNo the count is 0 and the section is
    // never tried.
    index("[Options]\r\n[Orvo1]\r\nOrvoName=a.orv\r\n");
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 0);
    EXPECT_EQ(host.messages, (std::vector<int32_t>{4693}));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ExamListTest, UnreadableIndexesShowOpenMediaThenNotCompatible) {
    const std::string good = fx::IndexFileBytes("[Options]\r\nOrvoFileNo=0\r\n");
    std::string negative = good;
    // The index starts with a four-byte length, lowest byte first, so byte 3 holds the sign bit.
    negative[3] = char(0x80);  // record 1's length becomes negative
    // The explicit lengths keep the zero bytes, at which a plain C string would end. The literals
    // with "abc" and "AB" are split because a hex escape takes in every hex digit that follows:
    // "\x00abc" would be read as a single escape.
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // nullopt: no index at all
    } cases[] = {{"missing", std::nullopt},
                 {"truncated", good.substr(0, good.size() / 2)},
                 {"three bytes", std::string("\x01\x00\x00", 3)},
                 {"negative length", negative},
                 {"one letter", std::string("\x01\x00\x00\x00q", 5)},
                 {"odd letters", std::string("\x04\x00\x00\x00zzzz", 8)},
                 {"odd count", std::string("\x03\x00\x00\x00"
                                           "abc",
                                           7)},
                 {"capitals", std::string("\x02\x00\x00\x00"
                                          "AB",
                                          6)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left; in the first case there is nothing to remove, which
        // is no error.
        std::filesystem::remove(cd + "/view.ini");
        if (c.bytes) fx::WriteFile(cd + "/view.ini", *c.bytes);
        ListHost host(dir / "img");
        ExamList list(host);
        EXPECT_EQ(list.ReadExamList(folder()), 0);
        ASSERT_EQ(host.errors.size(), 1u);
        EXPECT_EQ(host.errors[0].text, "#6030");
        EXPECT_NE(host.errors[0].number, 0);
        EXPECT_EQ(host.messages, (std::vector<int32_t>{6031}));
        // No earlier reading succeeded, so there is no copy to name. A list that already had one
        // would keep it after such a failure.
        EXPECT_TRUE(list.pIniFile.empty());
        EXPECT_EQ(U8(list.mPath), cd + "/");  // set before the index is read
        EXPECT_TRUE(workFiles().empty());
    }
}

TEST_F(ExamListTest, ProgressOpensForTwoOrMoreFilesAndCancelKeepsWhatWasAdded) {
    const std::string a = exam("a.orv", "P1"), b = exam("b.orv", "P2");
    {
        index(fx::IndexText({entry("a.orv", a)}));
        ListHost host(dir / "img");
        ExamList list(host);
        EXPECT_EQ(list.ReadExamList(folder()), 1);
        // A single file opens no progress window at all.
        EXPECT_TRUE(host.progressMax.empty());
        list.DeleteCopy();
    }
    index(fx::IndexText({entry("a.orv", a), entry("b.orv", b)}));
    {
        ListHost host(dir / "img");
        ExamList list(host);
        EXPECT_EQ(list.ReadExamList(folder()), 2);
        EXPECT_EQ(host.progressMax, (std::vector<int32_t>{2}));
        EXPECT_EQ(host.progressSteps, 2);
        EXPECT_EQ(host.progressClosed, 1);
        list.DeleteCopy();
    }
    {
        ListHost host(dir / "img");
        // The cancel comes after the first of two files: P1 stays in the list and in the return
        // value, P2 gets no row, and the window is still closed exactly once.
        host.cancelAfter = 1;
        ExamList list(host);
        EXPECT_EQ(list.ReadExamList(folder()), 1);
        EXPECT_EQ(codes(host), (std::vector<std::string>{"P1"}));
        EXPECT_EQ(host.progressClosed, 1);
        EXPECT_TRUE(host.messages.empty());
        list.DeleteCopy();
    }
}

TEST_F(ExamListTest, OneCopyAtATimeOwnerOnlyAndNoSpuriousLogLine) {
    const std::string a = exam("a.orv", "P1");
    const std::string text = fx::IndexText({entry("a.orv", a)});
    index(text);
    ListHost host(dir / "img");
    ExamList list(host);
    ASSERT_EQ(list.ReadExamList(folder()), 1);
    const std::string first = U8(list.pIniFile);
    // view.ini on the CD is encoded, whereas the work copy holds the plain text.
    EXPECT_EQ(ReadAll(first), text);  // the index text, nothing before or after
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    // The mask leaves the permission bits alone; 0600 lets the owner read and write and gives
    // group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The first read had no earlier copy to delete: nothing is logged.
    EXPECT_EQ(log().find("DeleteFile"), std::string::npos);

    const std::string other = dir / "cd2";
    std::filesystem::create_directories(other);
    ASSERT_TRUE(fx::WriteIndex(other + "/view.ini", "[Options]\r\nOrvoFileNo=0\r\n"));
    // This index lists no exams, but it can be read, and that is enough for its copy to replace
    // the first one.
    list.ReadExamList(FromUtf8(other + "/"));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(workFiles(), (std::vector<std::string>{U8(list.pIniFile)}));

    // A failing read keeps the copy it had.
    const String kept = list.pIniFile;
    list.ReadExamList(FromUtf8(dir / "nowhere/"));
    EXPECT_EQ(list.pIniFile, kept);
    EXPECT_TRUE(FileExist(kept));
    list.DeleteCopy();
    EXPECT_TRUE(workFiles().empty());
}

// A work folder that cannot take the index copy (a file-size limit fails
// its writes as a full disk does): the CD is sound, so it is listed from the
// index kept in memory, the user is told of the work folder once and of the
// CD nothing, and no half-written copy is left.
TEST_F(ExamListTest, AWorkFolderThatCannotTakeTheIndexCopyStillListsTheCd) {
    const std::string a = exam("a.orv", "P1");
    index(fx::IndexText({entry("a.orv", a)}));
    ListHost host(dir / "img");
    ExamList list(host);
    {
        // Set only after the exam and the index are on disk, since their own writes would hit the
        // limit too. The index text is longer than 16 bytes, so the copy fails part way. The scope
        // lifts the limit before the checks.
        const orvo_test::FileSizeLimit limit(16);
        EXPECT_EQ(list.ReadExamList(folder()), 1);
    }
    EXPECT_EQ(codes(host), (std::vector<std::string>{"P1"}));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(host.messages.empty());
    // EFBIG is the error a write gets when it passes the file-size limit. The list has exactly one
    // element, so the problem is told once.
    EXPECT_EQ(host.workFolderProblems, (std::vector<std::string>{U8(WorkFolderMessage(WorkFolder(), EFBIG))}));
    EXPECT_TRUE(workFiles().empty());
    // The exam window reads the same index through the list's name for it.
    const String copy = list.pIniFile;
    // No such file exists on disk, so the answer comes from memory under the name in pIniFile.
    EXPECT_EQ(U8(IndexString(copy, u"a.orv", u"OrvoCRC", u"0")), entry("a.orv", a).Crc);
    list.DeleteCopy();
    // DeleteCopy also drops the index kept in memory: the name saved above no longer finds any
    // section.
    EXPECT_TRUE(IndexTable(copy)->SectionNames().empty());
}

TEST_F(ExamListTest, IndexKeysComeFromTheSettings) {
    const std::string a = exam("a.orv", "P1");
    ASSERT_TRUE(fx::WriteFile(cd + "/view.ini", fx::IndexFileBytes(fx::IndexText({entry("a.orv", a)}), true, "Other1",
                                                                   "Other2", "OtherMrk")));
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 0);  // the default keys do not read it
    // The file on the CD stays as it is; only the settings change, and a new list then reads what
    // the first one could not.
    SettingsSet(kStoreUser, u"CdIndex", u"Key1", String(u"Other1"));
    SettingsSet(kStoreUser, u"CdIndex", u"Key2", String(u"Other2"));
    SettingsSet(kStoreUser, u"CdIndex", u"Marker", String(u"OtherMrk"));
    ListHost host2(dir / "img");
    ExamList list2(host2);
    EXPECT_EQ(list2.ReadExamList(folder()), 1);
    list.DeleteCopy();
    list2.DeleteCopy();
}

TEST_F(ExamListTest, EmptyImageRootRemovesUnpackedImagesOnly) {
    const std::string root = U8(UnpackRoot());
    // With an empty root the paths below would be relative, and files would be created in the
    // working directory.
    ASSERT_FALSE(root.empty());
    Touch(root + "image/0/1.jpg");
    Touch(root + "image/thumb/0/m1.jpg");
    Touch(root + "keep.txt");
    // The image folder goes with everything nested in it, thumbnails included, while a file beside
    // it in the same root stays.
    EXPECT_TRUE(EmptyImageRoot());
    EXPECT_FALSE(std::filesystem::exists(root + "image"));
    EXPECT_TRUE(std::filesystem::exists(root + "keep.txt"));
}

}  // namespace
}  // namespace orvoview::test
