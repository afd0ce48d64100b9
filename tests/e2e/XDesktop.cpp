/*
 * Runs a private X server and window manager as child processes, and sends input and reads window
 * state by running command-line X tools and parsing their text. Each child starts in Spawn and is
 * ended through End, which collects its status with Reap. The constructor brings up the server,
 * learns its display number through a pipe, then starts the window manager on it. Failures there
 * are kept as text rather than thrown, so callers check Running() before using the desktop.
 * Programs made by Start keep a reference to their desktop, which must outlive them.
 */
#include "XDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

extern "C" char** environ;

namespace e2e {

namespace {

bool OnPath(const std::string& tool) {
    return Shell("command -v " + tool + " >/dev/null 2>&1 && echo yes").output.find("yes") != std::string::npos;
}

// argv run with the environment given over this process's own, standard
// output and error to `log`. The child ends when this process does.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const fs::path& log, int keepFd = -1) {
    // Everything the child needs is made before fork: the test program has threads.
    std::vector<std::string> envText;
    // Inherited entries whose name appears in `env` are dropped, so the child does not see two
    // values for one variable. With DISPLAY in `env`, an inherited "DISPLAY=:0" is left out and
    // the new entry is appended below.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : env) replaced = replaced || n == name;
        if (!replaced) envText.push_back(entry);
    }
    for (const auto& [n, v] : env) envText.push_back(n + "=" + v);
    // These arrays point into the strings of envText and argText, so neither vector may change
    // once its pointers are taken. Both end with a null pointer, as exec requires.
    std::vector<char*> envp, args;
    for (auto& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = argv;
    for (auto& s : argText) args.push_back(s.data());
    args.push_back(nullptr);
    const std::string logPath = log.empty() ? "/dev/null" : log.string();
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    // The parent leaves here, with -1 if fork failed. Below this line only the child runs, and it
    // keeps to plain system calls, because a lock held by another thread at the fork would stay
    // locked in it.
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Closes a gap: if the parent died before prctl took effect, no death signal would come. The
    // child then already has another parent and exits by itself.
    if (::getppid() != parent) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    // Append mode lets several runs share one log, as the repeated server starts do, without
    // wiping the earlier text.
    const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) ::dup2(out, 1), ::dup2(out, 2);
    // Clears close-on-exec so that the descriptor stays open in the new program under the same
    // number, which the program was given on its command line.
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Status of a child that ended (128+signal for a signal), -1 while it runs.
int Reap(pid_t pid, bool block) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    // With WNOHANG a running child gives 0 here, hence -1. ECHILD means there is no such child
    // left to wait for, and is reported as status 0.
    if (r != pid) return r < 0 && errno == ECHILD ? 0 : -1;
    // An exit code is passed through unchanged. A child ended by SIGTERM (15) gives 128 + 15 =
    // 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// TERM, then KILL if it has not ended within a bound that a busy machine or
// a sanitized program's leak check at exit stays well inside; the status.
int End(pid_t pid) {
    // A pid that was never set must not reach kill: -1 would signal every process this user may
    // signal, and 0 the whole process group.
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        const int s = Reap(pid, false);
        if (s >= 0) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    // Blocking is fine here because KILL cannot be caught or ignored, and the wait also keeps the
    // child from staying a zombie.
    return Reap(pid, true);
}

// Picks the window ids out of a tool's output: xprop prints hexadecimal with commas, xdotool plain
// decimal. In hex mode "# 0x2a, 0x10" gives 42 and 16, and words without the prefix are skipped.
std::vector<unsigned long> Ids(const std::string& text, bool hex) {
    std::vector<unsigned long> ids;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        while (!word.empty() && (word.back() == ',')) word.pop_back();
        if (hex && word.rfind("0x", 0) != 0) continue;
        if (!hex && word.find_first_not_of("0123456789") != std::string::npos) continue;
        // A word that was nothing but commas is empty by now and passes the decimal check above;
        // std::stoul would throw on it.
        if (word.empty()) continue;
        ids.push_back(std::stoul(word, nullptr, hex ? 16 : 10));
    }
    return ids;
}

std::string Id(unsigned long w) { return std::to_string(w); }

}  // namespace

std::string XDesktop::WhyNoDemoProgram() {
    if (const std::string missing = Missing(); !missing.empty())
        return "no X desktop to test on, not installed: " + missing;
    // Reached only when every tool was found, so a missing tool is the reason given first.
    if (!ServersRegistered() || !ProgramBuilt()) return "the program or Kivra is not built";
    if (!std::filesystem::exists(std::filesystem::path(ORVO_BINARY_DIR) / "demo-cd" / "view.ini"))
        return "the demo CD is not built";
    return {};
}

