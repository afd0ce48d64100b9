// PNG files through libpng: read with the library's transforms into 1-, 4-, 8-,
// 16-, 24- or 32-bit DIBs; written as gray, palette, RGB or RGBA.
#include <cstring>
#include <vector>

#include <png.h>

#include "kivra/imagefile/ImageFileInternal.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

using namespace imagefile;

namespace {

// Moves images between PNG files and DIB handles through libpng, reading from a named file or from
// a memory block. The public functions own the library structures, file and DIB, while ReadBody
// and WriteBody make the libpng calls that can jump out on error. Whatever needs cleaning up
// therefore sits in a state struct in the caller's frame, and the caller releases it on success
// and failure alike. Reading sets up the transforms first, then sizes the DIB from the transformed
// layout.
struct MemorySource {
    const BYTE* data;
    size_t size;
    size_t pos;
};

// pos never passes size, so the subtraction cannot wrap. png_error does not return, so a short
// block copies nothing and ends the read.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* m = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (m->size - m->pos < length) png_error(png, "EOF");
    std::memcpy(out, m->data + m->pos, length);
    m->pos += length;
}

// Drops the message and jumps to the setjmp in ReadBody, which then returns false.
[[noreturn]] void ErrorHook(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentWarning(png_structp, png_const_charp) {}

// Everything that must outlive a longjmp.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    MemorySource memory{};
    HGLOBAL dib = 0;
    DibView* view = nullptr;
    // Set when ReadBody has already reported an error code; it stays false when libpng jumped out.
    bool failed = false;
};

bool ReadBody(ImageFileRequest* r, ReadState* s, int64_t sourceBytes) {
    png_structp png = s->png;
    png_infop info = s->info;
    // Must precede the libpng calls below: any of them may come back here. Destructors of locals
    // cannot be relied on after such a jump, so what is allocated goes into s.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxSide, kMaxSide);
    if (s->file) {
        png_init_io(png, s->file);
    } else {
        png_set_read_fn(png, &s->memory, ReadFromMemory);
    }
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    // Samples as stored, before any expansion: what the compressed stream must hold.
    const int storedBits = depth * int(png_get_channels(png, info));
    bool keepAlpha = (r->flags & IMAGEFILE_KEEP_ALPHA) != 0;
    // A DIB has no 2-bit format, so palette indexes are unpacked to one byte each and gray samples
    // are widened to 8 bits.
    if (type == PNG_COLOR_TYPE_PALETTE && depth == 2) png_set_packing(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth == 2) png_set_expand_gray_1_2_4_to_8(png);
    bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (type == PNG_COLOR_TYPE_RGB_ALPHA || type == PNG_COLOR_TYPE_GRAY_ALPHA || transparency) {
        if (keepAlpha) {
            png_set_tRNS_to_alpha(png);
            // Transparent palette images turn into true colour here, and the later test for RGB
            // types does not cover them, so the blue-first order is requested now.
            if (type == PNG_COLOR_TYPE_PALETTE) png_set_bgr(png);
        }
        // Gray with an alpha channel is flattened even when alpha is to be kept. The background is
        // the file's own bKGD colour if present, otherwise black.
        if (type == PNG_COLOR_TYPE_GRAY_ALPHA || !keepAlpha) {
            png_color_16p fileBackground = nullptr;
            if (png_get_bKGD(png, info, &fileBackground)) {
                png_set_background(png, fileBackground, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
            } else {
                png_color_16 black{};
                png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
            }
        }
    }
    // Only plain gray keeps 16-bit samples; the other types are reduced to 8 bits per channel.
    if (depth == 16 && type != PNG_COLOR_TYPE_GRAY) png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
    // PNG stores the high byte first, the DIB the low byte.
    if (depth == 16) png_set_swap(png);
    int passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
    // From here on the getters describe the transformed rows, so every transform must have been
    // requested above and storedBits taken before.
    png_read_update_info(png, info);
    int outDepth = png_get_bit_depth(png, info);
    int channels = png_get_channels(png, info);
    int outType = png_get_color_type(png, info);
    // For example, 8-bit RGB gives 24, and 16-bit gray gives 16.
    int bits = outDepth * channels;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        s->failed = true;
        return false;
    }
    // Deflate expands at most about a thousand times: the stored rows are bounded by the
    // file's size; the expanded image only by the largest DIB.
    if (!Plausible(width, height, storedBits, sourceBytes, 1100) || !Plausible(width, height, bits, kMaxDibBytes, 1)) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        s->failed = true;
        return false;
    }
    int colours = 0;
    png_colorp palette = nullptr;
    int paletteCount = 0;
    if (outType == PNG_COLOR_TYPE_PALETTE) {
        png_get_PLTE(png, info, &palette, &paletteCount);
        // A palette may be shorter than the depth allows: 3 entries at 4 bits give 3 colours. It
        // is never taken as longer than the depth can index.
        colours = paletteCount > 0 ? std::min(paletteCount, 1 << std::min(outDepth, 8)) : (1 << outDepth);
    } else if (outType == PNG_COLOR_TYPE_GRAY && outDepth <= 8) {
        colours = 1 << outDepth;
    }
    // png_read_row writes straight into the DIB row, so a decoded row must not exceed the stride.
    if (png_get_rowbytes(png, info) > size_t(orvo::DibRowStride(width, bits))) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        s->failed = true;
        return false;
    }
    // Stored in s at once, so the caller can free it if a later call jumps out.
    s->dib = AllocDib(LONG(width), LONG(height), bits, colours, DWORD(colours));
    if (!s->dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        s->failed = true;
        return false;
    }
    s->view = new DibView(s->dib);
    DibView& v = *s->view;
    for (int i = 0; i < colours; ++i) {
        if (outType == PNG_COLOR_TYPE_PALETTE) {
            if (i < paletteCount) v.colours[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
        } else {
            // Spreads the gray levels evenly over 0..255: at 4 bits, index 5 becomes 85. There are
            // at least two colours here, so the divisor is not zero.
            BYTE g = BYTE(255 * i / (colours - 1));
            v.colours[i] = {g, g, g, 0};
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            // Each interlace pass goes over all rows and adds its pixels to those already there,
            // so every pass needs the same row memory. Progress starts again from the top with
            // each pass.
            png_read_row(png, v.Row(LONG(y)), nullptr);
            Progress(r, s->dib, LONG(width), LONG(height), LONG(y + 1));
        }
    }
    // Reads the chunks after the pixels; an error there still fails the whole read.
    png_read_end(png, nullptr);
    return true;
}

struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    // Kept outside WriteBody so that it is freed properly when libpng jumps out.
    std::vector<png_color> palette;
};

bool WriteBody(WriteState* s, const DibView& v) {
    png_structp png = s->png;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, s->file);
    int depth = 8, type = PNG_COLOR_TYPE_RGB;
    switch (v.bitCount) {
    case 1:
    case 4:
    case 8:
        depth = v.bitCount;
        // A gray ramp needs no palette, as the sample values themselves are the gray levels.
        if (IsGrayRamp(v.colours, v.colourCount, v.bitCount, true)) {
            type = PNG_COLOR_TYPE_GRAY;
        } else {
            type = PNG_COLOR_TYPE_PALETTE;
            // libpng rejects an empty palette, so a DIB without colours gets one black entry.
            s->palette.resize(size_t(std::max(1, v.colourCount)));
            for (int i = 0; i < v.colourCount; ++i) {
                s->palette[size_t(i)] = {v.colours[i].rgbRed, v.colours[i].rgbGreen, v.colours[i].rgbBlue};
            }
        }
        break;
    // A 16-bit DIB is taken as one gray sample per pixel, matching what the reader produces.
    case 16: depth = 16, type = PNG_COLOR_TYPE_GRAY; break;
    case 24: type = PNG_COLOR_TYPE_RGB; break;
    // Only 32 bits get here, since ImageFileWritePng filters the depths; the fourth byte is
    // written as alpha.
    default: type = PNG_COLOR_TYPE_RGB_ALPHA; break;
    }
    png_set_IHDR(png, s->info, png_uint_32(v.width), png_uint_32(v.height), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, s->info, s->palette.data(), int(s->palette.size()));
    png_write_info(png, s->info);
    // Rows are handed over in DIB order, and libpng swaps the bytes or channels to file order as
    // it writes.
    if (v.bitCount == 16) png_set_swap(png);
    if (v.bitCount >= 24) png_set_bgr(png);
    for (LONG y = 0; y < v.height; ++y) png_write_row(png, v.Row(y));
    png_write_end(png, s->info);
    return true;
}

}  // namespace

HGLOBAL ImageFileReadPng(ImageFileRequest* r) {
    r->result = 0;
    ReadState s;
    int64_t sourceBytes = 0;
    if (r->name) {
        s.file = std::fopen(orvo::FileNameFromAnsi(r->name).c_str(), "rb");
        if (!s.file) {
            Fail(r, IMAGEFILE_CANNOT_OPEN);
            return 0;
        }
        sourceBytes = FileSize(s.file);
    } else {
        if (!r->memoryPointer || r->memorySize <= 0) {
            Fail(r, IMAGEFILE_CANNOT_OPEN);
            return 0;
        }
        s.memory = {r->memoryPointer, size_t(r->memorySize), 0};
        sourceBytes = r->memorySize;
    }
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>("PNG Library"), ErrorHook, SilentWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        if (s.png) png_destroy_read_struct(&s.png, nullptr, nullptr);
        if (s.file) std::fclose(s.file);
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    bool ok = ReadBody(r, &s, sourceBytes);
    // Takes ownership before the result is examined, so returning early frees the DIB.
    GlobalMemory dib(s.dib);  // a failed read leaves no half-filled image behind
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    if (s.file) std::fclose(s.file);
    delete s.view;
    if (!ok) {
        if (!s.failed) Fail(nullptr, IMAGEFILE_UNSUPPORTED);  // silent, as the library's errors are
        return 0;
    }
    r->result = dib.Release();  // the caller's
    return r->result;
}

BOOL ImageFileWritePng(ImageFileRequest* r) {
    DibView v(r->result);
    // Checked before fopen, because opening with "wb" would already empty an existing file.
    if (!v.ok() || (v.bitCount != 1 && v.bitCount != 4 && v.bitCount != 8 && v.bitCount != 16 && v.bitCount != 24 &&
                    v.bitCount != 32)) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return FALSE;
    }
    WriteState s;
    s.file = std::fopen(orvo::FileNameFromAnsi(r->name).c_str(), "wb");
    if (!s.file) {
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return FALSE;
    }
    // Without hooks libpng uses its own error handler, which prints the message and jumps to the
    // setjmp in WriteBody.
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        if (s.png) png_destroy_write_struct(&s.png, nullptr);
        std::fclose(s.file);
        Fail(r, IMAGEFILE_NO_MEMORY);
        return FALSE;
    }
    bool ok = WriteBody(&s, v);
    png_destroy_write_struct(&s.png, &s.info);
    bool closed = std::fclose(s.file) == 0;
    // Tested only after the structures and the file are released. No code is set on this path, so
    // the caller has to look at the return value.
    if (!ok) return FALSE;  // the library's error: no code of ours
    if (!closed) {
        Fail(r, IMAGEFILE_WRITE_ERROR);
        return FALSE;
    }
    return TRUE;
}
