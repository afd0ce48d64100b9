// Shared by the imaging-control wrapper tests: Kivra registered into a
// private registry, $TMPDIR (and so the work folder) in a folder of the
// test's own, the error boxes recorded, and shell helpers for the oracles.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "exam_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/com/objbase.h"
#include "platform/win32/winreg.h"
#include "support/EnvScope.h"

namespace orvoview::test {

// The error boxes and messages shown while it is installed.
class RecordingMessages : public MessageWindow {
public:
    // Records the box instead of showing it, so a test never waits for a click. The entry is
    // caption, then a bar, then message: caption "A" with message "b" gives "A|b".
    void ShowModal(const String& message, const String& caption, bool) override {
        shown.push_back(ToUtf8(caption) + "|" + ToUtf8(message));
    }
    std::vector<std::string> shown;
};

// Runs the command through the shell and returns all it printed. The redirection is appended to
// the text, so in a pipeline it covers the last command only. The exit status is dropped, and a
// failed popen gives the same empty string as a silent command.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
        ::pclose(p);
    }
    return out;
}

// Keeps spaces and dollar signs in s from being read by the shell. s itself must hold no single
// quote.
inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline const char* kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

class VImageTest : public ::testing::Test {
protected:
    // The order matters: the folders exist before the variables name them, and the registry is
    // reloaded after its variable is set, so that Kivra, registered last, lands in the private
    // one.
    void SetUp() override {
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::create_directories(dir / "registry");
        tmp_.emplace("TMPDIR", (dir / "tmp").string());
        registry_.emplace("ORVO_REGISTRY_DIR", (dir / "registry").string());
        orvo::ReloadRegistry();
        SetLogFolder((dir / "tmp").string());
        SetMessageWindow(&messages);
        CoInitialize(nullptr);
        bool kivra = false;
#ifdef KIVRA_LIBRARY
        if (void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
            auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
            // A missing entry point counts as not registered, like a failing one, and leads to the
            // skip below.
            kivra = reg && reg() == S_OK;
        }
#endif
        // Skipping here keeps the test body from running, but TearDown still runs and undoes the
        // steps above.
        if (!kivra) GTEST_SKIP() << "libkivra.so is not built in this build folder";
    }
    // The message window is taken out first because it points at a member of this fixture. Both
    // variables are given up before the reload, so the registry is no longer read under the test's
    // setting.
    void TearDown() override {
        SetMessageWindow(nullptr);
        SetLogFolder("");
        tmp_.reset();
        registry_.reset();
        orvo::ReloadRegistry();
    }
    // Empty when nothing has been logged, since ReadAll gives an empty string for a missing file.
    std::string log() const { return ReadAll((dir / "tmp/orvo.log").string()); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Must stay declared before dir, which is initialised from its path. Being first, it is also
    // destroyed last, after everything that uses the folder.
    TempDir temp;
    std::filesystem::path dir{temp.path()};
    RecordingMessages messages;

private:
    std::optional<orvo_test::EnvScope> tmp_, registry_;
};

}  // namespace orvoview::test
