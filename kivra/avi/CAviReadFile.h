// Frames of an AVI file's first video stream as packed DIBs, through the AVIFile
// interface. The COM class AviFile (kivra/control) wraps one of these.
#pragma once
#include "platform/media/vfw.h"

class CAviReadFile {
public:
    CAviReadFile() = default;
    virtual ~CAviReadFile();
    CAviReadFile(const CAviReadFile&) = delete;
    CAviReadFile& operator=(const CAviReadFile&) = delete;

    // The packed DIB of frame index (from 0); it belongs to the reader and stays
    // valid until the next GetFrame or Close. Null past the end (result 0);
    // AVIERR_UNSUPPORTED without a video stream.
    virtual HRESULT GetFrame(LONG index, const BITMAPINFOHEADER** dib);
    virtual HRESULT GetLength(float* frames);
    virtual HRESULT GetRate(float* framesPerSecond);
    virtual HRESULT GetHeight(LONG* height);
    virtual HRESULT GetWidth(LONG* width);
    virtual HRESULT Close();
    virtual HRESULT OpenStreams();
    virtual HRESULT OpenW(LPCWSTR fileName);
    virtual HRESULT OpenA(LPCSTR fileName);

    bool IsValid() const { return m_stream != nullptr; }
    // A video stream whose handler is none of "DIB ", "PMIJ", "PIMJ" (any case).
    bool IsCompressed() const;
    // The video stream (null without one) and its header, for the conversions.
    PAVISTREAM Stream() const { return m_stream; }
    const AVISTREAMINFO& StreamInfo() const { return m_streamInfo; }
    const AVIFILEINFO& FileInfo() const { return m_fileInfo; }
    bool IsOpen() const { return m_file != nullptr; }

private:
    PAVIFILE m_file = nullptr;
    PAVISTREAM m_stream = nullptr;
    PGETFRAME m_frames = nullptr;
    AVIFILEINFO m_fileInfo{};
    AVISTREAMINFO m_streamInfo{};
};
