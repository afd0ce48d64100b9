// What the viewer benchmarks share: timing helpers, a scratch settings store with Kivra
// registered in it, the first layout of every window, a 512 x 512 CT stack
// and its exam records, and a cell whose client area is the image.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/clsView.h"
#include "platform/com/objbase.h"
#include "platform/com/variant.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winreg.h"
#include "tools/fixtures/PhantomSeries.h"

using BenchClock = std::chrono::steady_clock;
inline double Ms(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}
// A stutter is what a user feels: the median, p90 and p99 of ours and of the
// peer's, and the tails against the peer's (targets: p90 <= 1.5, p99 <= 3).
inline void PrintTails(const char* what, const std::vector<double>& ours, const std::vector<double>& peer,
                       const char* peerName = "DCMTK") {
    const double o90 = Percentile(ours, 0.9), o99 = Percentile(ours, 0.99);
    const double p90 = Percentile(peer, 0.9), p99 = Percentile(peer, 0.99);
    std::printf("  %s: median/p90/p99 ours %.3f/%.3f/%.3f ms, %s %.3f/%.3f/%.3f ms\n", what, Median(ours), o90, o99,
                peerName, Median(peer), p90, p99);
    std::printf("  %s: p90 / %s p90 = %.2f (target <= 1.5)\n", what, peerName, o90 / p90);
    std::printf("  %s: p99 / %s p99 = %.2f (target <= 3)\n", what, peerName, o99 / p99);
}

// The indices of ms, the slowest first: the steps a trace is searched for.
inline std::vector<size_t> SlowestFirst(const std::vector<double>& ms) {
    std::vector<size_t> order(ms.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ms[a] > ms[b]; });
    return order;
}

