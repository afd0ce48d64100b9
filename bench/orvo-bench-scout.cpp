// Times the localizer lines of one wheel step in a 4x4 viewer on a generated
// 200-slice CT stack with its AP and lateral scouts (real Velkor and real
// imaging controls through COM, offscreen): from the change of the active
// image to the last line painted. The step is the viewer's own localizer-line
// display (the active image's localizer with its lines, the reference lines
// of the 15 other cells: two show the scouts, 13 other slices), followed by
// the paint of every control the step left with something to repaint, as the
// window system does it (WM_PAINT into the window, clipped to what is
// invalid). The new image of the active cell is loaded and painted
// before the clock starts. Side by side in the same run: the calculator's 15
// GetIntersectionLine calls of the step alone, made the way the program makes
// them (through IDispatch, by member name). Not a test: run by hand (targets:
// under 16.7 ms per step; at most 3x the calculator alone).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchViewerSetup.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/clsScout.h"
#include "platform/forms/core/Conversion.h"
#include "platform/win32/windows.h"

namespace {

using namespace orvoview;
using namespace orvoview::viewer;
using Clock = BenchClock;

constexpr int kCell = 128;       // a 4x4 grid in a 512 x 512 area
constexpr int kLocalizer = 256;  // the viewer's small localizer control

bool Register(const char* path) {
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

// The localizer menu's items as plain records (the form's menu array is not timed).
struct MenuItems : ILocalizerMenu {
    int32_t loaded = 5;
    int32_t Count() override { return loaded; }
    void Load(int32_t) override { ++loaded; }
    void Unload(int32_t) override { --loaded; }
    void SetCaption(int32_t, const String&) override {}
    void SetTag(int32_t, const String&) override {}
    void SetVisible(int32_t, bool) override {}
    void SetChecked(int32_t, bool) override {}
    void Popup() override {}
};

// A viewer window whose images, layout and switches the benchmark sets.
struct BenchView : frmView {
    using frmView::frmView;
    void Setup(const clsImages& list) {
        mImage->Clear();
        for (const ImagePtr& img : list) mImage->Add(*img);
        mViewNumX = mViewNumY = 4;
        mHasExtras = true;
        mReferenceLine = true;
        mNewSeries = -2;
        mShowTopText = true;
        mActiveCell = 1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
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
    // A scout covers the range scanned, as when the scan is planned on it: the
    // 200 thin slices lie within the scouts' field, so every step draws lines.
    spec.SliceSpacing = 0.6;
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

    // The grid: cell 1 active, cells 2 and 3 the scouts, the rest 13 slices.
    std::vector<std::unique_ptr<OleCell>> cells;
    ViewerParts parts;
    for (int i = 0; i < 16; ++i) {
        cells.push_back(BenchFlatCell(kCell));
        parts.cells.push_back(cells.back().get());
    }
    auto localizer = MakeHostedCell();
    localizer->Move(0, 0, kLocalizer, kLocalizer);
    OleScoutView localizerView(localizer->Control());
    clsView cache;
    clsScout scout(cache);
    MenuItems menu;
    parts.topTextParts.scout = &scout;
    parts.topTextParts.localizerMenu = &menu;
    BenchView view(std::move(parts));
    view.Setup(list);
    if (!scout.RunOK) {
        std::fprintf(stderr, "the localizer calculator cannot be made\n");
        return 1;
    }
    scout.SetView(&localizerView);
    if (!scout.Fill(view.Images(), false)) {
        std::fprintf(stderr, "no localizer lines in the phantom\n");
        return 1;
    }
    // The peer: a calculator of its own over the same images, called as the program calls one.
    clsView peerCache;
    clsScout peerScout(peerCache, CreateDispatchScoutCalc);
    peerScout.Fill(view.Images(), true);
    auto calc = std::static_pointer_cast<IScoutCalc>(peerCache.ScoutObj);

    std::vector<int32_t> shown;
    auto show = [&](int i, int32_t image) {
        cells[size_t(i)]->Control().Call(u"Load",
                                         {orvo::com::Variant(std::u16string_view(list.Item(image)->FileName))});
        cells[size_t(i)]->SetTag(orvo::forms::CStr(long(image)));
    };
    for (int i = 0; i < 16; ++i) {
        const int32_t image = i == 0 ? slices[0] : i <= 2 ? scouts[size_t(i - 1)] : slices[size_t(i * 12)];
        show(i, image);
        shown.push_back(image);
    }

    std::vector<HWND> windows{localizer->Control().ControlWindow()};
    for (auto& c : cells) windows.push_back(c->Control().ControlWindow());
    // Paints what is left to repaint, as the window system does; the number painted.
    auto paintInvalid = [&] {
        int painted = 0;
        for (HWND w : windows) {
            if (!GetUpdateRect(w, nullptr, FALSE)) continue;
            SendMessageW(w, WM_PAINT, 0, 0);  // BeginPaint: the invalid part, then validated
            ++painted;
        }
        GdiFlush();
        return painted;
    };

    std::vector<double> linesOnly;  // the step before its paint
    std::vector<int> paints;
    auto runSteps = [&](bool allLines, std::vector<double>& steps, std::vector<double>& alone) {
        scout.SetDisplayAllLines(allLines);
        for (size_t s = 0; s < slices.size(); ++s) {
            const int32_t active = slices[s];
            show(0, active);
            shown[0] = active;
            paintInvalid();  // the new image's own paint, not the lines'
            auto t0 = Clock::now();
            view.TopText().ShowLocalizerLines(1);
            linesOnly.push_back(Ms(t0, Clock::now()));
            paints.push_back(paintInvalid());
            auto t1 = Clock::now();
            for (int i = 1; i < 16; ++i) calc->GetIntersectionLine(active, shown[size_t(i)]);
            auto t2 = Clock::now();
            steps.push_back(Ms(t0, t1));
            alone.push_back(Ms(t1, t2));
        }
    };
    auto meanPaints = [&] {
        double sum = 0;
        for (int p : paints) sum += p;
        return paints.empty() ? 0.0 : sum / double(paints.size());
    };
    std::vector<double> outline, outlineCalc, all, allCalc;
    runSteps(false, outline, outlineCalc);
    const double outlineLines = Median(linesOnly), outlinePaints = meanPaints();
    linesOnly.clear();
    paints.clear();
    runSteps(true, all, allCalc);
    const double allLinesOnly = Median(linesOnly), allPaints = meanPaints();

    cells.clear();
    localizer.reset();
    fs::remove_all(dir);
    std::printf("Localizer lines per wheel step, 200-slice 256x256 CT with 2 scouts, 4x4 view, median of %zu steps\n",
                outline.size());
    std::printf("  series outline: step %8.3f ms   calculator alone %8.3f ms   ratio %.2f\n", Median(outline),
                Median(outlineCalc), Median(outline) / Median(outlineCalc));
    std::printf("  all lines:      step %8.3f ms   calculator alone %8.3f ms   ratio %.2f\n", Median(all),
                Median(allCalc), Median(all) / Median(allCalc));
    std::printf("  before the paint: outline %.3f ms, all lines %.3f ms; controls painted per step: %.2f, %.2f\n",
                outlineLines, allLinesOnly, outlinePaints, allPaints);
    std::printf("  targets: step < 16.7 ms; step <= 3x the calculator alone\n");
    return 0;
}
