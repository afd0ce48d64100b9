// Damaged CDs, each written with the fixture writers and given to the built
// program as a user gives it a CD: it reports the damage in its own words,
// lists what is sound, never crashes, and reads and writes nothing outside
// the CD and its work folder (strace on the program; inotify on the windows
// driven in this process to open an exam).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>

#include "e2e_support.h"
#include "E2eWindows.h"
#include "orvoview/cd/ImageRoot.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/exam/ExamWindowReports.h"
#include "support/FullFolder.h"
#include "tools/fixtures/HostileFiles.h"
#include "tools/fixtures/SmallFiles.h"

namespace e2e {
namespace {

std::string Box(int id) { return kTitle + "|" + Text(id); }
std::string ErrorBox(const std::string& text, int number, const std::string& description) {
    return "Error|" + (text.empty() ? "" : text + "\\n") + std::to_string(number) + ": " + description;
}
const std::string kPastEnd = "Input past end of file";  // the runtime's text of error 62

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
}

std::vector<std::string> FilesUnder(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code missing;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, missing);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.push_back(it->path().string());
    return files;
}

class DamagedCd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProgramBuilt()) GTEST_SKIP() << "orvoview is not built";
        if (!ServersRegistered()) GTEST_SKIP() << "Kivra is not built";
        f = std::make_unique<RunFolders>(Scratch() / ::testing::UnitTest::GetInstance()->current_test_info()->name());
        cd = f->cd.string();
    }

    // The program on the CD: it ends by itself with 0, no sanitizer report,
    // nothing touched outside; returns its message boxes. File access is
    // checked twice: strace's record of the program's calls (when strace is
    // installed) and an inotify watch on the decoys, the working folder and
    // the CD's folders.
    // indexName: the index the trace must see read ("" when none is read).
    std::vector<std::string> RunAndCheck(const std::string& indexName = "view.ini") {
        Watch watch;
        watch.AddTree(f->outside, IN_ALL_EVENTS);
        watch.Add(f->cwd, IN_ALL_EVENTS);
        watch.AddTree(f->cd, Watch::kChanges);
        ProgramRun run = RunProgram(*f);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_FALSE(SanitizerReport(run.output)) << run.output;
        EXPECT_EQ(watch.Events(), std::vector<std::string>{});
        if (run.traced && !indexName.empty()) {
            // The trace sees the program read the CD's index.
            EXPECT_TRUE(std::any_of(run.access.begin(), run.access.end(), [&](const FileAccess& a) {
                return !a.paths.empty() && a.paths[0] == (f->cd / indexName).string();
            })) << "the trace misses the index";
            const std::vector<std::string> faults = AccessFaults(run, *f);
            EXPECT_TRUE(faults.empty()) << Joined(faults);
        }
        log = run.log;
        return run.messages;
    }
    std::string Path(const std::string& name) const { return (f->cd / name).string(); }
    // What the exam openings unpacked and made in the work folder (the log aside).
    std::vector<std::string> UnpackedFiles() const {
        std::vector<std::string> files;
        for (const std::string& file : FilesUnder(f->work()))
            if (file.find("/exam.") != std::string::npos || file.find("/image/") != std::string::npos)
                files.push_back(file);
        return files;
    }

    std::unique_ptr<RunFolders> f;
    std::string cd, log;
};

// ------------------------------------------------------------ wrong CRC

TEST_F(DamagedCd, AnExamWhoseCrcDiffersIsLeftOutSilently) {
    std::vector<fx::IndexEntry> entries;
    entries.push_back(WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 2}));
    fx::IndexEntry wrong = WriteExam(cd, {"exam2.orv", "EXAM2", "P2", "E-2", 2});
    wrong.Crc = std::to_string(std::stoll(wrong.Crc) ^ 1);
    entries.push_back(wrong);
    // A byte changed after the index was written: the CRC no longer matches.
    fx::IndexEntry changed = WriteExam(cd, {"exam3.orv", "EXAM3", "P3", "E-3", 2});
    {
        std::fstream file(Path("exam3.orv"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(40);
        file.put('#');
    }
    entries.push_back(changed);
    fx::IndexEntry absent;  // named by the index, not on the CD
    absent.FileName = "exam4.orv";
    absent.Crc = "12345";
    entries.push_back(absent);
    entries.push_back(WriteExam(cd, {"exam5.orv", "EXAM5", "P5", "E-5", 2}));
    WriteIndex(cd, entries);

    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{Path("exam1.orv"), Path("exam5.orv")}));
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{});
}

TEST_F(DamagedCd, ACdWhoseEveryCrcDiffersSaysItHasNoExams) {
    fx::IndexEntry wrong = WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
    wrong.Crc = "0";
    WriteIndex(cd, {wrong});
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{Box(4693)});
    Windows w(f->cd, f->tmp, f->cwd);
    EXPECT_EQ(w.Rows(), std::vector<std::string>{});
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{Box(4693)});
}

