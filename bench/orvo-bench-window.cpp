// Windows a 512 x 512 16-bit CT slice to 8-bit display values with the imaging
// library and with DCMTK (DicomImage::setWindow + getOutputData) on the same
// pixels and windows, and prints the time ratio. Not a test: run by hand.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "BenchStats.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibLut.h"

namespace {

constexpr int kSize = 512;
constexpr int kRounds = 400;

// A synthetic CT slice in Hounsfield units: air, a body with soft-tissue noise,
// two lungs and a spine.
std::vector<int16_t> MakeSlice() {
    std::vector<int16_t> px(size_t(kSize) * kSize);
    unsigned seed = 12345;
    auto noise = [&]() {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 41) - 20;
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            double dx = (x - 256) / 220.0, dy = (y - 256) / 170.0;
            int v = -1000;
            if (dx * dx + dy * dy < 1) v = 40 + noise();
            for (int side : {-1, 1}) {
                double lx = (x - 256 - side * 95) / 70.0, ly = (y - 240) / 110.0;
                if (lx * lx + ly * ly < 1) v = -850 + noise();
            }
            double sx = (x - 256) / 30.0, sy = (y - 380) / 30.0;
            if (sx * sx + sy * sy < 1) v = 700 + 8 * (30 - std::abs(x - 256)) + noise();
            px[size_t(y) * kSize + x] = int16_t(v);
        }
    return px;
}

// Runs the contenders in turn, round after round, so that drift in the
// machine's speed touches them alike; returns each one's median time.
std::vector<double> TimeRounds(const std::vector<std::function<void(int)>>& fns) {
    for (int i = 0; i < 20; ++i)
        for (auto& fn : fns) fn(i);  // warm-up
    std::vector<std::vector<double>> t(fns.size());
    for (int i = 0; i < kRounds; ++i)
        for (size_t k = 0; k < fns.size(); ++k) {
            auto a = std::chrono::steady_clock::now();
            fns[k](i);
            auto b = std::chrono::steady_clock::now();
            t[k].push_back(std::chrono::duration<double, std::milli>(b - a).count());
        }
    std::vector<double> out;
    for (auto& v : t) out.push_back(Median(v));
    return out;
}

}  // namespace

int main() {
    std::vector<int16_t> slice = MakeSlice();
    const double centers[2] = {40, 41};
    const double width = 400;

    // The library's side: a bottom-up 16-bit DIB (first stored row = bottom row).
    BITMAPINFO* src = DibCreateInfo(kSize, kSize, 16);
    BITMAPINFO* dst = DibCreateInfo(kSize, kSize, 8);
    std::vector<uint8_t> srcBits(DibImageSize(src)), dstBits(DibImageSize(dst));
    for (int y = 0; y < kSize; ++y)
        std::memcpy(DibRowPointer(src, srcBits.data(), y), &slice[size_t(y) * kSize], kSize * 2);

    // DCMTK's side: the same slice as a data set.
    DcmDataset ds;
    ds.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertUint16(DCM_Rows, kSize);
    ds.putAndInsertUint16(DCM_Columns, kSize);
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 16);
    ds.putAndInsertUint16(DCM_HighBit, 15);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 1);
    ds.putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(slice.data()), unsigned(slice.size()));
    DicomImage image(&ds, EXS_LittleEndianExplicit);
    if (image.getStatus() != EIS_Normal) {
        std::fprintf(stderr, "DCMTK could not open the slice: %s\n", DicomImage::getString(image.getStatus()));
        return 1;
    }

    // The display pipeline's table path: a linear VOI table over the stored range.
    int lo = 0, hi = 0;
    DibMinMax16(src, srcBits.data(), &lo, &hi, TRUE);
    std::vector<BYTE> table(size_t(hi - lo + 1));

    // Both windows once, for the agreement check.
    image.setWindow(centers[0], width);
    const auto* ref = static_cast<const uint8_t*>(image.getOutputData(8));
    DibWindow(dst, dstBits.data(), src, srcBits.data(), nullptr, int(centers[0] - 0.5 - (width - 1) / 2 + 0.5),
              int(centers[0] - 0.5 + (width - 1) / 2 + 0.5), 0, 255, TRUE);
    int maxDiff = 0;
    long differing = 0;
    for (int y = 0; y < kSize; ++y) {
        const BYTE* row = DibRowPointer(dst, dstBits.data(), y);
        for (int x = 0; x < kSize; ++x) {
            int d = std::abs(int(row[x]) - int(ref[size_t(y) * kSize + x]));
            maxDiff = std::max(maxDiff, d);
            differing += d != 0;
        }
    }

    volatile uint8_t sink = 0;
    std::vector<double> ms = TimeRounds({
        [&](int i) {
            double c = centers[i & 1];
            DibWindow(dst, dstBits.data(), src, srcBits.data(), nullptr, int(c - 0.5 - (width - 1) / 2 + 0.5),
                      int(c - 0.5 + (width - 1) / 2 + 0.5), 0, 255, TRUE);
        },
        [&](int i) {
            LutBuildLinear(table.data(), int(table.size()), lo, hi, 1.0f, 0.0f, float(centers[i & 1]), float(width), 0,
                           255);
            Lut16To8(dst, dstBits.data(), src, srcBits.data(), nullptr, 0, table.data(), lo, hi, table.front(),
                     table.back(), TRUE);
        },
        [&](int i) {
            image.setWindow(centers[i & 1], width);
            const auto* out = static_cast<const uint8_t*>(image.getOutputData(8));
            sink = sink + (out ? out[i % (kSize * kSize)] : 0);
        },
    });
    double kivraWindow = ms[0], kivraTable = ms[1], dcmtk = ms[2];

    std::printf("512x512 16-bit signed CT slice, window width %.0f, median of %d rounds\n", width, kRounds);
    std::printf("  kivra DibWindow (16->8)              %8.3f ms\n", kivraWindow);
    std::printf("  kivra LutBuildLinear + Lut16To8      %8.3f ms\n", kivraTable);
    std::printf("  DCMTK setWindow + getOutputData(8)   %8.3f ms\n", dcmtk);
    std::printf("  ratio DCMTK / kivra DibWindow        %8.2f\n", dcmtk / kivraWindow);
    std::printf("  ratio DCMTK / kivra table path       %8.2f\n", dcmtk / kivraTable);
    std::printf("  agreement with DCMTK: max difference %d, %ld of %d pixels differ\n", maxDiff, differing,
                kSize * kSize);
    DibFree(src);
    DibFree(dst);
    return 0;
}
