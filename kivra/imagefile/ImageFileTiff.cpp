// TIFF files through libtiff: simple layouts strip by strip, everything else
// through the RGBA image reader; written uncompressed, one scanline at a time.
#include <cstdarg>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "kivra/imagefile/ImageFileInternal.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

using namespace imagefile;

namespace {

// Libtiff's handler type has no user argument, so the request's wish to see errors reaches
// ErrorHandler through this flag.
thread_local bool t_showErrors = false;

// Puts the library's module name, if given, before its message and shows both as one text. Without
// the flag the message is dropped.
void ErrorHandler(const char* module, const char* format, va_list args) {
    if (!t_showErrors) return;
    char text[1024];
    int n = 0;
    if (module) n = std::snprintf(text, sizeof text, "%s: ", module);
    std::vsnprintf(text + n, sizeof text - size_t(n), format, args);
    ShowLibraryMessage(text);
}

// Warnings are dropped even when the request asks for errors.
void SilentHandler(const char*, const char*, va_list) {}

// The library's handlers are process-wide; they are set for each call.
struct Handlers {
    TIFFErrorHandler oldError, oldWarning;
    // Must be built before TIFFOpen so that errors from opening the file already arrive at
    // ErrorHandler. The old handlers are kept for the destructor.
    explicit Handlers(bool show) {
        t_showErrors = show;
        oldError = TIFFSetErrorHandler(ErrorHandler);
        oldWarning = TIFFSetWarningHandler(SilentHandler);
    }
    ~Handlers() {
        TIFFSetErrorHandler(oldError);
        TIFFSetWarningHandler(oldWarning);
        t_showErrors = false;
    }
};

// Closes the file on each return path of the reader. The pointer is null when the open failed.
struct TiffCloser {
    TIFF* tif;
    ~TiffCloser() {
        if (tif) TIFFClose(tif);
    }
};

// Compressed strips (fax above all) may expand a great deal; a floor of 16 MB
// keeps small files with real images readable.
bool SizeJustified(int64_t width, int64_t height, int64_t bits, int64_t fileBytes) {
    // The sides are checked before they are multiplied. The file may expand 4096 times, so the 16
    // MB floor decides for files under 4096 bytes, and also when the size could not be read and is
    // 0.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    const int64_t bytes = orvo::DibRowStride(width, bits) * height;
    return bytes <= kMaxDibBytes && bytes <= std::max<int64_t>(fileBytes * 4096, int64_t(16) << 20);
}

// Lets libtiff decode the whole image into a raster of 32-bit pixels, then repacks that as a
// 24-bit DIB, or a 32-bit one with alpha when the file has four or more samples. Returns a handle
// the caller owns, or 0 after a failure.
HGLOBAL ReadRgba(ImageFileRequest* r, TIFF* tif, uint32_t width, uint32_t length, uint16_t spp) {
    // A layout the reader refuses fails as its read would, before room is made for the pixels.
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tif, why)) {
        // Sends the reason through the library's own error path, so it ends in ErrorHandler and
        // obeys the same flag as other libtiff errors.
        TIFFError(TIFFFileName(tif), "%s", why);
        Fail(nullptr, IMAGEFILE_BAD_TIF);
        return 0;
    }
    int bits = spp < 4 ? 24 : 32;
    std::vector<uint32_t> raster;
    // The raster takes four bytes per pixel on top of the DIB. A failed allocation becomes an
    // error code here and does not leave as an exception.
    try {
        raster.resize(size_t(width) * length);
    } catch (...) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    GlobalMemory dib(AllocDib(LONG(width), LONG(length), bits, 0, 0));
    if (!dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    // The last argument 0 tells libtiff not to stop at the first decoding error.
    if (!TIFFReadRGBAImage(tif, width, length, raster.data(), 0)) {
        Fail(nullptr, IMAGEFILE_BAD_TIF);  // the library has reported it
        return 0;
    }
    DibView v(dib.Get());
    // Raster row 0 is the bottom image row, as DIB memory row 0 is. The reader
    // gives red, green, blue, alpha for every compression, JPEG included.
    for (uint32_t y = 0; y < length; ++y) {
        const uint32_t* from = raster.data() + size_t(y) * width;
        BYTE* to = v.bits + int64_t(y) * v.stride;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t p = from[x];
            BYTE* q = to + size_t(x) * (bits / 8);
            q[0] = BYTE(TIFFGetB(p));
            q[1] = BYTE(TIFFGetG(p));
            q[2] = BYTE(TIFFGetR(p));
            if (bits == 32) q[3] = BYTE(TIFFGetA(p));
        }
        Progress(r, dib.Get(), LONG(width), LONG(length), LONG(y + 1));
    }
    return dib.Release();
}

