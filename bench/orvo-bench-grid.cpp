// Times a viewer window growing from 1x1 to 4x4 on a generated 100-slice
// 512 x 512 CT stack in real imaging controls, to the end of the 16 paints:
// cold (the window opens on 4x4: 16 slices decoded into the frame cache)
// and cached (4x4, then 1x1, then 4x4 again: every cell attaches a cached
// bitmap), side by side with DCMTK's load + getOutputData of the same 16
// slices in its own phase of the same run, with the viewers closed. The
// tails (p90, p99 of the runs) beside the medians, and the processor time of
// the viewer's background threads per run. Not a test: run by hand (targets:
// cold <= 1.0, cached <= 0.5 of DCMTK).
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchPaintHost.h"
#include "BenchViewerSetup.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/OleCell.h"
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

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-grid-" + std::to_string(getpid()));
    const char* kivra = argc > 1 ? argv[1] : "lib/libkivra.so";
    if (!BenchRegisterKivra(dir, kivra, "orvo-bench-grid [path of libkivra.so]")) return 2;
    // The first layout of every window: 4x4.
    BenchFirstLayout(4, 4);

    const auto files = BenchCtStack(dir, 100);
    orvoview::clsImages exam;
    BenchFillExam(exam, files);

    constexpr int kRuns = 6;  // 16 fresh slices each
    std::vector<double> cold, cached, layoutOnly, dcmtk;
    BenchCpu coldCpu;
    BenchPaintHost paintHost(kCell);
    // Each side finds a run's slices in memory (see BenchWarmFiles).
    auto warmRun = [&](int run) {
        std::vector<std::string> paths;
        for (int i = 0; i < 16; ++i) paths.push_back(files[size_t(run * 16 + i)].Path);
        BenchWarmFiles(paths);
    };
    for (int run = 0; run < kRuns; ++run) {
        warmRun(run);
        std::vector<std::unique_ptr<orvoview::viewer::OleCell>> cells;
        auto makeCell = [&] {
            cells.push_back(BenchFlatCell(kCell));
            return cells.back().get();
        };
        orvoview::viewer::GridControls controls;
        controls.loadCell = [&](int32_t) { return makeCell(); };
        auto decoder = orvo_test::MakeDecoder();
        orvoview::viewer::ViewerParts parts;
        parts.cells = {makeCell()};
        parts.decoder = decoder.get();
        parts.makeScratch = orvoview::viewer::MakeScratchCell;
        parts.cacheLimitBytes = int64_t(1) << 30;
        parts.grid = &controls;
        auto paintAll = [&] {
            for (auto& c : cells) SendMessageW(c->Control().ControlWindow(), WM_PAINT, WPARAM(paintHost.mem), 0);
            GdiFlush();
        };
        orvoview::viewer::frmView view(parts);
        orvoview::clsExam header;
        const BenchCpu c0 = BenchCpu::Now();
        auto t0 = Clock::now();
        view.ShowMe(exam, 1 + run * 16, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
        paintAll();
        auto t1 = Clock::now();
        if (view.mViewNumX != 4 || view.mViewNumY != 4 || cells.size() != 16) {
            std::fprintf(stderr, "the window did not open on 4x4\n");
            return 1;
        }
        cold.push_back(Ms(t0, t1));
        coldCpu = coldCpu + (BenchCpu::Now() - c0);
        view.Grid().RefreshXY(1, 1);
        auto t2 = Clock::now();
        view.Grid().RefreshXY(4, 4);
        paintAll();
        auto t3 = Clock::now();
        cached.push_back(Ms(t2, t3));
        view.Grid().RefreshXY(1, 1);
        auto t4 = Clock::now();
        view.Grid().RefreshXY(4, 4);
        auto t5 = Clock::now();
        layoutOnly.push_back(Ms(t4, t5));
        view.cmdClose_Click();
    }
    for (int run = 0; run < kRuns; ++run) {
        warmRun(run);
        auto d0 = Clock::now();
        for (int i = 0; i < 16; ++i) {
            const auto& f = files[size_t(run * 16 + i)];
            DicomImage image(f.Path.c_str());
            image.setWindow(f.WindowCenter, f.WindowWidth);
            if (!image.getOutputData(8)) {
                std::fprintf(stderr, "DCMTK could not render %s\n", f.Path.c_str());
                return 1;
            }
        }
        auto d1 = Clock::now();
        dcmtk.push_back(Ms(d0, d1));
    }
    fs::remove_all(dir);
    const double c = Median(cold), k = Median(cached), d = Median(dcmtk);
    std::printf("Viewer grid 1x1 -> 4x4, 100-slice 512x512 CT stack, 16 cells painted, median of %d runs\n", kRuns);
    std::printf("  cold (open on 4x4: 16 decodes + attach + paint)  %8.3f ms\n", c);
    std::printf("  cached (1x1, then 4x4 again: attach + paint)     %8.3f ms\n", k);
    std::printf("  of which the relayout alone (no paint)           %8.3f ms\n", Median(layoutOnly));
    std::printf("  DCMTK load + getOutputData of 16 slices          %8.3f ms\n", d);
    std::printf("  cold / DCMTK = %.2f (target <= 1.0); cached / DCMTK = %.2f (target <= 0.5)\n", c / d, k / d);
    PrintTails("cold", cold, dcmtk);
    PrintCpu("cold", coldCpu, cold.size());
    return 0;
}
