// What a hostile or damaged CD may hold, through the exam list, the index and
// the exam window's sources: FIFOs and devices never block, files have size
// bounds, names are found in any letter case, an index of 100,000 entries is
// parsed once, and each file left out is named in the log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/cd/CdIndex.h"
#include "orvoview/exam/ExamWindowSources.h"
#include "orvoview/cd/IndexFolder.h"
#include "orvoview/exam/TopTextFile.h"
#include "orvoview/exam/VImageServices.h"
#include "orvoview/exam/clsVImage.h"
#include "tests/orvoview/exam/exam_list_support.h"
#include "tests/orvoview/exam/vimage_support.h"
#include "tools/fixtures/HostileFiles.h"

namespace orvoview::test {
namespace {

namespace fx = orvo::fixtures;
namespace fs = std::filesystem;

class HostileCd : public CdTest {
protected:
    void SetUp() override {
        CdTest::SetUp();
        cd = dir / "cd";
        fs::create_directories(cd);
    }
    std::string exam(const std::string& name, const std::string& code) {
        fx::OrvPatient p;
        p.Code = code;
        fx::OrvWriter w;
        w.Patient(p).Exam(fx::OrvExam{}).End();
        const std::string path = cd + "/" + name;
        EXPECT_TRUE(w.Save(path));
        return path;
    }
    fx::IndexEntry entry(const std::string& name, const std::string& crc) {
        fx::IndexEntry e;
        e.FileName = name;
        e.Crc = crc;
        return e;
    }
    void index(const std::string& text) { ASSERT_TRUE(fx::WriteIndex(cd + "/view.ini", text)); }
    String folder() const { return FromUtf8(cd + "/"); }
    std::string cd;
};

TEST_F(HostileCd, SpecialFilesTheIndexNamesNeverBlockAndAreNotListed) {
    const std::string a = exam("a.orv", "P1");
    ASSERT_TRUE(fx::MakeFifo(cd + "/fifo.orv"));
    ASSERT_TRUE(fx::MakeFifo(cd + "/fifo2.orv"));
    ASSERT_TRUE(fx::LinkToDevZero(cd + "/zero.orv"));
    fs::create_directories(cd + "/folder.orv");
    // CRC 0 is what a missing file has: these reach the reader too.
    index(fx::IndexText({entry("a.orv", fx::IndexCrcText(a)), entry("fifo.orv", "0"), entry("zero.orv", "0"),
                         entry("folder.orv", "0"), entry("fifo2.orv", "12345")}));
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 1);
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(U8(host.rows[0][1]), "P1");
    // The reader was refused the FIFO and the folder (the link leaves the CD
    // and is never resolved); what was left out is logged by name.
    EXPECT_EQ(host.readerHost.errors.size(), 2u);
    EXPECT_NE(log().find("fifo2.orv"), std::string::npos) << log();
    EXPECT_NE(log().find("zero.orv"), std::string::npos) << log();
}

TEST_F(HostileCd, AnIndexThatIsNoFileFailsAtOnceNamingIt) {
    const struct {
        const char* what;
        bool (*make)(const std::string&);
    } cases[] = {
        {"fifo", [](const std::string& p) { return fx::MakeFifo(p); }},
        {"link to /dev/zero", [](const std::string& p) { return fx::LinkToDevZero(p); }},
        {"larger than an index", [](const std::string& p) { return fx::SparseFile(p, kIndexMaxBytes + 1); }},
    };
    for (const auto& c : cases) {
        fs::remove(cd + "/view.ini");
        ASSERT_TRUE(c.make(cd + "/view.ini")) << c.what;
        ListHost host(dir / "img");
        ExamList list(host);
        EXPECT_FALSE(list.DecipherIndex(folder())) << c.what;
        ASSERT_EQ(host.errors.size(), 1u) << c.what;
        EXPECT_EQ(host.errors[0].text, "#6030");
        EXPECT_TRUE(list.pIniFile.empty());
    }
}

// The index passes the check every other name of the CD passes: a link to a
// file outside the CD is an index the CD does not have (and is never
// opened); a link that stays on the CD is followed.
TEST_F(HostileCd, AnIndexLinkedOutOfTheCdIsNotRead) {
    const std::string a = exam("a.orv", "P1");
    const std::string outside = dir / "outside";
    fs::create_directories(outside);
    const fx::IndexEntry e = entry("a.orv", fx::IndexCrcText(a));
    ASSERT_TRUE(fx::WriteIndex(outside + "/view.ini", fx::IndexText({e, e, e})));
    fs::create_symlink(outside + "/view.ini", cd + "/view.ini");

    EXPECT_EQ(U8(FindIndexFolder(folder())), "");
    EXPECT_NE(log().find(cd + "/view.ini\t52: The name leaves the CD folder."), std::string::npos) << log();
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 0);
    EXPECT_TRUE(host.rows.empty());
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].text, "#6030");
    EXPECT_EQ(host.errors[0].number, 53);
    EXPECT_EQ(host.messages, std::vector<int32_t>{6031});
    EXPECT_TRUE(list.pIniFile.empty());

    // The same index reached by a link that stays on the CD.
    fs::remove(cd + "/view.ini");
    fs::create_directories(cd + "/index");
    fs::copy_file(outside + "/view.ini", cd + "/index/real.ini");
    fs::create_symlink("index/real.ini", cd + "/view.ini");
    EXPECT_EQ(U8(FindIndexFolder(folder())), cd + "/");
    ListHost inside(dir / "img");
    ExamList list2(inside);
    EXPECT_EQ(list2.ReadExamList(folder()), 3);
    list2.DeleteCopy();
}

