/*
 * Changes the frames of a run by cropping, padding, graying or resizing them. Prepare compares the
 * first header with the target, decides whether anything has to change and builds the output
 * header; Start runs Prepare again and readies the buffers; Process then works from that stored
 * state. When nothing changes, the caller's own header and bits are passed on without a copy.
 */
#include "kivra/avi/CFrameProcessor.h"

#include <cstring>

#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibTransform.h"
#include "platform/win32/windows.h"

namespace {

// Top-down DIBs carry a negative height; sizes are compared by magnitude.
LONG HeightOf(const BITMAPINFO* h) {
    return h->bmiHeader.biHeight < 0 ? -h->bmiHeader.biHeight : h->bmiHeader.biHeight;
}

// Frames without a colour table above 8 bits other than RGB are gray samples.
bool IsGrayFrame(const BITMAPINFO* h) { return h->bmiHeader.biBitCount == 16 || DibIsGrayPalette(h); }

void CopyHeader(std::vector<BYTE>* out, const BITMAPINFO* h) {
    const BYTE* p = reinterpret_cast<const BYTE*>(h);
    out->assign(p, p + DibInfoSize(h));
}

// The header's size set to width x height (bottom-up), its image size recomputed.
void Resize(std::vector<BYTE>* header, LONG width, LONG height) {
    auto* info = reinterpret_cast<BITMAPINFO*>(header->data());
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    // Cleared first so that the old frame's size cannot carry over into the new one.
    info->bmiHeader.biSizeImage = 0;
    info->bmiHeader.biSizeImage = DibImageSize(info);
}

}  // namespace

const BITMAPINFO* CCropFrameProcessor::Prepare(const BITMAPINFO* h) {
    if (!h || h->bmiHeader.biWidth <= 0 || HeightOf(h) <= 0 || m_width <= 0 || m_height <= 0) return nullptr;
    const LONG fw = h->bmiHeader.biWidth, fh = HeightOf(h);
    // Without fixed size the target shrinks to the frame: 640 x 480 asked of a 320 x 600 frame
    // becomes 320 x 480. The shrunk size is kept, so the second Prepare, made by Start, gives the
    // same result.
    if (!m_fixed) {
        if (m_width > fw) m_width = fw;
        if (m_height > fh) m_height = fh;
    }
    m_frameWidth = fw;
    m_frameHeight = fh;
    m_frameBits = h->bmiHeader.biBitCount;
    const bool gray = IsGrayFrame(h);
    const bool sameSize = fw == m_width && fh == m_height;
    m_changed = !((!m_gray || gray) && sameSize);
    if (!m_changed) return h;
    // A frame that keeps its format reuses its own header and colour table; a colour frame in gray
    // mode needs a new 8-bit header, copied so that the temporary one can be freed.
    if (!m_gray || gray) {
        CopyHeader(&m_outHeader, h);
    } else {
        BITMAPINFO* g = DibCreateInfo(m_width, m_height, 8);
        if (!g) return nullptr;
        CopyHeader(&m_outHeader, g);
        DibFree(g);
    }
    Resize(&m_outHeader, m_width, m_height);
    // Per axis: pad a smaller frame centred, crop a larger one centred.
    auto place = [](LONG s, LONG t, int* dst, LONG* first, LONG* last) {
        if (s < t) {
            *dst = int((t - s) / 2);
            *first = 0;
            *last = s;
        } else {
            *dst = 0;
            *first = (s - t) / 2;
            *last = *first + t;
        }
    };
    // Cropping 1000 to 600 takes source 200 to 800 and places it at 0; padding 300 to 600 takes 0
    // to 300 and places it at 150. Equal sizes give offset 0 and the full range.
    place(fw, m_width, &m_dstX, &m_source.left, &m_source.right);
    place(fh, m_height, &m_dstY, &m_source.top, &m_source.bottom);
    return reinterpret_cast<const BITMAPINFO*>(m_outHeader.data());
}

bool CCropFrameProcessor::Start(const BITMAPINFO* h) {
    if (!Prepare(h)) return false;
    if (!m_changed) return true;
    try {
        // The zeros form the border of padded frames. Process pastes into the same rectangle for
        // each frame, so the border needs no clearing in between.
        m_outBits.assign(DibImageSize(reinterpret_cast<const BITMAPINFO*>(m_outHeader.data())), 0);
    } catch (...) {
        return false;
    }
    return true;
}

