// 3 x 3 neighbourhood filters: the sixteen fixed filters of FilterConstants,
// adjustable sharpening and the custom kernel. Each reads src and writes the
// ROI of dst (same format and size). 8-bit filters work byte by byte on 8-bit
// gray, 24- and 32-bit images; 16-bit filters on one sample per pixel, signed
// or unsigned, limited to [min, max] as the table says.
#pragma once

#include "platform/win32/wintypes.h"

// Kernels fill count outputs from position 0 of the three rows (above, row,
// below); 8-bit: count bytes, neighbours at +-step; 16-bit: count samples.
using FilterKernel8 = void (*)(const BYTE* above, const BYTE* row, const BYTE* below, BYTE* out, int count, int step);
using FilterKernel16 = void (*)(const BYTE* above, const BYTE* row, const BYTE* below, BYTE* out, int count,
                                BOOL isSigned, int min, int max);

void FilterApply8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                  FilterKernel8 kernel);
void FilterApply16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                   FilterKernel16 kernel, BOOL isSigned, int min, int max);

using FilterFunc8 = void (*)(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits,
                             const RECT* roi);
using FilterFunc16 = void (*)(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits,
                              const RECT* roi, BOOL isSigned, int min, int max);

// One row of the filter table; flag 1 marks the edge detectors.
struct FilterTableEntry {
    int id;  // FilterConstants value
    FilterFunc8 apply8;
    FilterFunc16 apply16;
    int flag;
};

// The table entry for a FilterConstants id, or null (16 and 17 are not in it).
const FilterTableEntry* FindFilter(int id);

// Adjustable sharpening (amount >= 0; 0 copies the ROI).
void SharpenApply8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                   int amount);
void SharpenApply16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                    int amount, BOOL isSigned, int min, int max);

// Custom kernel: c[0..8] in reading order (NW, N, NE, W, C, E, SW, S, SE);
// value = multiplier x sum, / divisor (0 is taken as 1), + offset, limited.
void Filter33Table8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                    const int c[9], int multiplier, int divisor, int offset);
void Filter33Direct8(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                     const int c[9], int multiplier, int divisor, int offset);
void Filter33Apply16(BITMAPINFO* dst, void* dstBits, const BITMAPINFO* src, const void* srcBits, const RECT* roi,
                     const int c[9], int multiplier, int divisor, int offset, BOOL isSigned, int min, int max);
