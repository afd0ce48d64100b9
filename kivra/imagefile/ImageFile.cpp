// Image file requests: choosing the reader and writer, the header probe, the
// error codes and their texts, and the helpers the formats share.
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <tiffio.h>

#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/imagefile/ImageFileInternal.h"
#include "kivra/pixels/DibQuantize.h"
#include "platform/win32/windows.h"

namespace imagefile {
namespace {

// Kept per thread, so work on one thread does not overwrite the code another is about to ask for.
// Fail sets it and Succeed puts it back to ready; ImageFileInfo leaves it alone.
thread_local int t_lastError = IMAGEFILE_READY;

struct ErrorText {
    int code;
    const char* text;
};
// Searched by code, so the order of the rows does not matter. ImageFileReportError uses the text
// as a printf format: a literal percent sign in it has to be doubled.
const ErrorText kErrors[] = {
    {3001, "Not enough memory."},
    {3003, "Could not open file."},
    {3004, "Error writing on hard disk."},
    {3005, "Premature EOF in file"},
    {3000, "Ready"},
    {3002, "Not valid BMP file."},
    {3006, "Not valid GIF file."},
    {3007, "Not valid TGA file."},
    {3008, "Not valid TIF file."},
    {3009, "Could not handle that type of image."},
    {3010, "Unknown file format."},
};

// Shows the wait cursor for the life of the object when asked.
class WaitCursor {
public:
    // The destructor puts the old cursor back, so each return path of a load or save restores it.
    explicit WaitCursor(bool on) : on_(on) {
        if (on_) previous_ = SetCursor(LoadCursor(0, IDC_WAIT));
    }
    ~WaitCursor() {
        if (on_) SetCursor(previous_);
    }

private:
    bool on_;
    HCURSOR previous_ = 0;
};

bool ScreenIs8Bit() {
    HDC dc = GetDC(0);
    if (!dc) return false;
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(0, dc);
    return bits == 8;
}

uint16_t Be16(const BYTE* p) { return uint16_t((p[0] << 8) | p[1]); }
uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The top byte is made unsigned before the shift, because 0x80 or more moved up 24 places does not
// fit a signed int.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// The two letters give the byte order, so the version number after them is stored low byte first
// for II and high byte first for MM. '*' is 42, classic TIFF; '+' is 43, BigTIFF.
bool IsTiffSignature(const BYTE* b) {
    return (b[0] == 'I' && b[1] == 'I' && (b[2] == '*' || b[2] == '+') && b[3] == 0) ||
           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == '*' || b[3] == '+'));
}

const BYTE kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// JPEG frame header: markers after the SOI until an SOF.
BOOL JpegInfo(FILE* f, LONG* width, LONG* height, LONG* bits) {
    // Starts behind the two SOI bytes. Segments are stepped over by their length, so marker-like
    // bytes inside one, such as an embedded thumbnail, are not taken for the frame header.
    std::fseek(f, 2, SEEK_SET);
    for (;;) {
        int c = std::fgetc(f);
        if (c == EOF) return FALSE;
        if (c != 0xFF) continue;
        int marker;
        // A marker may be preceded by extra 0xFF fill bytes.
        do {
            marker = std::fgetc(f);
        } while (marker == 0xFF);
        if (marker == EOF) return FALSE;
        // TEM, the restart markers and SOI carry no length field; reading one here would throw the
        // walk off.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        // Once the scan data or the end of the image is reached, no frame header can be found by
        // stepping over segments.
        if (marker < 0xC0 || marker == 0xD9 || marker == 0xDA) return FALSE;
        BYTE len[2];
        if (std::fread(len, 1, 2, f) != 2) return FALSE;
        int length = Be16(len);
        // The length counts its own two bytes, hence the minimum of 2 here and the skip of length
        // - 2 below.
        if (length < 2) return FALSE;
        // The gap leaves out 0xC4, which is a Huffman table and not a frame header. The six bytes
        // read are precision, height, width and component count: 8 bits with 3 components reports
        // 24.
        if ((marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC9 && marker <= 0xCB)) {
            BYTE sof[6];
            if (std::fread(sof, 1, 6, f) != 6) return FALSE;
            *bits = LONG(sof[0]) * sof[5];
            *height = Be16(sof + 1);
            *width = Be16(sof + 3);
            return TRUE;
        }
        if (std::fseek(f, length - 2, SEEK_CUR) != 0) return FALSE;
    }
}