TEST_F(DamagedCd, AnEntryOfCrcZeroForAMissingFileGoesToTheReaderWhichReportsIt) {
    // A missing file counts as CRC 0, so an entry whose CRC is 0 passes the check.
    fx::IndexEntry missing;
    missing.FileName = "gone.orv";
    missing.Crc = "0";
    WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1}), missing});
    const std::vector<std::string> shown = RunAndCheck();
    ASSERT_EQ(shown.size(), 1u) << Joined(shown);
    // The box says which file.
    EXPECT_TRUE(std::regex_match(shown[0], std::regex("Error\\|" + Path("gone.orv") + "\\\\n53: .+"))) << shown[0];
    Windows w(f->cd, f->tmp, f->cwd);
    EXPECT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    EXPECT_EQ(w.messages.shown, shown);
}

// ------------------------------------------------------ truncated exam files

TEST_F(DamagedCd, TruncatedExamFilesShowWhatWasReadBeforeTheCut) {
    std::vector<fx::IndexEntry> entries;
    entries.push_back(WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 2}));
    // Cut inside the third image's name: two images were whole.
    fx::OrvWriter cut = ExamRecords(cd, {"exam2.orv", "EXAM2", "P2", "E-2", 2});
    cut.ImageHeader({}).Out().I32(10000).I32(40).Raw("EXAM2\\CT0");
    cut.Save(Path("exam2.orv"));
    entries.push_back(EntryFor(cd, "exam2.orv"));
    // Cut inside the patient record: the list cannot read its row.
    fx::OrvWriter head = ExamRecords(cd, {"exam3.orv", "EXAM3", "P3", "E-3", 1});
    fx::Bytes bytes(head.Data().begin(), head.Data().begin() + 40);
    fx::WriteFile(Path("exam3.orv"), bytes);
    entries.push_back(EntryFor(cd, "exam3.orv"));
    // Nothing but the signature.
    fx::WriteFile(Path("exam4.orv"), std::string("PELKORVA"));
    entries.push_back(EntryFor(cd, "exam4.orv"));
    WriteIndex(cd, entries);

    // One box for the list, naming the first broken file; each error is logged with its file.
    const std::vector<std::string> listErrors{ErrorBox(Path("exam3.orv"), 62, kPastEnd)};
    EXPECT_EQ(RunAndCheck(), listErrors);
    EXPECT_EQ(std::regex_search(log, std::regex("\t62: " + kPastEnd)), true) << log;
    EXPECT_NE(log.find(Path("exam4.orv") + "\t62: "), std::string::npos) << log;

    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows(), (std::vector<std::string>{Path("exam1.orv"), Path("exam2.orv")}));
    EXPECT_EQ(w.messages.shown, listErrors);
    w.messages.shown.clear();
    orvoview::frmExam& exam = w.Open(2);
    EXPECT_EQ(orvo::forms::ToUtf8(exam.CurrentPath()), Path("exam2.orv"));
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{ErrorBox(Path("exam2.orv"), 62, kPastEnd)});
    EXPECT_EQ(exam.mImages().Count(), 2);
    EXPECT_EQ(exam.VAlbum1->ImagesCollection()->Count(), 2);
    EXPECT_EQ(orvo::forms::ToUtf8(exam.txtData(1).Text()), "E-2");
}

// ------------------------------------------- lying counts and lengths

