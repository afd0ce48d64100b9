/*
 * Prepares CD folders, runs the built program on one in a separate process, and turns what it left
 * behind into data a test can check. A global test environment first makes a scratch folder and
 * registers the COM servers in a store there, which the later runs share. A test then constructs
 * RunFolders, fills its cd folder through WriteExam and WriteIndex, and calls RunProgram. That
 * call gathers exit code, output, messages, log and, when strace works, the parsed file calls.
 * AccessFaults compares those calls with the same RunFolders.
 */
#include "e2e_support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/com/objbase.h"
#include "platform/win32/winreg.h"
#include "tools/fixtures/PhantomSeries.h"
#include "tools/fixtures/SmallFiles.h"

extern "C" char** environ;

namespace e2e {

namespace {

#ifdef ORVOVIEW_PROGRAM
const char* const kProgram = ORVOVIEW_PROGRAM;
#else
const char* const kProgram = "";
#endif
#ifdef MESSAGE_SPY_LIBRARY
const char* const kSpy = MESSAGE_SPY_LIBRARY;
#else
const char* const kSpy = "";
#endif
const char* const kStrace = "/usr/bin/strace";

// Reads lines of the form id, tab, text: "12\tOpen\r" becomes entry 12 with "Open". Lines without
// a tab or with a non-numeric id are skipped, a repeated id keeps its last text, and a file that
// cannot be opened gives an empty table.
std::map<int, std::string> LoadTable(const fs::path& file) {
    std::map<int, std::string> table;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        const std::string id = line.substr(0, tab);
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        table[std::stoi(id)] = line.substr(tab + 1);
    }
    return table;
}

// Compares text only, so both paths must be normalized already. The slash check keeps the match on
// a folder boundary: /r/cd covers /r/cd and /r/cd/a, but not /r/cd2.
bool Under(const std::string& path, const fs::path& folder) {
    const std::string f = folder.string();
    return path == f || (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/');
}

// One strace line: `pid call(args) = result`, or the start of an unfinished call.
std::optional<FileAccess> ParseTrace(const std::string& line, const fs::path& cwd) {
    size_t p = line.find(' ');
    if (p == std::string::npos) return std::nullopt;
    // strace pads short pids with spaces, so the call name starts at the next non-space.
    p = line.find_first_not_of(' ', p);
    const size_t open = line.find('(', p);
    if (p == std::string::npos || open == std::string::npos) return std::nullopt;
    FileAccess a;
    a.call = line.substr(p, open - p);
    // A name starting with '<' is the "<... openat resumed>" half of a call whose first half was
    // already parsed. A space in the name marks a line that is no call.
    if (a.call.empty() || a.call[0] == '<' || a.call.find(' ') != std::string::npos) return std::nullopt;
    a.line = line;
    // The quoted arguments are the paths; a relative one is against the working folder.
    const bool dirFd = a.call == "openat" || a.call == "unlinkat" || a.call == "mkdirat" || a.call == "renameat" ||
                       a.call == "renameat2";
    std::string dirArg;
    // The first argument, up to the comma: AT_FDCWD or a descriptor number.
    if (dirFd) dirArg = line.substr(open + 1, line.find(',', open) - open - 1);
    for (size_t q = line.find('"', open); q != std::string::npos; q = line.find('"', q + 1)) {
        // A backslash takes the next character with it, so an escaped quote does not end the path.
        // The escapes themselves stay undecoded.
        size_t end = q + 1;
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        std::string path = line.substr(q + 1, end - q - 1);
        // A path relative to a numbered descriptor cannot be resolved here. The "?/" prefix keeps
        // it out of every known folder, so AccessFaults reports a successful write to it.
        if (!path.empty() && path[0] != '/')
            path = (dirArg.empty() || dirArg == "AT_FDCWD") ? (cwd / path).string() : "?/" + path;
        // Folds "..", so that /r/cd/../x counts as /r/x and not as something on the CD.
        a.paths.push_back(fs::path(path).lexically_normal().string());
        q = end;
        // These calls take one path. Others, such as rename, go on to collect the second one too.
        if (a.call == "openat" || a.call == "open" || a.call == "creat" || a.call.find("unlink") == 0 ||
            a.call.find("mkdir") == 0)
            break;
    }
    const bool openCall = a.call == "openat" || a.call == "open";
    // Opening counts as writing only with one of these flags; the other traced calls all change
    // the file system.
    a.writes = !openCall || line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
               line.find("O_CREAT") != std::string::npos || line.find("O_TRUNC") != std::string::npos;
    const size_t eq = line.rfind(" = ");
    // An unfinished call has its result on the resumed line, which is dropped above, so it is
    // taken as successful. Otherwise "= 3" is a success and "= -1 ENOENT" a failure.
    a.ok = line.find("<unfinished") != std::string::npos ||
           (eq != std::string::npos && line.compare(eq + 3, 2, "-1") != 0);
    return a;
}

// The order in SetUp matters: the folder and the registry variable must exist before the registry
// is reloaded, and COM must be initialized before the servers register.
struct Environment : ::testing::Environment {
    void SetUp() override {
        // The pid keeps test programs running at the same time apart; the removal below clears
        // what an earlier process with the same pid left.
        root = fs::temp_directory_path() / ("orvo-e2e-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "reg");
        ::setenv("ORVO_REGISTRY_DIR", (root / "reg").c_str(), 1);
        orvo::ReloadRegistry();
        CoInitialize(nullptr);
        servers = RegisterServers();
    }
    void TearDown() override {
        CoUninitialize();
        std::error_code ignored;
        // Setting ORVO_E2E_KEEP to any value keeps the folder for inspection. The error_code
        // overload keeps a failed removal from throwing during teardown.
        if (!std::getenv("ORVO_E2E_KEEP")) fs::remove_all(root, ignored);
    }
    fs::path root;
    bool servers = false;
};

// Registered during static initialization, with GoogleTest owning the object. Its root stays empty
// until SetUp runs, so Scratch() is of use only from then on.
Environment* const gEnvironment = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

}  // namespace

fs::path Scratch() { return gEnvironment->root; }
bool ServersRegistered() { return gEnvironment->servers; }
std::string Program() {
    const char* other = std::getenv("ORVO_E2E_PROGRAM");
    return other && *other ? other : kProgram;
}
bool ProgramBuilt() { return !Program().empty() && fs::exists(Program()); }

// Both tables are loaded once, on the first call. An unknown id gives a visible marker such as
// "<no text 7>" instead of failing.
std::string Text(int id) {
    static const std::map<int, std::string> common =
        LoadTable(fs::path(ORVO_SOURCE_DIR) / "resources/texts/common.txt");
    static const std::map<int, std::string> english = LoadTable(fs::path(ORVO_SOURCE_DIR) / "resources/texts/en.txt");
    if (auto it = english.find(id); it != english.end()) return it->second;
    if (auto it = common.find(id); it != common.end()) return it->second;
    return "<no text " + std::to_string(id) + ">";
}

// A file that cannot be opened reads as an empty string; RunProgram relies on this when a run left
// no messages or log.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

fx::OrvWriter ExamRecords(const std::string& cd, const SoundExam& exam) {
    fx::PhantomSpec spec;
    spec.Slices = exam.images;
    spec.Rows = spec.Columns = 32;
    // Derived from the exam's file name, so exams with different names normally get different UIDs
    // on one CD. The mask and the +1 keep it within 1 to 65536, never 0.
    spec.UidSeed = uint32_t(std::hash<std::string>()(exam.file) & 0xFFFF) + 1;
    spec.PatientID = exam.code;
    const std::vector<fx::PhantomFile> files = fx::WritePhantomSeries(spec, cd + "/" + exam.folder, "CT");
    fx::OrvPatient p;
    p.Code = exam.code;
    p.Name = "Test^" + exam.code;
    p.BirthDate = fx::OleDate(1970, 1, 2);
    p.SexID = 1;
    fx::OrvExam e;
    e.PatientName = p.Name;
    e.ExamNumber = exam.number;
    e.ExamDate = fx::OleDate(2024, 3, 7, 10, 15);
    e.ExamType = "CT";
    fx::OrvWriter w(3, "OrvoCD", "2.25.1" + std::to_string(spec.UidSeed));
    w.Patient(p).Exam(e).FileType(4);
    // One image record and one thumbnail per series file. With folder EXAM1 and a file stem X1,
    // the record refers to EXAM1\X1.dcm and the thumbnail is EXAM1/THUMB/MX1.JPG.
    for (const fx::PhantomFile& f : files) {
        const std::string base = fs::path(f.Path).stem().string();
        fx::OrvImageHeader h;
        h.ImageNumber = f.InstanceNumber;
        h.SeriesNumber = f.SeriesNumber;
        h.WindowWidth = f.WindowWidth;
        h.WindowCenter = f.WindowCenter;
        h.Code = "Slice " + std::to_string(f.InstanceNumber);
        h.Width = int16_t(f.Columns);
        h.Height = int16_t(f.Rows);
        h.BitCount = 16;
        w.ImageHeader(h).SopClass(f.SopClassUID).ReferencedImage(exam.folder + "\\" + base + ".dcm");
        fx::WriteFile(cd + "/" + exam.folder + "/THUMB/M" + base + ".JPG", fx::GreyJpeg(84, 84, f.InstanceNumber));
    }
    return w;
}

// The checksum comes from the file on the CD, so call this after the file has its final content.
fx::IndexEntry EntryFor(const std::string& cd, const std::string& file) {
    fx::IndexEntry entry;
    entry.FileName = file;
    entry.Crc = fx::IndexCrcText(cd + "/" + file);
    return entry;
}

fx::IndexEntry WriteExam(const std::string& cd, const SoundExam& exam) {
    fx::OrvWriter w = ExamRecords(cd, exam);
    // The end tag, the save and the index entry must follow in this order, or the CRC would not
    // match the finished file.
    w.End();
    if (!w.Save(cd + "/" + exam.file)) throw std::runtime_error("cannot write " + exam.file);
    fx::IndexEntry entry = EntryFor(cd, exam.file);
    entry.ImageNo = exam.images;
    return entry;
}

void WriteIndex(const std::string& cd, const std::vector<fx::IndexEntry>& entries) {
    if (!fx::WriteIndex(cd + "/view.ini", fx::IndexText(entries))) throw std::runtime_error("cannot write view.ini");
}

// The registry folder is the shared one under Scratch(), not one under `r`. Since `r` is wiped
// here, it must not be Scratch() itself, and the CD can be filled only after construction.
RunFolders::RunFolders(const fs::path& r)
    : root(r),
      cd(r / "cd"),
      tmp(r / "tmp"),
      reg(Scratch() / "reg"),
      run(r / "run"),
      home(r / "home"),
      cwd(r / "cwd"),
      outside(r / "outside") {
    fs::remove_all(root);
    for (const fs::path& p : {cd, tmp, run, home, cwd, outside}) fs::create_directories(p);
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone.
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
}

// The libraries are never closed, so they stay loaded for the rest of the process. Velkor's
// outcome does not affect the result.
bool RegisterServers() {
    bool kivra = false;
#ifdef KIVRA_LIBRARY
    if (void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
        kivra = reg && reg() == S_OK;
    }
#endif
#ifdef VELKOR_LIBRARY
    if (void* lib = dlopen(VELKOR_LIBRARY, RTLD_NOW | RTLD_LOCAL))
        if (auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"))) reg();
#endif
    return kivra;
}

ProgramRun RunProgram(const RunFolders& f, int closeAfterMs, std::chrono::seconds limit) {
    ProgramRun r;
    const fs::path out = f.root / "output.txt", messages = f.root / "messages.txt", trace = f.root / "trace.txt";
    // Left over from an earlier run in the same folders, these would be read as this run's
    // results. output.txt is truncated when the child opens it.
    fs::remove(messages);
    fs::remove(trace);
    // A map lets the settings below replace inherited variables instead of adding duplicates.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const size_t eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env["TMPDIR"] = f.tmp.string();
    env["XDG_RUNTIME_DIR"] = f.run.string();
    env["HOME"] = f.home.string();
    env["XDG_CACHE_HOME"] = (f.home / ".cache").string();
    env["XDG_CONFIG_HOME"] = (f.home / ".config").string();
    env["ORVO_REGISTRY_DIR"] = f.reg.string();
    env["ORVO_CD_DIR"] = f.cd.string();
    env["ORVO_CLOSE_AFTER_START"] = std::to_string(closeAfterMs);
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["LANG"] = "C.UTF-8";
    // Both would take precedence over the LANG set above.
    env.erase("LC_ALL");
    env.erase("LANGUAGE");
    env["ORVO_E2E_MESSAGES"] = messages.string();
    // A sanitized program gets the spy ahead of the sanitizer's runtime; leaks are the leak tests' business.
    std::string asan = env.count("ASAN_OPTIONS") ? env["ASAN_OPTIONS"] + ":" : "";
    // A caller's own detect_leaks setting is kept. Without one, "x=1" becomes
    // "x=1:detect_leaks=0:verify_asan_link_order=0".
    if (asan.find("detect_leaks") == std::string::npos) asan += "detect_leaks=0:";
    env["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
    env["LSAN_OPTIONS"] = LeakOptions();
    // strace may be installed where tracing is not allowed (a container without ptrace): inotify stands in then.
    static const bool traceable =
        fs::exists(kStrace) &&
        std::system((std::string(kStrace) + " -f -qq -o /dev/null true >/dev/null 2>&1").c_str()) == 0;
    const bool strace = traceable && !std::getenv("ORVO_E2E_NO_STRACE");
    std::vector<std::string> args;
    if (strace) {
        // With -o, -f also puts the pid before each call, which ParseTrace expects. Calls outside
        // the list, such as stat, leave no record.
        args = {kStrace,
                "-f",
                "-qq",
                "-o",
                trace.string(),
                "-e",
                "trace=open,openat,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,link,linkat,symlink,"
                "symlinkat,truncate"};
        // The spy goes into the program only, never into strace.
        args.push_back("-E");
        args.push_back(std::string("LD_PRELOAD=") + kSpy);
        args.push_back("--");
    } else {
        env["LD_PRELOAD"] = kSpy;
    }
    args.push_back(Program());
    std::vector<std::string> envText;
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    // These point into the strings of args and envText, so neither vector may change from here on.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    // Everything that allocates is done before the fork: the child of a process that may have
    // threads should make only plain system calls until it execs.
    const pid_t pid = fork();
    // Its own process group lets the timeout below kill strace and the program together.
    if (pid == 0) {
        ::setpgid(0, 0);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // _exit skips the exit handlers and stdio buffers copied from the test process. 126 means
        // the folder change failed, 127 that the exec did.
        if (::chdir(f.cwd.c_str()) != 0) _exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    const auto until = start + limit;
    bool ended = false;
    while (std::chrono::steady_clock::now() < until) {
        // Polls without blocking so that the time limit can be enforced.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        ::kill(-pid, SIGKILL);
        // Reaps the killed child, so no zombie remains.
        waitpid(pid, &status, 0);
        r.exitCode = -1;
    } else {
        // Death by a signal is reported the way a shell does: SIGSEGV, 11, gives 139.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.output = ReadAll(out);
    r.messages = Lines(ReadAll(messages));
    r.log = ReadAll(f.work() / "orvo.log");
    r.traced = strace;
    if (strace) {
        std::ifstream in(trace);
        std::string line;
        while (std::getline(in, line))
            if (auto a = ParseTrace(line, f.cwd)) r.access.push_back(*a);
    }
    return r;
}

// An untraced run has no recorded accesses and so yields no faults; look at run.traced before
// reading an empty result as a pass. One access can give two faults, as a successful write under
// `outside` does.
std::vector<std::string> AccessFaults(const ProgramRun& run, const RunFolders& f) {
    std::vector<std::string> faults;
    const fs::path cache = f.home;  // Qt's and fontconfig's caches live under $HOME
    for (const FileAccess& a : run.access) {
        for (const std::string& path : a.paths) {
            if (path == (f.root / "messages.txt").string()) continue;  // the spy's own record
            // These two checks come before the filter on writes and success, so reads and failed
            // attempts count as well.
            if (Under(path, f.outside)) {
                faults.push_back("touches a file outside the CD: " + a.line);
            } else if (Under(path, f.root) && !Under(path, f.cd) && !Under(path, f.tmp) && !Under(path, f.run) &&
                       !Under(path, f.home) && path != f.root.string()) {
                faults.push_back("touches a file beside the CD: " + a.line);
            }
            // From here on only successful changes matter. Reading /r/tmp/a passes, writing it is
            // a fault, and writing /r/tmp/OrvoCD/a passes.
            if (!a.writes || !a.ok) continue;
            if (Under(path, f.cd)) faults.push_back("writes on the CD: " + a.line);
            else if (!Under(path, f.work()) && !Under(path, f.reg) && !Under(path, f.run) && !Under(path, cache) &&
                     !Under(path, "/dev"))
                faults.push_back("writes outside the work folder: " + a.line);
        }
    }
    return faults;
}

std::string LeakOptions() {
    // A caller's value replaces the suppressions entirely; the two are not merged.
    if (const char* own = std::getenv("LSAN_OPTIONS")) return own;
    return std::string("suppressions=") + ORVO_SOURCE_DIR + "/tests/lsan-system.supp";
}

// A plain substring search, so a program that merely prints one of these marks also counts as
// failed.
bool SanitizerReport(const std::string& output) {
    for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                             "runtime error:", "Segmentation fault", "terminate called", "Aborted"})
        if (output.find(mark) != std::string::npos) return true;
    return false;
}

ShellResult Shell(const std::string& command, bool mergeErrors) {
    ShellResult r;
    FILE* p = ::popen((command + (mergeErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!p) return r;
    char buffer[65536];
    // Reads to the end before pclose, so a command with much output cannot block on a full pipe.
    // Appending by length keeps zero bytes.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Inside single quotes the shell leaves everything but the quote itself alone. Each quote closes
// the string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace e2e
