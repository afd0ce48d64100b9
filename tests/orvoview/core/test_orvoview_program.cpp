// The built program started as a user starts it: its version line, one copy
// at a time, start-up and shutdown that leave no temporary file, and a work
// folder that cannot be made. Each run gets its own temporary and runtime
// folders; the registry (with Kivra) is the test program's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "orvoview/core/core_support.h"
#include "platform/win32/sanitizer.h"

namespace fs = std::filesystem;

namespace {

#ifdef ORVOVIEW_PROGRAM
const char* const kProgram = ORVOVIEW_PROGRAM;
#else
const char* const kProgram = "";
#endif

extern "C" char** environ;

struct Child {
    pid_t pid = -1;
    fs::path output;
};

// Starts the program with overrides on this process's environment; stdout
// and stderr go to one file.
Child Start(const std::map<std::string, std::string>& env, const std::vector<std::string>& args,
            const fs::path& output) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const size_t eq = kv.find('=');
        if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envText;
    for (const auto& [k, v] : all) envText.push_back(k + "=" + v);
    std::vector<char*> envp, argv{const_cast<char*>(kProgram)};
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = args;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child r;
    r.output = output;
    r.pid = fork();
    if (r.pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execve(kProgram, argv.data(), envp.data());
        _exit(127);
    }
    return r;
}

// The exit code; -1 when it did not end within the time (it is killed then).
int Wait(const Child& r, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(r.pid, &status, WNOHANG) == r.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(r.pid, SIGKILL);
    waitpid(r.pid, &status, 0);
    return -1;
}

bool Running(const Child& r) {
    int status = 0;
    return waitpid(r.pid, &status, WNOHANG) == 0;
}

// Every file and folder under root, relative to it.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        if (!*kProgram || !fs::exists(kProgram)) GTEST_SKIP() << "orvoview is not built";
        if (!core_test::KivraRegistered()) GTEST_SKIP() << "Kivra is not built";
        dir_ = core_test::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "tmp");
        fs::create_directories(dir_ / "run");
        fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        env_ = {{"TMPDIR", (dir_ / "tmp").string()},
                {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }
    fs::path dir_;
    std::map<std::string, std::string> env_;
};

}  // namespace

TEST_F(Program, PrintsTheVersionLineOfTheAboutBox) {
    const Child r = Start(env_, {"--version"}, dir_ / "out");
    EXPECT_EQ(Wait(r), 0);
    EXPECT_EQ(core_test::ReadAll(r.output), "Orvo Viewer version 1.1 (build 0)\n");
}

// Its allocator frees a block another thread made without that thread's lock
// (the interface thread must never sleep on a background thread's lock): it
// names itself when asked to talk.
TEST_F(Program, RunsOnItsOwnAllocator) {
    if (orvo::kAddressSanitizer) GTEST_SKIP() << "the sanitizers bring their own allocator";
    auto env = env_;
    env["MIMALLOC_VERBOSE"] = "1";
    const Child r = Start(env, {"--version"}, dir_ / "out");
    EXPECT_EQ(Wait(r), 0);
    const std::string out = core_test::ReadAll(r.output);
    EXPECT_NE(out.find("mimalloc: process init"), std::string::npos) << out;
    EXPECT_NE(out.find("Orvo Viewer version 1.1 (build 0)\n"), std::string::npos) << out;
}

