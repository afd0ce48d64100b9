// The file dialog's naming rules and the command link's parser.
#include <gtest/gtest.h>

#include "orvoview/core/core_support.h"
#include "orvoview/core/clsCommonDialog.h"
#include "orvoview/core/clsDDE.h"

using namespace orvoview;

namespace {
// Feeds file names and command texts straight to the code, so no dialog window or sending program
// is needed. The dialog tests pass a chosen name and a filter number to Accept, then read FileName
// and FileTitle. The command tests parse single texts first, then put several through the clsDDE
// queue, where Add stores them and Execute takes them out in order. The filter text holds
// description and pattern pairs, so filter 2 means *.jpg.
const String kAlbumFilter = u"Windows Bitmap (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png";
}

TEST(CommonDialog, SaveNamesGetTheChosenFiltersExtension) {
    const struct {
        const char16_t* chosen;
        long filter;
        const char16_t* expected;
    } cases[] = {
        {u"/home/u/knee", 2, u"/home/u/knee.jpg"},
        {u"/home/u/knee.", 2, u"/home/u/knee.jpg"},
        {u"/home/u/knee.PNG", 2, u"/home/u/knee.PNG"},  // matches another pattern: kept
        {u"/home/u/knee.txt", 2, u"/home/u/knee.txt.jpg"},
        {u"/home/u/knee.Jpg", 2, u"/home/u/knee.Jpg"},
        {u"  /home/u/knee  ", 1, u"/home/u/knee.bmp"},
        {u"C:\\img\\knee", 0, u"C:\\img\\knee.bmp"},  // 0 is the first filter
    };
    for (const auto& c : cases) {
        clsCommonDialog dialog;
        dialog.Filter = kAlbumFilter;
        dialog.Accept(c.chosen, c.filter, true);
        EXPECT_EQ(dialog.FileName, c.expected) << core_test::U8(c.chosen);
        EXPECT_EQ(dialog.FileTitle, FileTitleOf(c.expected));
    }
    EXPECT_EQ(FilterExtension(u"x", u"All files|*.*", 1), u"");  // the wildcard adds nothing
    EXPECT_EQ(WithSaveExtension(u"x", u""), u"x");
}

TEST(CommonDialog, OpenKeepsNamesAndTitles) {
    clsCommonDialog dialog;
    dialog.Filter = kAlbumFilter;
    dialog.Accept(u"/cd/exam/knee.dcm", 2, false);
    EXPECT_EQ(dialog.FileName, u"/cd/exam/knee.dcm");
    EXPECT_EQ(dialog.FileTitle, u"knee.dcm");
    // The explicit length is needed because the text has embedded nulls: 8 for the folder, 1 null,
    // 5 for a.bmp, 1 null, 5 for b.bmp and 2 closing nulls make 22. Accept drops the closing two,
    // leaving 20, and the title also loses the folder and its null, leaving 11.
    dialog.Accept(String(u"/cd/exam\0a.bmp\0b.bmp\0\0", 22), 1, false);
    EXPECT_EQ(dialog.FileName, String(u"/cd/exam\0a.bmp\0b.bmp", 20));
    EXPECT_EQ(dialog.FileTitle, String(u"a.bmp\0b.bmp", 11));
}

TEST(CommonDialog, ProposalsThatDoNotFitAreRefusedWithoutADialog) {
    clsCommonDialog dialog;
    dialog.SetFileName(u"*.jpg");
    EXPECT_EQ(dialog.DefaultExt, u"jpg");
    // One place stays reserved, so a limit of 10 takes 9 characters and refuses 10.
    dialog.MaxFileSize = 10;
    dialog.FileName = u"123456789";
    EXPECT_TRUE(dialog.FitsBuffer());
    dialog.FileName = u"1234567890";
    EXPECT_FALSE(dialog.FitsBuffer());
    EXPECT_FALSE(dialog.ShowSave());  // logged; no dialog is shown
    EXPECT_EQ(dialog.FileName, u"1234567890");
    dialog.MaxFileSize = 0;  // 255
    dialog.FileName = String(254, u'x');
    EXPECT_TRUE(dialog.FitsBuffer());
}

