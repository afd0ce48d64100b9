// Times the viewer's RefreshImage per slice of a generated 100-slice
// 512 x 512 CT stack in a real imaging control, paint included: cold (each
// slice decoded into the frame cache) and cached (the cached bitmap only
// attached), side by side with DCMTK's load + getOutputData of the same
// slice in its own phase of the same run, with the viewer closed. The tails
// (p90, p99) beside the medians, and the processor time of the viewer's
// background threads per slice; the cold steps again with nothing read ahead
// (the decoding thread off), to tell whether it pays. Not a test: run by hand (targets: cold <= 1.0,
// cached <= 0.5 of DCMTK).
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

#include "bench/BenchViewerSetup.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"
#include "support/HostedDecoder.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

using Clock = BenchClock;

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-refresh-" + std::to_string(getpid()));
    const char* kivra = argc > 1 ? argv[1] : "lib/libkivra.so";
    if (!BenchRegisterKivra(dir, kivra, "orvo-bench-refresh [path of libkivra.so]")) return 2;

    const auto files = BenchCtStack(dir, 100);
    orvoview::clsImages exam;
    BenchFillExam(exam, files);

    // A decoder that reads nothing ahead: the decoding thread measured off in the same run.
    struct NoReadAhead : orvoview::viewer::IImageDecoder {
        orvoview::viewer::IImageDecoder& inner;
        explicit NoReadAhead(orvoview::viewer::IImageDecoder& d) : inner(d) {}
        orvoview::viewer::ICell& View() override { return inner.View(); }
        bool LoadImage(orvoview::clsImage& image) override { return inner.LoadImage(image); }
        bool LoadImageTo(orvoview::viewer::ICell& cell, orvoview::clsImage& image, bool thumbnail) override {
            return inner.LoadImageTo(cell, image, thumbnail);
        }
        orvoview::String GetModality2(const orvoview::clsImage& image) override { return inner.GetModality2(image); }
    };
    std::vector<double> cold, cached, dcmtk, coldOff;
    BenchCpu coldCpu, cachedCpu, coldOffCpu;
    // Paint: the control draws into a 512 x 512 memory DC, as paint_bench does.
    HDC mem = CreateCompatibleDC(0);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 512, 512, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    SelectObject(mem, shot);
    // One cell: the window opens on the stored layout, and this bench has one cell.
    BenchFirstLayout(1, 1);
    // Each side finds the slices in memory (see BenchWarmFiles).
    std::vector<std::string> paths;
    for (const auto& f : files) paths.push_back(f.Path);
    auto loop = [&](bool readAhead, std::vector<double>& coldMs, BenchCpu& coldUsed, std::vector<double>* cachedMs,
                    BenchCpu* cachedUsed) {
        auto cell = BenchFlatCell(512);
        auto decoder = orvo_test::MakeDecoder();
        NoReadAhead plain(*decoder);
        orvoview::viewer::ViewerParts parts;
        parts.cells = {cell.get()};
        parts.decoder = readAhead ? decoder.get() : &plain;
        parts.makeScratch = orvoview::viewer::MakeScratchCell;
        parts.cacheLimitBytes = int64_t(1) << 30;  // the whole stack stays cached
        const HWND w = cell->Control().ControlWindow();
        auto paint = [&] {
            SendMessageW(w, WM_PAINT, WPARAM(mem), 0);
            GdiFlush();
        };
        orvoview::viewer::frmView view(parts);
        orvoview::clsExam header;
        BenchWarmFiles(paths);
        view.ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
        const BenchCpu c0 = BenchCpu::Now();
        for (int32_t i = 2; i <= exam.Count(); ++i) {  // slice 1 was shown by the opening
            auto t0 = Clock::now();
            view.RefreshImage(i, 1);
            paint();
            coldMs.push_back(Ms(t0, Clock::now()));
        }
        const BenchCpu c1 = BenchCpu::Now();
        coldUsed = c1 - c0;
        if (cachedMs) {
            for (int32_t i = 1; i <= exam.Count(); ++i) {
                auto t0 = Clock::now();
                view.RefreshImage(i, 1);
                paint();
                cachedMs->push_back(Ms(t0, Clock::now()));
            }
            *cachedUsed = BenchCpu::Now() - c1;
        }
        view.cmdClose_Click();
    };
    {  // a first window warms what every window shares (the library, its tables), timed by neither
        std::vector<double> warm;
        BenchCpu unused;
        loop(false, warm, unused, nullptr, nullptr);
    }
    loop(true, cold, coldCpu, &cached, &cachedCpu);
    loop(false, coldOff, coldOffCpu, nullptr, nullptr);
    DeleteDC(mem);
    DeleteObject(shot);
    BenchWarmFiles(paths);
    for (const auto& f : files) {
        auto d0 = Clock::now();
        DicomImage image(f.Path.c_str());
        image.setWindow(f.WindowCenter, f.WindowWidth);
        const void* out = image.getOutputData(8);
        auto d1 = Clock::now();
        if (!out) {
            std::fprintf(stderr, "DCMTK could not render %s\n", f.Path.c_str());
            return 1;
        }
        dcmtk.push_back(Ms(d0, d1));
    }
    fs::remove_all(dir);
    const double c = Median(cold), k = Median(cached), d = Median(dcmtk);
    std::printf("RefreshImage, 100-slice 512x512 CT stack, median per slice\n");
    std::printf("  cold (decode into the cache + attach + paint)  %8.3f ms\n", c);
    std::printf("  cached (attach + paint)                        %8.3f ms\n", k);
    std::printf("  DCMTK load + getOutputData                     %8.3f ms\n", d);
    std::printf("  cold / DCMTK = %.2f (target <= 1.0); cached / DCMTK = %.2f (target <= 0.5)\n", c / d, k / d);
    PrintTails("cold", cold, dcmtk);
    PrintTails("cached", cached, dcmtk);
    PrintCpu("cold", coldCpu, cold.size());
    std::printf("  cold without reading ahead %.3f ms\n", Median(coldOff));
    std::printf("  cold without reading ahead / DCMTK = %.2f\n", Median(coldOff) / d);
    std::printf("  cold ratio without / with reading ahead = %.2f\n", Median(coldOff) / c);
    PrintTails("cold without reading ahead", coldOff, dcmtk);
    PrintCpu("cold without reading ahead", coldOffCpu, coldOff.size());
    PrintCpu("cached", cachedCpu, cached.size());
    return 0;
}
