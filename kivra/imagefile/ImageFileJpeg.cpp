// JPEG files through libjpeg-turbo (8-bit samples, blue-green-red order). Lossless
// and 12/16-bit streams, which it cannot handle, go to the DICOM JPEG glue.
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/imagefile/ImageFileInternal.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

using namespace imagefile;

namespace {

// Reads and writes JPEG files through libjpeg, whose errors leave the library by longjmp. What
// needs cleaning up therefore lives in a heap state object that the public function creates, hands
// to a body function holding the setjmp, and tears down whether the body succeeded or not. Files
// up to 32 MB are normally decoded from memory, larger ones from a stream. Streams the library
// rejects for their precision or frame type, 16-bit images and lossless requests go to a second
// codec, which works on whole memory blocks.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf recovery;
    bool show;
};

void OutputMessage(j_common_ptr cinfo) {
    // The cast holds only because pub is the first member of ErrorManager, so the library's
    // pointer to it is also a pointer to the whole.
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->pub.msg_code == 0 || !err->show) return;
    char text[JMSG_LENGTH_MAX];
    err->pub.format_message(cinfo, text);
    ShowLibraryMessage(text);
}

// libjpeg requires that error_exit does not return, as the library cannot carry on after a fatal
// error. The message goes out before the jump, while its code and parameters still stand.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->pub.output_message(cinfo);
    longjmp(err->recovery, 1);
}

void InitErrors(ErrorManager* err, bool show) {
    // The defaults come first, since jpeg_std_error fills in the handlers and would undo the two
    // set after it.
    jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.output_message = OutputMessage;
    err->show = show;
}

bool ScreenIs8Bit() {
    HDC dc = GetDC(0);
    if (!dc) return false;
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(0, dc);
    return bits == 8;
}

