// Colour quantiser: 24- and 32-bit images to 8-bit palette images, with a
// median-cut palette (5 bits per channel histogram) or the fixed 6 x 7 x 6
// colour cube, and Floyd-Steinberg error diffusion in serpentine order.
#pragma once

#include "platform/win32/wintypes.h"

// An 8-bit DIB section of the source's size with a 256-entry colour table;
// null for other bit counts or when memory or the section cannot be had.
HBITMAP QuantizeDib(const BITMAPINFO* src, const void* srcBits, BOOL medianCut);

// The same into a packed DIB in global memory. The source is a packed DIB in
// global memory; with freeSource it is freed after a successful run only.
HGLOBAL QuantizeGlobalDib(HGLOBAL src, BOOL medianCut, BOOL freeSource);

// Level i of a ramp whose last level is d: (i x 255 + d / 2) / d.
int Scale255(int i, int d);
