// The organisation's UID root: a setting with the built-in root as default.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "kivra/dicom/DC3Writer.h"
#include "platform/win32/winreg.h"

namespace {

// Runs fn in a child process (the root is chosen once per process) and
// returns its exit status.
template <class Fn>
int InChild(Fn fn) {
    pid_t pid = fork();
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test process.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that dies from a signal gives 99, which the function below does not return itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(DC3UidRoot, TheSettingReplacesTheBuiltInRootWhenItIsAUsableRoot) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvo-uidroot-" + std::to_string(getpid()));
    struct Case {
        const char* setting;  // nullptr: no setting
        bool taken;
    } cases[] = {
        {nullptr, false},  {"1.2.826.0.1.3680043.9.1234", true},
        {"1.2..3", false}, {"1.2.a", false},
        {".1.2", false},   {"1.2345678901234567890123456789012345678901234567890", false},
    };
    // The rejected settings have an empty component, a letter, a leading dot, or 51 characters,
    // which would leave only 13 of a UID's 64 for the rest.
    for (const Case& c : cases) {
        const int status = InChild([&] {
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            // The folder must be set before the registry is reloaded, and the setting written
            // before the root is first asked for. The variable changes only in the child.
            setenv("ORVO_REGISTRY_DIR", dir.c_str(), 1);
            orvo::ReloadRegistry();
            const std::string builtIn = "2.25.196383488190548743150547328213431437953";
            if (c.setting) {
                HKEY key = 0;
                if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PELK\\Kivra", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr) != ERROR_SUCCESS)
                    return 2;
                // The size counts the terminating NUL, as REG_SZ data requires.
                RegSetValueExA(key, "UidRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.setting),
                               DWORD(std::strlen(c.setting) + 1));
                RegCloseKey(key);
            }
            const std::string root = DC3GetOrganisationUidRoot();
            return root == (c.taken ? std::string(c.setting) : builtIn) ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << (c.setting ? c.setting : "(none)");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
