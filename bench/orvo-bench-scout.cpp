// Times the localizer lines of one wheel step in a 4x4 viewer on a generated
// 200-slice CT stack with its AP and lateral scouts (real Velkor and real
// imaging controls through COM, offscreen): from the change of the active
// image to the last line painted. The active image's localizer with its
// lines (series outline, and all lines), then the reference lines of the
// 15 other cells (two show the scouts, 13 other slices), then the paint of
// the localizer control and of the cells that carry lines. Side by side in
// the same run: the calculator's 15 GetIntersectionLine calls of the step
// alone. Not a test: run by hand (targets: under 16.7 ms per step; at most
// 3x the calculator alone).
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchPaintHost.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/cells/OleCell.h"
#include "orvoview/viewer/tools/clsScout.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool Register(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

constexpr int kCell = 128;       // a 4x4 grid in a 512 x 512 area
constexpr int kLocalizer = 256;  // the viewer's small localizer control

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace orvoview;
    using namespace orvoview::viewer;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-scout-" + std::to_string(getpid()));
    fs::create_directories(dir / "registry");
    setenv("ORVO_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    orvo::ReloadRegistry();
    CoInitialize(nullptr);
    const char* kivra = argc > 1 ? argv[1] : "lib/libkivra.so";
    const char* velkor = argc > 2 ? argv[2] : "lib/libvelkor.so";
    if (!Register(kivra) || !Register(velkor)) {
        std::fprintf(stderr, "usage: orvo-bench-scout [libkivra.so [libvelkor.so]] (cannot register them)\n");
        return 2;
    }

    orvo::fixtures::PhantomSpec spec;
    spec.Slices = 200;
    spec.Rows = spec.Columns = 256;
    spec.Scouts = true;
    const auto files = orvo::fixtures::WritePhantomSeries(spec, dir.string(), "ct");
    clsImages list;
    int32_t id = 0;
    std::vector<int32_t> scouts, slices;  // positions in the list
    for (const auto& f : files) {
        clsImage img;
        img.SetID(++id);
        img.SetLargeFT(kFtDicom);
        img.ExamID = 1;
        img.SeriesNumber = f.SeriesNumber;
        img.SeriesID = f.SeriesNumber;
        img.ImageNumber = f.InstanceNumber;
        img.FileName = orvo::forms::FromUtf8(f.Path);
        img.ImageUID = orvo::forms::FromUtf8(f.SopInstanceUID);
        img.SeriesUID = orvo::forms::FromUtf8(f.SeriesInstanceUID);
        img.Width = int16_t(f.Columns);
        img.Height = int16_t(f.Rows);
        img.DA().Localizer = f.Localizer ? 1 : 0;
        img.DA().FrameOfReferenceUID = orvo::forms::FromUtf8(f.FrameOfReferenceUID);
        img.DA().ImagePosition = orvo::forms::FromUtf8(f.ImagePosition);
        img.DA().ImageOrientation = orvo::forms::FromUtf8(f.ImageOrientation);
        img.DA().PixelSpacing = orvo::forms::FromUtf8(f.PixelSpacing);
        (f.Localizer ? scouts : slices).push_back(id);
        list.Add(img);
    }

    clsView cache;
    clsScout scout(cache);
    if (!scout.RunOK) {
        std::fprintf(stderr, "the localizer calculator cannot be made\n");
        return 1;
    }
    auto localizer = MakeHostedCell();
    localizer->Move(0, 0, kLocalizer, kLocalizer);
    OleScoutView view(localizer->Control());
    scout.SetView(&view);
    if (!scout.Fill(list, false)) {
        std::fprintf(stderr, "no localizer lines in the phantom\n");
        return 1;
    }
    auto calc = std::static_pointer_cast<IScoutCalc>(cache.ScoutObj);

    // The 4x4 grid: cell 1 active, cells 2 and 3 the scouts, the rest 13 slices.
    std::vector<std::unique_ptr<OleCell>> cells;
    std::vector<int32_t> shown;
    for (int i = 0; i < 16; ++i) {
        cells.push_back(MakeHostedCell());
        cells.back()->Move(0, 0, kCell, kCell);
        const int32_t image = i == 0 ? slices[0] : i <= 2 ? scouts[size_t(i - 1)] : slices[size_t(i * 12)];
        cells.back()->Control().Call(u"Load", {orvo::com::Variant(std::u16string_view(list.Item(image)->FileName))});
        shown.push_back(image);
    }
    BenchPaintHost paintHost(kLocalizer);
    auto paint = [&](OleCell& c) { SendMessageW(c.Control().ControlWindow(), WM_PAINT, WPARAM(paintHost.mem), 0); };

    std::vector<double> linesOnly;  // the step before its paint
    auto runSteps = [&](bool allLines, std::vector<double>& steps, std::vector<double>& alone) {
        scout.SetDisplayAllLines(allLines);
        for (size_t s = 0; s < slices.size(); ++s) {
            const int32_t active = slices[s];
            shown[0] = active;
            auto t0 = Clock::now();
            int32_t count = 0;
            if (!scout.ShowLocalizer(active, 0, count)) scout.Clear();
            std::vector<OleCell*> withLines{localizer.get()};
            for (int i = 1; i < 16; ++i) {
                cells[size_t(i)]->RemoveAllScoutLine();
                if (scout.GetIntersectionLine(active, *cells[size_t(i)], shown[size_t(i)]))
                    withLines.push_back(cells[size_t(i)].get());
            }
            linesOnly.push_back(Ms(t0, Clock::now()));
            for (OleCell* c : withLines) paint(*c);
            GdiFlush();
            auto t1 = Clock::now();
            for (int i = 1; i < 16; ++i) calc->GetIntersectionLine(active, shown[size_t(i)]);
            auto t2 = Clock::now();
            steps.push_back(Ms(t0, t1));
            alone.push_back(Ms(t1, t2));
        }
    };
    std::vector<double> outline, outlineCalc, all, allCalc;
    runSteps(false, outline, outlineCalc);
    const double outlineLines = Median(linesOnly);
    linesOnly.clear();
    runSteps(true, all, allCalc);
    const double allLinesOnly = Median(linesOnly);

    cells.clear();
    localizer.reset();
    fs::remove_all(dir);
    std::printf("Localizer lines per wheel step, 200-slice 256x256 CT with 2 scouts, 4x4 view, median of %zu steps\n",
                outline.size());
    std::printf("  series outline: step %8.3f ms   calculator alone %8.3f ms   ratio %.2f\n", Median(outline),
                Median(outlineCalc), Median(outline) / Median(outlineCalc));
    std::printf("  all lines:      step %8.3f ms   calculator alone %8.3f ms   ratio %.2f\n", Median(all),
                Median(allCalc), Median(all) / Median(allCalc));
    std::printf(
        "  of which before the paint (calculator calls and drawing objects): outline %.3f ms, all lines %.3f ms\n",
        outlineLines, allLinesOnly);
    std::printf("  targets: step < 16.7 ms; step <= 3x the calculator alone\n");
    return 0;
}
