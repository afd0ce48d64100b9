// The ways out of the built program on a real X desktop: the side bar's Exit
// button clicked, the window manager's close (Alt+F4, as its close button
// asks) and the session ending (SIGTERM). Each ends with exit status 0 and
// the settings the main window keeps at its close written, so the next start
// finds them.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>

#include "E2eSupport.h"
#include "XDesktop.h"

namespace e2e {
namespace {

struct Way {
    const char* name;
    std::function<void(XDesktop&, unsigned long main, XDesktop::Program&)> leave;
};

TEST(ExitPaths, EveryWayOutEndsCleanlyAndKeepsTheSettings) {
    if (const std::string why = XDesktop::WhyNoDemoProgram(); !why.empty()) GTEST_SKIP() << why;
    const fs::path demo = fs::path(ORVO_BINARY_DIR) / "demo-cd";
    XDesktop desktop;
    ASSERT_TRUE(desktop.Running()) << desktop.Error();

    const std::vector<Way> ways = {
        {"side bar Exit",
         [](XDesktop& d, unsigned long main, XDesktop::Program&) {
             // Exit stands at the bottom of the side bar on the window's left edge.
             const XDesktop::Rect r = d.Geometry(main);
             d.Click(r.x + 35, r.y + r.height - 30);
         }},
        {"close box", [](XDesktop& d, unsigned long, XDesktop::Program&) { d.Key("alt+F4"); }},
        {"SIGTERM", [](XDesktop&, unsigned long, XDesktop::Program& p) { ::kill(p.Pid(), SIGTERM); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        RunFolders f(Scratch() / (std::string("exit-") + way.name));
        fs::copy(demo, f.cd, fs::copy_options::recursive);
        auto program = desktop.Start({Program()}, ProgramEnvironment(f));
        unsigned long main = 0;
        ASSERT_TRUE(XDesktop::WaitFor([&] {
            const auto found = desktop.Windows("^Orvo (CD )?Viewer$");
            main = found.empty() ? 0 : found.front();
            return main != 0 && desktop.ActiveWindow() == main;
        })) << program->Output();
        way.leave(desktop, main, *program);
        EXPECT_EQ(program->Wait(std::chrono::seconds(30)), 0) << program->Output();
        const std::string user = ReadAll(f.reg / "HKEY_CURRENT_USER.reg");
        EXPECT_NE(user.find("[HKEY_CURRENT_USER\\Software\\PELK\\OrvoView\\Main]"), std::string::npos) << user;
        EXPECT_NE(user.find("\"FolderPath\"=\"" + f.cd.string()), std::string::npos) << user;
        EXPECT_NE(user.find("[HKEY_CURRENT_USER\\Software\\PELK\\OrvoView\\Forms\\Main]"), std::string::npos);
        EXPECT_FALSE(SanitizerReport(program->Output())) << program->Output();
    }
}

}  // namespace
}  // namespace e2e
