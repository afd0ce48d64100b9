// The private registry store, log folder and scratch folder of the core tests.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "orvoview/core/core_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/com/objbase.h"
#include "platform/win32/winreg.h"

namespace fs = std::filesystem;

namespace core_test {
namespace {

// Gives the core test program its own registry, log and scratch folders. GoogleTest runs SetUp
// before the first test and TearDown after the last; both work on one shared State, which the
// accessors at the end read, so their answers hold only once SetUp has run.
struct State {
    fs::path scratch;
    bool kivra = false;
};

State& state() {
    static State s;
    return s;
}

class CoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        State& s = state();
        s.scratch = fs::temp_directory_path() / ("orvoview-core-" + std::to_string(::getpid()));
        fs::remove_all(s.scratch);
        fs::create_directories(s.scratch / "registry");
        fs::create_directories(s.scratch / "log");
        ::setenv("ORVO_REGISTRY_DIR", (s.scratch / "registry").c_str(), 1);
        // The reload must follow setenv, so that the registry is read from the private folder.
        orvo::ReloadRegistry();
        orvoview::SetLogFolder((s.scratch / "log").string());
        CoInitialize(nullptr);
#ifdef KIVRA_LIBRARY
        if (void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
            auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
            // A library without the entry point leaves reg null and counts as not registered.
            s.kivra = reg && reg() == S_OK;
        }
#endif
    }
    void TearDown() override {
        CoUninitialize();
        fs::remove_all(state().scratch);
    }
};

// Initialising this constant registers the environment before main; GoogleTest owns and deletes
// the object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

}  // namespace

const fs::path& Scratch() { return state().scratch; }

fs::path FreshDir(const std::string& name) {
    const fs::path p = Scratch() / name;
    // Asking again for the same name discards what the earlier caller left there.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

fs::path LogPath() { return Scratch() / "log" / "orvo.log"; }

bool KivraRegistered() { return state().kivra; }

}  // namespace core_test
