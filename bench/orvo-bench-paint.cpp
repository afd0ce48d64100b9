// Times Load to the end of the first paint of a 512 x 512 CT slice in a
// 512 x 512 imaging control, and a repaint after a window change, side by
// side with DCMTK's load + getOutputData of the same file. Not a test: run by hand.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "bench/BenchPaintHost.h"
#include "kivra/control/CImageCtrl.h"
#include "platform/forms/ControlSite.h"
#include "platform/win32/windows.h"
#include "platform/win32/winnls.h"

namespace {

// Writes one synthetic slice to disk, then runs rounds that each load and paint it in a new
// control, repaint that control under another window, and render the same file with DCMTK. Each
// round adds one time to each of three lists, and the medians of those lists are printed at the
// end. The targets are only printed: the exit code is 1 when a step fails and 0 however slow the
// run was.
constexpr int kSize = 512;
constexpr int kRounds = 30;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A synthetic CT slice (body, lungs, spine) written with DCMTK.
bool WriteSlice(const std::string& path) {
    std::vector<Uint16> px(size_t(kSize) * kSize);
    // The fixed seed makes the noise, and so the pixels, the same on every run.
    unsigned seed = 1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            seed = seed * 1103515245u + 12345u;
            double dx = (x - 256) / 220.0, dy = (y - 256) / 170.0;
            int v = 0;
            // The noise term runs from -20 to 20, so stored values are 1044 to 1084. With the
            // intercept of -1024 that is 20 to 60, inside the 40/400 window.
            if (dx * dx + dy * dy < 1) v = 1064 + int((seed >> 16) % 41) - 20;
            double sx = (x - 256) / 30.0, sy = (y - 380) / 30.0;
            // Tested after the body so that it overwrites it: 1800 becomes 776 after rescaling,
            // above the window's upper end near 240.
            if (sx * sx + sy * sy < 1) v = 1800;
            px[size_t(y) * kSize + x] = Uint16(v);
        }
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.77.1");
    ds->putAndInsertString(DCM_Modality, "CT");
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_Rows, kSize);
    ds->putAndInsertUint16(DCM_Columns, kSize);
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    // Twelve bits hold up to 4095, enough for the largest value written, 1800.
    ds->putAndInsertUint16(DCM_BitsStored, 12);
    ds->putAndInsertUint16(DCM_HighBit, 11);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds->putAndInsertString(DCM_RescaleIntercept, "-1024");
    ds->putAndInsertString(DCM_RescaleSlope, "1");
    ds->putAndInsertString(DCM_WindowCenter, "40");
    ds->putAndInsertString(DCM_WindowWidth, "400");
    ds->putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
    return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

}  // namespace

int main() {
    const std::string path = "/tmp/orvo-bench-paint-ct.dcm";
    if (!WriteSlice(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // A platform already chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    BenchPaintHost paint(kSize);
    HWND host = paint.host;
    HDC mem = paint.mem;

    BSTR name = SysAllocString(orvo::ToUtf16(path).c_str());
    std::vector<double> first, repaint, dcmtk;
    for (int round = 0; round < kRounds; ++round) {
        // A new control each round, so that every Load is followed by a true first paint; creating
        // and siting it stay outside the clock.
        IImageCtrl* ctrl = nullptr;
        kivra::CImageCtrl::CreateInstance(IID_IImageCtrl, reinterpret_cast<void**>(&ctrl));
        orvo::forms::ControlSite* site = orvo::forms::ControlSite::Create();
        site->Site(ctrl, host, RECT{0, 0, kSize, kSize});
        ctrl->put_Appearance(plkFlat);
        HWND w = site->ControlWindow();

        auto t0 = Clock::now();
        if (FAILED(ctrl->Load(name))) {
            std::fprintf(stderr, "Load failed\n");
            return 1;
        }
        // SendMessageW returns only once the message is handled, and GdiFlush completes pending
        // drawing before the clock is read.
        SendMessageW(w, WM_PAINT, WPARAM(mem), 0);
        GdiFlush();
        auto t1 = Clock::now();
        // The width differs every round, 300 to 329, and never equals the file's 400. The call
        // lies between t1 and t2, so the repaint time leaves it out.
        ctrl->SetWindowWidthCenter(300.0f + float(round), 50.0f);
        auto t2 = Clock::now();
        SendMessageW(w, WM_PAINT, WPARAM(mem), 0);
        GdiFlush();
        auto t3 = Clock::now();
        first.push_back(Ms(t0, t1));
        repaint.push_back(Ms(t2, t3));
        site->Close();
        site->Release();
        ctrl->Release();

        auto d0 = Clock::now();
        DicomImage image(path.c_str());
        // Centre comes first here, while the control's call takes the width first.
        image.setWindow(40.0, 400.0);
        // The buffer belongs to the image, which is destroyed after d1 and so not timed.
        const void* out = image.getOutputData(8);
        auto d1 = Clock::now();
        if (!out) {
            std::fprintf(stderr, "DCMTK could not render\n");
            return 1;
        }
        dcmtk.push_back(Ms(d0, d1));
    }
    SysFreeString(name);
    const double f = Median(first), r = Median(repaint), d = Median(dcmtk);
    std::printf("512x512 CT slice, median of %d rounds\n", kRounds);
    std::printf("  control: Load + first paint      %8.3f ms\n", f);
    std::printf("  control: repaint after a window  %8.3f ms\n", r);
    std::printf("  DCMTK:   load + getOutputData    %8.3f ms\n", d);
    std::printf("  first paint / DCMTK = %.2f (target <= 2.0); repaint target < 2 ms\n", f / d);
    return 0;
}