void SilentTiffHandler(const char*, const char*, va_list) {}

BOOL TiffInfo(const char* name, LONG* width, LONG* height, LONG* bits) {
    // libtiff's handlers are global to the process, so the earlier ones are put back before
    // returning, whether or not the file opened.
    TIFFErrorHandler oldError = TIFFSetErrorHandler(SilentTiffHandler);
    TIFFErrorHandler oldWarning = TIFFSetWarningHandler(SilentTiffHandler);
    BOOL ok = FALSE;
    if (TIFF* tif = TIFFOpen(orvo::FileNameFromAnsi(name).c_str(), "r")) {
        // TIFFGetField leaves its argument alone when it returns nothing, so such a field reads as
        // 0.
        uint32_t w = 0, h = 0;
        uint16_t bps = 0, spp = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        *width = LONG(w);
        *height = LONG(h);
        *bits = LONG(bps) * spp;
        TIFFClose(tif);
        ok = TRUE;
    }
    TIFFSetErrorHandler(oldError);
    TIFFSetWarningHandler(oldWarning);
    return ok;
}

BOOL PngInfo(FILE* f, LONG* width, LONG* height, LONG* bits) {
    // The IHDR follows the signature: length, "IHDR", width, height, depth, colour type.
    BYTE b[33];
    // 33 bytes are the signature (8), the chunk's length and name (4 and 4), its data (13) and its
    // checksum (4). The name is therefore at 12, the width at 16 and the height at 20.
    if (std::fread(b, 1, 33, f) != 33 || std::memcmp(b + 12, "IHDR", 4) != 0) return FALSE;
    auto be32 = [](const BYTE* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };
    int depth = b[24], type = b[25];
    // A palette image has one index per pixel and counts as one channel; RGBA at depth 8 gives 32
    // bits. An unknown colour type gives 0, which makes the probe fail.
    int channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
    *width = LONG(be32(b + 16));
    *height = LONG(be32(b + 20));
    *bits = depth * channels;
    return channels != 0;
}

}  // namespace

// The code is recorded in either case; the message box appears only when the request asks for it,
// and then holds up the caller until it is dismissed.
void Fail(const ImageFileRequest* request, int code) {
    t_lastError = code;
    if (request && (request->flags & IMAGEFILE_REPORT_ERRORS)) ImageFileReportError(MB_ICONWARNING, code);
}

FILE* OpenForReading(const ImageFileRequest* request, FileCloser& fc) {
    fc.f = std::fopen(orvo::FileNameFromAnsi(request->name).c_str(), "rb");
    if (!fc.f) Fail(request, IMAGEFILE_CANNOT_OPEN);
    return fc.f;
}

// The caller owns the stream and has to close it.
FILE* OpenForWriting(const ImageFileRequest* request) {
    FILE* f = std::fopen(orvo::FileNameFromAnsi(request->name).c_str(), "wb");
    if (!f) Fail(request, IMAGEFILE_CANNOT_OPEN);
    return f;
}

void Succeed() { t_lastError = IMAGEFILE_READY; }

void ShowLibraryMessage(const char* text) { MessageBoxA(0, text, "Image DLL", MB_ICONWARNING); }

// Handles one message at most per call, so a long job has to call it repeatedly. Dispatching runs
// window procedures while the caller is still part way through its work.
void PumpOnce(const ImageFileRequest* request) {
    if (!request || !(request->flags & IMAGEFILE_PUMP_MESSAGES)) return;
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has taken the quit message off the queue; it is posted again so that the
        // application's own loop still ends.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(0);
        } else {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void Progress(ImageFileRequest* request, HGLOBAL dib, LONG width, LONG height, LONG row) {
    if (!request || !request->progress) return;
    // The record lives on this stack frame, so the callback must copy what it wants to keep.
    ImageFileProgress p{request->name, dib, width, height, row, request->user};
    request->progress(&p);
}

// Judges a header's claimed size against the file's length before memory is spent on it. The fixed
// 65536 lets small, highly packed files through: 1000 bytes at ratio 10 may claim up to 75536
// bytes.
bool Plausible(int64_t width, int64_t height, int bits, int64_t fileBytes, int64_t ratio) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    int64_t bytes = orvo::DibRowStride(width, bits) * height;
    if (bytes > kMaxDibBytes) return false;
    return bytes <= fileBytes * ratio + 65536;
}

