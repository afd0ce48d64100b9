// The image file library: BMP, GIF, JPEG, PNG, TIFF, TGA, PCX and raw files
// to and from packed DIBs in movable global memory (bottom-up, 40-byte header).
// Plain functions on the caller's thread; failures carry the codes below and are
// shown in a message box ("Image DLL") only when the request asks for it.
#pragma once
#include "platform/win32/wintypes.h"

struct ImageFileProgress {
    const char* name;
    HGLOBAL result;  // the DIB being filled
    LONG width;
    LONG height;
    LONG row;  // rows done so far
    DWORD user;
};
using ImageFileProgressProc = void (*)(ImageFileProgress* progress);

struct ImageFileRequest {
    const char* name;  // file to read or write
    HGLOBAL result;    // load: out; save: the packed DIB to write
    ImageFileProgressProc progress;
    DWORD flags;
    const LONG* scaleLimit;  // {maximum width, maximum height} for IMAGEFILE_SCALE
    DWORD user;
    const BYTE* memoryPointer;  // PNG data in memory (ImageFileReadPng without a name)
    LONG memorySize;
};

enum : DWORD {
    IMAGEFILE_PUMP_MESSAGES = 0x1,
    IMAGEFILE_WAIT_CURSOR = 0x2,
    IMAGEFILE_REPORT_ERRORS = 0x4,
    IMAGEFILE_QUANTIZE = 0x10,
    IMAGEFILE_QUANTIZE_BEST = 0x20,
    IMAGEFILE_SCALE = 0x40,
    IMAGEFILE_LOSSLESS = 0x80,
    IMAGEFILE_BY_EXTENSION = 0x200,
    IMAGEFILE_KEEP_ALPHA = 0x400,
};

enum ImageFileError : int {
    IMAGEFILE_READY = 3000,
    IMAGEFILE_NO_MEMORY = 3001,
    IMAGEFILE_BAD_BMP = 3002,
    IMAGEFILE_CANNOT_OPEN = 3003,
    IMAGEFILE_WRITE_ERROR = 3004,
    IMAGEFILE_PREMATURE_EOF = 3005,
    IMAGEFILE_BAD_GIF = 3006,
    IMAGEFILE_BAD_TGA = 3007,
    IMAGEFILE_BAD_TIF = 3008,
    IMAGEFILE_UNSUPPORTED = 3009,
    IMAGEFILE_UNKNOWN_FORMAT = 3010,
};

void ImageFileRequestInit(ImageFileRequest* request);
HGLOBAL ImageFileLoad(ImageFileRequest* request);
BOOL ImageFileSave(ImageFileRequest* request);
BOOL ImageFileInfo(const char* name, LONG* width, LONG* height, LONG* bitCount);
// Text after the last "." of the last path element; null when there is none.
const char* FileNameExtension(const char* name);
void ImageFileReportError(UINT boxType, int code, ...);
// The text of a code ("Unknown error" for others).
const char* ImageFileErrorText(int code);
// The code of the last failure on this thread (3000 after success); lets callers
// and tests see the reason without a message box.
int ImageFileLastError();

// Readers and writers.
BOOL ImageFileReadBmp(ImageFileRequest* request);
BOOL ImageFileWriteBmp(ImageFileRequest* request);
BOOL ImageFileWriteRaw(ImageFileRequest* request);
HGLOBAL ImageFileReadGif(ImageFileRequest* request);
BOOL ImageFileWriteGif(ImageFileRequest* request);
HGLOBAL ImageFileReadJpeg(ImageFileRequest* request);
HGLOBAL ImageFileReadJpeg12(ImageFileRequest* request);
BOOL ImageFileProbeJpeg(const char* name, LONG* width, LONG* height, LONG* bitsPerPixel);
BOOL ImageFileWriteJpeg(ImageFileRequest* request);
BOOL ImageFileWriteJpeg8(ImageFileRequest* request);
BOOL ImageFileWriteJpeg16(ImageFileRequest* request);
HGLOBAL ImageFileReadPng(ImageFileRequest* request);
BOOL ImageFileWritePng(ImageFileRequest* request);
BOOL ImageFileReadTiff(ImageFileRequest* request);
BOOL ImageFileWriteTiff(ImageFileRequest* request);
HGLOBAL ImageFileReadTga(ImageFileRequest* request);
BOOL ImageFileWriteTga(ImageFileRequest* request);
HGLOBAL ImageFileReadPcx(ImageFileRequest* request);
BOOL ImageFileWritePcx(ImageFileRequest* request);

// Nearest-neighbour resized copy of a packed DIB; the old block freed when asked.
HGLOBAL DibResizeGlobal(HGLOBAL dib, LONG width, LONG height, BOOL freeOld);
// The 2, 16 or 256 entries of the gray ramp of 1, 4 or 8 bits.
void DibSetGrayRamp(RGBQUAD* table, UINT bitCount, BOOL ascending);
