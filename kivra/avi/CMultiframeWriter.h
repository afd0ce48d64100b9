// Multi-frame DICOM files written frame by frame: the data set and the start of
// an encapsulated Pixel Data element first, then one fragment per frame, and at
// the end the Basic Offset Table and Number of Frames patched in place; the
// file replaces its target only when it is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

class DC3Attribute;
class DC3EncapsulatedFrames;
class DC3ListofAttributes;
class DC3ifstream;
class DC3ofstream;
class ReplacingFile;
struct DC3TransferSyntax;

class CMultiframeWriter {
public:
    // header: the frames' DIB header and colour table (copied), or null.
    // quality: JPEG lossy quality (truncated to an integer).
    CMultiframeWriter(const char* uid, DC3ListofAttributes* dataSet, const BITMAPINFO* header, int plannedFrames,
                      float quality);
    virtual ~CMultiframeWriter();
    CMultiframeWriter(const CMultiframeWriter&) = delete;
    CMultiframeWriter& operator=(const CMultiframeWriter&) = delete;

    // 0 on success; 1 no header, 2 fewer than 8 bits per pixel, 3 unknown transfer
    // syntax, 4 a native syntax, 5 the output failed. sourceFileName (or null)
    // supplies large values.
    virtual int Begin(const char* fileName, const char* sourceFileName);
    // Completes the file; 1 when it was written completely.
    virtual int End();
    // An already encoded frame; dropped beyond the planned count.
    virtual void AddEncodedFrame(const void* bytes, DWORD size);
    // Encodes bits (in the header's format) as JPEG lossy or lossless and appends it.
    virtual void AddFrame(const void* bits);
    // The whole block is one encoded frame (kept by the caller).
    virtual void AddGlobalFrame(HGLOBAL block);
    virtual BOOL IsGood();

    int FramesWritten() const { return m_written; }

private:
    void Append(int fragmentsAfter);
    bool CompactOffsetTable();

    DC3ListofAttributes* m_dataSet;
    int m_planned;
    int m_written = 0;
    std::vector<BYTE> m_header;
    std::unique_ptr<DC3TransferSyntax> m_syntax;
    std::unique_ptr<DC3ofstream> m_out;
    std::unique_ptr<DC3ifstream> m_source;
    std::unique_ptr<ReplacingFile> m_target;    // the temporary file the frames go to
    DC3EncapsulatedFrames* m_pixels = nullptr;  // owned by the data set once inserted
    std::vector<DC3Attribute*> m_trailing;      // written after the pixel data, at End
    int64_t m_framesValue = -1;                 // Number of Frames value position
    int64_t m_framesLength = 0;
    int64_t m_pixelPosition = -1;
    int64_t m_tablePosition = -1;  // first byte of the Basic Offset Table item
    float m_quality;
    std::string m_fileName;
    bool m_open = false;
};