// Gives a zeroed, unlocked, bottom-up DIB that the caller owns, or 0 without recording an error.
// colours sets the room for the table and clrUsed what the header says; they must agree under
// ColourCount. With 16 colours at 8 bits and clrUsed 0, a DibView would expect 256 entries and
// look for the pixels 960 bytes too far on.
HGLOBAL AllocDib(LONG width, LONG height, int bits, int colours, DWORD clrUsed) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;
    int64_t image = orvo::DibRowStride(width, bits) * height;
    if (image > kMaxDibBytes) return 0;
    HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT,
                            SIZE_T(sizeof(BITMAPINFOHEADER) + colours * 4 + image));
    if (!h) return 0;
    auto* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
    hd->biSize = sizeof(BITMAPINFOHEADER);
    hd->biWidth = width;
    hd->biHeight = height;
    hd->biPlanes = 1;
    hd->biBitCount = WORD(bits);
    hd->biCompression = BI_RGB;
    hd->biSizeImage = DWORD(image);
    hd->biClrUsed = clrUsed;
    GlobalUnlock(h);
    return h;
}

// The number of table entries stored before the pixels. At 8 bits, biClrUsed 0 means the full 256,
// 20 means 20, and 300 is cut to 256. Above 8 bits a table is optional, so 0 means none.
int ColourCount(const BITMAPINFOHEADER* h) {
    if (h->biBitCount > 8) return h->biCompression == BI_BITFIELDS ? 0 : int(std::min<DWORD>(h->biClrUsed, 256));
    int full = 1 << h->biBitCount;
    return h->biClrUsed && int(h->biClrUsed) < full ? int(h->biClrUsed) : full;
}

// Locks the block and checks it against its own header. header and bits are set only once all
// checks have passed; a block refused after locking is still unlocked by Release.
DibView::DibView(HGLOBAL dib) : handle(dib) {
    if (!dib) return;
    SIZE_T size = GlobalSize(dib);
    if (size < sizeof(BITMAPINFOHEADER)) return;
    block = static_cast<BYTE*>(GlobalLock(dib));
    if (!block) return;
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > size || h->biWidth <= 0 || h->biHeight == 0) return;
    // With BI_BITFIELDS a 40-byte header is followed by three 4-byte colour masks; longer headers
    // hold the masks themselves.
    int64_t infoBytes = h->biSize + (h->biCompression == BI_BITFIELDS && h->biSize == 40 ? 12 : 0);
    int count = ColourCount(h);
    colours = reinterpret_cast<RGBQUAD*>(block + infoBytes);
    infoBytes += int64_t(count) * 4;
    width = h->biWidth;
    // A negative height means the top row is stored first. The size is kept positive and the order
    // goes into topDown.
    height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    topDown = h->biHeight < 0;
    bitCount = h->biBitCount;
    stride = orvo::DibRowStride(width, bitCount);
    // A 24-bit picture 3 wide and 2 high needs 40 header bytes and two rows of 12, so less than 64
    // bytes is refused.
    if (infoBytes + stride * height > int64_t(size)) return;  // a block too small for its header
    colourCount = count;
    bits = block + infoBytes;
    header = h;
}

DibView::~DibView() { Release(); }

// May be called before the destructor, for instance to let go of a block about to be freed: the
// cleared block pointer makes the second call do nothing. Pointers taken from the view are no
// longer valid afterwards.
void DibView::Release() {
    if (block) GlobalUnlock(handle);
    block = nullptr;
    header = nullptr;
    bits = nullptr;
}

// Tests for the table DibSetGrayRamp writes. A partly filled table fails even if its entries are
// grey, since the count must be full for the depth. The reserved byte is not compared.
bool IsGrayRamp(const RGBQUAD* table, int count, int bits, bool ascending) {
    if (bits > 8 || count != (1 << bits)) return false;
    int step = 255 / (count - 1);
    for (int i = 0; i < count; ++i) {
        int v = ascending ? i * step : 255 - i * step;
        if (table[i].rgbRed != v || table[i].rgbGreen != v || table[i].rgbBlue != v) return false;
    }
    return true;
}

