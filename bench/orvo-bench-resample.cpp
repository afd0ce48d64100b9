// orvo-bench-resample [--size N] [--out M]
// Resamples an N x N 16-bit image (default 2048) to M x M (default 512) with each
// filter of the two-pass scaler, and the same data (a 16-bit PGM) with
// ImageMagick's convert -filter <same> -resize MxM. Prints the process (CPU)
// time of one run of each (convert writes to null:, so its time is reading the
// PGM and resizing), an estimate of its resize alone (less the least time of three
// reads without -resize), and the ratios ours / theirs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kivra/pixels/C2PassScale.h"
#include "kivra/pixels/CGenericFilter.h"
#include "kivra/pixels/Dib.h"

namespace {

// ResampleConstants values.
constexpr int plkBox = 1, plkBilinear = 2, plkGaussian = 3, plkHamming = 4, plkBlackman = 5;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ChildrenSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU time of a finished child command, or -1 when it failed.
double RunTimed(const std::string& command) {
    double before = ChildrenSeconds();
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    if (status != 0) return -1;
    return ChildrenSeconds() - before;
}

}  // namespace

int main(int argc, char** argv) {
    int size = 2048, out = 512;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--size")) size = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--out")) out = std::atoi(argv[i + 1]);
    }
    if (size < 2 || out < 1) return 2;

    // A smooth field with fine detail and noise over the 12-bit range.
    std::unique_ptr<BITMAPINFO, void (*)(void*)> info(DibCreateInfo(size, size, 16), DibFree);
    std::unique_ptr<BITMAPINFO, void (*)(void*)> outInfo(DibCreateInfo(out, out, 16), DibFree);
    if (!info || !outInfo) return 1;
    std::vector<BYTE> bits(DibImageSize(info.get())), outBits(DibImageSize(outInfo.get()));
    DibRows rows(info.get(), bits.data());
    uint32_t seed = 12345;
    for (int y = 0; y < size; ++y) {
        auto* r = reinterpret_cast<WORD*>(rows.row(y));
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            double v = 2000 + 1500 * std::sin(x / 97.0) * std::cos(y / 61.0) + ((x ^ y) & 31) * 8 + double(seed >> 26);
            r[x] = WORD(v);
        }
    }
    const std::string dir = "/tmp/orvo-bench-resample-" + std::to_string(getpid());
    std::string mk = "mkdir -p " + dir;
    if (std::system(mk.c_str()) != 0) return 1;
    const std::string in = dir + "/in.pgm";
    {
        std::ofstream f(in, std::ios::binary);
        f << "P5\n" << size << " " << size << "\n65535\n";
        std::vector<BYTE> line(size_t(size) * 2);
        for (int y = 0; y < size; ++y) {
            auto* r = reinterpret_cast<const WORD*>(rows.row(y));
            for (int x = 0; x < size; ++x) {
                line[2 * size_t(x)] = BYTE(r[x] >> 8);  // PGM samples are big-endian
                line[2 * size_t(x) + 1] = BYTE(r[x]);
            }
            f.write(reinterpret_cast<const char*>(line.data()), std::streamsize(line.size()));
        }
    }
    const bool haveConvert = access("/usr/bin/convert", X_OK) == 0;
    double io = -1;
    for (int i = 0; haveConvert && i < 3; ++i) {
        double t = RunTimed("/usr/bin/convert " + in + " null:");
        if (t >= 0 && (io < 0 || t < io)) io = t;
    }

    struct Filter {
        int id;
        const char* name;
        const char* magick;
    } filters[] = {
        {plkBox, "box", "Box"},
        {plkBilinear, "bilinear", "Triangle"},
        {plkGaussian, "gaussian", "Gaussian"},
        {plkHamming, "hamming", "Hamming"},
        {plkBlackman, "blackman", "Blackman"},
    };
    std::printf("resample %dx%d 16-bit to %dx%d, process time of one run\n", size, size, out, out);
    std::printf("convert reading the PGM alone: %.3f s\n", io);
    std::printf("%-9s %10s %12s %12s %10s %12s\n", "filter", "ours s", "convert s", "resize s", "ratio",
                "ratio resize");
    for (const Filter& f : filters) {
        std::unique_ptr<CGenericFilter> filter(CreateResampleFilter(f.id));
        double t0 = ProcessSeconds();
        BOOL ok = DibScaleTwoPass(info.get(), bits.data(), outInfo.get(), outBits.data(), filter.get(), FALSE);
        double ours = ProcessSeconds() - t0;
        double theirs = -1;
        if (haveConvert)
            theirs = RunTimed(std::string("/usr/bin/convert ") + in + " -filter " + f.magick + " -resize " +
                              std::to_string(out) + "x" + std::to_string(out) + "! null:");
        double resizeOnly = theirs >= 0 && io >= 0 ? theirs - io : -1;
        std::printf("%-9s %10.4f %12.3f %12.3f %10.3f %12.3f%s\n", f.name, ours, theirs, resizeOnly,
                    theirs > 0 ? ours / theirs : 0.0, resizeOnly > 0 ? ours / resizeOnly : 0.0,
                    ok ? "" : "  (ours failed)");
    }
    std::string rm = "rm -rf " + dir;
    if (std::system(rm.c_str()) != 0) return 1;
    return 0;
}
