// Pixel data attributes of the writers: native bytes, one encapsulated frame,
// and encapsulated multi-frame data with its Basic Offset Table. Each copies its
// value from the source file, or pulls it from a frame source when one is set.
#pragma once
#include <vector>
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3OtherWordString.h"
#include "platform/win32/wintypes.h"

// OW pixel data written as bytes.
class DC3PixelBytes : public DC3OtherWordString {
public:
    using DC3OtherWordString::DC3OtherWordString;
    int WriteValue(DC3ostream& out, int flipBit) override;

protected:
    unsigned WordSize() const override { return 1; }
};

// Single-frame encapsulated pixel data: empty offset table, one fragment.
class DC3EncapsulatedFrame : public DC3OtherByteString {
public:
    // fragmentLength: bytes of the compressed frame (pulled or held in memory).
    DC3EncapsulatedFrame(DC3Tag tag, uint32_t fragmentLength);
    DC3EncapsulatedFrame(DC3Tag tag, uint32_t fragmentLength, const void* bytes);
    void SetFrameSource(const DC3FrameSource* source);
    int WriteValue(DC3ostream& out, int flipBit) override;

private:
    uint32_t m_fragmentLength;
    DC3FrameSource m_frameSource;
    bool m_hasFrameSource = false;
};

// Multi-frame encapsulated pixel data written in three steps: Write (header,
// offset table placeholder), AddFragment per frame, Finish (delimiter, table).
class DC3EncapsulatedFrames : public DC3OtherByteString {
public:
    DC3EncapsulatedFrames(DC3Tag tag, uint32_t frameCount);
    int WriteValue(DC3ostream& out, int flipBit) override;
    // Number of fragments written so far, or -1 when not started / all written.
    int AddFragment(DC3ostream& out, const void* bytes, uint32_t length);
    int AddFragmentFromGlobal(DC3ostream& out, HGLOBAL handle);
    // Delimiter and Basic Offset Table; 1 when the stream is good.
    int Finish(DC3ostream& out);
    uint32_t FrameCount() const { return uint32_t(m_lengths.size()); }

private:
    std::vector<uint32_t> m_lengths;
    uint32_t m_written = 0;
    int64_t m_tablePosition = -1;
};
