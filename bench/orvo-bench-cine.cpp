// Cine and stack stepping in a real imaging control, paint included:
//  1. wheel steps through a generated 100-slice 512 x 512 CT stack in one
//     cell, cold (each slice decoded into the cache) and cached, against
//     DCMTK's load + getOutputData of each slice, timed after the window
//     closed (target: cold <= 1.5), with the tails (p90, p99) and the
//     background threads' processor time per step;
//  2. cine of a 90-frame 512 x 512 8-bit file at Frame Time 33.3 on the real
//     clock with the 10 ms tick, three cycles: distinct frames shown per
//     cycle against the file's 90 (target: none dropped, the first, decoding
//     cycle included); the same at 60 fps; DCMTK's frames per second;
//  3. stack cine at "30" over a cold stack: images per second / 30 (target >= 0.97).
// Not a test: run by hand with the path of libkivra.so. CINE_SLOWEST=1 also
// prints the slowest cold steps with their processor time and page faults.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchPaintHost.h"
#include "BenchViewerSetup.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/RateCombo.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"
#include "orvoview/viewer/engine/cine_support.h"
#include "support/FakeViewerControls.h"
#include "support/HostedDecoder.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

namespace fs = std::filesystem;
using Clock = BenchClock;

struct RealClock : orvoview::viewer::IClock {
    Clock::time_point start = Clock::now();
    uint32_t Milliseconds() override {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
};

// One cell showing what the window gives it; the grid's own layout is not measured here.
struct OneCellView : orvoview::viewer::frmView {
    using frmView::frmView;
    void LoadWindow() override { RefreshImage(mFocus, 1); }
    void ConfigureForMode() override {
        if (!mVideo && !mMultiFrame) SetUpStack();
    }
};

struct Window {
    std::unique_ptr<orvoview::viewer::OleCell> cell = BenchFlatCell(512);
    std::unique_ptr<orvoview::viewer::IImageDecoder> decoder = orvo_test::MakeDecoder();
    cine_test::NotifyingSlider slider;
    orvo_test::FakeTimer timer;
    cine_test::ListCombo rate;
    RealClock clock;
    BenchPaintHost host{512};
    std::unique_ptr<OneCellView> view;

