// The image object's pixel operations are plain functions on it; these
// members are their names on the object.
#include "kivra/image/CDrawImage.h"
#include "kivra/image/CDrawImageOperations.h"

// An empty image counts as success, so true does not prove that pixels changed.
bool CDrawImage::Resample(int width, int height, bool keepAspect, int filter) {
    return DrawImageResample(*this, width, height, keepAspect, filter);
}

bool CDrawImage::ResampleExt(int width, int height, bool forceSize) {
    return DrawImageResampleExt(*this, width, height, forceSize);
}

// c must point to nine weights; a null pointer is refused.
bool CDrawImage::Filter33(const int c[9], int multiplier, int divisor, int offset, bool tableMethod) {
    return DrawImageFilter33(*this, c, multiplier, divisor, offset, tableMethod);
}

bool CDrawImage::FilterSharpen(int filter, int amount) { return DrawImageFilterSharpen(*this, filter, amount); }

bool CDrawImage::Filter(int filter) { return DrawImageFilter(*this, filter); }

bool CDrawImage::Negative() { return DrawImageNegative(*this); }

bool CDrawImage::HistogramAdaptive() { return DrawImageHistogramAdaptive(*this); }

// Passing 0 for both minIn and maxIn selects the image's whole stored range as input.
bool CDrawImage::RemapPixelValues(int minIn, int maxIn, int minOut, int maxOut) {
    return DrawImageRemapPixelValues(*this, minIn, maxIn, minOut, maxOut);
}

bool CDrawImage::Fill(DWORD value) { return DrawImageFill(*this, value); }

bool CDrawImage::FillMask(DWORD fillValue, DWORD maskValue) { return DrawImageFillMask(*this, fillValue, maskValue); }

// The other DIB must match this image in size and depth. A null info or bits means nothing to add
// and gives true.
bool CDrawImage::AccumulateMip(const BITMAPINFO* info, const void* bits) {
    return DrawImageAccumulateMip(*this, info, bits);
}

bool CDrawImage::Crop() { return DrawImageCrop(*this); }

// Asking for neither direction gives false.
bool CDrawImage::Flip(bool horizontal, bool vertical) { return DrawImageFlip(*this, horizontal, vertical); }

// The angle is in degrees, and positive turns run counterclockwise. The background plays no part
// in quarter and half turns.
bool CDrawImage::Rotate(double angle, COLORREF background) { return DrawImageRotate(*this, angle, background); }
