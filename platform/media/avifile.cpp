// AVIFile handles: opening, information, streams and reference counts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "platform/media/avifile_internal.h"
#include "platform/win32/winnls.h"

namespace {

// Keeps the handles of the AVIFile calls: it opens or creates files, describes them, hands out
// streams and counts references. Opening for reading lets ReaderOpen fill the file's main header
// and stream headers, and the information calls then answer from those copies. A created file gets
// its stream from AVIFileCreateStream, optionally wrapped by AVIMakeCompressedStream, and needs
// its format set before the first frame is written. Each stream holds a reference on its file, so
// the file is closed, or a written one finished, when the last handle of either kind goes.
int g_initCount = 0;

// Also runs on a file whose ReaderOpen failed halfway: ReaderClose tests each pointer before
// freeing it.
void DestroyFile(AviFileObject* file) {
    if (file->writing) {
        avifile::WriterClose(file);
    } else {
        avifile::ReaderClose(file);
    }
    delete file;
}

}  // namespace

void AVIFileInit() { ++g_initCount; }
void AVIFileExit() {
    if (g_initCount > 0) --g_initCount;
}

namespace {
// name: the file system's (UTF-8) name.
HRESULT openFile(PAVIFILE* out, const char* name, UINT mode) {
    if (!out) return AVIERR_BADPARAM;
    *out = nullptr;
    if (!name || !*name) return AVIERR_FILEOPEN;
    auto* file = new (std::nothrow) AviFileObject;
    if (!file) return AVIERR_MEMORY;
    file->name = name;
    // A mode with none of these bits set, 0 included, opens for reading.
    if (mode & (OF_CREATE | OF_WRITE | OF_READWRITE)) {
        if (!(mode & OF_CREATE)) {
            delete file;
            return AVIERR_READONLY;  // editing existing files is not offered
        }
        // Created now so that a bad path fails here, as the caller expects.
        FILE* probe = std::fopen(name, "wb");
        if (!probe) {
            delete file;
            return AVIERR_FILEOPEN;
        }
        std::fclose(probe);
        file->writing = true;
        *out = file;
        return AVIERR_OK;
    }
    // A failed open leaves its partial state in the object, so DestroyFile has to undo it, not a
    // plain delete.
    HRESULT hr = avifile::ReaderOpen(file);
    if (hr != AVIERR_OK) {
        DestroyFile(file);
        return hr;
    }
    *out = file;
    return AVIERR_OK;
}
}  // namespace

HRESULT AVIFileOpenA(PAVIFILE* out, LPCSTR name, UINT mode, void* /*handler*/) {
    if (!name) return openFile(out, nullptr, mode);
    return openFile(out, orvo::FileNameFromAnsi(name).c_str(), mode);
}

HRESULT AVIFileOpenW(PAVIFILE* out, LPCWSTR name, UINT mode, void* /*handler*/) {
    if (!name) {
        if (out) *out = nullptr;
        return AVIERR_FILEOPEN;
    }
    return openFile(out, orvo::FileNameFromWide(name).c_str(), mode);
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? ++file->refs : 0; }

ULONG AVIFileRelease(PAVIFILE file) {
    if (!file) return 0;
    // The count is kept in a local because the object may be gone by the time it is returned.
    ULONG left = --file->refs;
    if (left == 0) DestroyFile(file);
    return left;
}

HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFO* info, LONG size) {
    if (!file || !info || size <= 0) return AVIERR_BADPARAM;
    AVIFILEINFO v{};
    const auto& m = file->main;
    v.dwMaxBytesPerSec = m.maxBytesPerSec;
    v.dwFlags = m.flags;
    v.dwStreams = DWORD(file->headers.size());
    v.dwSuggestedBufferSize = m.suggestedBufferSize;
    v.dwWidth = m.width;
    v.dwHeight = m.height;
    v.dwLength = m.totalFrames;
    // Fallback rate from the main header: 40000 microseconds per frame gives 1000000 / 40000 = 25
    // frames per second.
    v.dwScale = m.microSecPerFrame;
    v.dwRate = 1000000;
    // The first video stream's own rate is exact (30000/1001 stays so).
    for (const auto& s : file->headers) {
        if (s.info.fccType == streamtypeVIDEO && s.info.dwScale && s.info.dwRate) {
            v.dwScale = s.info.dwScale;
            v.dwRate = s.info.dwRate;
            break;
        }
    }
    std::strcpy(v.szFileType, "AVI");
    // Copies no more than the caller has room for, so a smaller structure gets the leading fields
    // only.
    std::memcpy(info, &v, std::min<size_t>(size_t(size), sizeof v));
    return AVIERR_OK;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* out, DWORD type, LONG index) {
    if (!out) return AVIERR_BADPARAM;
    *out = nullptr;
    if (!file || file->writing || index < 0) return AVIERR_BADPARAM;
    LONG seen = 0;
    for (size_t i = 0; i < file->headers.size(); ++i) {
        const auto& h = file->headers[i];
        if (type != 0 && h.info.fccType != type) continue;
        // The index counts matching streams only. With video, audio, audio and a request for audio
        // 1, the first audio stream raises seen to 1 and the second matches, giving file-wide
        // stream number 2.
        if (seen++ != index) continue;
        auto* stream = new (std::nothrow) AviStreamObject;
        if (!stream) return AVIERR_MEMORY;
        stream->file = file;
        // Keeps the file open for as long as the stream lives, even if the caller releases the
        // file first; AVIStreamRelease gives this reference back.
        ++file->refs;
        stream->index = int(i);
        stream->info = h.info;
        stream->format = h.format;
        *out = stream;
        return AVIERR_OK;
    }
    return AVIERR_NODATA;
}

HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFO* info, LONG size) {
    if (!stream || !info || size <= 0) return AVIERR_BADPARAM;
    std::memcpy(info, &stream->info, std::min<size_t>(size_t(size), sizeof(AVISTREAMINFO)));
    return AVIERR_OK;
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size) {
    if (!stream || !size) return AVIERR_BADPARAM;
    LONG have = LONG(stream->format.size());
    // A null format pointer asks for the size alone, so that the caller can allocate and call
    // again.
    if (!format) {
        *size = have;
        return AVIERR_OK;
    }
    std::memcpy(format, stream->format.data(), size_t(std::min(*size, have)));
    *size = std::min(*size, have);  // as much as fits
    return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM stream) {
    if (!stream) return 0;
    ULONG left = --stream->refs;
    if (left == 0) {
        if (stream->source) AVIStreamRelease(stream->source);
        // The file pointer is read before the stream is deleted, and its reference is dropped last
        // because that may close the file.
        AviFileObject* file = stream->file;
        delete stream;
        AVIFileRelease(file);
    }
    return left;
}

HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* out, const AVISTREAMINFO* info) {
    if (!out) return AVIERR_BADPARAM;
    *out = nullptr;
    if (!file || !info) return AVIERR_BADPARAM;
    if (!file->writing) return AVIERR_READONLY;
    if (info->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
    auto* stream = new (std::nothrow) AviStreamObject;
    if (!stream) return AVIERR_MEMORY;
    stream->file = file;
    ++file->refs;
    stream->info = *info;
    // WriterSetFormat reads this to choose between storing frames as given and running an encoder.
    stream->compressor = info->fccHandler;
    *out = stream;
    return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source, const AVICOMPRESSOPTIONS* options,
                                void* /*handler*/) {
    if (!out) return AVIERR_BADPARAM;
    *out = nullptr;
    if (!source || !options) return AVIERR_BADPARAM;
    if (!source->file->writing) return AVIERR_UNSUPPORTED;
    auto* stream = new (std::nothrow) AviStreamObject;
    if (!stream) return AVIERR_MEMORY;
    stream->file = source->file;
    ++stream->file->refs;
    stream->source = source;
    // The new stream holds both the file and its source, so the caller may release the source
    // handle at once.
    ++source->refs;
    stream->info = source->info;
    stream->compressor = options->fccHandler;
    stream->info.fccHandler = options->fccHandler;
    *out = stream;
    return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size) {
    // WriterSetFormat copies a whole BITMAPINFOHEADER without testing the size, so shorter formats
    // must be stopped here. One format serves the whole stream, hence position 0 only.
    if (!stream || !format || size < LONG(sizeof(BITMAPINFOHEADER)) || position != 0) return AVIERR_BADPARAM;
    if (!stream->file->writing) return AVIERR_READONLY;
    return avifile::WriterSetFormat(stream, format, size);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG size, DWORD /*flags*/,
                       LONG* samplesWritten, LONG* bytesWritten) {
    // The results are cleared before any check, so that each failure path reports nothing written.
    if (samplesWritten) *samplesWritten = 0;
    if (bytesWritten) *bytesWritten = 0;
    if (!stream || !buffer || size <= 0 || samples != 1 || start < 0) return AVIERR_BADPARAM;
    if (!stream->file->writing) return AVIERR_READONLY;
    HRESULT hr = avifile::WriterWrite(stream, start, buffer, size);
    if (hr == AVIERR_OK) {
        if (samplesWritten) *samplesWritten = 1;
        if (bytesWritten) *bytesWritten = size;
    }
    return hr;
}

// Shows no dialog: each non-null entry is set to uncompressed DIB frames and the call returns
// TRUE, as if the user had accepted.
BOOL AVISaveOptions(HWND, UINT, int streams, PAVISTREAM*, LPAVICOMPRESSOPTIONS* options) {
    if (streams < 1 || !options) return FALSE;
    for (int i = 0; i < streams; ++i) {
        if (!options[i]) continue;
        AVICOMPRESSOPTIONS o{};
        o.fccType = streamtypeVIDEO;
        o.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
        o.dwFlags = AVICOMPRESSF_VALID;
        *options[i] = o;
    }
    return TRUE;
}

HRESULT AVISaveOptionsFree(int streams, LPAVICOMPRESSOPTIONS* options) {
    if (!options) return AVIERR_OK;
    for (int i = 0; i < streams; ++i) {
        if (!options[i]) continue;
        // The pointers are cleared, not freed; AVISaveOptions leaves them null and allocates
        // nothing for them.
        options[i]->lpFormat = nullptr;
        options[i]->cbFormat = 0;
        options[i]->lpParms = nullptr;
        options[i]->cbParms = 0;
    }
    return AVIERR_OK;
}

DWORD mmioStringToFOURCCA(LPCSTR text, UINT flags) {
    // Short text is padded with blanks: "dib" with MMIO_TOUPPER becomes "DIB ". Null text gives
    // four blanks.
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; text && i < 4 && text[i]; ++i) {
        // The cast matters because toupper is undefined for negative char values.
        c[i] = (flags & MMIO_TOUPPER) ? char(std::toupper(static_cast<unsigned char>(text[i]))) : text[i];
    }
    return MAKEFOURCC(c[0], c[1], c[2], c[3]);
}
