// A private X desktop for the tests that need a real one: Xvfb on a free
// display with the openbox window manager, real X input sent with xdotool
// (XTEST, as a keyboard and a mouse give it), windows found with xdotool and
// xprop, the screen taken with ImageMagick's import. A test skips when
// Missing() names a tool; programs started on the desktop, the window manager
// and the server end with the object (or with this process).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace e2e {

class XDesktop {
public:
    // The tools missing to make one ("Xvfb openbox"), empty when none is.
    static std::string Missing();
    // Why the real program cannot be run on a desktop here (a tool, the
    // program, Kivra or the demo CD missing); empty when it can.
    static std::string WhyNoDemoProgram();

    explicit XDesktop(int width = 1280, int height = 1024);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool Running() const { return server_ > 0 && wm_ > 0; }
    const std::string& Error() const { return error_; }      // why it did not start
    const std::string& Display() const { return display_; }  // ":93"
    int Width() const { return width_; }
    int Height() const { return height_; }

    // This process's Qt goes to the desktop: DISPLAY and QT_QPA_PLATFORM=xcb,
    // before the first window makes the application.
    void UseForThisProcess() const;
    // A shell command run with DISPLAY set to the desktop.
    ShellResult Run(const std::string& command) const;

    // ---- input, through XTEST: to the window with the X focus, or under the pointer
    void Key(const std::string& keys) const;  // "Escape", "ctrl+c", "Next" (Page Down), "alt+Down"
    void Type(const std::string& text) const;
    void Move(int x, int y) const;  // screen pixels
    void Click(int x, int y, int button = 1, int repeat = 1) const;
    void Drag(int x0, int y0, int x1, int y1, int button = 1) const;

    // ---- windows, by X id (0: none)
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    unsigned long ActiveWindow() const;  // the window manager's _NET_ACTIVE_WINDOW
    unsigned long FocusWindow() const;   // the X input focus
    // Visible windows whose title matches the extended regular expression.
    std::vector<unsigned long> Windows(const std::string& titleRegex) const;
    // The managed windows, bottom to top (_NET_CLIENT_LIST_STACKING).
    std::vector<unsigned long> Stacking() const;
    bool Above(unsigned long upper, unsigned long lower) const;  // in Stacking()
    unsigned long TransientFor(unsigned long w) const;           // WM_TRANSIENT_FOR
    std::string Title(unsigned long w) const;                    // _NET_WM_NAME, else WM_NAME
    Rect Geometry(unsigned long w) const;                        // the client area on the screen
    // An atom list property by name ("_NET_WM_STATE" gives "_NET_WM_STATE_MAXIMIZED_VERT" ...).
    std::vector<std::string> Atoms(unsigned long w, const std::string& property) const;
    // What the window manager offers for the window (_NET_WM_ALLOWED_ACTIONS):
    // "MINIMIZE", "MAXIMIZE_HORZ", "CLOSE", ... without the prefix.
    std::vector<std::string> AllowedActions(unsigned long w) const;
    // The whole screen as a PNG.
    bool Screenshot(const std::filesystem::path& png) const;

    // Tries cond until it holds or `limit` passes (a bound, not a timing
    // check); pump runs between tries (an in-process event loop, say).
    static bool WaitFor(const std::function<bool()>& cond, const std::function<void()>& pump = {},
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

    // A program on the desktop (DISPLAY, QT_QPA_PLATFORM=xcb, plus `env`),
    // its standard output and error in `log`. Ended (TERM, then KILL) with the object.
    class Program {
    public:
        ~Program();
        Program(const Program&) = delete;
        Program& operator=(const Program&) = delete;
        pid_t Pid() const { return pid_; }
        bool Running();
        // Its exit status once it ends within `limit`; -1 when it did not
        // (left running), 128+signal when a signal ended it.
        int Wait(std::chrono::milliseconds limit);
        int Stop();  // TERM, then KILL if it has not ended within a minute; its status
        std::string Output() const;
        // The windows of this program (by _NET_WM_PID) that are mapped, any title.
        std::vector<unsigned long> Windows() const;

    private:
        friend class XDesktop;
        Program(const XDesktop& d, pid_t pid, std::filesystem::path log)
            : desktop_(d), pid_(pid), log_(std::move(log)) {}
        const XDesktop& desktop_;
        pid_t pid_;
        int status_ = -1;
        std::filesystem::path log_;
    };
    std::unique_ptr<Program> Start(const std::vector<std::string>& argv,
                                   const std::vector<std::pair<std::string, std::string>>& env = {},
                                   const std::filesystem::path& log = {}) const;

private:
    int width_, height_;
    pid_t server_ = -1, wm_ = -1;
    std::string display_, error_;
    std::filesystem::path folder_;  // logs
};

// The environment the built program runs in on the folders of one run (as
// RunProgram gives it, without strace or the message spy): its CD, work
// folder, registry with Kivra and Velkor, home and runtime folders.
std::vector<std::pair<std::string, std::string>> ProgramEnvironment(const RunFolders& f);

// One desktop for this test program, made on first use and kept until the
// process ends (an in-process Qt application cannot outlive its server).
XDesktop& ProcessDesktop();

}  // namespace e2e
