// Lookup tables on DIBs: table builders, application for every pair of depths
// (with an optional excluded range for pixel padding and lists of rectangles),
// windows, negatives, 16-bit range searches and normalisation, and the average
// and difference of two images.
//
// Tables: a byte or word table's entry k belongs to stored value first + k; a
// colour table (4 bytes per entry: blue, green, red, reserved) is passed as its
// origin for value 0; an RGB table is 768 bytes (red, green, blue tables).
// rects/count: ROIs applied in turn, null (or count <= 0) = the whole image.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/win32/wintypes.h"

// Table builders: fill buf[0 .. length - 1] for stored values first ...
void LutBuildRamp(BYTE* buf, int length, int first, int lowEdge, int highEdge, int outLow, int outHigh);
void LutBuildLinear(BYTE* buf, int length, int first, int last, float slope, float intercept, float center, float width,
                    int outLow, int outHigh);
void LutBuildSigmoid(BYTE* buf, int length, int first, int lowEdge, int highEdge, int outLow, int outHigh,
                     float factor);

// Application.
void LutApply8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
               const BYTE* table);
void LutApply8Words(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                    int count, const WORD* table, int n, int first);
void LutApplyRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                 int count, const BYTE* rgbTable);
void Lut16To8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
              const BYTE* table, int first, int last, int low, int high, BOOL isSigned);
void Lut16To8Words(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                   int count, const WORD* table, int first, int last, int low, int high, BOOL isSigned);
void Lut16To16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects, int count,
               const WORD* table, int first, int last, int low, int high, BOOL isSigned);
void Lut16ToRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                int count, const BYTE* colourTable, int first, int last, int low, int high, BOOL isSigned);
void Lut16To8Excluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                       int count, const BYTE* table, int first, int last, int low, int high, int excludedLow,
                       int excludedHigh, BOOL isSigned);
void Lut16To16Excluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                        int count, const WORD* table, int first, int last, int low, int high, int excludedLow,
                        int excludedHigh, BOOL isSigned);
void Lut16ToRgbExcluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                         int count, const BYTE* colourTable, int first, int last, int low, int high, int excludedLow,
                         int excludedHigh, BOOL isSigned);

// 16 -> 8 through the integer ramp LutBuildRamp builds, worked out per sample,
// so no stored range is needed: samples inside [domainLo, domainHi] (what the
// high bit allows) take the ramp, those outside take outsideLow / outsideHigh,
// and with excluding the range exLow..exHigh (padding) gives 0. The same bytes
// as a ramp table over the stored range applied with Lut16To8[Excluding].
struct Ramp16To8 {
    int lowEdge = 0, highEdge = 0, outLow = 0, outHigh = 255;
    int domainLo = -32768, domainHi = 32767;
    BYTE outsideLow = 0, outsideHigh = 255;
    bool excluding = false;
    int exLow = 0, exHigh = 0;
};
void LutRamp16To8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                  int count, const Ramp16To8& ramp, BOOL isSigned);

// Dispatchers by source and destination depth (table taken as the pair needs it).
void LutApplyRects(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                   int count, const void* table, int first, int last, int low, int high, BOOL isSigned);
void LutApply(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
              const void* table, int first, int last, int low, int high, BOOL isSigned);
void LutApplyExcludingRects(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits,
                            const RECT* rects, int count, const void* table, int first, int last, int low, int high,
                            int excludedLow, int excludedHigh, BOOL isSigned);
void LutApplyExcluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                       const void* table, int first, int last, int low, int high, int excludedLow, int excludedHigh,
                       BOOL isSigned);
void LutApplyWordsRects(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* rects,
                        int count, const WORD* table, int n, int first, BOOL isSigned);
void LutApplyWords(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                   const WORD* table, int n, int first, BOOL isSigned);

// Windows and negatives.
void DibWindow(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int lowEdge,
               int highEdge, int outLow, int outHigh, BOOL isSigned);
void Window16To8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int a,
                 int b, int outA, int outB, BOOL isSigned);
void DibCopyRoi16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int a,
                  int b, int outA, int outB, BOOL isSigned);
void DibInvert8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi);
void DibInvertRgb(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi);
void DibInvertColorTable(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits);
void DibNegative(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi);
void DibInvert16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi, int min,
                 int max, BOOL isSigned);
void DibInvert16Excluding(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                          int min, int max, int excludedLow, int excludedHigh, BOOL isSigned);

// 16-bit range searches and normalisation over the whole image. Start values
// (32767/-32768 signed, 65535/0 unsigned) come back when no sample counts.
void DibMinMax16(const BITMAPINFO* dib, const void* bits, int* min, int* max, BOOL isSigned);
void DibMinMax16Excluding(const BITMAPINFO* dib, const void* bits, int* min, int* max, int excluded, BOOL isSigned);
void DibMinMax16Bits(const BITMAPINFO* dib, const void* bits, int* min, int* max, BOOL isSigned, int highBit);
void DibMinMax16BitsExcluding(const BITMAPINFO* dib, const void* bits, int* min, int* max, int excluded, BOOL isSigned,
                              int highBit);
void DibMinMax16BitsExcludingRange(const BITMAPINFO* dib, const void* bits, int* min, int* max, int rangeLow,
                                   int rangeHigh, BOOL isSigned, int highBit);
// The range DibMinMax16Bits (no exclusion), DibMinMax16BitsExcluding
// (excludedHigh kNone) or DibMinMax16BitsExcludingRange finds over a frame,
// gathered a row at a time: a decoder adds each row as it writes it, while the
// row is still in the cache, instead of a second pass over the frame.
class Dib16RangeRows {
public:
    static constexpr int kNone = INT_MIN;
    Dib16RangeRows(BOOL isSigned, int highBit, int excludedLow = kNone, int excludedHigh = kNone);
    void Add(const void* row, int count);
    // The start values of the whole-frame searches when no sample counted.
    void Get(int* min, int* max) const;
    int Rows() const { return rows_; }

private:
    bool isSigned_;
    int shift_;
    int mode_ = 0;                // 0 every sample, 1 one pattern left out, 2 a range of values left out
    int exLow_ = 0, exHigh_ = 0;  // mode 2: the range clamped to the samples' values
    uint16_t exWord_ = 0;         // mode 1
    int rows_ = 0;
    int tailLo_, tailHi_;  // samples taken one at a time
    alignas(32) int16_t lanesLo_[16], lanesHi_[16];
};

void DibNormalize16(const BITMAPINFO* dib, void* bits, int bitsStored, int highBit, BOOL isSigned);
void DibNormalize16KeepBits(const BITMAPINFO* dib, void* bits, int bitsStored, int highBit, BOOL isSigned, WORD mask);
// count 16-bit samples of src normalised as DibNormalize16KeepBits does into dst
// (src itself, or a row that does not overlap it); parameters it refuses copy them.
void DibNormalize16Row(void* dst, const void* src, int count, int bitsStored, int highBit, BOOL isSigned, WORD mask);
// Rows of width 16-bit samples, stride bytes apart, turned upside down and
// normalised as DibNormalize16KeepBits does, in one pass (bytes past width
// samples move with their rows; parameters it refuses leave a plain turn).
void DibFlipNormalize16KeepBits(void* bits, int width, int height, ptrdiff_t stride, int bitsStored, int highBit,
                                BOOL isSigned, WORD mask);

// Two images.
void DibAverageInto(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                    BOOL isSigned);
void DibDifference(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* a, const void* aBits, const BITMAPINFO* b,
                   const void* bBits, const RECT* roi, BOOL isSigned);
