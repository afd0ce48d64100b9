// The built program on a real X desktop (Xvfb with openbox): its main window
// comes up maximised and active, and closing it from the window manager ends
// the program cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "e2e_support.h"
#include "XDesktop.h"

namespace e2e {
namespace {

TEST(XDesktopProgram, MainWindowMaximisedAndClosedFromTheWindowManager) {
    if (const std::string why = XDesktop::WhyNoDemoProgram(); !why.empty()) GTEST_SKIP() << why;
    const fs::path demo = fs::path(ORVO_BINARY_DIR) / "demo-cd";
    XDesktop desktop;
    ASSERT_TRUE(desktop.Running()) << desktop.Error();
    RunFolders f(Scratch() / "xdesktop");
    fs::copy(demo, f.cd, fs::copy_options::recursive);

    auto program = desktop.Start({Program()}, ProgramEnvironment(f));
    unsigned long main = 0;
    ASSERT_TRUE(XDesktop::WaitFor([&] {
        // The program's window that the window manager made active.
        const auto mine = program->Windows();
        main = desktop.ActiveWindow();
        return main != 0 && std::find(mine.begin(), mine.end(), main) != mine.end();
    })) << "no active main window; output:\n"
        << program->Output();
    const auto state = desktop.Atoms(main, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_VERT"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_MAXIMIZED_HORZ"), state.end());
    if (const char* shots = std::getenv("ORVO_WALK_SHOTS"); shots && *shots) {
        fs::create_directories(shots);
        desktop.Screenshot(fs::path(shots) / "xdesktop-main-window.png");
    }

    // Alt+F4: openbox asks the window to close, as its close button does.
    desktop.Key("alt+F4");
    EXPECT_EQ(program->Wait(std::chrono::seconds(30)), 0) << program->Output();
}

#ifdef ORVO_VIEW_PROGRAM
// The viewer tool on files that do not load: the reason from inside the
// imaging control's Load reaches the terminal, and each window stays open, empty.
TEST(XDesktopProgram, ViewToolSaysWhyAFileDoesNotLoad) {
    if (const std::string why = XDesktop::WhyNoDemoProgram(); !why.empty()) GTEST_SKIP() << why;
    XDesktop desktop;
    ASSERT_TRUE(desktop.Running()) << desktop.Error();
    RunFolders f(Scratch() / "view-tool");
    const fs::path ct = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    if (!fs::exists(ct)) GTEST_SKIP() << "pydicom's test files are not installed";
    // Cut inside the pixel data, and a text file under a DICOM name.
    const fs::path cut = f.cwd / "cut.dcm", text = f.cwd / "text.dcm";
    fs::copy_file(ct, cut);
    fs::resize_file(cut, fs::file_size(ct) - 1000);
    std::ofstream(text) << "not an image\n";
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {cut, "Unable to load image: pixel data is shorter than the image"},
        {text, "Unable to load image: Unknown file format"},
    };
    auto tool = desktop.Start({ORVO_VIEW_PROGRAM, cut.string(), text.string()}, ProgramEnvironment(f));
    EXPECT_TRUE(XDesktop::WaitFor([&] { return tool->Windows().size() == cases.size(); })) << tool->Output();
    for (const auto& [file, line] : cases)
        EXPECT_NE(tool->Output().find("orvo-view: " + file.string() + ": " + line + "\n"), std::string::npos)
            << tool->Output();
    EXPECT_TRUE(tool->Running()) << "the tool stays with its windows";
    tool->Stop();
}
#endif

}  // namespace
}  // namespace e2e
