// orvo-bench-halftone [--rounds N] [--size N] [--simd 0|1|2]
// Times StretchDIBits under HALFTONE of an 8-bit grey-ramp 512 x 512 DIB (a CT
// slice as the viewer holds it) into a 32-bit DIB section, enlarged to 616 and
// 1024 and reduced to 360 and 150 (fit to one cell, a 3x2 and a 4x4 grid), side
// by side with Qt's smooth scaling of the same picture (QImage::scaled with
// Qt::SmoothTransformation, grey in, 32-bit out; Qt may use several threads)
// in the same run. Prints the best time per frame of each over the rounds (the
// machine is shared: the least disturbed round is the one that compares) and
// the ratio ours / Qt's. --simd caps our vector code (2 all the processor
// has, 1 AVX2, 0 none), to see what a processor without the wider forms gets.
// Not a test: run by hand.
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/gdi_blit_internal.h"
#include "platform/win32/windows.h"

namespace {

constexpr int kSource = 512;

using Clock = std::chrono::steady_clock;

// Milliseconds per call of f: the least over rounds of the mean of a batch
// sized to take about 2 ms, short enough that many rounds run undisturbed.
template <class F>
double TimePerCall(F&& f, int rounds) {
    f();
    int batch = 1;
    for (;;) {
        const auto a = Clock::now();
        for (int i = 0; i < batch; ++i) f();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
        if (ms > 2 || batch > (1 << 16)) break;
        batch *= 2;
    }
    std::vector<double> per;
    for (int r = 0; r < rounds; ++r) {
        const auto a = Clock::now();
        for (int i = 0; i < batch; ++i) f();
        per.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count() / batch);
    }
    return *std::min_element(per.begin(), per.end());
}

// A body section: smooth gradients, a bright disc and noise, so that neither
// a flat picture nor a noise-only one decides the timing.
std::vector<uint8_t> Slice(int n) {
    std::vector<uint8_t> px(size_t(n) * size_t(n));
    uint32_t seed = 12345;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double dx = x - n / 2.0, dy = y - n / 2.0, r = std::sqrt(dx * dx + dy * dy);
            double v = r < n * 0.42 ? 90 + 40 * std::sin(x * 0.05) * std::cos(y * 0.07) : 10;
            if (r < n * 0.1) v = 230;
            v += double(seed >> 28) - 8;
            px[size_t(y) * size_t(n) + size_t(x)] = uint8_t(std::clamp(v, 0.0, 255.0));
        }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 61, only = 0;  // only: one target size (for a profiler)
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--size")) only = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--simd")) orvo::gdi::SetBlitSimdLimit(std::atoi(argv[i + 1]));
    }

    const std::vector<uint8_t> grey = Slice(kSource);
    // The display DIB: bottom-up, grey ramp palette, rows of 512 bytes.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), kSource, kSource, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    for (int i = 0; i < 256; ++i) bi->bmiColors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    std::vector<uint8_t> bits(grey.size());
    for (int y = 0; y < kSource; ++y)
        std::memcpy(&bits[size_t(kSource - 1 - y) * kSource], &grey[size_t(y) * kSource], kSource);
    QImage qsrc(grey.data(), kSource, kSource, kSource, QImage::Format_Grayscale8);

    std::printf("HALFTONE StretchDIBits of an 8-bit grey %dx%d DIB into a 32-bit DIB section,\n", kSource, kSource);
    std::printf("against QImage::scaled(Qt::SmoothTransformation) of the same picture; best of %d rounds\n", rounds);

    for (const int n : {616, 360, 150, 1024}) {
        if (only && n != only) continue;
        std::vector<uint8_t> dinfo(sizeof(BITMAPINFOHEADER));
        auto* di = reinterpret_cast<BITMAPINFO*>(dinfo.data());
        di->bmiHeader = {sizeof(BITMAPINFOHEADER), n, n, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        HBITMAP bm = CreateDIBSection(0, di, DIB_RGB_COLORS, &p, 0, 0);
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, bm);
        SetStretchBltMode(dc, HALFTONE);
        const double ours = TimePerCall(
            [&] { StretchDIBits(dc, 0, 0, n, n, 0, 0, kSource, kSource, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY); },
            rounds);
        volatile int sink = 0;
        const double qt = TimePerCall(
            [&] {
                const QImage out = qsrc.scaled(n, n, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                sink = sink + out.constBits()[0];
            },
            rounds);
        // What writing the target's pixels once costs (a lower bound for any scaler into it).
        const double floor = TimePerCall([&] { std::memset(p, int(sink) & 1, size_t(n) * size_t(n) * 4); }, rounds);
        std::printf(
            "  %4dx%-4d  ours %7.3f ms  Qt %7.3f ms  ratio ours/Qt %5.2f  (writing the pixels alone %6.3f ms)\n", n, n,
            ours, qt, ours / qt, floor);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    return 0;
}