    explicit Window(orvoview::clsImages& exam) {
        // As the viewer window does while it is made: the decoding thread is
        // not made by the first step, which would pay for it.
        decoder->ReadAhead({});
        orvoview::viewer::ViewerParts parts;
        parts.cells = {cell.get()};
        parts.decoder = decoder.get();
        parts.makeScratch = orvoview::viewer::MakeScratchCell;
        parts.cacheLimitBytes = int64_t(1) << 30;
        parts.slider = &slider;
        parts.cineTimer = &timer;
        parts.rate = &rate;
        parts.clock = &clock;
        orvoview::viewer::FillRateCombo(rate);
        view = std::make_unique<OneCellView>(parts);
        slider.onChange = [this] { view->Cine().Slider1_Change(); };
        rate.onClick = [this] { view->Cine().cmbRate_Click(); };
        orvoview::clsExam header;
        view->ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
    }
    ~Window() { view->cmdClose_Click(); }
    void Paint() {
        SendMessageW(cell->Control().ControlWindow(), WM_PAINT, WPARAM(host.mem), 0);
        GdiFlush();
    }
    // Runs the timer as a form's would: a tick that overruns starts the next one late, never two at once.
    template <class OnTick>
    void RunTimer(double seconds, OnTick onTick) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        auto next = Clock::now();
        while (next < end) {
            std::this_thread::sleep_until(next);
            const auto fired = Clock::now();
            view->Cine().Timer1_Timer();
            Paint();
            onTick();
            next = std::max(fired + std::chrono::milliseconds(timer.interval), Clock::now());
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-cine-" + std::to_string(getpid()));
    const char* kivra = argc > 1 ? argv[1] : "lib/libkivra.so";
    if (!BenchRegisterKivra(dir, kivra, "orvo-bench-cine [path of libkivra.so]")) return 2;

    // 1. Wheel steps.
    const auto ct = BenchCtStack(dir / "ct", 100);
    std::vector<double> cold, cached, refresh, dcmtk;
    std::vector<double> coldOwn;  // the timed thread's processor time per cold step
    std::vector<long> coldFaults;
    BenchCpu coldCpu;
    double fresh = 0;
    {
        orvoview::clsImages exam;
        BenchFillExam(exam, ct);
        Window w(exam);
        fresh = BenchFreshMemoryMsPerMb();
        const BenchCpu c0 = BenchCpu::Now();
        for (int32_t i = 2; i <= exam.Count(); ++i) {
            const long f0 = BenchThreadFaults();
            const double own0 = BenchCpu::Clock(CLOCK_THREAD_CPUTIME_ID);
            const auto t0 = Clock::now();
            w.view->Cine().WheelStep(1, -1);
            w.Paint();
            cold.push_back(Ms(t0, Clock::now()));
            coldOwn.push_back(BenchCpu::Clock(CLOCK_THREAD_CPUTIME_ID) - own0);
            coldFaults.push_back(BenchThreadFaults() - f0);
        }
        coldCpu = BenchCpu::Now() - c0;
        for (int32_t i = exam.Count() - 1; i >= 1; --i) {
            const auto t0 = Clock::now();
            w.view->Cine().WheelStep(1, 1);
            w.Paint();
            cached.push_back(Ms(t0, Clock::now()));
        }
        for (int32_t i = 1; i <= exam.Count(); ++i) {
            const auto t0 = Clock::now();
            w.view->RefreshImage(i, 1);
            w.Paint();
            refresh.push_back(Ms(t0, Clock::now()));
        }
    }
    for (const auto& f : ct) {
        const auto d0 = Clock::now();
        DicomImage image(f.Path.c_str());
        image.setWindow(f.WindowCenter, f.WindowWidth);
        if (!image.getOutputData(8)) return 1;
        dcmtk.push_back(Ms(d0, Clock::now()));
    }
    const double c = Median(cold), k = Median(cached), d = Median(dcmtk);
    std::printf("1. Wheel steps, 100-slice 512x512 CT stack, median per step (paint included)\n");
    std::printf("   cold %.3f ms, cached %.3f ms, DCMTK load + getOutputData %.3f ms\n", c, k, d);
    std::printf(
        "   cold / DCMTK = %.2f (target <= 1.5); cached / DCMTK = %.2f; cached RefreshImage + paint alone %.3f ms\n",
        c / d, k / d, Median(refresh));
    PrintTails("cold step", cold, dcmtk);
    PrintCpu("cold step", coldCpu, cold.size());
    PrintFreshMemory("cold step", fresh);
    // CINE_SLOWEST=1: the slowest cold steps, to tell a step that worked longer
    // (processor time, page faults) from one that waited.
    if (std::getenv("CINE_SLOWEST")) {
        const std::vector<size_t> order = SlowestFirst(cold);
        for (size_t k = 0; k < 6 && k < order.size(); ++k)
            std::printf("   slow cold step %zu: %.3f ms, processor %.3f ms, faults %ld\n", order[k] + 1, cold[order[k]],
                        coldOwn[order[k]], coldFaults[order[k]]);
        std::vector<double> sorted = dcmtk;
        std::sort(sorted.rbegin(), sorted.rend());
        for (size_t k = 0; k < 3 && k < sorted.size(); ++k) std::printf("   slow DCMTK load %.3f ms\n", sorted[k]);
    }

    // 2. Multi-frame cine on the real clock.
    const fs::path raw = dir / "mf.raw", dump = dir / "mf.dump", mf = dir / "mf.dcm";
    {
        std::ofstream px(raw, std::ios::binary);
        for (int f = 0; f < 90; ++f)
            for (int i = 0; i < 512 * 512; ++i) px.put(char((i / 512 + i % 512 + f * 7) & 0xFF));
        std::ofstream(dump) << "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [1.2.3.9]\n"
                            << "(0008,0060) CS [OT]\n(0018,1063) DS [33.3]\n(0028,0002) US 1\n"
                            << "(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [90]\n(0028,0010) US 512\n"
                            << "(0028,0011) US 512\n(0028,0100) US 8\n(0028,0101) US 8\n(0028,0102) US 7\n"
                            << "(0028,0103) US 0\n(7fe0,0010) OB =" << raw.string() << "\n";
    }
    if (std::system(("dump2dcm -q +E +te " + dump.string() + " " + mf.string()).c_str()) != 0) return 1;
    std::printf("2. Multi-frame cine, 90 frames 512x512 8-bit, Frame Time 33.3, 10 ms tick, three cycles\n");
    for (double fps : {0.0, 60.0}) {
        orvoview::clsImages exam;
        orvoview::clsImage img;
        img.SetID(1);
        img.SetLargeID(1);
        img.NOF = 90;
        img.SetLargeFT(orvoview::kFtDicom);
        img.BitCount = 8;
        img.FileName = orvo::forms::FromUtf8(mf.string());
        exam.Add(img);
        Window w(exam);
        if (fps > 0) w.view->Cine().SetRateCombo(float(fps), true);
        w.view->Cine().Play();
        const int32_t oneFrame = orvoview::viewer::OneFrameTime(fps > 0 ? fps : 1000.0 / 33.0);
        std::vector<std::set<int32_t>> cycles(3);
        const uint32_t start = w.clock.Milliseconds();
        w.RunTimer(3 * 90 * oneFrame / 1000.0, [&] {
            const uint32_t cycle = (w.clock.Milliseconds() - start) / uint32_t(90 * oneFrame);
            if (cycle < 3) cycles[cycle].insert(w.view->Cache().LoanOf(*w.cell));
        });
        std::printf("   %s: %d ms per frame; distinct frames per cycle %zu, %zu, %zu of 90\n",
                    fps > 0 ? "60 fps" : "file's rate", oneFrame, cycles[0].size(), cycles[1].size(), cycles[2].size());
    }
    {
        const auto d0 = Clock::now();
        DicomImage image(mf.c_str(), CIF_UsePartialAccessToPixelData, 0, 0);
        int frames = 0;
        for (unsigned long f = 0; f < image.getFrameCount(); ++f)
            if (image.getOutputData(8, f)) ++frames;
        const double s = Ms(d0, Clock::now()) / 1000.0;
        std::printf("   DCMTK load + getOutputData of every frame: %.0f frames per second\n", frames / s);
    }

    // 3. Stack cine at "30" over a cold stack.
    {
        const auto cold2 = BenchCtStack(dir / "ct2", 100, 2);
        orvoview::clsImages exam;
        BenchFillExam(exam, cold2);
        Window w(exam);
        w.rate.SetListIndex(0);  // "30"
        w.view->Cine().Play();
        int shown = 0;
        const auto t0 = Clock::now();
        w.RunTimer(99 * 33 / 1000.0, [&] { ++shown; });
        const double s = Ms(t0, Clock::now()) / 1000.0;
        std::printf(
            "3. Stack cine at \"30\" (interval %d ms), cold 512x512 CT stack: %.2f images per second, "
            "/ 30 = %.3f (target >= 0.97)\n",
            w.timer.interval, shown / s, shown / s / 30.0);
    }
    fs::remove_all(dir);
    return 0;
}