TEST_F(HostileCd, AnExamFileLargerThanTheFormatAllowsIsNotRead) {
    // 3 GB of holes: its CRC would take many seconds to compute.
    const std::string big = cd + "/big.orv";
    ASSERT_TRUE(fx::SparseFile(big, 3ull << 30, "PELKORVA"));
    const std::string a = exam("a.orv", "P1");
    index(fx::IndexText({entry("big.orv", "0"), entry("a.orv", fx::IndexCrcText(a))}));
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 1);
    EXPECT_EQ(host.crcs, 1) << "the big file's CRC is never computed";
    EXPECT_NE(log().find("big.orv"), std::string::npos);
}

TEST_F(HostileCd, IndexAndLayoutAreFoundInAnyLetterCase) {
    const std::string a = exam("a.orv", "P1");
    ASSERT_TRUE(fx::WriteIndex(cd + "/VIEW.INI", fx::IndexText({entry("a.orv", fx::IndexCrcText(a))})));
    EXPECT_EQ(U8(FindIndexFolder(folder())), cd + "/");
    ListHost host(dir / "img");
    ExamList list(host);
    EXPECT_EQ(list.ReadExamList(folder()), 1);

    std::ofstream(cd + "/TopText.XML") << R"(<toptextmain><toptext modality="ANY" fontname="Found"/></toptextmain>)";
    TopTextLayout layout;
    LoadTopText(TopTextFileName(folder()), u"CT", layout);
    EXPECT_EQ(U8(layout.rsFontName), "Found");
}

TEST_F(HostileCd, ALayoutFileThatIsNoFileIsLoggedNotWaitedFor) {
    for (const std::string kind : {"fifo", "zero"}) {
        fs::remove(cd + "/toptext.xml");
        ASSERT_TRUE(kind == "fifo" ? fx::MakeFifo(cd + "/toptext.xml") : fx::LinkToDevZero(cd + "/toptext.xml"));
        TopTextLayout layout;
        LoadTopText(TopTextFileName(folder()), u"CT", layout);
        EXPECT_TRUE(layout.rsFontName.empty()) << kind;
    }
    EXPECT_NE(log().find("toptext.xml"), std::string::npos) << log();
}

TEST_F(HostileCd, OneHundredThousandIndexEntriesAreParsedOnce) {
    constexpr int kEntries = 100000;
    const std::string a = exam("a.orv", "P1");
    index(fx::ManyEntriesIndexText(kEntries, "a.orv", fx::IndexCrcText(a), 3));
    ListHost host(dir / "img");
    ExamList list(host);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(list.ReadExamList(folder()), 3);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figure   ] %d index entries listed in %.2f s\n", kEntries, seconds);
    EXPECT_EQ(host.crcs, kEntries);
    // The window's look-ups use the same table.
    ExamWindowSources sources([&] { return list.pIniFile; }, nullptr);
    EXPECT_EQ(U8(sources.IndexValue(u"e99999.orv", u"orvocrc", u"x")), "1");
    // Not one log line per entry.
    size_t lines = 0;
    for (char ch : log()) lines += ch == '\n';
    EXPECT_LT(lines, 40u);
}

}  // namespace
}  // namespace orvoview::test

namespace orvoview::test {
namespace {

class HostileImages : public VImageTest {};

// Gigabytes of holes read as elements of nothing: the reading ends at once as
// a broken file, for the attributes the exam window asks and for a thumbnail.
TEST_F(HostileImages, ASparseFileOfGigabytesIsABrokenImageAtOnce) {
    const std::string plain = path("zeros.dcm"), part10 = path("part10.dcm");
    ASSERT_TRUE(fx::SparseFile(plain, 4ull << 30));
    ASSERT_TRUE(fx::SparseFile(part10, 4ull << 30, std::string(128, '\0') + "DICM"));
    VImageServices services;
    for (const std::string& file : {plain, part10}) {
        // What the exam window asks first: no attribute comes of the zeros.
        ImageAttributes attributes;
        orvo::forms::Trap([&] { attributes = services.LoadAttributes(FromUtf8(file)); });
        orvo::forms::Err().Clear();
        EXPECT_TRUE(attributes.Attributes.empty()) << file;
        messages.shown.clear();
        clsVImage wrapper;
        EXPECT_TRUE(wrapper.SaveThumbnailFromLarge(FromUtf8(file), kFtDicom, 1).empty()) << file;
        ASSERT_EQ(messages.shown.size(), 1u) << file;
        EXPECT_NE(messages.shown[0].find(file), std::string::npos) << messages.shown[0];
    }
}

}  // namespace
}  // namespace orvoview::test
