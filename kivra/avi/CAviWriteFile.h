// AVI files written frame by frame through the AVIFile interface: one video
// stream, uncompressed ("DIB ") or through the compressor its FOURCC names.
// The file is written beside its target and replaces it when it is closed
// whole, so a failed open or write keeps an earlier file of that name.
#pragma once
#include <memory>

#include "platform/media/vfw.h"

class ReplacingFile;

class CAviWriteFile {
public:
    CAviWriteFile();
    virtual ~CAviWriteFile();
    CAviWriteFile(const CAviWriteFile&) = delete;
    CAviWriteFile& operator=(const CAviWriteFile&) = delete;

    // header: BITMAPINFOHEADER and its colour table. 0 or an HRESULT.
    virtual HRESULT Open(const char* fileName, const BITMAPINFO* header, int rate, int scale);
    virtual HRESULT AddFrame(const BITMAPINFOHEADER* header, const void* bits);
    virtual BOOL IsUsable();
    virtual void AskCompressor(HWND parent);
    // Upper-cased FOURCC of the text, "DIB " for a null or empty one; returned.
    virtual DWORD SetCompressorName(const char* text);
    virtual void SetCompressor(DWORD fourcc);
    // Completes the file; it replaces the target unless a step failed.
    void Close();

    LONG FramesWritten() const { return m_frames; }

private:
    std::unique_ptr<ReplacingFile> m_target;
    PAVIFILE m_file = nullptr;
    PAVISTREAM m_stream = nullptr;
    PAVISTREAM m_compressed = nullptr;
    AVISTREAMINFO m_info{};
    AVICOMPRESSOPTIONS m_options{};
    LPAVICOMPRESSOPTIONS m_optionsPointer = &m_options;
    LONG m_width = 0, m_height = 0;
    LONG m_frames = 0;
    bool m_usable = true;
    bool m_ask = false;
    bool m_fromDialog = false;
    bool m_initialised = false;
    HWND m_parent = 0;
    DWORD m_fourcc = mmioFOURCC('D', 'I', 'B', ' ');
};