// The processor time of the calling thread and of the process's other threads
// (decoding ahead, faulting memory in, filter bands), so that work a benchmark's
// timed thread hands to others is counted somewhere.
struct BenchCpu {
    double own = 0, others = 0;  // ms
    static double Clock(clockid_t id) {
        timespec t{};
        clock_gettime(id, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    static BenchCpu Now() {
        const double own = Clock(CLOCK_THREAD_CPUTIME_ID);
        return {own, Clock(CLOCK_PROCESS_CPUTIME_ID) - own};
    }
    BenchCpu operator-(const BenchCpu& b) const { return {own - b.own, others - b.others}; }
    BenchCpu operator+(const BenchCpu& b) const { return {own + b.own, others + b.others}; }
};
inline void PrintCpu(const char* what, const BenchCpu& used, size_t steps) {
    const double n = double(std::max<size_t>(steps, 1));
    std::printf("  %s: processor time per step of the timed thread %.3f ms\n", what, used.own / n);
    std::printf("  %s: processor time per step of the background threads %.3f ms\n", what, used.others / n);
}

// Reads each file through, so that its pages are in memory for whoever reads it
// next: this host pages out file pages it judges unused (a memory monitor that
// works on seconds-old samples), so a file written at a run's start may come
// from the disk again later, and only for the side that reads it first.
inline void BenchWarmFiles(const std::vector<std::string>& files) {
    std::vector<char> buffer(1 << 20);
    for (const std::string& f : files) {
        if (FILE* in = std::fopen(f.c_str(), "rb")) {
            while (std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size()) {}
            std::fclose(in);
        }
    }
}

// The page faults the calling thread has taken so far: a fault on memory the
// process never touched costs milliseconds in a virtual machine, so a step's
// faults tell fresh memory apart from the step's own work.
inline long BenchThreadFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}
// What the first write to memory nobody has written yet costs, in ms per MB
// of one large page, measured just before a cold pass: the state of the
// machine's memory, by which that pass's tails are read. A cold pass keeps
// every slice it decodes, so the frame cache grows by a slice's pixels a step,
// which the peer, reusing one buffer, never pays. In a virtual machine whose
// host takes back memory left free for seconds, such a write cost 1-2 ms per
// MB, more than the peer's whole step for a 512 x 512 slice; right after
// another program freed memory, under 0.1. The page is given back at once.
inline double BenchFreshMemoryMsPerMb() {
    constexpr size_t kLarge = size_t(2) << 20;
    void* raw = mmap(nullptr, 2 * kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return -1;
    auto* page = reinterpret_cast<volatile unsigned char*>((reinterpret_cast<uintptr_t>(raw) + kLarge - 1) &
                                                           ~uintptr_t(kLarge - 1));
    madvise(const_cast<unsigned char*>(page), kLarge, MADV_HUGEPAGE);
    const auto t0 = BenchClock::now();
    for (size_t i = 0; i < kLarge; i += 4096) page[i] = 1;
    const double ms = Ms(t0, BenchClock::now());
    munmap(raw, 2 * kLarge);
    return ms / 2;
}
inline void PrintFreshMemory(const char* what, double msPerMb) {
    std::printf("  %s: fresh memory just before, ms per MB first written %.3f\n", what, msPerMb);
}

// Steps that took page faults against those that took none: how many, their
// medians, and the faults per step.
inline void PrintFaults(const char* what, const std::vector<double>& ms, const std::vector<long>& faults,
                        const char* peerName, const std::vector<long>& peerFaults) {
    std::vector<double> with, without;
    long sum = 0, peerSum = 0;
    for (size_t i = 0; i < ms.size() && i < faults.size(); ++i) {
        (faults[i] ? with : without).push_back(ms[i]);
        sum += faults[i];
    }
    for (long f : peerFaults) peerSum += f;
    const double n = double(std::max<size_t>(ms.size(), 1)), pn = double(std::max<size_t>(peerFaults.size(), 1));
    std::printf("  %s: page faults per step of the timed thread, %s's %.1f, ours %.1f\n", what, peerName,
                double(peerSum) / pn, double(sum) / n);
    std::printf("  %s: %zu steps took page faults (median %.3f ms), %zu did not (median %.3f ms)\n", what, with.size(),
                Median(with), without.size(), Median(without));
}

// A settings store of the run's own under dir, COM started and Kivra registered
// from its built library; false (with the usage line) when it cannot be. The
// process runs Qt's event loop as the program's does.
inline bool BenchRegisterKivra(const std::filesystem::path& dir, const char* kivra, const char* usage) {
    orvo::UseQtEventLoop();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::filesystem::create_directories(dir / "registry");
    setenv("ORVO_REGISTRY_DIR", (dir / "registry").c_str(), 1);
    orvo::ReloadRegistry();
    CoInitialize(nullptr);
    void* lib = dlopen(kivra, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (reg && reg() == S_OK) return true;
    std::fprintf(stderr, "usage: %s (cannot register %s)\n", usage, kivra);
    return false;
}

// The layout every window opens on (CT and the default).
inline void BenchFirstLayout(double columns, double rows) {
    using namespace orvoview;
    SettingsSet(kStoreUser, viewer::kViewSection, u"NumViewsX", columns);
    SettingsSet(kStoreUser, viewer::kViewSection, u"NumViewsY", rows);
    SettingsSet(kStoreUser, viewer::kViewSection, u"CTNumViewsX", columns);
    SettingsSet(kStoreUser, viewer::kViewSection, u"CTNumViewsY", rows);
}

// One series of exam records over the written files, ids from 1.
inline void BenchFillExam(orvoview::clsImages& exam, const std::vector<orvo::fixtures::PhantomFile>& files) {
    int32_t id = 1;
    for (const auto& f : files) {
        orvoview::clsImage img;
        img.SetID(id);
        img.SetLargeID(id++);
        img.SeriesNumber = 1;
        img.NOF = f.Frames;
        img.SetLargeFT(orvoview::kFtDicom);
        img.WindowWidth = f.WindowWidth;
        img.WindowCenter = f.WindowCenter;
        img.BitCount = int16_t(f.BitsAllocated);
        img.FileName = orvo::forms::FromUtf8(f.Path);
        exam.Add(img);
    }
}

// A 512 x 512 CT phantom stack of the given number of slices, written under
// folder; another seed makes another study (new UIDs, nothing cached).
inline std::vector<orvo::fixtures::PhantomFile> BenchCtStack(const std::filesystem::path& folder, int slices,
                                                             uint32_t uidSeed = 1) {
    orvo::fixtures::PhantomSpec spec;
    spec.Slices = slices;
    spec.UidSeed = uidSeed;
    spec.Rows = spec.Columns = 512;
    return orvo::fixtures::WritePhantomSeries(spec, folder.string(), "ct");
}

// A hosted imaging control of size x size, flat, so its client area is the image.
inline std::unique_ptr<orvoview::viewer::OleCell> BenchFlatCell(int size) {
    auto cell = orvoview::viewer::MakeHostedCell();
    cell->Move(0, 0, size, size);
    cell->Control().Put(u"Appearance", orvo::com::Variant(LONG(0)));  // plkFlat
    return cell;
}
