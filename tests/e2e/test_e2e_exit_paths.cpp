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

#include "E2eSupport.h"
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
// in the probe dialog (a right click on the viewer's probe tool) and
// confirmed with OK. Places come from the forms' designs at 15 twips a pixel:
// the side bar 1140 wide; the list's grid on its tab strip at 5220, 1080 (a
// 22-pixel tab bar), with a header row and rows of 240; the exam window's
// viewer button at 795; the viewer's probe tool at 4395; the dialog's width
// box at 1080, 570, its OK at 1080, 1800.
void SetProbeWidth(XDesktop& d, unsigned long main, XDesktop::Program& program, int width) {
    const XDesktop::Rect r = d.Geometry(main);
    const int roomX = r.x + 76, roomY = r.y;
    const auto others = [&] {
        const auto all = program.Windows();
        return std::count_if(all.begin(), all.end(), [&](unsigned long w) { return w != main; });
    };
    const auto before = others();
    d.Click(roomX + 352 + 60, roomY + 72 + 22 + 2 + 4 + 16 + 8, 1, 2);
    // A click is sent again while nothing answers it, now and then (the exam may still be opening).
    const auto now = std::chrono::steady_clock::now;
    auto sent = now() - std::chrono::hours(1);
    const auto every = [&](const std::function<void()>& click) {
        if (now() - sent < std::chrono::milliseconds(1500)) return;
        click();
        sent = now();
    };
    unsigned long viewer = 0;
    ASSERT_TRUE(XDesktop::WaitFor([&] {
        viewer = d.ActiveWindow();  // 0 while no window is active, between two
        // The exam's reading shows its progress window ("Import Images") a while on a slow build.
        if (viewer != 0 && viewer != main && others() > before && d.Title(viewer) != Text(1192)) return true;
        every([&] { d.Click(roomX + 53 + 26, roomY + 19); });
        return false;
    })) << "the first exam's viewer did not open";
    sent = now() - std::chrono::hours(1);
    unsigned long dialog = 0;
    ASSERT_TRUE(XDesktop::WaitFor(
        [&] {
            dialog = d.ActiveWindow();
            if (dialog != viewer && dialog != main && dialog != 0) return true;
            // The viewer's place is read at each try: the window manager may still be placing it.
            if (dialog == viewer)
                every([&] {
                    const XDesktop::Rect v = d.Geometry(viewer);
                    d.Click(v.x + 293 + 11, v.y + 12, 3);
                });
            return false;
        },
        {}, std::chrono::seconds(40)))
        << "no probe dialog";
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
            auto program = desktop.Start({Program()}, ProgramEnvironment(f));
            const bool up = XDesktop::WaitFor([&] {
                const auto found = desktop.Windows("^Orvo (CD )?Viewer$");
                main = found.empty() ? 0 : found.front();
                return main != 0 && desktop.ActiveWindow() == main;
            });
            EXPECT_TRUE(up) << program->Output();
            return program;
        };
        unsigned long main = 0;
        auto program = start(main);
        ASSERT_NE(main, 0ul);
        ASSERT_TRUE(XDesktop::WaitFor([&] { return maximized(main); })) << "the first start is not maximized";
        const XDesktop::Rect full = desktop.Geometry(main);
        desktop.Click(full.x + full.width / 2, full.y - 8, 1, 2);  // the title bar
        ASSERT_TRUE(XDesktop::WaitFor([&] { return !maximized(main) && desktop.Geometry(main).width < full.width; }));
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
