// The built program on a real X desktop (Xvfb with openbox): its main window
// comes up maximised and active, and closing it from the window manager ends
// the program cleanly.
#include <gtest/gtest.h>

#include <algorithm>

#include "E2eSupport.h"
#include "XDesktop.h"

namespace e2e {
namespace {

TEST(XDesktopProgram, MainWindowMaximisedAndClosedFromTheWindowManager) {
    if (const std::string why = XDesktop::WhyNoDemoProgram(); !why.empty()) GTEST_SKIP() << why;
    const fs::path demo = fs::path(ORVO_BINARY_DIR) / "demo-cd";
    XDesktop desktop;
    ASSERT_TRUE(desktop.Running()) << desktop.Error();
    RunFolders f(Scratch() / "xdesktop");
    fs::copy(demo, f.cd, fs::copy_options::recursive);

    auto program = desktop.Start({Program()}, ProgramEnvironment(f));
    unsigned long main = 0;
    ASSERT_TRUE(XDesktop::WaitFor([&] {
        // The program's window that the window manager made active.
        const auto mine = program->Windows();
        main = desktop.ActiveWindow();
        return main != 0 && std::find(mine.begin(), mine.end(), main) != mine.end();
    })) << "no active main window; output:\n"
        << program->Output();
    const auto state = desktop.Atoms(main, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_HORZ"), state.end());
    if (const char* shots = std::getenv("ORVO_WALK_SHOTS"); shots && *shots) {
        fs::create_directories(shots);
        desktop.Screenshot(fs::path(shots) / "xdesktop-main-window.png");
    }

    // Alt+F4: openbox asks the window to close, as its close button does.
    desktop.Key("alt+F4");
    EXPECT_EQ(program->Wait(std::chrono::seconds(30)), 0) << program->Output();
}

}  // namespace
}  // namespace e2e