// Decodes strip after strip into one reused buffer and copies the rows into a DIB of the file's
// own depth. A strip that fails does not end the read; the image is refused only when no strip
// decodes. Returns a handle the caller owns, or 0.
HGLOBAL ReadStrips(ImageFileRequest* r, TIFF* tif, uint32_t width, uint32_t length, uint16_t bps, uint16_t spp,
                   uint16_t photometric, uint32_t rowsPerStrip, uint16_t compression) {
    // The layouts ImageFileReadTiff sends here already pass this test. It keeps palette indices
    // within a 256-colour table.
    if ((photometric == PHOTOMETRIC_PALETTE && bps >= 9) || (photometric <= 1 && bps >= 17)) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return 0;
    }
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Bytes in one decoded row. With separate planes that is a row of one sample: 100 pixels of
    // 8-bit RGB give 300 bytes interleaved but 100 per plane.
    int64_t scanline = int64_t(TIFFScanlineSize64(tif));
    int bits = int(RoundBitCount(bps) * spp);
    // One table entry per possible pixel value up to 8 bits, and no table above that.
    int colours = bits <= 8 ? (1 << bits) : 0;
    GlobalMemory dib(AllocDib(LONG(width), LONG(length), bits, colours, 0));
    if (!dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    DibView v(dib.Get());
    if (colours && photometric <= 1) {
        // Min-is-white is expressed by a reversed ramp in the colour table, so the pixel values
        // themselves are copied unchanged.
        DibSetGrayRamp(v.colours, UINT(bits), photometric == PHOTOMETRIC_MINISBLACK);
    } else if (colours && photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
            int n = 1 << bps;  // the map has 2^BitsPerSample entries
            // Map entries are 16-bit, but some files store 8-bit values in them. One entry of 256
            // or more marks the full range: 65535 >> 8 is 255. Otherwise 255 is taken as it
            // stands.
            bool wide = false;
            for (int i = 0; i < n; ++i) wide = wide || red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
            int shift = wide ? 8 : 0;
            for (int i = 0; i < n && i < colours; ++i) {
                v.colours[i] = {BYTE(blue[i] >> shift), BYTE(green[i] >> shift), BYTE(red[i] >> shift), 0};
            }
        }
    }
    // The tag may be 0 or far larger than the image. Zero would keep the row loops from advancing,
    // and a large value would inflate the buffer.
    if (rowsPerStrip == 0 || rowsPerStrip > length) rowsPerStrip = length;
    int64_t stripSize = int64_t(TIFFStripSize64(tif));
    if (compression == COMPRESSION_OJPEG || compression == COMPRESSION_JPEG) stripSize *= 2;
    // The reads below ask for up to this many bytes and the copy loops walk as many, so the buffer
    // must hold them even where the library's strip size is smaller.
    int64_t needed = int64_t(rowsPerStrip) * scanline;
    std::vector<BYTE> strip;
    try {
        strip.assign(size_t(std::max(stripSize, needed)), 0);
    } catch (...) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    // DIB rows are padded to four bytes and file rows are not: 10 pixels of 1 bit take 2 bytes in
    // the file and 4 in the DIB.
    int64_t copyBytes = std::min(scanline, v.stride);
    int decoded = 0, strips = 0;
    // With one sample per pixel both planar layouts are the same, so such files take this simpler
    // path.
    if (planar != PLANARCONFIG_SEPARATE || spp < 2) {
        for (uint32_t row = 0; row < length; row += rowsPerStrip) {
            // The last strip may be shorter: 100 rows in strips of 32 give 32, 32, 32 and 4.
            uint32_t rows = std::min(rowsPerStrip, length - row);
            ++strips;
            if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), strip.data(), tmsize_t(rows * scanline)) >=
                0) {
                ++decoded;
            }
            for (uint32_t i = 0; i < rows; ++i) {
                const BYTE* from = strip.data() + int64_t(i) * scanline;
                BYTE* to = v.Row(LONG(row + i));
                if (spp >= 3 && bps == 8) {
                    for (uint32_t x = 0; x < width; ++x) {
                        const BYTE* p = from + size_t(x) * spp;
                        BYTE* q = to + size_t(x) * spp;
                        // The file has red first, the DIB blue first. A fourth sample keeps its
                        // place.
                        q[0] = p[2], q[1] = p[1], q[2] = p[0];
                        if (spp == 4) q[3] = p[3];
                    }
                } else {
                    // Rows with one sample per pixel are packed alike in file and DIB, so they are
                    // copied whole.
                    std::memcpy(to, from, size_t(copyBytes));
                }
                Progress(r, dib.Get(), LONG(width), LONG(length), LONG(row + i + 1));
            }
        }
    } else {
        // Samples are 8 bits wide here, so a plane row is one byte per pixel. The bound keeps row
        // padding or a wider scanline out of the DIB.
        int64_t planeRow = std::min<int64_t>(scanline, width);
        for (uint16_t s = 0; s < spp; ++s) {
            // Planes 0, 1, 2 (red, green, blue) go to byte offsets 2, 1, 0 of the pixel. Plane 3
            // stays at 3.
            int t = s < 3 ? 2 - s : s;
            for (uint32_t row = 0; row < length; row += rowsPerStrip) {
                uint32_t rows = std::min(rowsPerStrip, length - row);
                ++strips;
                // The sample index selects the plane, as each plane has its own run of strips. The
                // row loop therefore starts again at 0 for each sample.
                if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, s), strip.data(), tmsize_t(rows * scanline)) >=
                    0) {
                    ++decoded;
                }
                for (uint32_t i = 0; i < rows; ++i) {
                    const BYTE* from = strip.data() + int64_t(i) * scanline;
                    BYTE* to = v.Row(LONG(row + i));
                    for (int64_t x = 0; x < planeRow; ++x) to[x * spp + t] = from[x];
                }
            }
        }
    }
    if (strips > 0 && decoded == 0) {  // nothing of the image could be decoded
        Fail(r, IMAGEFILE_BAD_TIF);
        return 0;
    }
    return dib.Release();
}

}  // namespace

