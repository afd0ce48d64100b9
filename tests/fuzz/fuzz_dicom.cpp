// The DICOM reader and frame decoding: any bytes as a file, read into a data
// set, then the first frames decoded at full size and as a thumbnail.
#include "fuzz_support.h"
#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "platform/win32/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteInput(data, size, ".dcm");
    if (path.empty()) return 0;
    DC3ListofAttributes dataSet;
    if (!ReadDicomFile(path.c_str(), &dataSet)) return 0;
    const int sizes[][2] = {{0, 0}, {64, 48}};
    for (int frame = 1; frame <= 2; ++frame) {
        for (const auto& s : sizes) {
            if (HBITMAP b = DecodeFrameFromFile(path.c_str(), &dataSet, frame, s[0], s[1])) DeleteObject(b);
        }
    }
    return 0;
}
