// orvo-bench-unsharp [path of libkivra.so]: the unsharp mask's preview as its
// dialog's slider moves, on the real imaging control: each step sets the
// control's Sharpness and paints the cell (a 1024 x 1024 cell showing a 16-bit
// 2048 x 2048 and a 3072 x 3072 image, a mammogram's size). Target: a step
// under 16 ms at 3072 x 3072, so that the slider follows the hand. Not a
// test: run by hand.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchViewerSetup.h"
#include "platform/win32/windows.h"

namespace {

namespace fs = std::filesystem;
constexpr int kCell = 1024;
constexpr int kSteps = 40;

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-unsharp-" + std::to_string(getpid()));
    const char* kivra = argc > 1 ? argv[1] : "lib/libkivra.so";
    if (!BenchRegisterKivra(dir, kivra, "orvo-bench-unsharp [path of libkivra.so]")) return 2;
    HDC mem = CreateCompatibleDC(0);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kCell, kCell, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP shot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    SelectObject(mem, shot);
    int status = 0;
    for (int size : {2048, 3072}) {
        orvo::fixtures::PhantomSpec spec;
        spec.Slices = 1;
        spec.Rows = spec.Columns = size;
        spec.UidSeed = uint32_t(size);
        const auto files = orvo::fixtures::WritePhantomSeries(spec, (dir / std::to_string(size)).string(), "mg");
        auto cell = BenchFlatCell(kCell);
        try {
            cell->Control().Call(u"Load", {orvo::com::Variant(orvo::forms::FromUtf8(files[0].Path))});
        } catch (const orvo::forms::RuntimeError&) {
            std::fprintf(stderr, "the control could not load %s\n", files[0].Path.c_str());
            status = 1;
            continue;
        }
        const HWND w = cell->Control().ControlWindow();
        auto paint = [&] {
            SendMessageW(w, WM_PAINT, WPARAM(mem), 0);
            GdiFlush();
        };
        paint();
        std::vector<double> steps;
        for (int s = 1; s <= kSteps; ++s) {
            const auto t0 = BenchClock::now();
            cell->SetSharpness(s * 5);
            paint();
            steps.push_back(Ms(t0, BenchClock::now()));
        }
        const auto t0 = BenchClock::now();
        paint();
        const double plain = Ms(t0, BenchClock::now());
        std::sort(steps.begin(), steps.end());
        std::printf(
            "unsharp preview, %dx%d 16-bit in a %dx%d cell: plain repaint %.2f ms; per slider step median [%.2f-%.2f] "
            "%.2f ms (target < 16)\n",
            size, size, kCell, kCell, plain, steps.front(), steps.back(), Median(steps));
        cell->SetSharpness(0);
    }
    DeleteDC(mem);
    DeleteObject(shot);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