// A null on either side never matches, not even another null. The last comparison tells a prefix
// from a match: "jp" against "jpg" stops at the terminator and fails. tolower needs the unsigned
// cast for characters above 127.
bool SameText(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

int64_t FileSize(FILE* f) {
    // A regular file's length from its inode: a seek would drop what the stream has buffered.
    struct stat st {};
    if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) return int64_t(st.st_size);
    // Anything but a regular file is measured by seeking to its end and back to where the caller
    // was; failure gives 0.
    long here = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return size < 0 ? 0 : size;
}

HGLOBAL Quantize(HGLOBAL dib, bool medianCut, bool freeSource) {
    return QuantizeGlobalDib(dib, medianCut ? TRUE : FALSE, freeSource ? TRUE : FALSE);
}

// Copies a bitmap section into a new global block that the caller owns; the section is left as it
// was. A colour table is made for 8 bits and below, always at full length, which matches the
// clrUsed of 0.
HGLOBAL SectionToGlobal(HBITMAP section) {
    dc3dib::SectionView v;
    if (!section || !dc3dib::View(section, &v)) return 0;
    int colours = v.bits <= 8 ? (1 << v.bits) : 0;
    HGLOBAL out = AllocDib(v.width, v.height, v.bits, colours, 0);
    if (!out) return 0;
    DibView d(out);
    if (colours) {
        RGBQUAD table[256];
        dc3dib::ColourTable(section, table);
        std::memcpy(d.colours, table, size_t(colours) * 4);
    }
    // The shorter stride bounds the copy, so neither row is overrun.
    for (int y = 0; y < v.height; ++y) std::memcpy(d.Row(y), v.Row(y), size_t(std::min<int64_t>(d.stride, v.stride)));
    return out;
}

}  // namespace imagefile

using namespace imagefile;

const char* ImageFileErrorText(int code) {
    for (const auto& e : kErrors) {
        if (e.code == code) return e.text;
    }
    return "Unknown error";
}

int ImageFileLastError() { return t_lastError; }

// The variable arguments fill conversions in the table's text, if it has them. Text beyond 511
// characters is cut off.
void ImageFileReportError(UINT boxType, int code, ...) {
    char text[512];
    va_list args;
    va_start(args, code);
    std::vsnprintf(text, sizeof text, ImageFileErrorText(code), args);
    va_end(args);
    MessageBoxA(GetActiveWindow(), text, "Image DLL", boxType);
}

// Has to run before the fields are filled in, as it clears flags, pointers and handles alike.
void ImageFileRequestInit(ImageFileRequest* request) {
    if (request) std::memset(request, 0, sizeof *request);
}

// Points into name, so it lives only as long as name does. "scan.tar.gz" gives "gz"; "scan." gives
// null, and so does "a.b/scan", whose dot belongs to the folder.
const char* FileNameExtension(const char* name) {
    if (!name) return nullptr;
    const char* dot = std::strrchr(name, '.');
    const char* slash = std::strrchr(name, '\\');
    const char* forward = std::strrchr(name, '/');
    // Both separators are accepted; the later one ends the folder part.
    if (!slash || (forward && forward > slash)) slash = forward;
    if (!dot || (slash && dot < slash) || dot[1] == 0) return nullptr;
    return dot + 1;
}