TEST_F(DamagedCd, LyingLengthsEndTheReadingWithAMessageAndKeepTheImagesBefore) {
    struct Case {
        std::string name;
        std::function<void(fx::ByteWriter&)> lie;
        int number;
        std::string description;
    } cases[] = {
        {"a long string longer than the file", [](fx::ByteWriter& o) { o.I32(10000).I32(0x7FFFFFF0).Raw("abc"); }, 62,
         kPastEnd},
        {"a negative block length", [](fx::ByteWriter& o) { o.I32(6).I16(0).I32(-5).I32(-1); }, 5,
         "Invalid procedure call or argument"},
        {"a block length beyond the file", [](fx::ByteWriter& o) { o.I32(30002).I32(1 << 30).Raw("x").I32(-1); }, 62,
         kPastEnd},
        {"an embedded image longer than the file",
         [](fx::ByteWriter& o) { o.I32(4).I32(1).I32(1 << 30).Raw(std::string(100, 'j')); }, 62, kPastEnd},
        {"a record string longer than the rest", [](fx::ByteWriter& o) { o.I32(12).I32(1).I16(0xFFFF).Raw("ab"); }, 62,
         kPastEnd},
        {"an overlay byte count beyond the file",
         [](fx::ByteWriter& o) {
             o.I32(3).I32(0).I32(3).I32(1).RecordString("").RecordString("").I16(0).I16(4).I32(1).I32(400).I32(40);
             o.RecordString("lie").RecordString("").I16(8209).I16(1).I32(0x40000000).I32(0).Raw("xyz");
         },
         62, kPastEnd},
        {"a tag the format does not know", [](fx::ByteWriter& o) { o.I32(7).I32(0).I32(-1); }, 0, ""},
    };
    std::vector<fx::IndexEntry> entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i + 1);
        fx::OrvWriter w = ExamRecords(cd, {"lie" + n + ".orv", "LIE" + n, "P" + n, "E-" + n, 2});
        cases[i].lie(w.Out());
        w.Save(Path("lie" + n + ".orv"));
        fx::IndexEntry e = EntryFor(cd, "lie" + n + ".orv");
        e.ImageNo = 2;
        entries.push_back(e);
    }
    // The index's counts lie too: more images than there are, and a count that is no number.
    entries[0].ImageNo = 1000000;
    std::string ini = fx::IndexText(entries);
    ini = std::regex_replace(ini, std::regex("ImageNo=2\r\n"), "ImageNo=many\r\n",
                             std::regex_constants::format_first_only);
    ini = std::regex_replace(ini, std::regex("OrvoFileNo=\\d+"), "OrvoFileNo=4000000");
    ASSERT_TRUE(fx::WriteIndex(cd + "/view.ini", ini));

    // The lies are past the patient and exam records: every exam has its row.
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows().size(), std::size(cases));
    Watch watch;
    watch.AddTree(f->cd, Watch::kChanges);
    watch.Add(f->outside, IN_ALL_EVENTS);
    watch.Add(f->cwd, IN_ALL_EVENTS);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        w.messages.shown.clear();
        orvoview::frmExam& exam = w.Open(long(i + 1));
        EXPECT_EQ(orvo::forms::ToUtf8(exam.CurrentPath()), w.Rows()[i]);
        // The box names the exam file.
        const std::string expected = cases[i].number ? ErrorBox(w.Rows()[i], cases[i].number, cases[i].description)
                                                     : kTitle + "|" + w.Rows()[i] + "\\n" + Text(2072);
        EXPECT_EQ(w.messages.shown, std::vector<std::string>{expected});
        EXPECT_EQ(exam.mImages().Count(), 2);
        EXPECT_EQ(exam.VAlbum1->ImagesCollection()->Count(), 2);
        // No half-written image is left in the work folder (these exams' images are all on the CD).
        EXPECT_EQ(UnpackedFiles(), std::vector<std::string>{});
    }
    EXPECT_EQ(watch.Events(), std::vector<std::string>{});
}

TEST_F(DamagedCd, AHeaderLengthThatLiesLosesThatRowOnly) {
    std::vector<fx::IndexEntry> entries;
    entries.push_back(WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1}));
    fx::ByteWriter lie;
    lie.Raw("PELKORVA").I32(3).I32(0x7FFFFFFF).Raw("OrvoCD");
    fx::WriteFile(Path("exam2.orv"), lie.Data());
    entries.push_back(EntryFor(cd, "exam2.orv"));
    WriteIndex(cd, entries);
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{ErrorBox(Path("exam2.orv"), 62, kPastEnd)});
    Windows w(f->cd, f->tmp, f->cwd);
    EXPECT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
}

// ------------------------------------------------------------ missing image

TEST_F(DamagedCd, AMissingImageIsLeftOutAndAMissingThumbnailIsMadeInTheWorkFolder) {
    WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 4})});
    std::filesystem::remove(f->cd / "EXAM1/CT0002.dcm");
    std::filesystem::remove(f->cd / "EXAM1/THUMB/MCT0003.JPG");

    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    Watch watch;
    watch.AddTree(f->cd, Watch::kChanges);
    watch.Add(f->cwd, IN_ALL_EVENTS);
    orvoview::frmExam& exam = w.Open(1);
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{});
    ASSERT_EQ(exam.mImages().Count(), 3);
    EXPECT_EQ(exam.VAlbum1->ImagesCollection()->Count(), 3);
    std::vector<std::string> files, thumbs;
    for (int i = 1; i <= 3; ++i) {
        files.push_back(orvo::forms::ToUtf8(exam.mImages().Item(i)->FileName));
        thumbs.push_back(orvo::forms::ToUtf8(exam.mImages().Item(i)->Thumbnail));
        EXPECT_NE(exam.mImages().Item(i)->Dib, 0u) << i;
    }
    EXPECT_EQ(files,
              (std::vector<std::string>{Path("EXAM1/CT0001.dcm"), Path("EXAM1/CT0003.dcm"), Path("EXAM1/CT0004.dcm")}));
    EXPECT_EQ(thumbs[0], Path("EXAM1/THUMB/MCT0001.JPG"));
    EXPECT_EQ(thumbs[2], Path("EXAM1/THUMB/MCT0004.JPG"));
    // The thumbnail made on the fly is a JPEG in the work folder.
    EXPECT_EQ(thumbs[1].rfind(f->work().string() + "/", 0), 0u) << thumbs[1];
    EXPECT_EQ(ReadAll(thumbs[1]).substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(watch.Events(), std::vector<std::string>{});
}

