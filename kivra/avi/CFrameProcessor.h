// Frame processors: every frame of a multi-frame conversion changed on the way
// in. Prepare and Start take the first frame's header; Process then runs per
// frame (frames of that format); FreeBuffers ends the run. Output headers and
// bits stay owned by the processor until the next Process or FreeBuffers.
#pragma once

#include <vector>

#include "platform/win32/global_lock.h"

class CFrameProcessor {
public:
    virtual ~CFrameProcessor() = default;
    virtual bool IsActive() { return false; }
    // The header of the processed frames (null in the base).
    virtual const BITMAPINFO* Prepare(const BITMAPINFO* header) {
        (void)header;
        return nullptr;
    }
    virtual bool Start(const BITMAPINFO* header) {
        (void)header;
        return true;
    }
    virtual bool FreeBuffers() { return true; }
    virtual bool Process(const BITMAPINFO* header, const void* bits, const BITMAPINFO** outHeader,
                         const void** outBits) {
        *outHeader = header;
        *outBits = bits;
        return true;
    }
    virtual bool Changed() { return false; }
};

// Crops (centred) to the target size or, in fixed-size mode, pads smaller frames
// (centred, black) up to it; in gray mode colour frames become 8-bit gray.
class CCropFrameProcessor : public CFrameProcessor {
public:
    CCropFrameProcessor(int width, int height, bool grayMode, bool fixedSize)
        : m_width(width), m_height(height), m_gray(grayMode), m_fixed(fixedSize) {}
    bool IsActive() override { return true; }
    const BITMAPINFO* Prepare(const BITMAPINFO* header) override;
    bool Start(const BITMAPINFO* header) override;
    bool FreeBuffers() override;
    bool Process(const BITMAPINFO* header, const void* bits, const BITMAPINFO** outHeader,
                 const void** outBits) override;
    bool Changed() override { return m_changed; }

    int DestinationX() const { return m_dstX; }
    int DestinationY() const { return m_dstY; }
    RECT SourceRect() const { return m_source; }

private:
    int m_width, m_height;
    bool m_gray, m_fixed;
    bool m_changed = false;
    std::vector<BYTE> m_outHeader;
    std::vector<BYTE> m_outBits;
    std::vector<BYTE> m_grayBlock;  // gray copy of a colour frame
    int m_dstX = 0, m_dstY = 0;
    RECT m_source = {0, 0, 0, 0};
    LONG m_frameWidth = 0, m_frameHeight = 0;
    WORD m_frameBits = 0;
};

// Nearest-neighbour resize of every frame to exactly the target size.
class CResampleFrameProcessor : public CFrameProcessor {
public:
    CResampleFrameProcessor(int width, int height) : m_width(width), m_height(height) {}
    ~CResampleFrameProcessor() override { FreeBuffers(); }
    bool IsActive() override { return true; }
    const BITMAPINFO* Prepare(const BITMAPINFO* header) override;
    bool Start(const BITMAPINFO* header) override;
    bool FreeBuffers() override;
    bool Process(const BITMAPINFO* header, const void* bits, const BITMAPINFO** outHeader,
                 const void** outBits) override;
    bool Changed() override { return m_changed; }

private:
    void FreeBlock();

    int m_width, m_height;
    bool m_changed = false;
    std::vector<BYTE> m_outHeader;
    GlobalMemory m_block;  // locked while held
};