// m_changed keeps its value, so after this a changing processor refuses frames until Start
// allocates the output again.
bool CCropFrameProcessor::FreeBuffers() {
    m_outHeader.clear();
    m_outHeader.shrink_to_fit();
    m_outBits.clear();
    m_outBits.shrink_to_fit();
    m_grayBlock.clear();
    m_grayBlock.shrink_to_fit();
    return true;
}

bool CCropFrameProcessor::Process(const BITMAPINFO* h, const void* bits, const BITMAPINFO** outHeader,
                                  const void** outBits) {
    if (!h || !bits || !outHeader || !outBits) return false;
    if (!m_changed) {
        *outHeader = h;
        *outBits = bits;
        return true;
    }
    // Every frame has the format the run was prepared for.
    if (m_outBits.empty() || h->bmiHeader.biWidth != m_frameWidth || HeightOf(h) != m_frameHeight ||
        h->bmiHeader.biBitCount != m_frameBits)
        return false;
    auto* out = reinterpret_cast<BITMAPINFO*>(m_outHeader.data());
    const BITMAPINFO* src = h;
    const void* srcBits = bits;
    BITMAPINFO* grayInfo = nullptr;
    // The whole frame is converted before the paste, because m_source is in coordinates of the
    // full frame.
    if (m_gray && !IsGrayFrame(h)) {
        grayInfo = DibCreateInfo(m_frameWidth, m_frameHeight, 8);
        if (!grayInfo) return false;
        try {
            m_grayBlock.assign(DibImageSize(grayInfo), 0);
        } catch (...) {
            DibFree(grayInfo);
            return false;
        }
        if (DibConvertBitCount(grayInfo, m_grayBlock.data(), h, bits, 8) != 1) {
            DibFree(grayInfo);
            return false;
        }
        src = grayInfo;
        srcBits = m_grayBlock.data();
    }
    DibPasteRect(out, m_outBits.data(), m_dstX, m_dstY, src, srcBits, &m_source);
    DibFree(grayInfo);
    *outHeader = out;
    *outBits = m_outBits.data();
    return true;
}

const BITMAPINFO* CResampleFrameProcessor::Prepare(const BITMAPINFO* h) {
    if (!h || m_width <= 0 || m_height <= 0) return nullptr;
    // Only the size counts here; bit depth and colour table are carried over from the frame's
    // header.
    m_changed = !(h->bmiHeader.biWidth == m_width && HeightOf(h) == m_height);
    if (!m_changed) return h;
    CopyHeader(&m_outHeader, h);
    Resize(&m_outHeader, m_width, m_height);
    return reinterpret_cast<const BITMAPINFO*>(m_outHeader.data());
}

// No output is allocated yet, since Process gets a new block for each frame; only a block left
// from an earlier run is dropped.
bool CResampleFrameProcessor::Start(const BITMAPINFO* h) {
    if (!Prepare(h)) return false;
    FreeBlock();
    return true;
}

void CResampleFrameProcessor::FreeBlock() {
    // The block is held locked, so it is unlocked before being freed.
    if (m_block) GlobalUnlock(m_block.Get());
    m_block.Reset();
}

bool CResampleFrameProcessor::FreeBuffers() {
    FreeBlock();
    m_outHeader.clear();
    return true;
}

bool CResampleFrameProcessor::Process(const BITMAPINFO* h, const void* bits, const BITMAPINFO** outHeader,
                                      const void** outBits) {
    if (!h || !bits || !outHeader || !outBits) return false;
    if (!m_changed) {
        *outHeader = h;
        *outBits = bits;
        return true;
    }
    // This ends the life of the header and bits returned for the previous frame.
    FreeBlock();
    m_block.Reset(DibResampleToGlobal(h, bits, m_width, m_height));
    if (!m_block) return false;
    // The lock is kept after returning, because the caller reads through these pointers; FreeBlock
    // undoes it.
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(m_block.Get()));
    if (!info) {
        // The lock failed, so the block is freed directly, without FreeBlock's unlock.
        m_block.Reset();
        return false;
    }
    *outHeader = info;
    *outBits = DibBits(info);
    return true;
}
