// Histograms of a region of interest, sums and standard deviations under lists
// of scanline runs, and contrast-limited adaptive histogram equalisation.
#pragma once

#include "platform/win32/wintypes.h"

// Histograms (ROI null = whole image); the counters are zeroed first.
void DibHistogram8(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD counts[256]);
// n bins over [lo, hi] (n = 0 means 256); samples outside are not counted.
void DibHistogram16(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD* counts, int n, int lo, int hi,
                    BOOL isSigned);
// Red in 0..255, green in 256..511, blue in 512..767.
void DibHistogramRgb(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD counts[768]);
void DibHistogram(const BITMAPINFO* info, const void* bits, const RECT* roi, DWORD* counts);

// Scanline runs: runCount triples {x, y, length} (row y from the top), moved by
// (dx, dy) and clipped to the image. 8/16-bit values; 24/32-bit luminance.
// Return the pixel count.
int DibScanlinesSum(const BITMAPINFO* info, const void* bits, BOOL isSigned, const LONG* runs, int runCount, int dx,
                    int dy, double* sum);
// Population standard deviation; 0 when nothing counts or the sum is exactly 0.
int DibScanlinesStdDev(const BITMAPINFO* info, const void* bits, BOOL isSigned, const LONG* runs, int runCount, int dx,
                       int dy, double* sum, double* deviation);

// Adaptive equalisation (8 x 8 regions, 128 bins, clip limit 2.0): 0 on success,
// -9 for a source of the wrong depth, else the Clahe code.
int DibEqualizeAdaptive8(const BITMAPINFO* src, const void* srcBits, BITMAPINFO* dst, void* dstBits);
int DibEqualizeAdaptive16(const BITMAPINFO* src, const void* srcBits, BITMAPINFO* dst, void* dstBits, int min, int max);

// Codes: -1 regionsX > 16, -2 regionsY > 16, -3 width not a multiple of regionsX
// (Clahe16), -4 height not a multiple of regionsY (Clahe16), -6 min not below max,
// -7 regions below 2, -8 no memory. Clahe8 walks 8-bit DIB rows (4-byte stride)
// in memory order; Clahe16 rows of width samples. Samples outside [min, max] are
// taken as the nearer limit. Clahe16 reads samples unsigned when max > 32767.
int Clahe8(BYTE* dst, const BYTE* src, int width, int height, int min, int max, int regionsX, int regionsY, int bins,
           float clipLimit);
int Clahe16(WORD* dst, const WORD* src, int width, int height, int min, int max, int regionsX, int regionsY, int bins,
            float clipLimit);