// The argument is upper-cased for comparison, and originalArgument keeps the case as sent. An
// ignored command still reports its verb and argument if it has brackets.
TEST(CommandLink, ParsesVerbsAndArguments) {
    using A = DdeCommand::Action;
    const struct {
        const char16_t* command;
        A action;
        const char16_t* verb;
        const char16_t* argument;
    } cases[] = {
        {u"OPEN(\"C:\\Exams\\Knee.orv\")", A::OpenExamFile, u"OPEN", u"C:\\EXAMS\\KNEE.ORV"},
        {u"open(\"x.orv\",\"second\")", A::OpenExamFile, u"OPEN", u"X.ORV"},
        {u"OPEN(\"report.pdf\")", A::Ignore, u"OPEN", u"REPORT.PDF"},
        {u"GOTO(1234)", A::GotoExam, u"GOTO", u"1234"},
        {u"PRINT(\"x\")", A::Ignore, u"PRINT", u"X"},
        {u"no brackets", A::Ignore, u"", u""},
        {u"(", A::Ignore, u"", u""},
        {u"\",", A::Ignore, u"", u""},
        {u"", A::Ignore, u"", u""},
    };
    for (const auto& c : cases) {
        const DdeCommand d = ParseDdeCommand(c.command);
        EXPECT_EQ(d.action, c.action) << core_test::U8(c.command);
        EXPECT_EQ(d.verb, c.verb) << core_test::U8(c.command);
        EXPECT_EQ(d.argument, c.argument) << core_test::U8(c.command);
    }
    EXPECT_EQ(ParseDdeCommand(u"OPEN(\"Exams/Knee.orv\")").originalArgument, u"Exams/Knee.orv");
}

TEST(CommandLink, QueriesTakeTheFirstKnownKey) {
    // ExamID stands first in the text, yet PatientCode wins: the parser's own key order decides,
    // not the position.
    const DdeCommand q = ParseDdeCommand(u"OPEN(\"orvo:ExamID=55&PatientCode=P1&action=show\")");
    EXPECT_EQ(q.action, DdeCommand::Action::Query);
    EXPECT_EQ(q.queryKey, u"PATIENTCODE");
    EXPECT_EQ(q.queryValue, u"P1");
    EXPECT_EQ(q.queryAction, u"SHOW");
    const DdeCommand empty = ParseDdeCommand(u"OPEN(\"ORVO:BillingNo=&Action=x\")");
    EXPECT_EQ(empty.queryKey, u"BILLINGNO");
    EXPECT_EQ(empty.queryAction, u"");  // no action for an empty value
    EXPECT_EQ(ParseDdeCommand(u"OPEN(\"ORVO:Other=1\")").action, DdeCommand::Action::Ignore);
}

TEST(CommandLink, TheQueueRunsOneCommandPerTick) {
    clsDDE dde;
    std::vector<String> opened;
    dde.OpenExamFile = [&](const String& path) { opened.push_back(path); };
    dde.Execute();  // empty: nothing happens
    dde.Add(u"OPEN(\"a.orv\")");
    // %26 stands for an ampersand, so this decodes to a query with two fields.
    dde.Add(u"OPEN(\"ORVO:ExamID=1%26Action=open\")");
    dde.Add(u"OPEN(\"b.orv\")");
    EXPECT_EQ(dde.Pending(), 3u);
    dde.Execute();
    EXPECT_EQ(opened, std::vector<String>{u"a.orv"});
    // This tick uses up the query, which never reaches OpenExamFile; the next one opens b.orv.
    dde.Execute();
    dde.Execute();
    EXPECT_EQ(opened, (std::vector<String>{u"a.orv", u"b.orv"}));
    EXPECT_EQ(dde.Pending(), 0u);
    EXPECT_EQ(DecodeDdeCommand(u"a%26b%26"), u"a&b&");
    const std::string log = core_test::ReadAll(core_test::LogPath());
    // The log line holds the text as received, then as decoded.
    EXPECT_NE(log.find("AddDDE->OPEN(\"ORVO:ExamID=1%26Action=open\") -- OPEN(\"ORVO:ExamID=1&Action=open\")"),
              std::string::npos);
}