std::string XDesktop::Missing() {
    std::string missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"})
        if (!OnPath(tool)) missing += std::string(missing.empty() ? "" : " ") + tool;
    return missing;
}

XDesktop::XDesktop(int width, int height) : width_(width), height_(height) {
    // Returning before the folder is made leaves folder_ empty and both pids at -1, so the
    // destructor has nothing to end or delete.
    if (const std::string missing = Missing(); !missing.empty()) {
        error_ = "not installed: " + missing;
        return;
    }
    // The process id separates test programs running side by side, the object's address separates
    // desktops within one process.
    folder_ = fs::temp_directory_path() / ("orvo-xdesktop-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(reinterpret_cast<uintptr_t>(this) % 100000));
    fs::create_directories(folder_);
    // The server picks a free display itself and writes its number when it takes connections.
    // Servers starting side by side can race for one display and the loser gives up: start again.
    std::string number;
    for (int attempt = 0; attempt < 5 && number.empty(); ++attempt) {
        // The server of a failed attempt is ended before the next one replaces its pid, which
        // would otherwise be lost.
        if (server_ > 0) End(server_);
        int fds[2];
        if (::pipe(fds) != 0) {
            error_ = "no pipe";
            return;
        }
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // The child writes the display number to the pipe's write end, kept open for it through
        // keepFd. -noreset stops the server from resetting when its last client disconnects, which
        // happens between single tool runs.
        server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                         std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                        {}, folder_ / "xvfb.log", fds[1]);
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        // Reads byte by byte up to the newline, so "99\n" gives "99" and the display ":99". The
        // parent has closed its own write end, so a server that exits early shows up as end of
        // file, and read's 0 breaks the loop instead of waiting out the 60 seconds.
        while (::poll(&p, 1, 60000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
    }
    if (number.empty()) {
        error_ = "Xvfb did not start: " + ReadAll(folder_ / "xvfb.log");
        End(server_);
        server_ = -1;
        return;
    }
    display_ = ":" + number;
    wm_ = Spawn({"openbox", "--sm-disable"}, {{"DISPLAY", display_}}, folder_ / "openbox.log");
    // A window manager sets this root property once it has taken over, and xprop prints a '#'
    // before the window id. Waiting for it keeps programs from opening windows that nobody manages
    // yet.
    const bool managed = WaitFor(
        [&] { return Run("xprop -root -notype _NET_SUPPORTING_WM_CHECK").output.find('#') != std::string::npos; });
    // Only wm_ is reset: that is enough to make Running() false, while server_ keeps its pid for
    // the destructor to end.
    if (!managed) {
        error_ = "openbox did not start: " + ReadAll(folder_ / "openbox.log");
        End(wm_);
        wm_ = -1;
    }
}

XDesktop::~XDesktop() {
    // The window manager goes first because it is a client of the server. End returns at once for
    // a pid of -1.
    End(wm_);
    End(server_);
    std::error_code ignored;
    // Setting ORVO_E2E_KEEP, to whatever value, keeps the logs. The error_code overload is used so
    // that a failed removal does not throw out of the destructor.
    if (!folder_.empty() && !std::getenv("ORVO_E2E_KEEP")) fs::remove_all(folder_, ignored);
}

void XDesktop::UseForThisProcess() const {
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Bounded: an X tool that waits (for a click, a window that is gone) fails the
// test instead of hanging it.
ShellResult XDesktop::Run(const std::string& command) const {
    // The command is handed to an inner sh as one quoted argument, so pipes and lists inside it
    // also get the display and the time limit. TERM comes after 60 seconds, KILL 5 seconds later.
    return Shell("DISPLAY=" + display_ + " timeout -k 5 60 sh -c " + Quoted(command));
}

void XDesktop::Key(const std::string& keys) const { Run("xdotool key --clearmodifiers " + Quoted(keys)); }
void XDesktop::Type(const std::string& text) const { Run("xdotool type --delay 5 " + Quoted(text)); }
// No --sync: it waits for the pointer to move, which it never does when it is
// already there (a second click on one spot hung for seconds). The server
// takes XTEST events in order, so a press after the move lands at the point.
void XDesktop::Move(int x, int y) const { Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)); }
// Move and clicks share one xdotool call, which keeps process start-up time out from between them.
// The 80 ms between repeats is short enough for a repeat of 2 to count as a double click.
void XDesktop::Click(int x, int y, int button, int repeat) const {
    Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
        std::to_string(repeat) + " --delay 80 " + std::to_string(button));
}
void XDesktop::Drag(int x0, int y0, int x1, int y1, int button) const {
    Move(x0, y0);
    Run("xdotool mousedown " + std::to_string(button));
    // Moves in eight steps because programs usually begin a drag only after seeing motion with the
    // button down. Multiplying before dividing makes the last step exact: from 100 to 180 the
    // stops are 110, 120 and so on to 180.
    for (int i = 1; i <= 8; ++i) Move(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
    Run("xdotool mouseup " + std::to_string(button));
}

unsigned long XDesktop::ActiveWindow() const {
    const std::string out = Run("xprop -root -notype _NET_ACTIVE_WINDOW").output;
    // Without a '#', find gives npos and adding 1 wraps to 0, so the whole text is parsed; a "not
    // found" message holds no 0x word and yields no ids.
    const auto ids = Ids(out.substr(std::min(out.size(), out.find('#') + 1)), true);
    return ids.empty() ? 0 : ids.front();
}
unsigned long XDesktop::FocusWindow() const {
    // With -f xdotool reports the window that really holds the focus, which may be a child,
    // instead of climbing to its top-level window.
    const auto ids = Ids(Run("xdotool getwindowfocus -f").output, false);
    return ids.empty() ? 0 : ids.front();
}
std::vector<unsigned long> XDesktop::Windows(const std::string& titleRegex) const {
    return Ids(Run("xdotool search --onlyvisible --name " + Quoted(titleRegex)).output, false);
}
std::vector<unsigned long> XDesktop::Stacking() const {
    const std::string out = Run("xprop -root -notype _NET_CLIENT_LIST_STACKING").output;
    return Ids(out.substr(std::min(out.size(), out.find('#') + 1)), true);
}
bool XDesktop::Above(unsigned long upper, unsigned long lower) const {
    const auto s = Stacking();
    const auto u = std::find(s.begin(), s.end(), upper), l = std::find(s.begin(), s.end(), lower);
    // The list runs bottom to top, so a later position is higher. A window not in the list makes
    // the answer false, so false does not prove the opposite order.
    return u != s.end() && l != s.end() && u > l;
}
unsigned long XDesktop::TransientFor(unsigned long w) const {
    if (w == 0) return 0;
    const std::string out = Run("xprop -id " + Id(w) + " -notype WM_TRANSIENT_FOR").output;
    if (out.find('#') == std::string::npos) return 0;
    const auto ids = Ids(out.substr(out.find('#') + 1), true);
    return ids.empty() ? 0 : ids.front();
}
std::string XDesktop::Title(unsigned long w) const {
    if (w == 0) return {};
    std::string t = Run("xdotool getwindowname " + Id(w)).output;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}
// No window (0) asks for nothing: xwininfo and xprop take a missing id as
// "pick one with the mouse" and wait for a click.
XDesktop::Rect XDesktop::Geometry(unsigned long w) const {
    Rect r;
    if (w == 0) return r;
    for (const std::string& line : Lines(Run("xwininfo -id " + Id(w)).output)) {
        // Leaves `out` alone when the line lacks the key, so a failed query keeps the zeros of
        // Rect. The match is case-sensitive, which keeps "Border width:" from being taken for
        // "Width:".
        const auto value = [&](const char* key, int& out) {
            const size_t at = line.find(key);
            if (at != std::string::npos) out = std::atoi(line.c_str() + at + std::strlen(key));
        };
        value("Absolute upper-left X:", r.x);
        value("Absolute upper-left Y:", r.y);
        value("Width:", r.width);
        value("Height:", r.height);
    }
    return r;
}
std::vector<std::string> XDesktop::Atoms(unsigned long w, const std::string& property) const {
    if (w == 0) return {};
    const std::string out = Run("xprop -id " + Id(w) + " -notype " + property).output;
    std::vector<std::string> atoms;
    // "NAME = A, B" (or "NAME: A, B" for some types)
    const size_t colon = out.find_first_of(":=");
    // A property the window does not have gives an empty list, the same as one that is set but
    // holds no atoms.
    if (colon == std::string::npos || out.find("not found") != std::string::npos) return atoms;
    std::istringstream in(out.substr(colon + 1));
    std::string word;
    while (in >> word) {
        while (!word.empty() && word.back() == ',') word.pop_back();
        if (!word.empty()) atoms.push_back(word);
    }
    return atoms;
}
std::vector<std::string> XDesktop::AllowedActions(unsigned long w) const {
    std::vector<std::string> out;
    for (std::string a : Atoms(w, "_NET_WM_ALLOWED_ACTIONS")) {
        const std::string prefix = "_NET_WM_ACTION_";
        // "_NET_WM_ACTION_CLOSE" becomes "CLOSE"; a name without the prefix is passed on whole.
        if (a.rfind(prefix, 0) == 0) a = a.substr(prefix.size());
        out.push_back(a);
    }
    return out;
}
bool XDesktop::Screenshot(const fs::path& png) const {
    return Shell("import -display " + display_ + " -window root " + Quoted(png.string())).status == 0 &&
           fs::exists(png);
}

// The condition is tried before the clock is checked, so it runs at least once even with a limit
// of zero. The limit does not interrupt a slow cond or pump. A given pump replaces the sleep, so
// it should wait a little itself or the loop spins.
bool XDesktop::WaitFor(const std::function<bool()>& cond, const std::function<void()>& pump,
                       std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        if (pump) pump();
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::unique_ptr<XDesktop::Program> XDesktop::Start(const std::vector<std::string>& argv,
                                                   const std::vector<std::pair<std::string, std::string>>& env,
                                                   const fs::path& log) const {
    std::vector<std::pair<std::string, std::string>> all{
        {"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}, {"LSAN_OPTIONS", LeakOptions()}};
    all.insert(all.end(), env.begin(), env.end());
    // The counter is shared by all desktops of this process and moves only when no log path is
    // given: program-1.log, program-2.log.
    static int n = 0;
    const fs::path out = log.empty() ? folder_ / ("program-" + std::to_string(++n) + ".log") : log;
    const pid_t pid = Spawn(argv, all, out);
    // Program's constructor is private and open to XDesktop as a friend, which std::make_unique is
    // not. A program that could not be executed still gives an object, with 127 as its status.
    return std::unique_ptr<Program>(new Program(*this, pid, out));
}

XDesktop::Program::~Program() {
    // Once a status is stored the child has been reaped and the system may reuse its pid, so no
    // signal may be sent to it.
    if (status_ < 0) Stop();
}
bool XDesktop::Program::Running() {
    // A child can be reaped once only. The status is kept because a second waitpid would find no
    // child, and Reap would then report 0 in place of the real result.
    if (status_ < 0) status_ = Reap(pid_, false);
    return status_ < 0;
}
int XDesktop::Program::Wait(std::chrono::milliseconds limit) {
    // The polling goes through Running(), which stores the status as soon as the program ends.
    // After a timeout the program can still be waited for again or stopped.
    XDesktop::WaitFor([&] { return !Running(); }, {}, limit);
    return status_;
}
int XDesktop::Program::Stop() {
    if (status_ < 0) status_ = End(pid_);
    return status_;
}
std::string XDesktop::Program::Output() const { return ReadAll(log_); }
std::vector<unsigned long> XDesktop::Program::Windows() const {
    return Ids(desktop_.Run("xdotool search --onlyvisible --pid " + std::to_string(pid_)).output, false);
}

// Given to Start, these entries replace inherited ones of the same name, so the program finds its
// home, cache and settings under the run's folders instead of the user's.
std::vector<std::pair<std::string, std::string>> ProgramEnvironment(const RunFolders& f) {
    return {{"TMPDIR", f.tmp.string()},
            {"XDG_RUNTIME_DIR", f.run.string()},
            {"HOME", f.home.string()},
            {"XDG_CACHE_HOME", (f.home / ".cache").string()},
            {"XDG_CONFIG_HOME", (f.home / ".config").string()},
            {"ORVO_REGISTRY_DIR", f.reg.string()},
            {"ORVO_CD_DIR", f.cd.string()},
            {"LANG", "C.UTF-8"},
            {"LC_ALL", ""},
            {"LANGUAGE", ""}};
}

XDesktop& ProcessDesktop() {
    // Never destroyed: Qt's connection to the server lives until the process ends, and the server with it.
    static XDesktop* desktop = new XDesktop();
    // As the destructor does not run for this object, the server and window manager end by the
    // parent-death signal set in Spawn. A failed start is kept too: later calls return the same
    // desktop and do not try again.
    return *desktop;
}

}  // namespace e2e
