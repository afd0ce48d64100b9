// orvo-bench-examopen [FOLDER]: makes the thumbnail of every DICOM slice in
// FOLDER (default: the demo CD's CT series) as the exam readers do, through
// the imaging control wrapper (load, fit into 112 x 84 by nearest neighbour,
// 8-bit grey through the window, JPEG at quality 85), against DCMTK's load
// and scale with libjpeg's write of the same slices. Prints the ratio.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <dcmtk/dcmimgle/dcmimage.h>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "orvoview/records/clsImage.h"
#include "orvoview/exam/clsVImage.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winreg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Expects one byte per pixel and rows of exactly w bytes without padding. False means that the
// file could not be opened; on a fatal error inside libjpeg the standard handler ends the whole
// program.
bool WriteJpeg(const std::string& file, const unsigned char* grey, unsigned w, unsigned h) {
    FILE* out = fopen(file.c_str(), "wb");
    if (!out) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler must be in place before jpeg_create_compress, which can already report
    // errors through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first. The quality comes
    // after, because the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < h) {
        // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the
        // row. The cast is needed because JSAMPROW is not const; the library just reads the row.
        JSAMPROW row = const_cast<unsigned char*>(grey + size_t(c.next_scanline) * w);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes out the remaining data, so it has to come before fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(out);
    return true;
}

// DCMTK's side: load, window from the file, nearest-neighbour fit, 8 bits, JPEG.
bool DcmtkThumbnail(const std::string& in, const std::string& out) {
    DicomImage image(in.c_str());
    if (image.getStatus() != EIS_Normal) return false;
    // Index 0 is the first window stored in the file. Without one setWindow fails, and the full
    // range of the pixel values is used instead.
    if (!image.setWindow(0)) image.setMinMaxWindow();
    const unsigned long w = image.getWidth(), h = image.getHeight();
    unsigned long tw = 112, th = 84;
    // Cross-multiplying compares the aspect ratios without fractions. A 512 x 512 slice gives
    // 43008 < 57344, so the height limits and the result is 84 x 84. A 512 x 256 slice gives 43008
    // against 28672, so the width limits and the result is 112 x 56. A very narrow image keeps at
    // least 2 pixels.
    if (84 * w < 112 * h) tw = std::max(2ul, 84 * w / h);
    else th = std::max(2ul, 112 * h / w);
    // The two zeros turn off interpolation and aspect correction. The scaled image is a new object
    // owned by the caller.
    std::unique_ptr<DicomImage> scaled(image.createScaledImage(tw, th, 0, 0));
    if (!scaled) return false;
    const auto* pixels = static_cast<const unsigned char*>(scaled->getOutputData(8));
    // The pixels belong to scaled, so the JPEG is written while that object is still alive.
    return pixels && WriteJpeg(out, pixels, unsigned(tw), unsigned(th));
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(DEMO_CD) / "EXAM1" / "CT";
    std::vector<std::string> slices;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".dcm") slices.push_back(e.path().string());
    // A directory lists its entries in no fixed order; sorting gives both sides the same sequence
    // in every run.
    std::sort(slices.begin(), slices.end());
    if (slices.empty()) {
        fprintf(stderr, "no DICOM slices in %s\n", folder.c_str());
        return 1;
    }
    const fs::path scratch = fs::temp_directory_path() / ("orvo-bench-examopen-" + std::to_string(getpid()));
    fs::create_directories(scratch / "registry");
    fs::create_directories(scratch / "tmp");
    // Both variables are set before the registry is reloaded and the library is loaded, so that
    // registration and temporary files go to the scratch folder and not to the user's own.
    setenv("ORVO_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
    setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    orvo::ReloadRegistry();
    CoInitialize(nullptr);
    void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // If the library does not load, reg stays null and the test below catches that together with a
    // missing entry point.
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
        fprintf(stderr, "Kivra cannot be registered\n");
        return 1;
    }

    constexpr int kRounds = 5;
    double ours = 1e30, peer = 1e30;
    {
        // One wrapper serves all five rounds, and making it is not timed. The enclosing block
        // destroys it before DCMTK's rounds start and before the scratch folder is removed.
        orvoview::clsVImage wrapper;
        for (int round = 0; round < kRounds; ++round) {
            const auto t0 = Clock::now();
            // Numbering starts again in each round, so the same ids, from 1001 on, are used every
            // time.
            int id = 1000;
            for (const std::string& s : slices)
                if (wrapper.SaveThumbnailFromLarge(orvo::forms::FromUtf8(s), orvoview::kFtDicom, ++id).empty())
                    return 2;
            ours = std::min(ours, std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    for (int round = 0; round < kRounds; ++round) {
        const auto t0 = Clock::now();
        int id = 1000;
        // The files are named d1001.jpg and so on, and later rounds overwrite them. Exit status 3
        // marks a failure on this side, 2 one in the wrapper.
        for (const std::string& s : slices)
            if (!DcmtkThumbnail(s, (scratch / ("d" + std::to_string(++id) + ".jpg")).string())) return 3;
        peer = std::min(peer, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    printf("thumbnails of %zu slices: wrapper %.2f ms, DCMTK+libjpeg %.2f ms, ratio %.2f (target <= 1.5)\n",
           slices.size(), ours * 1000, peer * 1000, ours / peer);
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, so a failed cleanup
    // cannot spoil a finished measurement.
    fs::remove_all(scratch, ignored);
    return 0;
}
