// The ways out of the built program on a real X desktop: the side bar's Exit
// button clicked, the window manager's close (Alt+F4, as its close button
// asks) and the session ending (SIGTERM). Each ends with exit status 0 and
// the settings the main window keeps at its close written, so the next start
// finds them: the user takes the window out of its first maximized state by a
// double click on its title bar, and the program started again opens it so,
// in the frame it had. A setting confirmed in a viewer's dialog (the probe's
// width), kept only at the program's end, is there after it too; the viewer
// is closed before the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>

#include "demo_desktop_support.h"
#include "e2e_support.h"
#include "XDesktop.h"

namespace e2e {
namespace {

// The window manager's frame of w on the screen.
XDesktop::Rect Frame(const XDesktop& d, unsigned long w) {
    XDesktop::Rect r = d.Geometry(w);
    if (w == 0) return r;
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::string extents = d.Run("xprop -id " + std::to_string(w) + " _NET_FRAME_EXTENTS").output;
    const size_t eq = extents.find('=');
    if (eq != std::string::npos) std::sscanf(extents.c_str() + eq + 1, "%d, %d, %d, %d", &left, &right, &top, &bottom);
    return {r.x - left, r.y - top, r.width + left + right, r.height + top + bottom};
}

// The first exam of the list opened in its viewer, and the probe's width set
// in the probe dialog and confirmed with OK: the dialog's width box at 1080,
// 570, its OK at 1080, 1800.
void SetProbeWidth(XDesktop& d, unsigned long main, XDesktop::Program& program, int width) {
    OpenFirstExam(d, main);
    const unsigned long viewer = ShowInViewer(d, main, program);
    ASSERT_NE(viewer, 0ul) << "the first exam's viewer did not open";
    const unsigned long dialog = OpenProbeSetup(d, viewer, program);
    if (dialog == 0) {
        std::string windows;
        for (unsigned long w : program.Windows()) windows += " \"" + d.Title(w) + "\"";
        FAIL() << "no probe dialog over the viewer \"" << d.Title(viewer) << "\"; active: \""
               << d.Title(d.ActiveWindow()) << "\"; the program's windows:" << windows;
    }
    EXPECT_EQ(d.Title(dialog), "Probe Setup");
    const XDesktop::Rect g = d.Geometry(dialog);
    d.Click(g.x + 72 + 20, g.y + 38 + 10);
    d.Key("ctrl+a");
    d.Type(std::to_string(width));
    d.Click(g.x + 72 + 40, g.y + 120 + 12);
    // The dialog gives the viewer back; Esc closes the viewer, and the main window takes the way out.
    ASSERT_TRUE(XDesktop::WaitFor([&] { return d.ActiveWindow() == viewer; }))
        << "the viewer is not in front after the dialog";
    d.Key("Escape");
    ASSERT_TRUE(XDesktop::WaitFor([&] { return d.ActiveWindow() == main; }))
        << "the main window is not in front after the viewer closed";
}

// One section of a settings file, up to the next.
std::string Section(const std::string& file, const std::string& key) {
    const size_t at = file.find("[HKEY_CURRENT_USER\\Software\\PELK\\OrvoView\\" + key + "]");
    if (at == std::string::npos) return {};
    return file.substr(at, file.find("\n[", at) - at);
}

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
    const auto maximized = [&](unsigned long w) {
        const auto state = desktop.Atoms(w, "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != state.end();
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        RunFolders f(Scratch() / (std::string("exit-") + way.name));
        fs::copy(demo, f.cd, fs::copy_options::recursive);
        fs::remove(f.reg / "HKEY_CURRENT_USER.reg");  // the store is the process's: each way starts afresh
        const auto start = [&](unsigned long& main) {
            auto program = StartOnDesktop(desktop, f, main);
            EXPECT_NE(main, 0ul) << program->Output();
            return program;
        };
        unsigned long main = 0;
        auto program = start(main);
        ASSERT_NE(main, 0ul);
        // (the state may be set a moment before the window is given the screen)
        ASSERT_TRUE(XDesktop::WaitFor([&] {
            return maximized(main) && desktop.Geometry(main).width >= desktop.Width() * 9 / 10;
        })) << "the first start is not maximized";
        const XDesktop::Rect full = desktop.Geometry(main);
        // A double click on the title bar where it is now, again now and then
        // while the window stays maximized (a busy desktop may miss one); the
        // period is long, as a second one would maximize it again.
        EveryFewSeconds clickAgain(std::chrono::seconds(10));
        ASSERT_TRUE(XDesktop::WaitFor(
            [&] {
                if (!maximized(main) && desktop.Geometry(main).width < full.width) return true;
                if (maximized(main))
                    clickAgain([&] {
                        const XDesktop::Rect now = desktop.Geometry(main);
                        desktop.Click(now.x + now.width / 2, now.y - 8, 1, 2);
                    });
                return false;
            },
            {}, std::chrono::seconds(60)))
            << (maximized(main) ? "the window stays maximized" : "the window is not maximized and no narrower");
        const XDesktop::Rect frame = Frame(desktop, main);
        constexpr int kProbeWidth = 23;
        SetProbeWidth(desktop, main, *program, kProbeWidth);
        if (HasFatalFailure()) return;

        way.leave(desktop, main, *program);
        EXPECT_EQ(program->Wait(std::chrono::seconds(30)), 0) << program->Output();
        EXPECT_FALSE(SanitizerReport(program->Output())) << program->Output();
        const std::string user = ReadAll(f.reg / "HKEY_CURRENT_USER.reg");
        EXPECT_NE(user.find("\"FolderPath\"=\"" + f.cd.string()), std::string::npos) << user;
        // The frame as the window manager drew it, in twips (15 a pixel), and the normal state.
        const size_t section = user.find("[HKEY_CURRENT_USER\\Software\\PELK\\OrvoView\\Forms\\Main]");
        ASSERT_NE(section, std::string::npos) << user;
        const std::string stored = user.substr(section);
        for (const auto& [key, pixels] : {std::pair<const char*, int>{"Left", frame.x},
                                          {"Top", frame.y},
                                          {"Width", frame.width},
                                          {"Height", frame.height},
                                          {"WindowState", 0}}) {
            char line[64];
            std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", key, unsigned(pixels * 15));
            EXPECT_NE(stored.find(line), std::string::npos) << line << stored;
        }

        // Started again, the window is not maximized and has the same frame, to the pixel.
        auto again = start(main);
        ASSERT_NE(main, 0ul);
        EXPECT_FALSE(maximized(main)) << user;
        const auto near = [&] {
            const XDesktop::Rect now = Frame(desktop, main);
            return std::abs(now.x - frame.x) <= 1 && std::abs(now.y - frame.y) <= 1 &&
                   std::abs(now.width - frame.width) <= 1 && std::abs(now.height - frame.height) <= 1;
        };
        const bool same = XDesktop::WaitFor(near);
        const XDesktop::Rect now = Frame(desktop, main);
        EXPECT_TRUE(same) << "stored " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
                          << ", restored " << now.x << "," << now.y << " " << now.width << "x" << now.height;
        EXPECT_EQ(again->Stop(), 0) << again->Output();
        // The probe's width confirmed in its dialog, kept through both ends.
        char probe[64];
        std::snprintf(probe, sizeof probe, "\"Width\"=dword:%08x\n", unsigned(kProbeWidth));
        EXPECT_NE(Section(user, "Forms\\Probe").find(probe), std::string::npos) << user;
        const std::string later = ReadAll(f.reg / "HKEY_CURRENT_USER.reg");
        EXPECT_NE(Section(later, "Forms\\Probe").find(probe), std::string::npos) << later;
    }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The main window's close button, at the right end of its title bar.
void ClickCloseButton(XDesktop& d, unsigned long main) {
    const XDesktop::Rect frame = Frame(d, main), client = d.Geometry(main);
    const int titleBar = client.y - frame.y;
    d.Click(frame.x + frame.width - titleBar / 2 - 2, frame.y + titleBar / 2);
}

// With two viewers open (the main window brought to the front between them)
// and, where the way allows it, a viewer's modal dialog up, every way out ends
// the process at once with status 0 and the main window's settings written; no
// window is left and the next start is not refused. (The side bar's Exit, the
// close button and Alt+F4 need the main window in front, which a modal dialog
// or full screen does not allow: the session's end comes with those up.)
TEST(ExitPaths, WithOtherWindowsOpenEveryWayOutEndsTheProgram) {
    if (const std::string why = XDesktop::WhyNoDemoProgram(); !why.empty()) GTEST_SKIP() << why;
    const fs::path demo = fs::path(ORVO_BINARY_DIR) / "demo-cd";
    XDesktop desktop;
    ASSERT_TRUE(desktop.Running()) << desktop.Error();
    enum Open { kViewers, kDialog, kFullScreen };  // what is open beside the main window
    struct OpenWay {
        const char* name;
        Open open;
        std::function<void(XDesktop&, unsigned long main, XDesktop::Program&)> leave;
    };
    const auto term = [](XDesktop&, unsigned long, XDesktop::Program& p) { ::kill(p.Pid(), SIGTERM); };
    const std::vector<OpenWay> ways = {
        {"side bar Exit", kViewers,
         [](XDesktop& d, unsigned long main, XDesktop::Program&) {
             const XDesktop::Rect r = d.Geometry(main);
             d.Click(r.x + 35, r.y + r.height - 30);
         }},
        {"close button", kViewers,
         [](XDesktop& d, unsigned long main, XDesktop::Program&) { ClickCloseButton(d, main); }},
        {"Alt+F4", kViewers, [](XDesktop& d, unsigned long, XDesktop::Program&) { d.Key("alt+F4"); }},
        {"SIGTERM", kDialog, term},
        {"SIGTERM in full screen", kFullScreen, term},
    };
    for (const OpenWay& way : ways) {
        SCOPED_TRACE(way.name);
        RunFolders f(Scratch() / (std::string("open-exit-") + way.name));
        fs::copy(demo, f.cd, fs::copy_options::recursive);
        fs::remove(f.reg / "HKEY_CURRENT_USER.reg");
        unsigned long main = 0;
        auto program = StartOnDesktop(desktop, f, main);
        ASSERT_NE(main, 0ul) << program->Output();
        OpenFirstExam(desktop, main);
        const unsigned long first = ShowInViewer(desktop, main, *program);
        ASSERT_NE(first, 0ul) << "the first viewer did not open";
        ASSERT_TRUE(BringToFront(desktop, main));
        const unsigned long second = ShowInViewer(desktop, main, *program);
        ASSERT_NE(second, 0ul) << "the second viewer did not open";
        if (way.open == kDialog) {
            ASSERT_NE(OpenProbeSetup(desktop, second, *program), 0ul) << "no dialog";
        } else {
            ASSERT_TRUE(BringToFront(desktop, main));
            // (full screen from the album closes the viewers)
            if (way.open == kFullScreen) {
                ASSERT_NE(OpenFullScreen(desktop, main, *program), 0ul) << "no full screen";
            }
        }
        if (const char* shots = std::getenv("ORVO_WALK_SHOTS"); shots && *shots) {
            fs::create_directories(shots);
            desktop.Screenshot(fs::path(shots) / (std::string("open-exit-") + way.name + ".png"));
        }
        const std::vector<unsigned long> open = program->Windows();

        way.leave(desktop, main, *program);
        EXPECT_EQ(program->Wait(std::chrono::seconds(30)), 0) << program->Output();
        EXPECT_FALSE(SanitizerReport(program->Output())) << program->Output();
        for (unsigned long w : desktop.Windows("."))
            EXPECT_EQ(std::find(open.begin(), open.end(), w), open.end()) << desktop.Title(w) << " is left";
        const std::string user = ReadAll(f.reg / "HKEY_CURRENT_USER.reg");
        EXPECT_NE(user.find("\"FolderPath\"=\"" + f.cd.string()), std::string::npos) << user;
        EXPECT_NE(Section(user, "Forms\\Main").find("\"WindowState\"=dword:00000002"), std::string::npos) << user;

        // The next start is not refused: its main window comes up.
        auto again = StartOnDesktop(desktop, f, main);
        EXPECT_NE(main, 0ul) << again->Output();
        EXPECT_EQ(again->Stop(), 0) << again->Output();
    }
}

}  // namespace
}  // namespace e2e
