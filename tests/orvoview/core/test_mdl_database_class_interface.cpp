// The log file and the error box texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "orvoview/core/core_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/Event.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"

using namespace orvoview;
using core_test::ReadAll;
namespace fs = std::filesystem;
namespace forms = orvo::forms;

namespace {

// Points the log at a fresh folder for one test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = core_test::FreshDir("logtest");
        SetLogFolder(dir_.string());
        forms::Err().Clear();
    }
    void TearDown() override {
        SetLogFolder((core_test::Scratch() / "log").string());
        forms::Err().Clear();
    }
    std::string Log() const { return ReadAll(dir_ / "orvo.log"); }
    fs::path dir_;
};

struct RecordingWindow : MessageWindow {
    void ShowModal(const String& message, const String& caption, bool newInstance) override {
        shown.push_back({message, caption, newInstance});
    }
    struct Shown {
        String message, caption;
        bool newInstance;
    };
    std::vector<Shown> shown;
};

}  // namespace

TEST_F(LogTest, LinesHaveDateTimeSourceAndDetail) {
    LogError(u"mdlTest.Outside");                  // nothing active, number 0
    LogError(u"mdlTest.Number", 17, u"own text");  // the caller's number
    forms::Trap([] { forms::Raise(53, u"x", u"File not found"); });
    LogError(u"mdlTest.Trapped", 17, u"ignored");  // the trapped error wins
    const std::regex line(R"(([^\t\r\n]+ [^\t\r\n]+)\t(mdlTest\.\w+)\t([^\t\r\n]*)\r\n)");
    std::string log = Log();
    std::vector<std::string> details;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) details.push_back((*it)[3]);
    ASSERT_EQ(details.size(), 3u) << log;
    EXPECT_EQ(details[0], "");
    EXPECT_EQ(details[1], "17: own text");
    EXPECT_EQ(details[2], "53: File not found");
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(([^\t\r\n]+ [^\t\r\n]+\t[^\t\r\n]*\t[^\t\r\n]*\r\n){3})")));
}

TEST_F(LogTest, TextIsWrittenInTheAnsiPage) {
    LogError(u"Datoteka \u010d\u00e9", 1, u"\u00b0");
    EXPECT_NE(Log().find("Datoteka"), std::string::npos);
    EXPECT_NE(Log().find("\xb0"), std::string::npos);  // the degree sign is one byte in either page
}

TEST_F(LogTest, AFullLogMovesAsideKeepingOneOldFile) {
    const std::string full(kLogLimitBytes, 'x');
    { std::ofstream(dir_ / "orvo.log.1", std::ios::binary) << "older"; }
    { std::ofstream(dir_ / "orvo.log", std::ios::binary) << full; }
    LogError(u"After.Rotation");
    EXPECT_EQ(ReadAll(dir_ / "orvo.log.1"), full);
    EXPECT_NE(Log().find("After.Rotation"), std::string::npos);
    EXPECT_LT(Log().size(), 200u);
    // Below the limit nothing moves.
    LogError(u"Second.Line");
    EXPECT_EQ(fs::file_size(dir_ / "orvo.log.1"), kLogLimitBytes);
    EXPECT_NE(Log().find("After.Rotation"), std::string::npos);
}

TEST_F(LogTest, AnUnwritableLogFolderLosesTheLineQuietly) {
    SetLogFolder((dir_ / "missing" / "deeper").string());
    LogError(u"Lost.Line", 5, u"text");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    { std::ofstream(dir_ / "afile") << "x"; }
    SetLogFolder((dir_ / "afile").string());  // a file where the folder should be
    LogError(u"Lost.Line");
}

TEST_F(LogTest, ErrorBoxesComposeTextAndTrappedError) {
    RecordingWindow window;
    SetMessageWindow(&window);
    SetTextResolver([](const String& ref) { return ref == u"#2105" ? String(u"Cannot make a file") : String(); });
    // Outside a trap: the text alone, the window's own caption, no log line.
    ShowError(u"#2105");
    // Inside a trap: text, line break, number and description under "Error".
    forms::Trap([] { forms::Raise(76, u"x", u"Path not found"); });
    ShowError(u"#2105");
    ShowError(u"");
    ShowError(u"#999");  // a reference whose text is empty
    ShowMessageBox(u"Hello", u"Title");
    SetMessageWindow(nullptr);
    SetTextResolver(nullptr);
    ASSERT_EQ(window.shown.size(), 5u);
    EXPECT_EQ(window.shown[0].message, u"Cannot make a file");
    EXPECT_EQ(window.shown[0].caption, u"");
    EXPECT_EQ(window.shown[1].message, u"Cannot make a file\r\n76: Path not found");
    EXPECT_EQ(window.shown[1].caption, u"Error");
    EXPECT_EQ(window.shown[2].message, u"76: Path not found");
    EXPECT_EQ(window.shown[3].message, u"76: Path not found");
    EXPECT_TRUE(window.shown[1].newInstance);
    EXPECT_FALSE(window.shown[4].newInstance);
    EXPECT_EQ(window.shown[4].caption, u"Title");
    // Three logged errors; the empty text gives an empty source field.
    const std::string log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_NE(log.find("\tCannot make a file\t76: Path not found\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t\t76: Path not found\r\n"), std::string::npos) << log;
}

// An error no trap caught (it escaped an event handler) reaches the user in
// the error box and the log, with the handler's source; nothing stays in Err.
TEST_F(LogTest, AnErrorEscapingAHandlerReachesTheBoxAndTheLog) {
    RecordingWindow window;
    SetMessageWindow(&window);
    InstallUnhandledErrorReporter();
    forms::Event<> click;
    bool after = false;
    click += [] { forms::Raise(13, u"frmTest.cmdGo"); };
    click += [&] { after = true; };
    click();
    forms::SetUnhandledErrorReporter(nullptr);
    SetMessageWindow(nullptr);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].caption, u"Error");
    EXPECT_EQ(window.shown[0].message, u"Unhandled error frmTest.cmdGo\r\n13: Type mismatch");
    EXPECT_NE(Log().find("\tUnhandled error frmTest.cmdGo\t13: Type mismatch\r\n"), std::string::npos) << Log();
    EXPECT_TRUE(after);
    EXPECT_EQ(forms::Err().Number, 0);
}

namespace {
class FailingLoad : public forms::Form {
public:
    FailingLoad() : Form(forms::FormDesign{u"frmFailing", 3000, 2000, {}, {}}) {}
    void Form_Load() override { forms::Raise(429, u"frmFailing", u"ActiveX component can't create object"); }
};
}  // namespace

// An error escaping a form's load during start-up ends start-up: the step
// raises it again; outside start-up the same error only reaches the box.
TEST_F(LogTest, AnErrorInAFormsLoadEndsAStartUpStep) {
    RecordingWindow window;
    SetMessageWindow(&window);
    InstallUnhandledErrorReporter();
    long raised = 0;
    try {
        RunStartUpStep([] { forms::New<FailingLoad>()->Load(); });
    } catch (const forms::RuntimeError& e) {
        raised = e.Number();
    }
    EXPECT_EQ(raised, 429);
    EXPECT_TRUE(window.shown.empty());  // start-up's end reports it
    forms::New<FailingLoad>()->Load();
    forms::SetUnhandledErrorReporter(nullptr);
    SetMessageWindow(nullptr);
    EXPECT_EQ(window.shown.size(), 1u);
    for (forms::Form* f : forms::Forms()) f->Unload();
    forms::DoEvents();
}
