// Times dragging the window/level bar over a 4x4 viewer grid of 512 x 512
// CT slices with the sharing option "All": each drag step goes out as the
// "widthcenter" view property, reaches the 16 real imaging controls, and is
// timed to the end of their 16 repaints. Side by side, in the same run:
// DCMTK's setWindow + getOutputData of the same 16 slices, loaded once.
// Not a test: run by hand (target: <= 1.5 of DCMTK).
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchPaintHost.h"
#include "BenchViewerSetup.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"
#include "support/HostedDecoder.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

using Clock = BenchClock;

constexpr int kCell = 128;  // a 4x4 grid in a 512 x 512 area

// The choice is fixed at 0 and Select is ignored, so nothing can change the sharing option during
// the run.
struct AllOption : orvoview::viewer::IOptionGroup {
    int32_t Selected() override { return 0; }
    void Select(int32_t) override {}
};

// Lists the benchmark's single window. The pointer is filled in after the window is built, because
// the window's parts must already hold the registry's address at that point.
struct OneWindow : orvoview::viewer::IViewerRegistry {
    orvoview::viewer::frmView* view = nullptr;
    std::vector<Window> OpenViewers() override { return {{view, {}, view}}; }
    void CallByName(void*, const orvoview::String&, const std::vector<orvoview::String>&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-display-" + std::to_string(getpid()));
    // Default: the library built beside this program (bin/../lib).
    const std::string beside =
        (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib/libkivra.so").string();
    // This may point into beside, so that string has to live as long as kivra is used.
    const char* kivra = argc > 1 ? argv[1] : beside.c_str();
    // At least one step is forced, since the medians need a recorded value.
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    if (!BenchRegisterKivra(dir, kivra, "orvo-bench-display [path of libkivra.so] [steps]")) return 2;
    // The layout has to be set before ShowMe opens the window; the check after ShowMe relies on
    // it.
    BenchFirstLayout(4, 4);

    const auto files = BenchCtStack(dir, 16);
    orvoview::clsImages exam;
    BenchFillExam(exam, files);

    BenchPaintHost paintHost(kCell);
    // The cells are owned here and the viewer gets bare pointers. Holding them by unique_ptr keeps
    // those pointers valid when the vector grows.
    std::vector<std::unique_ptr<orvoview::viewer::OleCell>> cells;
    auto makeCell = [&] {
        cells.push_back(BenchFlatCell(kCell));
        return cells.back().get();
    };
    orvoview::viewer::GridControls controls;
    // The first cell is made directly for parts.cells and the other 15 are expected to come
    // through this callback, which gives the 16 checked below.
    controls.loadCell = [&](int32_t) { return makeCell(); };
    auto decoder = orvo_test::MakeDecoder();
    AllOption all;
    OneWindow registry;
    // The parts hold addresses of locals declared above. Those must outlive the view, which is why
    // it is reset by hand before main ends.
    orvoview::viewer::ViewerParts parts;
    parts.cells = {makeCell()};
    parts.decoder = decoder.get();
    parts.makeScratch = orvoview::viewer::MakeScratchCell;
    parts.cacheLimitBytes = int64_t(1) << 30;
    parts.grid = &controls;
    parts.optAll = &all;
    parts.viewers = &registry;
    auto view = std::make_unique<orvoview::viewer::frmView>(parts);
    registry.view = view.get();
    orvoview::clsExam header;
    view->ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
    // With another layout the viewer would repaint a different number of slices than DCMTK
    // renders, and the ratio would be worthless.
    if (view->mViewNumX != 4 || view->mViewNumY != 4 || cells.size() != 16) {
        std::fprintf(stderr, "the window did not open on 4x4\n");
        return 1;
    }
    auto paintAll = [&] {
        // The memory DC travels in WPARAM, so the controls draw there and need no screen.
        // SendMessageW returns when the paint is done, and GdiFlush completes batched drawing
        // before the clock is read.
        for (auto& c : cells) SendMessageW(c->Control().ControlWindow(), WM_PAINT, WPARAM(paintHost.mem), 0);
        GdiFlush();
    };
    paintAll();

    std::vector<std::unique_ptr<DicomImage>> images;
    for (const auto& f : files) {
        images.push_back(std::make_unique<DicomImage>(f.Path.c_str()));
        if (images.back()->getStatus() != EIS_Normal) {
            std::fprintf(stderr, "DCMTK could not open %s\n", f.Path.c_str());
            return 1;
        }
    }

    std::vector<double> viewer, broadcast, paintOnly, dcmtk;
    // The five steps below zero run in full but are not recorded. Adding 5 keeps the remainders
    // from going negative: step -5 gives width 300 and centre 40, step 0 gives 350 and 45, step 34
    // gives 690 and 44, and step 35 starts again at width 300. Neighbouring steps differ in width,
    // so no drag step repeats the window before it.
    for (int step = -5; step < steps; ++step) {
        // A drag: the width grows and the centre moves a little every step.
        const float width = 300.0f + float((step + 5) % 40) * 10.0f, centre = 40.0f + float((step + 5) % 7);
        auto a = Clock::now();
        // One pass yields four spans: a to ab is the broadcast, a to b adds the repaints, b to c
        // is DCMTK, and c to e repaints with the window unchanged.
        view->Display().GrayLevel_NewWindow(width, centre);
        auto ab = Clock::now();
        paintAll();
        auto b = Clock::now();
        for (auto& image : images) {
            image->setWindow(centre, width);
            // The rendered buffer belongs to the DicomImage, so there is nothing to free; null
            // means that rendering failed.
            if (!image->getOutputData(8)) return 1;
        }
        auto c = Clock::now();
        paintAll();
        auto e = Clock::now();
        if (step < 0) continue;  // warm-up
        paintOnly.push_back(Ms(c, e));
        viewer.push_back(Ms(a, b));
        broadcast.push_back(Ms(a, ab));
        dcmtk.push_back(Ms(b, c));
    }
    // The last step is steps - 1, which makes the term steps + 4. For 60 steps that is 64 % 40 =
    // 24, so a width of 540 is expected. The values are small whole numbers, so the exact float
    // comparison holds. Looking at the sixth cell shows whether the change reached more than the
    // first.
    if (cells[5]->WindowWidth() != 300.0f + float((steps + 4) % 40) * 10.0f)
        std::fprintf(stderr, "warning: cell 6 did not follow the drag\n");
    // The window is closed and destroyed before its slice files are deleted and while the cells,
    // decoder and registry still exist.
    view->cmdClose_Click();
    view.reset();
    fs::remove_all(dir);
    const double v = Median(viewer), d = Median(dcmtk);
    std::printf("Window drag over a 4x4 viewer grid of 512x512 CT slices, All, median of %d steps\n", steps);
    std::printf("  viewer: widthcenter broadcast + 16 repaints    %8.3f ms\n", v);
    std::printf("  of which the broadcast alone (no paint)        %8.3f ms\n", Median(broadcast));
    std::printf("  16 repaints with the window unchanged          %8.3f ms\n", Median(paintOnly));
    std::printf("  DCMTK:  setWindow + getOutputData(8) x 16      %8.3f ms\n", d);
    std::printf("  ratio viewer / DCMTK                           %8.2f (target <= 1.5)\n", v / d);
    return 0;
}