// The whole file, for the glue's memory decoder.
bool ReadWhole(const char* name, std::vector<BYTE>* out) {
    FILE* f = std::fopen(orvo::FileNameFromAnsi(name).c_str(), "rb");
    if (!f) return false;
    int64_t size = FileSize(f);
    // An empty file counts as a failure, and so does one of 1 GiB or more, which keeps the size
    // within the DWORD the glue takes.
    bool ok = size > 0 && size < (int64_t(1) << 30);
    if (ok) {
        out->resize(size_t(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

// Goes from the file's bytes to a DIB section and from there to a packed copy, which the caller
// owns. With sixteenOnly, results other than 8 or 16 bits a pixel are refused.
HGLOBAL DecodeWithGlue(ImageFileRequest* r, bool sixteenOnly) {
    std::vector<BYTE> bytes;
    if (!ReadWhole(r->name, &bytes)) {
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return 0;
    }
    const GdiObject section(DecodeJpegMemory(bytes.data(), DWORD(bytes.size()), 0, 0));
    if (!section) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return 0;
    }
    GlobalMemory dib(SectionToGlobal(section.Get()));
    if (!dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    int bits = 0;
    {
        DibView v(dib.Get());
        bits = v.ok() ? v.bitCount : 0;
    }
    // Colour 12-bit streams have no defined DIB here.
    if (bits == 0 || bits > 32 || (sixteenOnly && bits != 16 && bits != 8)) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        return 0;
    }
    return dib.Release();
}

// A file's bytes, read whole: one open, one read. Small files land in a buffer
// the thread keeps, so a thumbnail costs neither an allocation nor stdio's.
class FileBytes {
public:
    // Files above this are streamed instead (a large file need not sit whole in memory).
    static constexpr int64_t kWholeLimit = int64_t(32) << 20;

    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    // Hands the thread's block back. Pointers from data() end here, so the object has to outlive
    // the decoder that reads through them.
    ~FileBytes() {
        if (lent_) t_kept.inUse = false;
    }

    enum Outcome { kRead, kCannotOpen, kStream };
    // kStream: not a regular file, or larger than kWholeLimit.
    Outcome Read(const char* name) {
        const int fd = ::open(orvo::FileNameFromAnsi(name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return kCannotOpen;
        struct stat st {};
        Outcome outcome = kStream;
        // Pipes, devices and files over 32 MB stay kStream, and so does a file whose fstat fails;
        // the descriptor is closed and the caller opens the file again by name.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kWholeLimit) {
            size_t want = size_t(st.st_size);
            BYTE* to = Room(want);
            if (to) outcome = kRead;  // without the memory, the file is streamed
            // A read error ends the data, as it ends a stream's.
            while (to && size_ < want) {
                // A read may return less than asked for or be interrupted by a signal, so it is
                // repeated. A file that shrank meanwhile ends early, and size_ holds what really
                // arrived.
                ssize_t got = ::read(fd, to + size_, want - size_);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                size_ += size_t(got);
            }
        }
        ::close(fd);
        return outcome;
    }
    const BYTE* data() const { return data_; }
    size_t size() const { return size_; }

private:
    // Kept per thread up to this; a larger file gets its own block, freed after.
    static constexpr size_t kKeptBytes = 256 * 1024;
    struct Kept {
        std::unique_ptr<BYTE[]> block;
        size_t capacity = 0;
        bool inUse = false;  // a read within a read (a pumped message) takes its own
    };
    static thread_local Kept t_kept;

    // Picks the buffer: the thread's block for up to 256 KB when no other read holds it, else a
    // block of the object's own. The result is null only when that memory cannot be had.
    BYTE* Room(size_t bytes) {
        static BYTE empty[1];
        if (bytes == 0) return data_ = empty;  // an empty file is the decoder's to refuse
        if (bytes <= kKeptBytes && !t_kept.inUse) {
            if (t_kept.capacity < bytes) {
                // Grows to the request, twice the old size or 16 KB, whichever is largest, capped
                // at 256 KB: a first file of 20,000 bytes gets 20,000, a next one of 30,000 gets
                // 40,000.
                size_t capacity = std::min(kKeptBytes, std::max({bytes, 2 * t_kept.capacity, size_t(16 * 1024)}));
                // The old block goes first, since its contents are no longer needed, and the
                // capacity is zeroed with it so that a failed allocation leaves the two in step.
                t_kept.block.reset();
                t_kept.capacity = 0;
                t_kept.block.reset(new (std::nothrow) BYTE[capacity]);
                if (t_kept.block) t_kept.capacity = capacity;
            }
            if (t_kept.block) {
                t_kept.inUse = lent_ = true;
                return data_ = t_kept.block.get();
            }
        }
        own_.reset(new (std::nothrow) BYTE[bytes]);
        return data_ = own_.get();
    }

    std::unique_ptr<BYTE[]> own_;
    BYTE* data_ = nullptr;
    size_t size_ = 0;
    bool lent_ = false;
};
thread_local FileBytes::Kept FileBytes::t_kept;

// The state that must survive a longjmp lives outside the function that calls setjmp.
struct ReadState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    FILE* file = nullptr;  // large or special files; otherwise the bytes
    const BYTE* bytes = nullptr;
    size_t byteCount = 0;
    HGLOBAL dib = 0;
    DibView* view = nullptr;  // outside DecodeBody: a longjmp skips destructors
    bool created = false;
    bool retryWithGlue = false;
    bool failed = false;  // a code was already recorded
};

// Decodes into a new DIB and returns true when all of it went through. Nothing is freed here on
// any path; the caller takes the parts out of s, whose flags tell it whether to try the glue and
// whether a code is recorded already.
bool DecodeBody(ImageFileRequest* r, ReadState* s) {
    jpeg_decompress_struct& c = s->cinfo;
    if (setjmp(s->err.recovery)) {
        int code = s->err.pub.msg_code;
        // Lossless and 12-bit streams: libjpeg-turbo has no decoder for them.
        s->retryWithGlue = !s->dib && (code == JERR_BAD_PRECISION || code == JERR_SOF_UNSUPPORTED);
        return false;
    }
    jpeg_create_decompress(&c);
    s->created = true;
    if (s->file) {
        jpeg_stdio_src(&c, s->file);
    } else {
        jpeg_mem_src(&c, s->bytes, static_cast<unsigned long>(s->byteCount));
    }
    jpeg_read_header(&c, TRUE);
    bool gray = c.jpeg_color_space == JCS_GRAYSCALE;
    c.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    bool quantize = false;
    if ((r->flags & IMAGEFILE_QUANTIZE) && !gray && ScreenIs8Bit()) {
        // The colour map comes in the output's component order, and the table loop below reads it
        // as red, green, blue.
        c.out_color_space = JCS_RGB;
        c.quantize_colors = TRUE;
        c.two_pass_quantize = (r->flags & IMAGEFILE_QUANTIZE_BEST) ? TRUE : FALSE;
        quantize = true;
    }
    if (r->flags & IMAGEFILE_SCALE) {
        LONG maxW = r->scaleLimit ? r->scaleLimit[0] : 128, maxH = r->scaleLimit ? r->scaleLimit[1] : 128;
        // The scale goes down by powers of two, taken from the axis that needs the most: 1000 x
        // 600 against 128 x 128 gives 7 and 4, so d = 7, a denominator of 4 and a 250 x 150 image.
        // A limit of zero or less leaves its axis out.
        LONG dw = maxW > 0 ? LONG(c.image_width) / maxW : 0, dh = maxH > 0 ? LONG(c.image_height) / maxH : 0;
        LONG d = std::max(dw, dh);
        c.scale_num = 1;
        c.scale_denom = d >= 8 ? 8 : d >= 4 ? 4 : d >= 2 ? 2 : 1;
    }
    // Files of several scans are decoded in buffered mode, so that each pass can be shown while
    // the rest is still to come. The flag has to be set between the header and
    // jpeg_start_decompress.
    bool buffered = jpeg_has_multiple_scans(&c);
    c.buffered_image = buffered ? TRUE : FALSE;
    int64_t fileSize = s->file ? FileSize(s->file) : int64_t(s->byteCount);
    // Works out the scaled size ahead of jpeg_start_decompress, so that an implausible image is
    // turned away before the decoder is started and the DIB allocated.
    jpeg_calc_output_dimensions(&c);
    if (!Plausible(c.output_width, c.output_height, 24, fileSize, 2048)) {
        Fail(r, IMAGEFILE_UNSUPPORTED);
        // Keeps the caller from replacing the code just recorded with its own general one.
        s->failed = true;
        return false;
    }
    jpeg_start_decompress(&c);
    int bits = (gray || quantize) ? 8 : 24;
    int colours = bits == 8 ? 256 : 0;
    LONG width = LONG(c.output_width), height = LONG(c.output_height);
    s->dib = AllocDib(width, height, bits, colours, 0);
    if (!s->dib) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        s->failed = true;
        return false;
    }
    s->view = new DibView(s->dib);
    DibView& v = *s->view;
    if (bits == 8) {
        if (c.quantize_colors && c.colormap) {
            for (int i = 0; i < c.actual_number_of_colors && i < 256; ++i) {
                if (c.out_color_components == 1) {
                    BYTE g = c.colormap[0][i];
                    v.colours[i] = {g, g, g, 0};
                } else {
                    v.colours[i] = {c.colormap[2][i], c.colormap[1][i], c.colormap[0][i], 0};
                }
            }
        } else {
            for (int i = 0; i < 256; ++i) v.colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        }
    }
    if (buffered) {
        // Each pass rewrites the same rows with the detail of the newest scan read so far. The cap
        // limits the redraws that a file with very many scans can cause; the image then stays as
        // the last pass left it.
        for (int passes = 0; passes < 1000; ++passes) {
            jpeg_start_output(&c, c.input_scan_number);
            while (c.output_scanline < c.output_height) {
                JSAMPROW row = v.Row(LONG(c.output_scanline));
                jpeg_read_scanlines(&c, &row, 1);
                Progress(r, s->dib, width, height, LONG(c.output_scanline));
            }
            jpeg_finish_output(&c);
            if (jpeg_input_complete(&c)) break;
        }
    } else {
        while (c.output_scanline < c.output_height) {
            PumpOnce(r);
            JSAMPROW row = v.Row(LONG(c.output_scanline));
            jpeg_read_scanlines(&c, &row, 1);
            Progress(r, s->dib, width, height, LONG(c.output_scanline));
        }
    }
    jpeg_finish_decompress(&c);
    return true;
}

// Kept on the heap like ReadState: a buffer local to EncodeBody could leak when an error jumps out
// of it.
struct WriteState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    FILE* file = nullptr;
    std::vector<BYTE> expanded;  // palette rows as colours
    bool created = false;
};

bool EncodeBody(ImageFileRequest* r, WriteState* s, const DibView& v, bool grayPalette) {
    jpeg_compress_struct& c = s->cinfo;
    if (setjmp(s->err.recovery)) return false;
    jpeg_create_compress(&c);
    s->created = true;
    jpeg_stdio_dest(&c, s->file);
    c.image_width = JDIMENSION(v.width);
    c.image_height = JDIMENSION(v.height);
    bool gray = v.bitCount == 8 && grayPalette;
    // A 32-bit pixel goes in as four components of which the library ignores the last, so alpha is
    // not stored.
    c.input_components = gray ? 1 : v.bitCount == 32 ? 4 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : v.bitCount == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that must be set by now; the quality comes after,
    // or the defaults would reset it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    (void)r;
    jpeg_start_compress(&c, TRUE);
    std::vector<BYTE>& expanded = s->expanded;
    expanded.resize(v.bitCount == 8 && !gray ? size_t(v.width) * 3 : 0);
    for (LONG y = 0; y < v.height; ++y) {
        JSAMPROW row = v.Row(y);
        if (!expanded.empty()) {
            for (LONG x = 0; x < v.width; ++x) {
                BYTE i = row[x];
                RGBQUAD q = i < v.colourCount ? v.colours[i] : RGBQUAD{0, 0, 0, 0};
                expanded[size_t(x) * 3] = q.rgbBlue;
                expanded[size_t(x) * 3 + 1] = q.rgbGreen;
                expanded[size_t(x) * 3 + 2] = q.rgbRed;
            }
            row = expanded.data();
        }
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}

// Takes over the block and frees it on return. The null test comes before the file is created, so
// a failed encode does not wipe an existing file.
bool WriteBlock(ImageFileRequest* r, HGLOBAL block) {
    const GlobalMemory stream(block);
    if (!stream) return false;
    FILE* f = std::fopen(orvo::FileNameFromAnsi(r->name).c_str(), "wb");
    if (!f) {
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return false;
    }
    bool ok = false;
    if (GlobalLockScope<BYTE> p{stream.Get()}) ok = std::fwrite(p.Get(), 1, p.Size(), f) == p.Size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) Fail(r, IMAGEFILE_WRITE_ERROR);
    return ok;
}

// Lossless through the glue, which takes gray or true-colour samples: palette
// images go as their colours.
bool WriteLossless(ImageFileRequest* r, const DibView& v, bool grayPalette) {
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    std::memcpy(h, v.header, sizeof *h);
    h->biSize = sizeof *h;
    h->biHeight = v.height;
    h->biCompression = BI_RGB;
    std::vector<BYTE> bits;
    // A palette that is no gray ramp is expanded to 24 bits. Rows are laid bottom-up in the buffer
    // whichever way the source runs, matching the positive height set above.
    if (v.bitCount == 8 && !grayPalette) {
        h->biBitCount = 24;
        h->biClrUsed = 0;
        int64_t stride = orvo::DibRowStride(v.width, 24);
        h->biSizeImage = DWORD(stride * v.height);
        bits.resize(size_t(stride * v.height));
        for (LONG y = 0; y < v.height; ++y) {
            const BYTE* from = v.Row(y);
            BYTE* to = bits.data() + (v.height - 1 - y) * stride;
            for (LONG x = 0; x < v.width; ++x) {
                RGBQUAD q = from[x] < v.colourCount ? v.colours[from[x]] : RGBQUAD{0, 0, 0, 0};
                to[x * 3] = q.rgbBlue, to[x * 3 + 1] = q.rgbGreen, to[x * 3 + 2] = q.rgbRed;
            }
        }
    } else {
        if (v.bitCount == 8) {
            h->biClrUsed = 0;
            for (int i = 0; i < 256; ++i) reinterpret_cast<RGBQUAD*>(h + 1)[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
        }
        bits.resize(size_t(v.stride * v.height));
        for (LONG y = 0; y < v.height; ++y) {
            std::memcpy(bits.data() + (v.height - 1 - y) * v.stride, v.Row(y), size_t(v.stride));
        }
    }
    return WriteBlock(r, EncodeJpegLossless(reinterpret_cast<BITMAPINFO*>(h), bits.data(), 1, 0));
}

}  // namespace

HGLOBAL ImageFileReadJpeg(ImageFileRequest* r) {
    r->result = 0;
    auto* s = new (std::nothrow) ReadState;
    if (!s) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return 0;
    }
    FileBytes bytes;
    FileBytes::Outcome read = bytes.Read(r->name);
    if (read == FileBytes::kStream) s->file = std::fopen(orvo::FileNameFromAnsi(r->name).c_str(), "rb");
    if (read == FileBytes::kCannotOpen || (read == FileBytes::kStream && !s->file)) {
        delete s;
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return 0;
    }
    // jpeg_mem_src does not copy the data, so the buffer must live until the decoder is destroyed;
    // the scope of bytes sees to that.
    s->bytes = bytes.data();
    s->byteCount = bytes.size();
    InitErrors(&s->err, (r->flags & IMAGEFILE_REPORT_ERRORS) != 0);
    // Has to be in place before jpeg_create_decompress, which may itself report an error through
    // it.
    s->cinfo.err = &s->err.pub;
    bool ok = DecodeBody(r, s);
    if (s->created) jpeg_destroy_decompress(&s->cinfo);
    // The view goes after the decoder that writes through it, and before the DIB it has locked can
    // be freed or handed out.
    delete s->view;
    if (s->file) std::fclose(s->file);
    GlobalMemory dib(s->dib);
    bool retry = s->retryWithGlue;
    bool failed = s->failed;
    delete s;
    if (!ok) {
        // A failed decode leaves no half-filled image behind.
        dib.Reset();
        if (retry) {
            r->result = DecodeWithGlue(r, false);
            return r->result;
        }
        if (!failed) Fail(nullptr, IMAGEFILE_UNSUPPORTED);  // the library has shown its own message
        return 0;
    }
    r->result = dib.Release();  // the caller's
    return r->result;
}

