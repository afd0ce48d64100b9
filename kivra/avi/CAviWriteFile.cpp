/*
 * Writes DIB frames into a single video stream of a temporary file that takes the target's name on
 * success. Open builds the chain of file, stream, compressing stream and format; AddFrame feeds
 * the end of that chain; Close takes it down and commits. The compressor has to be chosen before
 * Open, which reads the FOURCC and the ask flag. A failed step clears m_usable, after which
 * AddFrame refuses frames and Close does not commit.
 */
#include "kivra/avi/CAviWriteFile.h"

#include <cstdio>
#include <cstring>

#include "kivra/dicom/ReplacingFile.h"
#include "platform/win32/dib_stride.h"
#include "platform/win32/winbase.h"

namespace {

// Header, three masks for BI_BITFIELDS, and colour table: an 8-bit header of 40 bytes with
// biClrUsed 0 gives 40 + 256 * 4 = 1064, a 24-bit one just 40.
DWORD InfoBytes(const BITMAPINFOHEADER& h) {
    DWORD colours = h.biClrUsed;
    if (!colours && h.biBitCount <= 8) colours = 1u << h.biBitCount;
    if (colours > 256) colours = 256;
    return h.biSize + (h.biCompression == BI_BITFIELDS ? 12 : 0) + colours * 4;
}

// A zero biSizeImage is worked out from stride and height: 100 x 50 at 24 bits is 300 * 50 = 15000
// bytes. Top-down frames have a negative height, hence the sign change.
DWORD ImageBytes(const BITMAPINFOHEADER& h) {
    if (h.biSizeImage) return h.biSizeImage;
    int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    return DWORD(orvo::DibRowStride(h.biWidth, h.biBitCount) * height);
}

}  // namespace

CAviWriteFile::CAviWriteFile() {
    // Our AVIFile layer is always there (no Video for Windows version to check).
    AVIFileInit();
    m_initialised = true;
}

CAviWriteFile::~CAviWriteFile() {
    // The interfaces have to be released before AVIFileExit shuts the library down.
    Close();
    if (m_initialised) AVIFileExit();
}

HRESULT CAviWriteFile::Open(const char* fileName, const BITMAPINFO* header, int rate, int scale) {
    if (!header || !fileName) return E_INVALIDARG;
    const BITMAPINFOHEADER& h = header->bmiHeader;
    m_width = h.biWidth;
    m_height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    m_target = std::make_unique<ReplacingFile>(fileName);
    if (m_target->TemporaryName().empty()) {
        m_target.reset();
        m_usable = false;
        return E_INVALIDARG;
    }
    HRESULT hr =
        AVIFileOpenA(&m_file, m_target->TemporaryName().c_str(), OF_CREATE | OF_SHARE_EXCLUSIVE | OF_WRITE, nullptr);
    if (hr == 0) {
        m_info = AVISTREAMINFO{};
        m_info.fccType = streamtypeVIDEO;
        m_info.fccHandler = m_fourcc;
        m_info.dwScale = DWORD(scale);
        m_info.dwRate = DWORD(rate);
        m_info.dwSuggestedBufferSize = h.biSizeImage;
        m_info.rcFrame = {0, 0, m_width, m_height};
        hr = AVIFileCreateStream(m_file, &m_stream, &m_info);
    }
    if (hr == 0) {
        m_options = AVICOMPRESSOPTIONS{};
        m_optionsPointer = &m_options;
        // The dialog works on the stream, so this comes after its creation. Cancelling counts as a
        // failure, so Close discards the temporary file.
        if (m_ask) {
            if (!AVISaveOptions(m_parent, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE, 1, &m_stream,
                                &m_optionsPointer)) {
                m_usable = false;
                AVISaveOptionsFree(1, &m_optionsPointer);
                return E_ABORT;
            }
            // Tells Close that the options hold memory of the dialog, to be given back with
            // AVISaveOptionsFree.
            m_fromDialog = true;
        } else {
            m_options.fccType = streamtypeVIDEO;
            m_options.fccHandler = m_fourcc;
            m_options.dwFlags = AVICOMPRESSF_VALID;
        }
        hr = AVIMakeCompressedStream(&m_compressed, m_stream, &m_options, nullptr);
    }
    if (hr == 0) {
        // The format goes to the compressing stream, which takes the DIB frames, and has to be set
        // before the first write.
        hr = AVIStreamSetFormat(m_compressed, 0, const_cast<BITMAPINFO*>(header), LONG(InfoBytes(h)));
    }
    if (hr != 0) m_usable = false;
    return hr;
}

HRESULT CAviWriteFile::AddFrame(const BITMAPINFOHEADER* header, const void* bits) {
    if (!header || !bits || !m_usable || !m_compressed) return E_INVALIDARG;
    // m_frames is both the count and the position of the next frame, so it advances only after a
    // successful write.
    HRESULT hr = AVIStreamWrite(m_compressed, m_frames, 1, const_cast<void*>(bits), LONG(ImageBytes(*header)),
                                AVIIF_KEYFRAME, nullptr, nullptr);
    if (hr == 0) {
        ++m_frames;
    } else {
        m_usable = false;
    }
    return hr;
}

BOOL CAviWriteFile::IsUsable() { return m_usable ? TRUE : FALSE; }

void CAviWriteFile::AskCompressor(HWND parent) {
    m_ask = true;
    m_parent = parent;
}

DWORD CAviWriteFile::SetCompressorName(const char* text) {
    m_fourcc = (text && *text) ? mmioStringToFOURCC(text, MMIO_TOUPPER) : mmioFOURCC('D', 'I', 'B', ' ');
    return m_fourcc;
}

void CAviWriteFile::SetCompressor(DWORD fourcc) { m_fourcc = fourcc; }

void CAviWriteFile::Close() {
    if (m_fromDialog) AVISaveOptionsFree(1, &m_optionsPointer);
    m_fromDialog = false;
    if (m_compressed) AVIStreamRelease(m_compressed);
    m_compressed = nullptr;
    if (m_stream) AVIStreamRelease(m_stream);
    m_stream = nullptr;
    if (m_file) AVIFileRelease(m_file);  // the file is completed here
    m_file = nullptr;
    m_frames = 0;
    // Commit has to wait until the file is released above, since the release completes it.
    if (m_target && m_usable) m_target->Commit();
    m_target.reset();  // a file that failed goes; the target keeps what it held
}
