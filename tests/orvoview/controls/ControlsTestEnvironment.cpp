// The private registry, log and scratch folders of the controls tests, and
// the English text table the program builds in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "controls_support.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlStrings.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winreg.h"

namespace fs = std::filesystem;

namespace controls_test {
namespace {

fs::path& ScratchPath() {
    static fs::path p;
    return p;
}

class ControlsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Tests that post timers before any form exists need the application first.
        orvo::EnsureGuiApplication();
        fs::path& s = ScratchPath();
        s = fs::temp_directory_path() / ("orvoview-controls-" + std::to_string(::getpid()));
        fs::remove_all(s);
        fs::create_directories(s / "registry");
        fs::create_directories(s / "log");
        ::setenv("ORVO_REGISTRY_DIR", (s / "registry").c_str(), 1);
        orvo::ReloadRegistry();
        orvoview::SetLogFolder((s / "log").string());
        orvoview::LoadTexts(orvoview::kLanguageEnglish);
        orvoview::SetTextResolver(&orvoview::ResolveText);
    }
    void TearDown() override { fs::remove_all(ScratchPath()); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ControlsEnvironment);

}  // namespace

const fs::path& Scratch() { return ScratchPath(); }

fs::path FreshDir(const std::string& name) {
    const fs::path p = Scratch() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

fs::path LogPath() { return Scratch() / "log" / "orvo.log"; }

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace controls_test
