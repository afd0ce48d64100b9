#include "demo_desktop_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace e2e {

namespace {

// The album's first thumbnail in the main window's client.
constexpr int kThumbX = 500, kThumbY = 130;

// The title of the main window and of a viewer: the program's.
bool IsViewerTitle(const std::string& title) { return title == "Orvo Viewer" || title == "Orvo CD Viewer"; }

}  // namespace

std::unique_ptr<XDesktop::Program> StartOnDesktop(XDesktop& d, const RunFolders& f, unsigned long& main) {
    auto program = d.Start({Program()}, ProgramEnvironment(f));
    main = 0;
    const bool up = XDesktop::WaitFor([&] {
        const auto found = d.Windows("^Orvo (CD )?Viewer$");  // as IsViewerTitle
        main = found.empty() ? 0 : found.front();
        return main != 0 && d.ActiveWindow() == main;
    });
    if (!up) main = 0;
    return program;
}

void EveryFewSeconds::operator()(const std::function<void()>& action) {
    const auto now = std::chrono::steady_clock::now();
    if (once_ && now - sent_ < period_) return;
    action();
    sent_ = now;
    once_ = true;
}

void OpenFirstExam(XDesktop& d, unsigned long main) {
    const XDesktop::Rect r = d.Geometry(main);
    d.Click(r.x + 76 + 352 + 60, r.y + 72 + 22 + 2 + 4 + 16 + 8, 1, 2);
}

unsigned long ShowInViewer(XDesktop& d, unsigned long main, XDesktop::Program& program) {
    const std::vector<unsigned long> before = program.Windows();
    const auto isNew = [&](unsigned long w) { return std::find(before.begin(), before.end(), w) == before.end(); };
    EveryFewSeconds again;
    unsigned long viewer = 0;
    const bool shown = XDesktop::WaitFor(
        [&] {
            viewer = d.ActiveWindow();  // 0 while no window is active, between two
            // Only a window with the viewer's title: the exam's reading shows its
            // progress window ("Import Images") a while on a busy machine, and other boxes may come.
            if (viewer != 0 && viewer != main && isNew(viewer) && IsViewerTitle(d.Title(viewer))) return true;
            again([&] {
                const XDesktop::Rect r = d.Geometry(main);
                d.Click(r.x + 76 + 53 + 26, r.y + 19);
            });
            return false;
        },
        {}, std::chrono::seconds(60));
    return shown ? viewer : 0;
}

unsigned long OpenFullScreen(XDesktop& d, unsigned long main, XDesktop::Program& program) {
    // A search of the program's windows can miss one on a loaded machine:
    // the window clicked is never the new one.
    std::vector<unsigned long> before = program.Windows();
    before.push_back(main);
    // (a double click on full screen closes it)
    EveryFewSeconds again(std::chrono::seconds(10));
    unsigned long full = 0;
    const bool shown = XDesktop::WaitFor(
        [&] {
            full = d.ActiveWindow();
            // (a window over the whole screen: not the exam's progress window,
            // which a busy machine shows a while)
            if (full != 0 && std::find(before.begin(), before.end(), full) == before.end() &&
                d.Geometry(full).width >= d.Width() * 9 / 10)
                return true;
            again([&] {
                const XDesktop::Rect r = d.Geometry(main);
                d.Click(r.x + kThumbX, r.y + kThumbY, 1, 2);
            });
            return false;
        },
        {}, std::chrono::seconds(60));
    return shown ? full : 0;
}

unsigned long OpenProbeSetup(XDesktop& d, unsigned long viewer, XDesktop::Program& program) {
    std::vector<unsigned long> before = program.Windows();
    before.push_back(viewer);  // (a search may miss a window on a loaded machine)
    EveryFewSeconds again;
    unsigned long dialog = 0;
    const bool shown = XDesktop::WaitFor(
        [&] {
            dialog = d.ActiveWindow();
            if (dialog != 0 && std::find(before.begin(), before.end(), dialog) == before.end()) return true;
            // The viewer's place is read at each try: the window manager may still be placing it.
            if (dialog == viewer)
                again([&] {
                    const XDesktop::Rect v = d.Geometry(viewer);
                    d.Click(v.x + 293 + 11, v.y + 12, 3);
                });
            return false;
        },
        {}, std::chrono::seconds(40));
    return shown ? dialog : 0;
}

bool BringToFront(XDesktop& d, unsigned long w) {
    EveryFewSeconds again;
    return XDesktop::WaitFor([&] {
        if (d.ActiveWindow() == w) return true;
        again([&] { d.Run("xdotool windowactivate " + std::to_string(w)); });
        return false;
    });
}

}  // namespace e2e