namespace {

// A reader that gives its DIB through the request's result.
bool Ran(ImageFileRequest* request, HGLOBAL (*reader)(ImageFileRequest*)) { return reader(request) != 0; }
// For readers that return BOOL: the reader's type picks the overload, so the lists below can treat
// both kinds alike.
bool Ran(ImageFileRequest* request, BOOL (*reader)(ImageFileRequest*)) { return reader(request) != 0; }

// False means an unknown extension or a reader that failed; in both cases the caller goes on to
// the file's content. PCX is not listed and is recognised only there.
bool ReadByExtension(ImageFileRequest* r) {
    const char* ext = FileNameExtension(r->name);
    if (!ext) return false;
    if (SameText(ext, "jpg") || SameText(ext, "jpeg")) return Ran(r, ImageFileReadJpeg);
    if (SameText(ext, "bmp")) return Ran(r, ImageFileReadBmp);
    if (SameText(ext, "png")) return Ran(r, ImageFileReadPng);
    if (SameText(ext, "tif") || SameText(ext, "tiff")) return Ran(r, ImageFileReadTiff);
    if (SameText(ext, "gif")) return Ran(r, ImageFileReadGif);
    if (SameText(ext, "tga")) return Ran(r, ImageFileReadTga);
    return false;
}

// The handle is cleared so that a second call cannot free it twice.
void FreeResult(ImageFileRequest* r) {
    if (r->result) GlobalFree(r->result);
    r->result = 0;
}

bool ImageFileRead(ImageFileRequest* r) {
    if ((r->flags & IMAGEFILE_BY_EXTENSION) && r->name) {
        if (ReadByExtension(r)) return true;
        // A wrongly named file gets a second try by content. What the first reader left goes now,
        // or the next result would overwrite the handle and leak it.
        FreeResult(r);
    }
    FILE* f = std::fopen(orvo::FileNameFromAnsi(r->name).c_str(), "rb");
    if (!f) {
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return false;
    }
    BYTE b[8];
    size_t n = std::fread(b, 1, 8, f);
    std::fclose(f);
    if (n < 8) {
        Fail(r, IMAGEFILE_UNKNOWN_FORMAT);
        return false;
    }
    if (b[0] == 0xFF && b[1] == 0xD8) {
        LONG w = 0, h = 0, bpp = 0;
        // A depth of exactly 12 selects the separate 12-bit reader; other values, 0 included, go
        // to the usual one.
        ImageFileProbeJpeg(r->name, &w, &h, &bpp);
        return bpp == 12 ? Ran(r, ImageFileReadJpeg12) : Ran(r, ImageFileReadJpeg);
    }
    if (b[0] == 'B' && b[1] == 'M') return Ran(r, ImageFileReadBmp);
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return Ran(r, ImageFileReadGif);
    if (IsTiffSignature(b)) return Ran(r, ImageFileReadTiff);
    if (std::memcmp(b, kPngSignature, 8) == 0) return Ran(r, ImageFileReadPng);
    if (b[0] == 0x0A && b[1] == 0x05) return Ran(r, ImageFileReadPcx);
    // TGA has no leading signature. This looks only for a believable colour map flag and image
    // type, so it must stay behind the real signatures.
    if ((b[1] <= 1 && b[2] <= 3) || (b[2] >= 9 && b[2] <= 11)) return Ran(r, ImageFileReadTga);
    Fail(r, IMAGEFILE_UNKNOWN_FORMAT);
    return false;
}

}  // namespace

HGLOBAL ImageFileLoad(ImageFileRequest* r) {
    if (!r || !r->name) return 0;
    WaitCursor cursor((r->flags & IMAGEFILE_WAIT_CURSOR) != 0);
    // An old handle is dropped, not freed: it belongs to whoever received it from the earlier
    // load, and left here it would be freed if this load failed.
    r->result = 0;
    if (!ImageFileRead(r)) {
        // A reader that failed part way leaves nothing behind: no half-decoded image.
        FreeResult(r);
        return 0;
    }
    // Also clears the code left by a failed try by extension when the content then proved
    // readable.
    Succeed();
    if ((r->flags & IMAGEFILE_QUANTIZE) && r->result && ScreenIs8Bit()) {
        bool is24 = false;
        {
            // The view is closed by this scope before Quantize, which is asked to free the block
            // the view has locked.
            DibView v(r->result);
            is24 = v.ok() && v.bitCount == 24;
        }
        if (is24) {
            // If quantizing gives nothing, the result stays the 24-bit picture.
            if (HGLOBAL q = Quantize(r->result, (r->flags & IMAGEFILE_QUANTIZE_BEST) != 0, true)) r->result = q;
        }
    }
    return r->result;
}