// Reads the tags, bounds the image size, then picks ReadStrips or ReadRgba. The DIB handle goes to
// r->result, which stays 0 on failure. The closer is declared after the handlers and so is
// destroyed first, which lets TIFFClose run while they are still installed.
BOOL ImageFileReadTiff(ImageFileRequest* r) {
    r->result = 0;
    Handlers handlers((r->flags & IMAGEFILE_REPORT_ERRORS) != 0);
    int64_t fileSize = 0;
    // The size is wanted only as a bound on the decoded image. If this open fails it stays 0, and
    // TIFFOpen decides whether the file can be read.
    if (FILE* f = std::fopen(orvo::FileNameFromAnsi(r->name).c_str(), "rb")) {
        fileSize = FileSize(f);
        std::fclose(f);
    }
    TiffCloser closer{TIFFOpen(orvo::FileNameFromAnsi(r->name).c_str(), "r")};
    TIFF* tif = closer.tif;
    if (!tif) {
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return FALSE;
    }
    uint16_t photometric = 0, bps = 0, spp = 0, compression = 0;
    uint32_t width = 0, length = 0;
    // TIFFGetField leaves its argument alone when a tag is missing, so the initial values serve as
    // defaults. A missing width or length stays 0 and is refused by SizeJustified.
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    // Missing, each is one: a bilevel fax page often names neither.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    // Without the tag the image counts as one strip.
    uint32_t rowsPerStrip = length;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    bool tiled = TIFFIsTiled(tif) != 0;
    // Gray or palette images of 1, 4 or 8 bits, 8-bit RGB with or without a fourth sample, and
    // 16-bit gray go strip by strip. Tiles, 2-bit samples, YCbCr and CMYK are among those left to
    // ReadRgba.
    bool strips = !tiled && (((bps == 1 || bps == 4) && spp == 1 && (photometric <= 1 || photometric == 3)) ||
                             (bps == 8 && (spp == 1 || spp == 3 || spp == 4) && photometric <= 3) ||
                             (bps == 16 && spp == 1 && photometric <= 1));
    // ReadRgba makes 24 or 32 bits, so the limit is tested with the larger.
    int bits = strips ? int(RoundBitCount(bps) * spp) : 32;
    // The bound is on the samples the file stores (a tag written as 0 counts as one),
    // not on the 32-bit pixels libtiff's RGBA path makes of them.
    const int64_t storedBits = int64_t(std::max<int>(bps, 1)) * std::max<int>(spp, 1);
    // Tiles are no fax strips: no floor for them, the file's size bounds the image
    // before libtiff's RGBA reader is given room for its 32-bit pixels.
    if (!SizeJustified(width, length, storedBits, fileSize) ||
        orvo::DibRowStride(width, bits) * int64_t(length) > kMaxDibBytes ||
        (tiled && orvo::DibRowStride(width, storedBits) * int64_t(length) > fileSize * 4096 + 65536)) {
        Fail(r, IMAGEFILE_BAD_TIF);
        return FALSE;
    }
    HGLOBAL dib = strips ? ReadStrips(r, tif, width, length, bps, spp, photometric, rowsPerStrip, compression)
                         : ReadRgba(r, tif, width, length, spp);
    if (!dib) return FALSE;
    // Non-square pixels are made square.
    float xres = 1.0f, yres = 1.0f;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    // Equal or missing resolutions need no scaling, and the lower bound keeps the divisions below
    // away from zero.
    if (xres != yres && xres > 0.0001f && yres > 0.0001f) {
        double newWidth = width, newHeight = length;
        if (xres > yres) {
            // The axis with fewer dots per unit is enlarged, so no pixels are lost. A 1728 x 1100
            // fax page at 204 x 98 dpi becomes 2289 rows high.
            newHeight = double(xres) * length / yres;
        } else {
            newWidth = double(yres) * width / xres;
        }
        // Sizes are compared after truncation, so a tiny difference in resolution causes no
        // resampling. An image that would grow past kMaxSide keeps its stored shape.
        if (newWidth <= kMaxSide && newHeight <= kMaxSide &&
            (LONG(newWidth) != LONG(width) || LONG(newHeight) != LONG(length))) {
            // If resizing fails, the unscaled image is still returned.
            if (HGLOBAL resized = DibResizeGlobal(dib, LONG(newWidth), LONG(newHeight), TRUE)) dib = resized;
        }
    }
    r->result = dib;
    return TRUE;
}