// ------------------------------------------------------------ an image that is no file

// An image that is a FIFO or a folder is told once, in the opening's one
// box, and passed over as a missing one is: the exam's other images show.
TEST_F(DamagedCd, AnImageThatIsNoFileIsToldAndTheOthersShown) {
    WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 4})});
    std::filesystem::remove(f->cd / "EXAM1/CT0001.dcm");
    ASSERT_TRUE(fx::MakeFifo(Path("EXAM1/CT0001.dcm")));
    std::filesystem::remove(f->cd / "EXAM1/CT0003.dcm");
    std::filesystem::create_directory(f->cd / "EXAM1/CT0003.dcm");

    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    orvoview::frmExam& exam = w.Open(1);
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{
                                    ErrorBox(Path("EXAM1/CT0001.dcm"), 53, "The image is no regular file of the CD.")});
    ASSERT_EQ(exam.mImages().Count(), 2);
    EXPECT_EQ(exam.VAlbum1->ImagesCollection()->Count(), 2);
    EXPECT_EQ(orvo::forms::ToUtf8(exam.lblNoOfImage->Caption()), "2");
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(orvo::forms::ToUtf8(exam.mImages().Item(i)->FileName),
                  Path("EXAM1/CT000" + std::to_string(2 * i) + ".dcm"));
        EXPECT_NE(exam.mImages().Item(i)->Dib, 0u) << i;
    }
    const std::string logged = ReadAll(f->work() / "orvo.log");
    for (const char* name : {"EXAM1/CT0001.dcm", "EXAM1/CT0003.dcm"})
        EXPECT_NE(logged.find(Path(name) + "\t53: The image is no regular file of the CD."), std::string::npos)
            << logged;
}

// ------------------------------------------------------------ the work folder

// An opening that cannot have an unpack folder of its own (the disk of the
// work folder full or read-only, stood in for: no folder refuses root) says
// so once, blames no CD, reads nothing and writes nothing; the next opening
// of the exam reads it.
TEST_F(DamagedCd, AnExamWhoseUnpackFolderCannotBeMadeIsNotReadAndOpensLater) {
    WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 2})});
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    struct MakeAgain {
        ~MakeAgain() { orvoview::UnpackFolder::FailMakeForTesting(0); }
    } makeAgain;
    orvoview::UnpackFolder::FailMakeForTesting(EROFS);
    Watch watch;
    watch.AddTree(f->cd, Watch::kChanges);
    watch.Add(f->cwd, IN_ALL_EVENTS);
    orvoview::frmExam& exam = w.Open(1);
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{kTitle + "|" +
                                                         orvo::forms::ToUtf8(orvoview::WorkFolderMessage(
                                                             orvo::forms::FromUtf8(f->work().string() + "/"), EROFS))});
    EXPECT_EQ(exam.mImages().Count(), 0);
    EXPECT_EQ(orvo::forms::ToUtf8(exam.CurrentPath()), "");
    EXPECT_FALSE(exam.pbMainTool2(5).Enabled());
    EXPECT_EQ(UnpackedFiles(), std::vector<std::string>{});
    EXPECT_EQ(watch.Events(), std::vector<std::string>{});

    orvoview::UnpackFolder::FailMakeForTesting(0);
    w.messages.shown.clear();
    w.Open(1);
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{});
    EXPECT_EQ(orvo::forms::ToUtf8(exam.CurrentPath()), Path("exam1.orv"));
    EXPECT_EQ(exam.mImages().Count(), 2);
}

// ------------------------------------------------------------ custom reports

// An index of some 8 MiB, one exam's section all custom reports (more than
// 50,000 of them, under a count of two billion): the exam window lists the
// first ones, as many as it lists at most. (The largest index read, 64 MiB,
// takes this as long; here the start is kept short for a busy machine.)
TEST_F(DamagedCd, AnIndexOfThousandsOfCustomReportsListsTheFirstOnes) {
    const fx::IndexEntry e = WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
    const size_t text = 4u << 20;  // two letters a byte in the index file
    ASSERT_TRUE(fx::WriteIndex(cd + "/view.ini", fx::ManyReportsIndexText(e.FileName, e.Crc, text)));
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    const auto start = std::chrono::steady_clock::now();
    orvoview::frmExam& exam = w.Open(1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figure   ] exam window on an index of %.1f MiB of custom reports: %.2f s\n",
                double(std::filesystem::file_size(cd + "/view.ini")) / (1 << 20), seconds);
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{});
    EXPECT_EQ(orvo::forms::ToUtf8(exam.Exam().CustomReportIndex), std::to_string(orvoview::kMostCustomReports));
    EXPECT_EQ(exam.mnuCR.Indexes().size(), size_t(orvoview::kMostCustomReports));
    const int last = orvoview::kMostCustomReports;
    EXPECT_EQ(orvo::forms::ToUtf8(exam.mnuCR(last - 1).Caption()), "Report " + std::to_string(last));
    EXPECT_EQ(orvo::forms::ToUtf8(exam.mnuCR(last - 1).Tag()), "r" + std::to_string(last) + ".pdf");
}