BOOL ImageFileSave(ImageFileRequest* r) {
    if (!r || !r->name) return FALSE;
    const char* original = r->name;
    std::string withExtension;
    const char* ext = FileNameExtension(r->name);
    if (!ext) {
        withExtension = r->name;
        // 255 characters and ".bmp" make 259, which with the terminator is the full 260.
        if (withExtension.size() > 255) {  // the name and ".bmp" must fit MAX_PATH
            Fail(r, IMAGEFILE_CANNOT_OPEN);
            return FALSE;
        }
        // Both "scan" and "scan." become "scan.bmp".
        if (withExtension.empty() || withExtension.back() != '.') withExtension += '.';
        withExtension += "bmp";
        // The request borrows a local string from here on. The caller's pointer must be put back
        // before returning, or it would be left pointing at freed memory.
        r->name = withExtension.c_str();
        ext = "bmp";
    }
    WaitCursor cursor((r->flags & IMAGEFILE_WAIT_CURSOR) != 0);
    BOOL ok = FALSE;
    if (SameText(ext, "bmp")) {
        ok = ImageFileWriteBmp(r);
    } else if (SameText(ext, "jpg") || SameText(ext, "jpeg")) {
        ok = ImageFileWriteJpeg(r);
    } else if (SameText(ext, "gif")) {
        ok = ImageFileWriteGif(r);
    } else if (SameText(ext, "tif") || SameText(ext, "tiff")) {
        ok = ImageFileWriteTiff(r);
    } else if (SameText(ext, "tga")) {
        ok = ImageFileWriteTga(r);
    } else if (SameText(ext, "pcx")) {
        ok = ImageFileWritePcx(r);
    } else if (SameText(ext, "png")) {
        ok = ImageFileWritePng(r);
    } else if (SameText(ext, "raw")) {
        ok = ImageFileWriteRaw(r);
    } else {
        // The extension is refused before a writer runs, so no file is created.
        Fail(r, IMAGEFILE_UNKNOWN_FORMAT);
    }
    if (ok) Succeed();
    r->name = original;
    return ok;
}

// Goes by the first bytes and not by the name, and decodes no pixels. Each output pointer may be
// null; on failure those given hold 0. No error code is recorded and no message shown.
BOOL ImageFileInfo(const char* name, LONG* width, LONG* height, LONG* bitCount) {
    LONG w = 0, h = 0, bits = 0;
    if (width) *width = 0;
    if (height) *height = 0;
    if (bitCount) *bitCount = 0;
    if (!name) return FALSE;
    FILE* f = std::fopen(orvo::FileNameFromAnsi(name).c_str(), "rb");
    if (!f) return FALSE;
    BYTE b[8] = {};
    size_t n = std::fread(b, 1, 8, f);
    // Each branch reads the header again from the start, so its offsets are those of the file
    // format.
    std::fseek(f, 0, SEEK_SET);
    BOOL ok = FALSE;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
        ok = JpegInfo(f, &w, &h, &bits);
    } else if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
        BYTE hd[54];
        if (std::fread(hd, 1, 54, f) == 54) {
            // The 14-byte file header comes first, which puts width, height and bit count of the
            // information header at 18, 22 and 28.
            w = LONG(Le32(hd + 18));
            h = LONG(Le32(hd + 22));
            bits = Le16(hd + 28);
            ok = TRUE;
        }
    } else if (n >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') {
        BYTE hd[13];
        if (std::fread(hd, 1, 13, f) == 13) {
            w = Le16(hd + 6);
            h = Le16(hd + 8);
            BYTE flags = hd[10];
            // The low three bits are the table's size exponent less one, rounded up here to a DIB
            // depth: 0 (2 colours) gives 1, 1 to 3 (up to 16) give 4, and 4 to 7 give 8.
            bits = (flags & 4) ? 8 : (flags & 7) ? 4 : 1;
            ok = TRUE;
        }
    } else if (n >= 4 && IsTiffSignature(b)) {
        std::fclose(f);
        // libtiff opens the file itself by name; the null keeps the common close below from
        // closing this stream twice.
        f = nullptr;
        ok = TiffInfo(name, &w, &h, &bits);
    } else if (n == 8 && std::memcmp(b, kPngSignature, 8) == 0) {
        ok = PngInfo(f, &w, &h, &bits);
    } else if (n >= 2 && b[0] == 0x0A && b[1] == 0x05) {
        BYTE hd[128];
        if (std::fread(hd, 1, 128, f) == 128) {
            // Bits per plane times planes: 8 and 3 give 24.
            bits = LONG(hd[3]) * hd[65];
            w = Le16(hd + 8) + 1;
            h = Le16(hd + 10) + 1;
            ok = TRUE;
        }
    } else if (n >= 1 && b[0] == 0) {
        BYTE hd[18];
        if (std::fread(hd, 1, 18, f) == 18) {
            int type = hd[2];
            // The depth follows from the image type: colour-mapped and grey give 8, true colour
            // 24. Other types report 0 while the call still succeeds.
            bits = (type == 1 || type == 3 || type == 9 || type == 11) ? 8 : (type == 2 || type == 10) ? 24 : 0;
            w = Le16(hd + 12);
            h = Le16(hd + 14);
            ok = TRUE;
        }
    }
    if (f) std::fclose(f);
    // A probe can fill in values and then fail, as PngInfo does for an unknown colour type, so
    // they are handed out only on success.
    if (ok) {
        if (width) *width = w;
        if (height) *height = h;
        if (bitCount) *bitCount = bits;
    }
    return ok;
}

