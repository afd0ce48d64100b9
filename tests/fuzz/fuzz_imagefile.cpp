// The image-file readers: the input as a file found by its leading bytes, the
// same bytes under each reader's own extension, and PNG from memory.
#include "fuzz_support.h"
#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/windows.h"

namespace {
void Load(const std::string& path, DWORD flags) {
    if (path.empty()) return;
    ImageFileRequest r;
    ImageFileRequestInit(&r);
    r.name = path.c_str();
    r.flags = flags;
    static const LONG limit[2] = {64, 64};
    r.scaleLimit = limit;
    if (HGLOBAL dib = ImageFileLoad(&r)) GlobalFree(dib);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the reader by extension and the load flags; the rest is the file.
    static const char* const kExtensions[] = {".img", ".bmp", ".gif", ".jpg", ".png", ".tif", ".tga", ".pcx"};
    const uint8_t pick = data[0];
    const char* ext = kExtensions[pick % 8];
    DWORD flags = pick % 8 ? DWORD(IMAGEFILE_BY_EXTENSION) : 0;
    if (pick & 0x08) flags |= IMAGEFILE_KEEP_ALPHA;
    if (pick & 0x10) flags |= IMAGEFILE_SCALE;
    if (pick & 0x20) flags |= IMAGEFILE_QUANTIZE;
    Load(fuzz::WriteInput(data + 1, size - 1, ext), flags);

    ImageFileRequest r;
    ImageFileRequestInit(&r);
    r.memoryPointer = data + 1;
    r.memorySize = LONG(size - 1);
    r.flags = flags & IMAGEFILE_KEEP_ALPHA;
    if (HGLOBAL dib = ImageFileReadPng(&r)) GlobalFree(dib);
    return 0;
}
