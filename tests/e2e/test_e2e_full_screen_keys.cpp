// Full screen on the built program on a real X desktop, left with Esc again
// and again, each time after its popup menu was closed with Esc and a page
// down and back: the release of the Esc that closes the window comes while
// the window goes, and must never reach the form it belonged to. The program
// lives on through every round and ends cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_desktop_support.h"
#include "e2e_support.h"
#include "XDesktop.h"

namespace e2e {
namespace {

TEST(FullScreenKeys, EscLeavesFullScreenEveryTime) {
    if (const std::string why = XDesktop::WhyNoDemoProgram(); !why.empty()) GTEST_SKIP() << why;
    XDesktop desktop(1600, 1000);
    ASSERT_TRUE(desktop.Running()) << desktop.Error();
    RunFolders f(Scratch() / "full-screen-keys");
    fs::copy(fs::path(ORVO_BINARY_DIR) / "demo-cd", f.cd, fs::copy_options::recursive);
    unsigned long main = 0;
    auto program = StartOnDesktop(desktop, f, main);
    ASSERT_NE(main, 0ul) << program->Output();
    OpenFirstExam(desktop, main);
    const auto shots = std::getenv("ORVO_WALK_SHOTS");
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const unsigned long full = OpenFullScreen(desktop, main, *program);
        ASSERT_NE(full, 0ul) << "full screen did not open; the program " << (program->Running() ? "runs" : "ended")
                             << "\n"
                             << program->Output();
        const XDesktop::Rect g = desktop.Geometry(full);
        // The popup menu, a new window: a right click on the image; Esc closes it.
        std::vector<unsigned long> before = program->Windows();
        before.insert(before.end(), {main, full});  // (a search may miss a window on a loaded machine)
        unsigned long popup = 0;
        // (a right click on the popup chooses its first item)
        EveryFewSeconds again(std::chrono::seconds(10));
        const bool opened = XDesktop::WaitFor(
            [&] {
                for (unsigned long w : program->Windows())
                    if (std::find(before.begin(), before.end(), w) == before.end()) popup = w;
                if (popup) return true;
                again([&] { desktop.Click(g.x + g.width / 2, g.y + g.height / 2, 3); });
                return false;
            },
            {}, std::chrono::seconds(60));
        if (shots && *shots && (round == 0 || !opened)) {
            fs::create_directories(shots);
            desktop.Screenshot(fs::path(shots) / "full-screen-popup.png");
        }
        ASSERT_TRUE(opened) << "no popup menu; active: " << desktop.Title(desktop.ActiveWindow());
        desktop.Key("Escape");
        ASSERT_TRUE(XDesktop::WaitFor([&] {
            const auto mine = program->Windows();
            return std::find(mine.begin(), mine.end(), popup) == mine.end();
        })) << "the popup stays";
        // The window manager names full screen active before the X focus moves
        // there; keys go where the focus is.
        ASSERT_TRUE(XDesktop::WaitFor([&] { return desktop.ActiveWindow() == full && desktop.FocusWindow() == full; }))
            << "full screen is not active; active " << desktop.ActiveWindow() << ", focus " << desktop.FocusWindow()
            << ", full screen " << full;
        desktop.Key("Next");
        desktop.Key("Prior");
        desktop.Key("Escape");
        ASSERT_TRUE(XDesktop::WaitFor([&] {
            const auto mine = program->Windows();
            return !program->Running() || std::find(mine.begin(), mine.end(), full) == mine.end();
        })) << "Esc did not close full screen; active "
            << desktop.ActiveWindow() << ", focus " << desktop.FocusWindow() << ", full screen " << full;
        ASSERT_TRUE(program->Running()) << "ended with status " << program->Wait(std::chrono::seconds(1)) << "\n"
                                        << program->Output();
    }
    EXPECT_EQ(program->Stop(), 0) << program->Output();
    EXPECT_FALSE(SanitizerReport(program->Output())) << program->Output();
}

}  // namespace
}  // namespace e2e
