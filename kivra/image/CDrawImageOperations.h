// Processing operations of the image object: resampling, filters, sharpening,
// negative, equalisation, value remapping, fills, maximum intensity projection,
// crop, flips and rotations. Each works on the stored pixels and then settles
// whether the display is set up again from the data set, whether the ROI is reset,
// and whether the data set is marked derived (Image Type "DERIVED").
// They use the image object's public members only; CDrawImage's members of the
// same names forward to them. Results as the members': true when done.
#pragma once

#include "platform/win32/wintypes.h"

class CDrawImage;

// Two-pass filtered (ResampleConstants) or nearest-neighbour resize. True when done
// or with nothing to do; false when the section cannot be made.
bool DrawImageResample(CDrawImage& image, int width, int height, bool keepAspect, int filter);
// Nearest-neighbour resize of the whole image (letterboxed with forceSize).
bool DrawImageResampleExt(CDrawImage& image, int width, int height, bool forceSize);
// 3 x 3 custom kernel over the ROI; c in reading order.
bool DrawImageFilter33(CDrawImage& image, const int c[9], int multiplier, int divisor, int offset, bool tableMethod);
// FilterConstants 16 (plkUnsharpMask) sharpens by amount; other values only copy.
bool DrawImageFilterSharpen(CDrawImage& image, int filter, int amount);
// One of the fixed FilterConstants filters over the ROI.
bool DrawImageFilter(CDrawImage& image, int filter);
bool DrawImageNegative(CDrawImage& image);
bool DrawImageHistogramAdaptive(CDrawImage& image);
// 16-bit values mapped linearly from [minIn, maxIn] (0, 0: the stored range) onto
// [minOut, maxOut]; rescale, bit depth and pixel representation follow.
bool DrawImageRemapPixelValues(CDrawImage& image, int minIn, int maxIn, int minOut, int maxOut);
// In place over the ROI: value is a COLORREF for 8-bit images, a sample otherwise.
bool DrawImageFill(CDrawImage& image, DWORD value);
bool DrawImageFillMask(CDrawImage& image, DWORD fillValue, DWORD maskValue);
// Every pixel becomes the larger of itself and the given image's (same size and depth).
bool DrawImageAccumulateMip(CDrawImage& image, const BITMAPINFO* info, const void* bits);
bool DrawImageCrop(CDrawImage& image);
bool DrawImageFlip(CDrawImage& image, bool horizontal, bool vertical);
// Degrees, positive counter-clockwise on the screen; any angle other than quarter
// and half turns grows the image to the bounding box, filled with background.
bool DrawImageRotate(CDrawImage& image, double angle, COLORREF background);
// Draws the rectangle (xs, ys, ws, hs) of another bitmap into (xd, yd, wd, hd) of
// the stored image, in place; smooth scales 8-, 24- and 32-bit images bilinearly.
bool DrawImageRenderFrom(CDrawImage& image, HBITMAP bitmap, int xs, int ys, int ws, int hs, int xd, int yd, int wd,
                         int hd, bool smooth);
// To bitCount bits (8, 16, 24, 32), optionally gray: palettes, windows and the
// data set's photometric interpretation, pixel representation and rescale follow.
bool DrawImageConvert(CDrawImage& image, int bitCount, bool toGray);