// Writes the DIB in r->result. Its depth is checked before TIFFOpen, because opening with "w"
// would already empty an existing file.
BOOL ImageFileWriteTiff(ImageFileRequest* r) {
    DibView v(r->result);
    if (!v.ok() || (v.bitCount != 1 && v.bitCount != 4 && v.bitCount != 8 && v.bitCount != 16 && v.bitCount != 24 &&
                    v.bitCount != 32)) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return FALSE;
    }
    Handlers handlers((r->flags & IMAGEFILE_REPORT_ERRORS) != 0);
    TIFF* tif = TIFFOpen(orvo::FileNameFromAnsi(r->name).c_str(), "w");
    if (!tif) {
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return FALSE;
    }
    int bits = v.bitCount;
    uint16_t photometric = PHOTOMETRIC_RGB, spp = 1, bps = uint16_t(bits);
    // 16-bit pixels are stored as one gray sample, not as packed colour.
    if (bits == 16) {
        photometric = PHOTOMETRIC_MINISBLACK;
    } else if (bits <= 8) {
        // A table that is a rising or falling gray ramp is expressed by the photometric tag alone.
        // Other tables are written as a colour map.
        photometric = IsGrayRamp(v.colours, v.colourCount, bits, true)    ? PHOTOMETRIC_MINISBLACK
                      : IsGrayRamp(v.colours, v.colourCount, bits, false) ? PHOTOMETRIC_MINISWHITE
                                                                          : PHOTOMETRIC_PALETTE;
    } else {
        spp = uint16_t(bits / 8);
        bps = 8;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(v.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(v.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // RGB accounts for three samples, so the fourth has to be declared. It is marked as alpha not
    // multiplied into the colours.
    if (spp == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // Libtiff derives the default from the row size, so width, depth and samples must be set
    // before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<uint16_t> map;
    if (photometric == PHOTOMETRIC_PALETTE) {
        int n = 1 << bits;
        // The map is three arrays in a row: reds, greens, blues. Entries beyond the DIB's table
        // stay black.
        map.assign(size_t(n) * 3, 0);
        for (int i = 0; i < n && i < v.colourCount; ++i) {
            // Times 257 spreads 0..255 over 0..65535: 128 becomes 32896 and 255 becomes 65535.
            // ReadStrips gets the old value back by shifting right by 8.
            map[size_t(i)] = uint16_t(v.colours[i].rgbRed * 257);
            map[size_t(n + i)] = uint16_t(v.colours[i].rgbGreen * 257);
            map[size_t(2 * n + i)] = uint16_t(v.colours[i].rgbBlue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    // The DIB's padded stride is copied in, while libtiff takes its own scanline length out, so
    // the buffer must hold the longer one.
    size_t rowBytes = size_t(std::max<int64_t>(v.stride, int64_t(TIFFScanlineSize64(tif))));
    std::vector<BYTE> row(rowBytes, 0);
    bool ok = true;
    for (LONG y = 0; y < v.height && ok; ++y) {
        std::memcpy(row.data(), v.Row(y), size_t(v.stride));
        if (bits >= 24) {
            // Swaps blue and red in the copied row, so the caller's DIB keeps its order.
            for (LONG x = 0; x < v.width; ++x) std::swap(row[size_t(x) * spp], row[size_t(x) * spp + 2]);
        }
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing writes out the remaining data and the directory. It comes before the test because
    // the file has to be closed after a failed row as well.
    TIFFClose(tif);
    if (!ok) {
        Fail(r, IMAGEFILE_WRITE_ERROR);
        return FALSE;
    }
    return TRUE;
}