HGLOBAL ImageFileReadJpeg12(ImageFileRequest* r) {
    r->result = DecodeWithGlue(r, true);
    return r->result;
}

BOOL ImageFileProbeJpeg(const char* name, LONG* width, LONG* height, LONG* bitsPerPixel) {
    *width = *height = *bitsPerPixel = 0;
    FILE* f = std::fopen(orvo::FileNameFromAnsi(name).c_str(), "rb");
    if (!f) return FALSE;
    auto* s = new (std::nothrow) ReadState;
    if (!s) {
        std::fclose(f);
        return FALSE;
    }
    InitErrors(&s->err, false);
    s->cinfo.err = &s->err.pub;
    BOOL result = FALSE;
    jpeg_create_decompress(&s->cinfo);
    if (setjmp(s->err.recovery)) {
        // The frame header's fields are stored before the library rejects the precision, so a
        // 12-bit gray stream (1 x 12) still counts as recognised. A failure before that header
        // leaves the fields zero and gives FALSE.
        result = LONG(s->cinfo.num_components) * s->cinfo.data_precision == 12 ? TRUE : FALSE;
    } else {
        jpeg_stdio_src(&s->cinfo, f);
        jpeg_read_header(&s->cinfo, TRUE);
        result = TRUE;
    }
    *width = LONG(s->cinfo.image_width);
    *height = LONG(s->cinfo.image_height);
    *bitsPerPixel = LONG(s->cinfo.num_components) * s->cinfo.data_precision;
    jpeg_destroy_decompress(&s->cinfo);
    delete s;
    std::fclose(f);
    return result;
}

