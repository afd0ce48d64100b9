// The AVI reader: the input as a file, opened, measured and its first frames read.
#include "fuzz_support.h"
#include "kivra/avi/CAviReadFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput(data, size, ".avi");
    if (path.empty()) return 0;
    CAviReadFile avi;
    if (FAILED(avi.OpenA(path.c_str()))) return 0;
    float frames = 0, rate = 0;
    LONG w = 0, h = 0;
    avi.GetLength(&frames);
    avi.GetRate(&rate);
    avi.GetWidth(&w);
    avi.GetHeight(&h);
    for (LONG i = 0; i < 3; ++i) {
        const BITMAPINFOHEADER* dib = nullptr;
        avi.GetFrame(i, &dib);
    }
    avi.Close();
    return 0;
}