// ------------------------------------------------------------ unreadable index

TEST_F(DamagedCd, AnUnreadableIndexIsReportedAsMediaNotCompatible) {
    struct Case {
        std::string name;
        std::function<void(const std::string&)> write;
        int number;  // 0: any error number
        std::string description;
    } cases[] = {
        {"plain text", [](const std::string& p) { fx::WriteFile(p, std::string("[Options]\r\nOrvoFileNo=1\r\n")); }, 62,
         kPastEnd},
        {"an empty file", [](const std::string& p) { fx::WriteFile(p, std::string()); }, 62, kPastEnd},
        {"a negative record length",
         [](const std::string& p) { fx::WriteFile(p, fx::ByteWriter().I32(-4).Raw("abcd").Data()); }, 0, ""},
        {"letters that are no cipher",
         [](const std::string& p) { fx::WriteFile(p, fx::ByteWriter().I32(4).Raw("zzzz").Data()); }, 0, ""},
        {"a record cut short",
         [](const std::string& p) {
             std::string whole = fx::IndexFileBytes("[Options]\r\nOrvoFileNo=0\r\n");
             fx::WriteFile(p, whole.substr(0, whole.size() / 2));
         },
         62, kPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(f->cd);
        std::filesystem::create_directories(f->cd);
        WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
        c.write(cd + "/view.ini");
        const std::vector<std::string> shown = RunAndCheck();
        ASSERT_EQ(shown.size(), 2u) << Joined(shown);
        if (c.number) EXPECT_EQ(shown[0], ErrorBox(Text(6030), c.number, c.description));
        else
            EXPECT_TRUE(std::regex_match(shown[0], std::regex("Error\\|" + Text(6030) + "\\\\n-?\\d+: .+")))
                << shown[0];
        EXPECT_EQ(shown[1], Box(6031));
        EXPECT_NE(log.find("\t" + Text(6030) + "\t"), std::string::npos) << log;
        Windows w(f->cd, f->tmp, f->cwd);
        EXPECT_EQ(w.Rows(), std::vector<std::string>{});
        EXPECT_EQ(w.messages.shown, shown);
    }
}

TEST_F(DamagedCd, AnIndexWhoseNumbersAreNoNumbersStopsWithAnError) {
    fx::IndexEntry e = WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
    e.Crc = "twelve";
    WriteIndex(cd, {e});
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{ErrorBox("Error", 13, "Type mismatch")});
    Windows w(f->cd, f->tmp, f->cwd);
    EXPECT_EQ(w.Rows(), std::vector<std::string>{});
}

// ------------------------------------------- paths that try to leave the CD