// The table must have room for 2, 16 or 256 entries; other depths leave it untouched. 255 divides
// evenly by 1, 15 and 255, so the ramp reaches both ends exactly: at 4 bits the step is 17 and
// entry 5 is 85, or 170 descending.
void DibSetGrayRamp(RGBQUAD* table, UINT bitCount, BOOL ascending) {
    if (!table || (bitCount != 1 && bitCount != 4 && bitCount != 8)) return;
    int count = 1 << bitCount;
    int step = 255 / (count - 1);
    for (int i = 0; i < count; ++i) {
        BYTE v = BYTE(ascending ? i * step : 255 - i * step);
        table[i] = {v, v, v, 0};
    }
}

namespace {

DWORD GetPixelBits(const BYTE* row, LONG x, int bits) {
    switch (bits) {
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5. At 4 bits the
    // even pixel is the high half.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: {
        DWORD v = 0;
        std::memcpy(&v, row + int64_t(x) * (bits / 8), size_t(bits / 8));
        return v;
    }
    }
}

// The counterpart of GetPixelBits: takes the value it returned at the same depth, and keeps the
// neighbouring pixels that share the byte.
void SetPixelBits(BYTE* row, LONG x, int bits, DWORD v) {
    switch (bits) {
    case 1: {
        BYTE m = BYTE(0x80 >> (x & 7));
        row[x >> 3] = BYTE(v ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
        break;
    }
    case 4: {
        BYTE& b = row[x >> 1];
        b = (x & 1) ? BYTE((b & 0xF0) | (v & 15)) : BYTE((b & 0x0F) | ((v & 15) << 4));
        break;
    }
    default: std::memcpy(row + int64_t(x) * (bits / 8), &v, size_t(bits / 8));
    }
}

}  // namespace

namespace {

// Picks the nearest source pixel and never blends, since a value may be a palette index whose
// average would mean another colour. The new block keeps the source's depth, colour table and row
// order.
HGLOBAL ResizedCopy(HGLOBAL dib, LONG width, LONG height) {
    DibView src(dib);
    if (!src.ok() || width <= 0 || height <= 0) return 0;
    int bits = src.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
    // This distance covers the header, any masks and the colour table, which are copied as they
    // stand; only the size fields change.
    int64_t infoBytes = src.bits - src.block;
    int64_t image = orvo::DibRowStride(width, bits) * height;
    if (image > kMaxDibBytes || width > kMaxSide || height > kMaxSide) return 0;
    HGLOBAL out = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, SIZE_T(infoBytes + image));
    if (!out) return 0;
    auto* block = static_cast<BYTE*>(GlobalLock(out));
    std::memcpy(block, src.block, size_t(infoBytes));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    h->biWidth = width;
    h->biHeight = src.topDown ? -height : height;
    h->biSizeImage = DWORD(image);
    int64_t stride = orvo::DibRowStride(width, bits);
    for (LONG y = 0; y < height; ++y) {
        // Widened to 64 bits so the product cannot overflow. From 100 rows to 40, row 10 comes
        // from row 25 and the last, 39, from row 97.
        LONG sy = LONG(int64_t(y) * src.height / height);
        const BYTE* from = src.Row(sy);
        // In a bottom-up block of 40 rows the picture's row 0 is stored as row 39.
        BYTE* to = block + infoBytes + (src.topDown ? y : height - 1 - y) * stride;
        for (LONG x = 0; x < width; ++x) {
            SetPixelBits(to, x, bits, GetPixelBits(from, LONG(int64_t(x) * src.width / width), bits));
        }
    }
    GlobalUnlock(out);
    return out;
}

}  // namespace

// The old block goes only once the copy exists; on failure it still belongs to the caller, even
// with freeOld set. ResizedCopy has closed its view by the time it returns, so the block is no
// longer locked when freed.
HGLOBAL DibResizeGlobal(HGLOBAL dib, LONG width, LONG height, BOOL freeOld) {
    HGLOBAL out = ResizedCopy(dib, width, height);
    if (out && freeOld) GlobalFree(dib);
    return out;
}
