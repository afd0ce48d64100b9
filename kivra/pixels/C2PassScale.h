// Separable resampling: a horizontal pass scales every row to the new width, a
// vertical pass every column to the new height. One instance per pixel type;
// samples are summed in 32-bit floats and stored truncated, low bits kept.
#pragma once

#include "kivra/pixels/CGenericFilter.h"
#include "kivra/pixels/Dib.h"

// Pixel types: sample type and channels per pixel.
struct CDataBYTE;        // 1 unsigned byte
struct CDataWORD;        // 1 unsigned 16-bit value
struct CDataInt16;       // 1 signed 16-bit value
struct CDataRGB_UBYTE;   // 3 bytes
struct CDataRGBA_UBYTE;  // 4 bytes, the fourth filtered like the others

// Progress in percent before each row; returning FALSE cancels.
using ResampleProgress = BOOL (*)(void* user, int percent);

template <class T>
class C2PassScale {
public:
    explicit C2PassScale(const CGenericFilter* filter, ResampleProgress progress = nullptr, void* user = nullptr)
        : m_filter(filter), m_progress(progress), m_user(user) {}
    virtual ~C2PassScale() = default;

    // src and dst: same pixel type; the horizontal pass needs equal heights, the
    // vertical pass equal widths. False when cancelled or out of memory.
    bool HorizontalPass(const DibRows& src, const DibRows& dst);
    bool VerticalPass(const DibRows& src, const DibRows& dst);

private:
    const CGenericFilter* m_filter;
    ResampleProgress m_progress;
    void* m_user;
};

// Rows of a plain buffer (top-down, rows padded to 4 bytes) as a DibRows.
DibRows DibRowsOfBuffer(BYTE* buffer, int width, int height, int bitCount);

// Two-pass scaling of src into dst (same bit count: 8, 16, 24 or 32; sizes taken
// from both). isSigned picks the signed 16-bit scaler. FALSE for other depths,
// a null filter or no memory.
BOOL DibScaleTwoPass(const BITMAPINFO* src, const void* srcBits, BITMAPINFO* dst, void* dstBits,
                     const CGenericFilter* filter, BOOL isSigned);

// The size CDrawImage::Resample makes: with keepAspect the requested box shrinks to
// the current aspect ratio (integer division), each side then at least 2.
void ResampleTargetSize(int* width, int* height, int currentWidth, int currentHeight, BOOL keepAspect);

// A new DIB section (caller deletes) of width x height in src's format: two-pass
// filtered when filter (a ResampleConstants value) is not 0 (plain) and the image is above 16 bits or an 8- or
// 16-bit gray image, else nearest neighbour. Null when it cannot be made or the
// filtered path has no scaler for the bit count.
HBITMAP DibResampleImage(const BITMAPINFO* src, const void* srcBits, int width, int height, int filter, BOOL isGray,
                         BOOL isSigned);