TEST_F(Program, StartsAndEndsLeavingNoTemporaryFile) {
    // What an earlier run left (one killed: its index copy, an unpacked exam,
    // the written no-picture image) goes at start; a file the program does
    // not make stays.
    const fs::path work = dir_ / "tmp" / "OrvoCD";
    fs::create_directories(work / "exam.Ab12Cd" / "image" / "0");
    fs::create_directories(work / "image" / "thumb" / "0");
    for (const char* name : {"old1A.TMP", "2F.TMP", "~tmFFFF.TMP", "nopic.bmp", "notes.txt", "old1A.TMP.txt"})
        std::ofstream(work / name) << "x";
    { std::ofstream(work / "exam.Ab12Cd" / "image" / "0" / "1.bmp") << "x"; }
    auto env = env_;
    env["ORVO_CLOSE_AFTER_START"] = "1";
    const Child r = Start(env, {}, dir_ / "out");
    EXPECT_EQ(Wait(r), 0) << core_test::ReadAll(r.output);
    std::vector<std::string> left = Tree(dir_ / "tmp");
    left.erase(std::remove(left.begin(), left.end(), "OrvoCD/orvo.log"), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"OrvoCD", "OrvoCD/notes.txt", "OrvoCD/old1A.TMP.txt"}));
    EXPECT_EQ(core_test::ReadAll(r.output), "");

    // With nothing foreign in it, the work folder goes too unless the log has a line.
    fs::remove(work / "notes.txt");
    fs::remove(work / "old1A.TMP.txt");
    const Child again = Start(env, {}, dir_ / "out2");
    EXPECT_EQ(Wait(again), 0) << core_test::ReadAll(again.output);
    left = Tree(dir_ / "tmp");
    if (fs::exists(work / "orvo.log")) EXPECT_GT(fs::file_size(work / "orvo.log"), 0u);
    else EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(Program, ASecondCopyEndsSilently) {
    // The first copy stays until it is told to end: closing itself after a
    // fixed time, it was gone before a loaded machine had the second started.
    const Child first = Start(env_, {}, dir_ / "first");
    // The first copy holds the instance lock once its lock file is there.
    for (int i = 0; i < 200 && Tree(dir_ / "run").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(Running(first)) << core_test::ReadAll(first.output);
    const Child second = Start(env_, {}, dir_ / "second");
    EXPECT_EQ(Wait(second, std::chrono::seconds(10)), 0);
    EXPECT_EQ(core_test::ReadAll(second.output), "");
    EXPECT_TRUE(Running(first));
    kill(first.pid, SIGTERM);
    EXPECT_EQ(Wait(first), 0) << core_test::ReadAll(first.output);
}

TEST_F(Program, AWorkFolderThatCannotBeMadeEndsItCleanly) {
    { std::ofstream(dir_ / "not-a-folder") << "x"; }
    auto env = env_;
    env["TMPDIR"] = (dir_ / "not-a-folder").string();
    env["ORVO_CLOSE_AFTER_START"] = "1";
    const Child r = Start(env, {}, dir_ / "out");
    EXPECT_EQ(Wait(r), 1);
    // The folder and the reason (the box shows the same text under text 2).
    const std::string why = "The work folder " + (dir_ / "not-a-folder").string() + "/OrvoCD/ cannot be written (" +
                            std::strerror(ENOTDIR) + ").";
    EXPECT_NE(core_test::ReadAll(r.output).find(why), std::string::npos) << core_test::ReadAll(r.output);
}

TEST_F(Program, WithoutTheImagingLibraryItEndsWithTheErrorsMessage) {
    fs::create_directories(dir_ / "empty-registry");
    auto env = env_;
    env["ORVO_REGISTRY_DIR"] = (dir_ / "empty-registry").string();
    env["ORVO_CLOSE_AFTER_START"] = "1";
    const Child r = Start(env, {}, dir_ / "out");
    EXPECT_EQ(Wait(r), 1);
    EXPECT_NE(core_test::ReadAll(r.output).find("can't create object"), std::string::npos)
        << core_test::ReadAll(r.output);
    EXPECT_NE(core_test::ReadAll(dir_ / "tmp" / "OrvoCD" / "orvo.log").find("\tMain\t429: "), std::string::npos);
}

namespace {

// A registry of the run's own, with the test program's registrations (Kivra)
// and the given per-user hive text (none when empty).
fs::path OwnRegistry(const fs::path& dir, std::map<std::string, std::string>& env, const std::string& userHive) {
    const fs::path shared = std::getenv("ORVO_REGISTRY_DIR") ? std::getenv("ORVO_REGISTRY_DIR") : "";
    const fs::path own = dir / "registry";
    fs::create_directories(own);
    for (const char* hive : {"HKEY_CLASSES_ROOT.reg", "HKEY_LOCAL_MACHINE.reg"})
        if (fs::exists(shared / hive)) fs::copy_file(shared / hive, own / hive);
    if (!userHive.empty()) std::ofstream(own / "HKEY_CURRENT_USER.reg", std::ios::binary) << userHive;
    env["ORVO_REGISTRY_DIR"] = own.string();
    return own;
}

// An empty runtime folder, so that the next run's lock file tells that run is
// under way (an earlier run's stays behind).
void EmptyRuntimeFolder(const fs::path& runtimeDir) {
    fs::remove_all(runtimeDir);
    fs::create_directories(runtimeDir);
    fs::permissions(runtimeDir, fs::perms::owner_all, fs::perm_options::replace);
}

// Waits until the program holds its instance lock, polled closely: the
// program is then in start-up.
void WaitForTheLock(const fs::path& runtimeDir) {
    for (int i = 0; i < 20000 && Tree(runtimeDir).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// Waits until the program holds its instance lock and has had time to start.
void WaitUntilStarted(const fs::path& runtimeDir) {
    WaitForTheLock(runtimeDir);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

}  // namespace

// The session ending (SIGTERM) closes the main window as its close box does:
// exit status 0 and the main window's settings saved.
TEST_F(Program, TheSessionEndingClosesItCleanlyAndKeepsTheSettings) {
    const fs::path registry = OwnRegistry(dir_, env_, {});
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove(registry / "HKEY_CURRENT_USER.reg");
        EmptyRuntimeFolder(dir_ / "run");
        const Child r = Start(env_, {}, dir_ / "out");
        WaitUntilStarted(dir_ / "run");
        ASSERT_TRUE(Running(r)) << core_test::ReadAll(r.output);
        kill(r.pid, signal);
        EXPECT_EQ(Wait(r), 0) << core_test::ReadAll(r.output);
        const std::string user = core_test::ReadAll(registry / "HKEY_CURRENT_USER.reg");
        EXPECT_NE(user.find("[HKEY_CURRENT_USER\\Software\\PELK\\OrvoView\\Main]"), std::string::npos) << user;
        EXPECT_NE(user.find("\"FolderPath\"="), std::string::npos) << user;
        EXPECT_NE(user.find("[HKEY_CURRENT_USER\\Software\\PELK\\OrvoView\\Forms\\Main]"), std::string::npos);
    }
}

// A signal the moment the program holds its instance lock, deep in start-up
// (the handlers are in place before the lock is taken): start-up goes on, the
// main window opens and closes as at the session's end, status 0 and the
// settings saved, never the signal's default action.
TEST_F(Program, ASignalInStartUpEndsItCleanlyAndKeepsTheSettings) {
    const fs::path registry = OwnRegistry(dir_, env_, {});
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove(registry / "HKEY_CURRENT_USER.reg");
        EmptyRuntimeFolder(dir_ / "run");
        const Child r = Start(env_, {}, dir_ / "out");
        WaitForTheLock(dir_ / "run");
        kill(r.pid, signal);
        EXPECT_EQ(Wait(r), 0) << core_test::ReadAll(r.output);
        const std::string user = core_test::ReadAll(registry / "HKEY_CURRENT_USER.reg");
        EXPECT_NE(user.find("\"FolderPath\"="), std::string::npos) << user;
    }
}

// A settings file with one bad line: what can be read is used, the damaged
// file is kept beside it, the user is told once (and the log), and the
// settings are saved again at the end. A stale temporary of a killed save goes.
TEST_F(Program, ASettingsFileWithABadLineIsReadAndSavedAgain) {
    const std::string hive =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software\\PELK\\OrvoView\\Forms\\Measure]\n"
        "\"Keep\"=dword:0000002a\n"
        "\"Bad\"=dword:zz\n\n"
        "; end of hive: 1 keys, 2 values\n";
    const fs::path registry = OwnRegistry(dir_, env_, hive);
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const fs::path stale = registry / ("HKEY_CURRENT_USER.reg.tmp." + std::to_string(dead));
    std::ofstream(stale) << "half";
    auto env = env_;
    env["ORVO_CLOSE_AFTER_START"] = "1";
    const Child r = Start(env, {}, dir_ / "out");
    EXPECT_EQ(Wait(r), 0) << core_test::ReadAll(r.output);
    EXPECT_EQ(core_test::ReadAll(registry / "HKEY_CURRENT_USER.reg.bad"), hive);
    EXPECT_FALSE(fs::exists(stale));
    const std::string user = core_test::ReadAll(registry / "HKEY_CURRENT_USER.reg");
    EXPECT_NE(user.find("\"Keep\"=dword:0000002a"), std::string::npos) << user;
    EXPECT_EQ(user.find("\"Bad\""), std::string::npos) << user;
    EXPECT_NE(user.find("\"FolderPath\"="), std::string::npos) << user;
    const std::string log = core_test::ReadAll(dir_ / "tmp" / "OrvoCD" / "orvo.log");
    EXPECT_NE(log.find("\tSettingsGet " + (registry / "HKEY_CURRENT_USER.reg.bad").string() +
                       "\t13: " + (registry / "HKEY_CURRENT_USER.reg").string() + ": line 5: bad value data\r\n"),
              std::string::npos)
        << log;
}