TEST_F(DamagedCd, PathsThatLeaveTheCdAreNeverFollowed) {
    namespace fs = std::filesystem;
    // Decoys outside the CD that pass every check but the path's.
    const std::string out = f->outside.string();
    fx::WriteFile(out + "/secret.orv", ExamRecords(out, {"secret.orv", "SECRET", "SECRET", "E-S", 1}).End().Data());
    fs::copy_file(out + "/SECRET/CT0001.dcm", out + "/secret.dcm");
    fx::WriteFile(out + "/secret.pdf", fx::OnePagePdf("secret"));
    fx::WriteFile(out + "/secret.wav", fx::SilentWav(10));
    fs::create_symlink(out + "/secret.orv", f->cd / "link.orv");
    fs::create_directory_symlink(f->outside, f->cd / "LINKDIR");
    std::vector<fx::IndexEntry> entries;
    entries.push_back(WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1}));
    for (const std::string& name : std::vector<std::string>{
             "..\\outside\\secret.orv", "../outside/secret.orv", out + "/secret.orv", "C:\\secret.orv",
             "\\\\server\\share\\secret.orv", "link.orv", "LINKDIR\\secret.orv"}) {
        fx::IndexEntry e;
        e.FileName = name;
        e.Crc = fx::IndexCrcText(out + "/secret.orv");
        entries.push_back(e);
    }
    // A sound exam whose images, sound report, multimedia and reports point out of the CD.
    fs::create_directories(f->cd / "EXAM2");
    fs::create_symlink(out + "/secret.dcm", f->cd / "EXAM2/evil.dcm");
    fx::OrvWriter w = ExamRecords(cd, {"exam2.orv", "EXAM2", "P2", "E-2", 2});
    for (const std::string& name :
         std::vector<std::string>{"..\\outside\\secret.dcm", "EXAM2\\..\\..\\outside\\secret.dcm", out + "/secret.dcm",
                                  "C:\\outside\\secret.dcm", "EXAM2\\evil.dcm", "LINKDIR\\secret.dcm"})
        w.ImageHeader({}).ReferencedImage(name);
    w.SoundReport("..\\outside\\secret.wav").Multimedia(1, "clip", "wav\\..\\..\\..\\..\\outside\\secret");
    w.End().Save(Path("exam2.orv"));
    fx::IndexEntry e2 = EntryFor(cd, "exam2.orv");
    e2.PdfName = "..\\outside\\secret.pdf";
    e2.PdfCrc = fx::IndexCrcText(out + "/secret.pdf");
    e2.Reports = {{"Secret", "..\\..\\..\\outside\\secret.pdf"}};
    entries.push_back(e2);
    WriteIndex(cd, entries);

    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows win(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(win.Rows(), (std::vector<std::string>{Path("exam1.orv"), Path("exam2.orv")}));
    Watch watch;
    watch.Add(f->outside, IN_ALL_EVENTS);
    watch.Add(f->outside / "SECRET", IN_ALL_EVENTS);
    watch.Add(f->cwd, IN_ALL_EVENTS);
    watch.AddTree(f->cd, Watch::kChanges);
    orvoview::frmExam& exam = win.Open(2);
    EXPECT_EQ(win.messages.shown, std::vector<std::string>{});
    // Each image left out is logged by name.
    EXPECT_NE(ReadAll(f->work() / "orvo.log").find("evil.dcm"), std::string::npos);
    ASSERT_EQ(exam.mImages().Count(), 2);
    for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(orvo::forms::ToUtf8(exam.mImages().Item(i)->FileName),
                  Path("EXAM2/CT000" + std::to_string(i) + ".dcm"));
    EXPECT_EQ(exam.Exam().SoundResultFileName, u"");
    EXPECT_EQ(exam.Multimedia().Count(), 0);
    EXPECT_FALSE(exam.pbMainTool(2).Enabled());  // the report
    exam.ToolCommand(0, 0);                      // the custom report's button: nothing outside opens
    Settle();
    EXPECT_EQ(watch.Events(), std::vector<std::string>{});
}

// ------------------------------------------------------------ hostile CDs

// What nothing on a CD may do: hang the start, flood it with boxes, or leave
// files behind. Each CD: the program comes up and ends by itself, its log
// names what it left out, and the work folder keeps nothing of the run but
// the log.
TEST_F(DamagedCd, AHostileCdNeitherHangsNorFloodsTheProgram) {
    namespace fs = std::filesystem;
    struct Case {
        std::string name;
        std::function<void(const std::string& cd)> write;
        std::vector<std::string> rows;   // exam files listed, under the CD
        size_t boxes;                    // boxes shown at the start
        std::string logged;              // a text the log must hold
        std::string index = "view.ini";  // the index as the CD names it
    } cases[] = {
        {"a FIFO the index names",
         [](const std::string& cd) {
             fx::IndexEntry fifo, fifo2;
             fifo.FileName = "fifo.orv";
             fifo.Crc = "0";
             fifo2.FileName = "fifo2.orv";
             fifo2.Crc = "77";
             ASSERT_TRUE(fx::MakeFifo(cd + "/fifo.orv"));
             ASSERT_TRUE(fx::MakeFifo(cd + "/fifo2.orv"));
             WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1}), fifo, fifo2});
         },
         {"exam1.orv"},
         1,
         "fifo2.orv"},
        {"an index that is a link to /dev/zero",
         [](const std::string& cd) {
             WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
             ASSERT_TRUE(fx::LinkToDevZero(cd + "/view.ini"));
         },
         // No index is found: the CD is asked for, and the log says why.
         {},
         1,
         "view.ini",
         ""},
        {"an index that is a link to a file outside the CD",
         [](const std::string& cd) {
             // An edited copy outside that lists the exam three times; it is never opened.
             const fx::IndexEntry e = WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
             const std::string out = (fs::path(cd).parent_path() / "outside").string();
             WriteIndex(out, {e, e, e});
             fs::create_symlink(out + "/view.ini", cd + "/view.ini");
         },
         // No index is found: the CD is asked for, and the log says why.
         {},
         1,
         "/view.ini\t52: The name leaves the CD folder.",
         ""},
        {"an exam file of 3 GB",
         [](const std::string& cd) {
             ASSERT_TRUE(fx::SparseFile(cd + "/big.orv", 3ull << 30, "PELKORVA"));
             fx::IndexEntry big;
             big.FileName = "big.orv";
             big.Crc = "0";
             WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1}), big});
         },
         {"exam1.orv"},
         0,
         "big.orv"},
        {"an index in capitals",
         [](const std::string& cd) {
             WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1})});
             fs::rename(cd + "/view.ini", cd + "/VIEW.INI");
         },
         {"exam1.orv"},
         0,
         "",
         "VIEW.INI"},
        {"100,000 index entries",
         [](const std::string& cd) {
             const fx::IndexEntry e = WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
             ASSERT_TRUE(fx::WriteIndex(cd + "/view.ini", fx::ManyEntriesIndexText(100000, e.FileName, e.Crc, 1)));
         },
         {"exam1.orv"},
         0,
         "99979 more entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(f->cd);
        fs::create_directories(f->cd);
        fs::remove_all(f->work());
        c.write(cd);
        const std::vector<std::string> shown = RunAndCheck(c.index);
        EXPECT_EQ(shown.size(), c.boxes) << Joined(shown);
        if (!c.logged.empty()) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        // Nothing of the run stays in the work folder but its log.
        std::vector<std::string> left;
        for (const std::string& file : FilesUnder(f->work()))
            if (fs::path(file).filename().string().rfind("orvo.log", 0) != 0) left.push_back(file);
        EXPECT_EQ(left, std::vector<std::string>{});
        Windows w(f->cd, f->tmp, f->cwd);
        std::vector<std::string> rows;
        for (const std::string& r : c.rows) rows.push_back(Path(r));
        EXPECT_EQ(w.Rows(), rows);
    }
}

