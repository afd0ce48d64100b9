// Times a window/level change of a 512 x 512 16-bit CT slice in a sited imaging
// control, from the SetWindowWidthCenter call through IDispatch to the end of
// the repaint, side by side with DCMTK's DicomImage::setWindow + getOutputData
// on the same slice in the same run. Not a test: run by hand.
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

// Side length shared by the slice's rows and columns, the paint host and the rectangle the control
// is sited in, so the image and the control's area have the same pixel size.
constexpr int kSize = 512;
int kRounds = 200;  // or the first argument

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// A synthetic CT slice (body with noise, lungs, spine), signed, with a rescale.
bool WriteSlice(const std::string& path) {
    // Held as unsigned 16-bit because that is the type the pixel data element takes; the signed
    // values go in as two's complement. The fixed seed makes the noise, and so the slice, the same
    // in each run.
    std::vector<Uint16> px(size_t(kSize) * kSize);
    unsigned seed = 7;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The remainder is 0 to 40, so the noise runs from -20 to 20.
            const int noise = int((seed >> 16) % 41) - 20;
            double dx = (x - 256) / 220.0, dy = (y - 256) / 170.0;
            int v = -1000;
            // The shapes are tested from back to front and a later one overwrites v: body, then
            // lungs, then spine. A pixel in both body and spine ends up as spine.
            if (dx * dx + dy * dy < 1) v = 40 + noise;
            for (int side : {-1, 1}) {
                double lx = (x - 256 - side * 95) / 70.0, ly = (y - 240) / 110.0;
                if (lx * lx + ly * ly < 1) v = -850 + noise;
            }
            double sx = (x - 256) / 30.0, sy = (y - 380) / 30.0;
            // Brightest on the centre column: 700 + 8 * 30 = 940 at x = 256, falling to 708 at 29
            // columns to either side, before noise.
            if (sx * sx + sy * sy < 1) v = 700 + 8 * (30 - std::abs(x - 256)) + noise;
            // A value of -1000 is stored as 64536. Pixel Representation 1, set below, is what
            // makes a reader take it as signed again.
            px[size_t(y) * kSize + x] = Uint16(int16_t(v));
        }
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.77.2");
    ds->putAndInsertString(DCM_Modality, "CT");
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_Rows, kSize);
    ds->putAndInsertUint16(DCM_Columns, kSize);
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    ds->putAndInsertUint16(DCM_BitsStored, 16);
    ds->putAndInsertUint16(DCM_HighBit, 15);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 1);
    ds->putAndInsertString(DCM_RescaleIntercept, "0");
    ds->putAndInsertString(DCM_RescaleSlope, "1");
    ds->putAndInsertString(DCM_WindowCenter, "40");
    ds->putAndInsertString(DCM_WindowWidth, "400");
    ds->putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
    return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

// Makes the change the way a late-bound client does, with both numbers as VT_R4 variants in a
// DISPPARAMS, so the packing and the dispatch are part of the measured time. No result, exception
// or argument-error details are asked for.
HRESULT CallSetWindow(IDispatch* d, DISPID id, float width, float centre) {
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_R4, args[1].fltVal = width;  // reverse order
    args[0].vt = VT_R4, args[0].fltVal = centre;
    DISPPARAMS p{args, nullptr, 2, 0};
    return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 from atoi, which becomes one round, so the medians have at
    // least one sample.
    if (argc > 1) kRounds = std::max(1, std::atoi(argv[1]));
    const std::string path = "/tmp/orvo-bench-window-level-ct.dcm";
    if (!WriteSlice(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    // Qt reads this variable when its application object is created, so it has to be set before
    // anything below starts Qt. A platform already chosen in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    BenchPaintHost paint(kSize);
    HWND host = paint.host;
    HDC mem = paint.mem;

    IDispatch* disp = nullptr;
    kivra::CImageCtrl::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&disp));
    orvo::forms::ControlSite* site = orvo::forms::ControlSite::Create();
    site->Site(disp, host, RECT{0, 0, kSize, kSize});
    HWND w = site->ControlWindow();
    IImageCtrl* ctrl = nullptr;
    disp->QueryInterface(IID_IImageCtrl, reinterpret_cast<void**>(&ctrl));
    ctrl->put_Appearance(plkFlat);
    BSTR name = SysAllocString(orvo::ToUtf16(path).c_str());
    if (FAILED(ctrl->Load(name))) {
        std::fprintf(stderr, "Load failed\n");
        return 1;
    }
    SysFreeString(name);
    // One paint into the memory DC before the timing starts, so that the work of a first draw
    // stays out of the figures.
    SendMessageW(w, WM_PAINT, WPARAM(mem), 0);
    LPOLESTR member = const_cast<LPOLESTR>(u"SetWindowWidthCenter");
    DISPID id = 0;
    // The name is resolved once here; the rounds then time Invoke alone, not the lookup.
    disp->GetIDsOfNames(IID_NULL, &member, 1, 0, &id);

    DicomImage image(path.c_str());
    if (image.getStatus() != EIS_Normal) {
        std::fprintf(stderr, "DCMTK could not open the slice\n");
        return 1;
    }

    const float width = 400.0f;
    volatile uint8_t sink = 0;
    std::vector<double> control, dcmtk;
    for (int round = -10; round < kRounds; ++round) {
        // The low three bits give centres 40 to 47 in turn, for negative rounds too: -10 & 7 is 6,
        // -1 & 7 is 7, and round 0 starts again at 0. Neighbouring rounds therefore differ, and
        // neither side is asked for the same window twice running.
        const float centre = 40.0f + float(round & 7);  // a new window every time
        auto a = Clock::now();
        CallSetWindow(disp, id, width, centre);
        SendMessageW(w, WM_PAINT, WPARAM(mem), 0);
        // GDI may batch drawing calls; flushing puts any pending ones before the clock is read.
        GdiFlush();
        auto b = Clock::now();
        image.setWindow(centre, width);
        // The buffer belongs to the DicomImage, so it is not freed here.
        const auto* out = static_cast<const uint8_t*>(image.getOutputData(8));
        auto c = Clock::now();
        // Reading one byte into a volatile keeps the rendered output in use. It happens after c is
        // taken and so costs neither side; round + 10 starts at 0, which keeps the index from
        // going negative.
        sink = sink + (out ? out[size_t(round + 10) % (kSize * kSize)] : 0);
        if (round < 0) continue;  // warm-up
        control.push_back(Ms(a, b));
        dcmtk.push_back(Ms(b, c));
    }
    const double k = Median(control), d = Median(dcmtk);
    std::printf("512x512 16-bit signed CT slice, window width %.0f, median of %d rounds\n", width, kRounds);
    std::printf("  control: SetWindowWidthCenter + repaint   %8.3f ms\n", k);
    std::printf("  DCMTK:   setWindow + getOutputData(8)     %8.3f ms\n", d);
    std::printf("  ratio control / DCMTK                     %8.2f (target <= 1.0)\n", k / d);
    // CreateInstance and QueryInterface each gave a reference that is dropped here. The site is
    // closed while disp still holds the control.
    ctrl->Release();
    site->Close();
    site->Release();
    disp->Release();
    return 0;
}