BOOL ImageFileWriteJpeg(ImageFileRequest* r) {
    int bits = 0;
    {
        DibView v(r->result);
        if (!v.ok()) return FALSE;
        bits = v.bitCount;
    }
    return bits >= 9 && bits <= 16 ? ImageFileWriteJpeg16(r) : ImageFileWriteJpeg8(r);
}

BOOL ImageFileWriteJpeg8(ImageFileRequest* r) {
    DibView v(r->result);
    if (!v.ok() || (v.bitCount != 8 && v.bitCount != 24 && v.bitCount != 32)) return FALSE;
    // An ascending ramp makes each index its own gray level, so the pixels can go out as one
    // component; any other palette has to be turned into colours.
    bool grayPalette = v.bitCount == 8 && IsGrayRamp(v.colours, v.colourCount, 8, true);
    if (r->flags & IMAGEFILE_LOSSLESS) return WriteLossless(r, v, grayPalette) ? TRUE : FALSE;
    auto* s = new (std::nothrow) WriteState;
    if (!s) {
        Fail(r, IMAGEFILE_NO_MEMORY);
        return FALSE;
    }
    s->file = std::fopen(orvo::FileNameFromAnsi(r->name).c_str(), "wb");
    if (!s->file) {
        delete s;
        Fail(r, IMAGEFILE_CANNOT_OPEN);
        return FALSE;
    }
    InitErrors(&s->err, true);
    s->cinfo.err = &s->err.pub;
    bool ok = EncodeBody(r, s, v, grayPalette);
    if (s->created) jpeg_destroy_compress(&s->cinfo);
    ok = (std::fclose(s->file) == 0) && ok;
    delete s;
    if (!ok) Fail(r, IMAGEFILE_WRITE_ERROR);
    return ok ? TRUE : FALSE;
}

BOOL ImageFileWriteJpeg16(ImageFileRequest* r) {
    DibView v(r->result);
    if (!v.ok() || v.bitCount != 16) return FALSE;
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER));
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    std::memcpy(h, v.header, sizeof *h);
    h->biSize = sizeof *h;
    h->biHeight = v.height;
    h->biCompression = BI_RGB;
    std::vector<BYTE> bits(size_t(v.stride * v.height));
    // Rows are laid out bottom-up to match the positive height, so a top-down source is not stored
    // upside down.
    for (LONG y = 0; y < v.height; ++y)
        std::memcpy(bits.data() + (v.height - 1 - y) * v.stride, v.Row(y), size_t(v.stride));
    HGLOBAL stream = (r->flags & IMAGEFILE_LOSSLESS)
                         ? EncodeJpegLossless(reinterpret_cast<BITMAPINFO*>(h), bits.data(), 1, 0)
                         : EncodeJpegLossy(reinterpret_cast<BITMAPINFO*>(h), bits.data(), 80);
    return WriteBlock(r, stream) ? TRUE : FALSE;
}