// Images that do not decode and have no thumbnail on the CD: the album shows
// the no-picture image for each and the opening shows one box, naming a file;
// every failure is in the log.
TEST_F(DamagedCd, UndecodableImagesShowOneBoxForTheOpening) {
    fx::OrvWriter w = ExamRecords(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "BAD\\junk" + std::to_string(i) + ".dcm";
        std::filesystem::create_directories(f->cd / "BAD");
        fx::WriteFile(Path("BAD/junk" + std::to_string(i) + ".dcm"), std::string(300 + i, char('A' + i)));
        w.ImageHeader({}).ReferencedImage(name);
    }
    w.End().Save(Path("exam1.orv"));
    WriteIndex(cd, {EntryFor(cd, "exam1.orv")});
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows win(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(win.Rows(), std::vector<std::string>{Path("exam1.orv")});
    orvoview::frmExam& exam = win.Open(1);
    ASSERT_EQ(win.messages.shown.size(), 1u) << Joined(win.messages.shown);
    EXPECT_NE(win.messages.shown[0].find(Path("BAD/junk")), std::string::npos) << win.messages.shown[0];
    EXPECT_EQ(exam.mImages().Count(), 5);
    EXPECT_EQ(exam.VAlbum1->ImagesCollection()->Count(), 5);
    const std::string logged = ReadAll(f->work() / "orvo.log");
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(logged.find(Path("BAD/junk" + std::to_string(i) + ".dcm")), std::string::npos) << i;
}

// ------------------------------------------------------------ the work folder

// The work folder's disk is full, or read-only, while the CD is sound: the
// program says so once, naming the work folder and never the CD, lists and
// opens what it can, and leaves nothing behind. (A small tmpfs stands for
// the disk; where this system cannot mount one the tests skip.)
class WorkFolderDisk : public DamagedCd {
protected:
    void SetUp() override {
        DamagedCd::SetUp();
        if (IsSkipped()) return;
        disk = std::make_unique<orvo_test::SmallDisk>(f->tmp, 1 << 20);
        if (!disk->Mounted()) GTEST_SKIP() << disk->Why();
    }
    void TearDown() override { disk.reset(); }
    std::string Told(int error) const {
        return kTitle + "|" +
               orvo::forms::ToUtf8(orvoview::WorkFolderMessage(orvo::forms::FromUtf8(f->work().string() + "/"), error));
    }
    // What a run left in the work folder, its log aside.
    std::vector<std::string> Left() const {
        std::vector<std::string> left;
        for (const std::string& file : FilesUnder(f->work()))
            if (fs::path(file).filename().string().rfind("orvo.log", 0) != 0) left.push_back(file);
        return left;
    }
    std::unique_ptr<orvo_test::SmallDisk> disk;
};

TEST_F(WorkFolderDisk, AFullWorkFolderAtStartIsSaidOnceAndTheCdStillListsAndOpens) {
    WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 2})});
    fs::create_directories(f->work());
    ASSERT_TRUE(disk->Fill());
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{Told(ENOSPC)});
    EXPECT_EQ(Left(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{Told(ENOSPC)});
    orvoview::frmExam& exam = w.Open(1);
    EXPECT_EQ(exam.mImages().Count(), 2);
    EXPECT_EQ(w.messages.shown.size(), 1u) << w.messages.shown.back();
}

