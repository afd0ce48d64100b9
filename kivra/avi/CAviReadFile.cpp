/*
 * Opens an AVI file for reading and serves its first video stream frame by frame. Both Open
 * variants drop what was open before, then OpenStreams acquires the stream, its header and the
 * frame decoder, in that order. The rate and size getters answer from the cached file header, so
 * they work without a video stream, while GetFrame needs the decoder.
 */
#include "kivra/avi/CAviReadFile.h"

#include <cctype>

CAviReadFile::~CAviReadFile() { Close(); }

HRESULT CAviReadFile::GetFrame(LONG index, const BITMAPINFOHEADER** dib) {
    if (dib) *dib = nullptr;
    if (!m_frames) return AVIERR_UNSUPPORTED;
    if (index < 0) return 0;
    // The stream numbers its frames from dwStart: with a dwStart of 10, index 3 reads position 13.
    LONG position = LONG(int64_t(index) + m_streamInfo.dwStart);
    auto* frame = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(m_frames, position));
    if (dib) *dib = frame;
    return 0;
}

HRESULT CAviReadFile::GetLength(float* frames) {
    *frames = 0;
    if (!m_file) return 0;
    DWORD length = m_fileInfo.dwLength;
    // A file length of all ones is not taken as a count; the stream header's length stands in, or
    // 0 without a stream.
    if (length == 0xFFFFFFFFu) length = m_stream ? m_streamInfo.dwLength : 0;
    *frames = float(length);
    return 0;
}

HRESULT CAviReadFile::GetRate(float* framesPerSecond) {
    *framesPerSecond = 0;
    if (m_file && m_fileInfo.dwScale != 0) *framesPerSecond = float(m_fileInfo.dwRate) / float(m_fileInfo.dwScale);
    return 0;
}

HRESULT CAviReadFile::GetHeight(LONG* height) {
    *height = m_file ? LONG(m_fileInfo.dwHeight) : 0;
    return 0;
}

HRESULT CAviReadFile::GetWidth(LONG* width) {
    *width = m_file ? LONG(m_fileInfo.dwWidth) : 0;
    return 0;
}

HRESULT CAviReadFile::Close() {
    // Released in the reverse order of acquiring and nulled, so a second Close finds nothing left
    // to release.
    if (m_frames) AVIStreamGetFrameClose(m_frames);
    m_frames = nullptr;
    if (m_stream) AVIStreamRelease(m_stream);
    m_stream = nullptr;
    if (m_file) AVIFileRelease(m_file);
    m_file = nullptr;
    m_fileInfo = AVIFILEINFO{};
    m_streamInfo = AVISTREAMINFO{};
    return 0;
}

// A failure part-way leaves what was acquired so far in the members, for Close to release.
HRESULT CAviReadFile::OpenStreams() {
    HRESULT hr = AVIFileInfo(m_file, &m_fileInfo, sizeof m_fileInfo);
    if (hr != 0) return hr;
    hr = AVIFileGetStream(m_file, &m_stream, streamtypeVIDEO, 0);
    if (hr == AVIERR_NODATA) {  // no video stream: open, but not valid
        m_stream = nullptr;
        return 0;
    }
    if (hr != 0) return hr;
    hr = AVIStreamInfo(m_stream, &m_streamInfo, sizeof m_streamInfo);
    if (hr != 0) return hr;
    m_frames = AVIStreamGetFrameOpen(m_stream, nullptr);
    return m_frames ? 0 : AVIERR_UNSUPPORTED;
}

HRESULT CAviReadFile::OpenW(LPCWSTR fileName) {
    Close();
    HRESULT hr = AVIFileOpenW(&m_file, fileName, OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (hr != 0) return hr;
    return OpenStreams();
}

HRESULT CAviReadFile::OpenA(LPCSTR fileName) {
    Close();
    HRESULT hr = AVIFileOpenA(&m_file, fileName, OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (hr != 0) return hr;
    return OpenStreams();
}

bool CAviReadFile::IsCompressed() const {
    if (!m_stream) return false;
    if (m_streamInfo.fccHandler == 0) {
        // Some writers name no handler: the format then tells plain DIB frames.
        BITMAPINFOHEADER h{};
        LONG size = sizeof h;
        if (AVIStreamReadFormat(m_stream, 0, &h, &size) == 0 && size == LONG(sizeof h) && h.biCompression == BI_RGB) {
            return false;
        }
    }
    DWORD upper = 0;
    // The first character sits in the lowest byte; upper-casing byte by byte lets "dib " match
    // "DIB ". A zero handler stays zero and so counts as compressed.
    for (int i = 0; i < 4; ++i) {
        upper |= DWORD(std::toupper(int((m_streamInfo.fccHandler >> (8 * i)) & 0xFF))) << (8 * i);
    }
    return upper != mmioFOURCC('D', 'I', 'B', ' ') && upper != mmioFOURCC('P', 'M', 'I', 'J') &&
           upper != mmioFOURCC('P', 'I', 'M', 'J');
}
