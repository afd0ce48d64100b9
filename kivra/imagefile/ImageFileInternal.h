// Helpers shared by the image file readers and writers.
#pragma once
#include <cstdint>
#include <cstdio>

#include "kivra/imagefile/ImageFile.h"
#include "platform/win32/dib_stride.h"

namespace imagefile {

// Largest packed DIB any reader makes (the images the viewer handles are far
// smaller; the cap keeps lying headers from asking for gigabytes).
constexpr int64_t kMaxDibBytes = int64_t(1) << 30;
constexpr LONG kMaxSide = 65535;

// The DIB bit count that holds samples of this many bits: 1, 4, 8, 16, 24 or 32.
constexpr UINT RoundBitCount(UINT bits) {
    return bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
}

// Records the code for ImageFileLastError and shows it with flag 0x4.
void Fail(const ImageFileRequest* request, int code);

// Closes its file when it goes.
struct FileCloser {
    FILE* f = nullptr;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};
// Opens the request's file for reading into fc; null, with IMAGEFILE_CANNOT_OPEN
// reported, when it cannot be opened.
FILE* OpenForReading(const ImageFileRequest* request, FileCloser& fc);
// Creates the request's file; null, with IMAGEFILE_CANNOT_OPEN reported, when it cannot.
FILE* OpenForWriting(const ImageFileRequest* request);
void Succeed();
// Shows a library's own message under the caption "Image DLL".
void ShowLibraryMessage(const char* text);

// Pumps the thread's queue once (flag 0x1).
void PumpOnce(const ImageFileRequest* request);
void Progress(ImageFileRequest* request, HGLOBAL dib, LONG width, LONG height, LONG row);

// Whether a width x height image of the given bit count may be allocated when
// the file holds fileBytes and the format expands at most 'ratio' times.
bool Plausible(int64_t width, int64_t height, int bits, int64_t fileBytes, int64_t ratio);

// A zero-filled packed DIB (GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT) with
// a 40-byte header for width x height (bottom-up), 'colours' table entries and
// biClrUsed as given. Null when too large or out of memory.
HGLOBAL AllocDib(LONG width, LONG height, int bits, int colours, DWORD clrUsed);

// A locked view of a packed DIB.
struct DibView {
    HGLOBAL handle = 0;
    BYTE* block = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    RGBQUAD* colours = nullptr;
    int colourCount = 0;
    BYTE* bits = nullptr;
    LONG width = 0, height = 0;  // height as |biHeight|
    bool topDown = false;
    int bitCount = 0;
    int64_t stride = 0;
    explicit DibView(HGLOBAL dib);
    ~DibView();
    DibView(const DibView&) = delete;
    DibView& operator=(const DibView&) = delete;
    bool ok() const { return header != nullptr; }
    void Release();  // unlocks early (before the block is freed)
    // Image row y counted from the top.
    BYTE* Row(LONG y) const { return bits + (topDown ? y : height - 1 - y) * stride; }
};

// Colour count of a header: biClrUsed or 2^bits for up to 8 bits, 0 above.
int ColourCount(const BITMAPINFOHEADER* header);
bool IsGrayRamp(const RGBQUAD* table, int count, int bits, bool ascending);

// Case-insensitive equality of ASCII texts.
bool SameText(const char* a, const char* b);
int64_t FileSize(FILE* file);

// Colour quantisation of 24/32-bit packed DIBs (the imaging layer's).
HGLOBAL Quantize(HGLOBAL dib, bool medianCut, bool freeSource);

// A DIB section (decoded by the DICOM JPEG glue) copied into a packed DIB.
HGLOBAL SectionToGlobal(HBITMAP section);

}  // namespace imagefile