TEST_F(WorkFolderDisk, EmbeddedImagesThatDoNotFitAreLeftOutWithOneWordOfTheWorkFolder) {
    fx::OrvWriter exam = ExamRecords(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 2});
    for (int i = 0; i < 3; ++i) exam.ImageHeader({}).EmbeddedImage(4, fx::Bytes(200000, uint8_t(i)));
    exam.End().Save(Path("exam1.orv"));
    WriteIndex(cd, {EntryFor(cd, "exam1.orv")});
    ASSERT_TRUE(disk->Fill(40 << 10));
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{});
    Windows w(f->cd, f->tmp, f->cwd);
    ASSERT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    orvoview::frmExam& opened = w.Open(1);
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{Told(ENOSPC)});
    EXPECT_EQ(opened.mImages().Count(), 2);  // the images on the CD
    EXPECT_EQ(UnpackedFiles(), std::vector<std::string>{});
}

TEST_F(WorkFolderDisk, AReadOnlyWorkFolderIsSaidOnce) {
    WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1})});
    fs::create_directories(f->work());
    ASSERT_TRUE(disk->ReadOnly());
    EXPECT_EQ(RunAndCheck(), std::vector<std::string>{Told(EROFS)});
    Windows w(f->cd, f->tmp, f->cwd);
    EXPECT_EQ(w.Rows(), std::vector<std::string>{Path("exam1.orv")});
    EXPECT_EQ(w.messages.shown, std::vector<std::string>{Told(EROFS)});
}

// Where no work folder can be made at all the program cannot run: it says
// so with the folder and the reason, and ends.
TEST_F(WorkFolderDisk, AWorkFolderThatCannotBeMadeEndsTheProgramWithItsReason) {
    WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1})});
    ASSERT_TRUE(disk->ReadOnly());
    const ProgramRun run = RunProgram(*f);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_FALSE(SanitizerReport(run.output)) << run.output;
    const std::string told = Told(EROFS).substr(kTitle.size() + 1);
    EXPECT_EQ(run.messages, std::vector<std::string>{kTitle + "|" + Text(2) + "\\n" + told});
    EXPECT_NE(run.output.find(told), std::string::npos) << run.output;
}

// ------------------------------------------------- files the desktop cannot open

// No program for a PDF or a video on this desktop (no launcher on the path):
// the box names the file, says why and what to install.
TEST_F(DamagedCd, AReportOrVideoTheDesktopCannotOpenSaysWhichFileWhyAndWhatToDo) {
    fx::OrvWriter w = ExamRecords(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
    w.Multimedia(1, "clip", "avi").End().Save(Path("exam1.orv"));
    fs::create_directories(f->cd / "files/mm");
    fx::WriteFile(Path("files/mm/mm1.avi"), fx::RawAvi(8, 8, 2));
    fx::WriteFile(Path("exam1.pdf"), fx::OnePagePdf("report"));
    fx::IndexEntry e = EntryFor(cd, "exam1.orv");
    e.PdfName = "exam1.pdf";
    e.PdfCrc = fx::IndexCrcText(Path("exam1.pdf"));
    WriteIndex(cd, {e});
    Windows win(f->cd, f->tmp, f->cwd);
    orvoview::frmExam& exam = win.Open(1);
    ASSERT_TRUE(exam.pbMainTool(2).Enabled());
    {
        const orvo_test::EnvScope path("PATH", (f->root / "no-programs").string());
        exam.ToolCommand(8, 2);
        exam.LVMultimedia->ListItems()(u"k1").Selected(true);
        exam.LVMultimedia->DblClick();
        Settle();
    }
    const std::string pdf = fs::canonical(Path("exam1.pdf")).string();
    const std::string avi = fs::canonical(Path("files/mm/mm1.avi")).string();
    EXPECT_EQ(win.messages.shown,
              (std::vector<std::string>{
                  kTitle + "|" + Text(6025) + "\\n" + pdf +
                      "\\nNo program to open PDF files was found. Install a PDF reader, then try again.",
                  kTitle + "|" + Text(6036) + "\\n" + avi +
                      "\\nNo program to open video files was found. Install a video player, then try again."}));
}

// ------------------------------------------------------------ the check itself

// On a real trace: with no index on the CD the program looks in the CD
// folder's parent (as it does beside its own folder), and that read
// outside the CD must be seen.
TEST_F(DamagedCd, TheFileAccessCheckSeesAReadBesideTheCd) {
    WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1});
    fx::WriteFile((f->root / "view.ini").string(), std::string("x"));
    const ProgramRun run = RunProgram(*f);
    if (!run.traced) GTEST_SKIP() << "strace is not installed";
    const std::vector<std::string> faults = AccessFaults(run, *f);
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& s) {
        return s.find("beside the CD") != std::string::npos &&
               s.find((f->root / "view.ini").string()) != std::string::npos;
    })) << Joined(faults);
}

}  // namespace
}  // namespace e2e
