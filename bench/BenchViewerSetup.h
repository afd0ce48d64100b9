// What the viewer benchmarks share: timing helpers, a scratch settings store with Kivra
// registered in it, the first layout of every window, a 512 x 512 CT stack
// and its exam records, and a cell whose client area is the image.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvoview/core/mdlSettings.h"
#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/clsView.h"
#include "platform/com/objbase.h"
#include "platform/com/variant.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/pixel_memory.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winreg.h"
#include "tools/fixtures/PhantomSeries.h"

using BenchClock = std::chrono::steady_clock;
inline double Ms(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A settings store of the run's own under dir, COM started and Kivra registered
// from its built library; false (with the usage line) when it cannot be. The
// process keeps freed memory and runs Qt's event loop as the program's does.
inline bool BenchRegisterKivra(const std::filesystem::path& dir, const char* kivra, const char* usage) {
    orvo::gdi::ReuseFreedMemory();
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
