/*
 * Changes the pixels of a CDrawImage: resampling, filters, inversion, fills, maximum projection,
 * cropping, turning, drawing a bitmap in and converting the depth. Operations that need a new
 * buffer build it from the old pixels and swap it in once it is complete, so a failure before that
 * leaves the old pixels in place. Fills, projection and drawing write into the stored pixels and
 * then call InvalidateDisplay. Where the data set must follow a change of values, it is updated
 * before the swap, because the swap may set up the display from it.
 */
#include "kivra/image/CDrawImageOperations.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/imagefile/SaveImageAsDicom.h"
#include "kivra/pixels/C2PassScale.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibFilter.h"
#include "kivra/pixels/DibHistogram.h"
#include "kivra/pixels/DibLut.h"
#include "kivra/pixels/DibQuantize.h"
#include "kivra/pixels/CGenericFilter.h"
#include "kivra/pixels/DibTransform.h"
#include "kivra/pixels/GeometryHelpers.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/windows.h"

namespace {

constexpr int kUnsharpMask = 16;

bool HasImage(const CDrawImage& image) { return image.GetHandle() != 0 && image.GetBits() != nullptr; }

// 8-bit gray or deeper: what the neighbourhood filters work on.
bool Filterable(const CDrawImage& image, int minimumBits) {
    // An 8-bit image must be gray, because its bytes are otherwise palette indices and a weighted
    // sum of indices is no colour. Deeper images pass on depth alone.
    int b = image.BitsPerPixel();
    return HasImage(image) && ((b == 8 && image.IsGray()) || b >= minimumBits);
}

// An output section of the stored format holding the pixels outside the ROI.
bool MakeOutput(CDrawImage& image, CDibSectionLite& out, RECT* roi) {
    // The section starts without the image's pixels, and only those outside the ROI are copied.
    // The caller must therefore write the whole ROI, or that part of the result is undefined for
    // its purposes.
    if (!out.CreateFromDib(image.GetInfo(), nullptr) || !out.GetBits()) return false;
    *roi = image.GetRoi();
    DibCopyOutsideRect(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), roi);
    return true;
}

// The image takes the pixels from out, and a null list is passed because no new data set comes
// with them. Pass resetRoi when the size changes, and setupDisplay when the old window no longer
// suits the values. Changes to the data set belong before this call, so that the set-up sees them.
void Replace(CDrawImage& image, CDibSectionLite& out, bool resetRoi, bool setupDisplay, bool derived) {
    image.SetImageFromSection(out, resetRoi, setupDisplay, nullptr);
    if (derived) MarkImageTypeDerived(image.GetAttributeList());
}

// Both ends are zeroed first, so they hold defined values even if the query writes nothing.
void Range(CDrawImage& image, int* lo, int* hi) {
    *lo = 0;
    *hi = 0;
    image.GetPixelValueRange(lo, hi);
}

// A default stream writes six significant digits, so 1/3 becomes 0.333333. That keeps the text
// within the 16 characters DICOM allows a decimal string.
std::string DefaultDouble(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

bool DrawImageResample(CDrawImage& image, int width, int height, bool keepAspect, int filter) {
    if (!HasImage(image) || image.Width() == 0 || image.Height() == 0) return true;
    // Replaces the wanted size with the final one, so width and height from here on may differ
    // from the arguments when the aspect ratio is kept.
    ResampleTargetSize(&width, &height, image.Width(), image.Height(), keepAspect);
    HBITMAP section =
        DibResampleImage(image.GetInfo(), image.GetBits(), width, height, filter, image.IsGray(), image.IsSigned());
    if (!section) return false;
    // The section owns the bitmap from here on, so no later exit has to delete it.
    CDibSectionLite out(section, true);
    Replace(image, out, true, false, true);
    return true;
}

// Unlike DrawImageResample, the size goes to the scaler as given, and forceSize travels with it;
// no target size is worked out here.
bool DrawImageResampleExt(CDrawImage& image, int width, int height, bool forceSize) {
    if (!HasImage(image) || image.Width() == 0 || image.Height() == 0) return true;
    HBITMAP section = DibResample(image.GetInfo(), image.GetBits(), width, height, forceSize);
    if (!section) return false;
    CDibSectionLite out(section, true);
    Replace(image, out, true, false, true);
    return true;
}

bool DrawImageFilter33(CDrawImage& image, const int c[9], int multiplier, int divisor, int offset, bool tableMethod) {
    if (!c || !Filterable(image, 9)) return false;
    int lo, hi;
    // lo and hi are set for 16-bit images only, and only the 16-bit branch below reads them. Keep
    // the two conditions the same.
    if (image.BitsPerPixel() == 16) Range(image, &lo, &hi);
    // The result needs a buffer of its own: each output pixel is computed from neighbours that
    // must still hold their old values.
    CDibSectionLite out;
    RECT roi;
    if (!MakeOutput(image, out, &roi)) return false;
    if (image.BitsPerPixel() == 16)
        Filter33Apply16(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, c, multiplier, divisor,
                        offset, image.IsSigned(), lo, hi);
    else if (tableMethod)
        Filter33Table8(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, c, multiplier, divisor,
                       offset);
    else
        Filter33Direct8(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, c, multiplier, divisor,
                        offset);
    // The weights' sum over the divisor is the gain on a flat area. Nine weights of 1 with divisor
    // 9 keep the level and so the window; an edge kernel that sums to 0 with divisor 1 does not,
    // and the display is set up again.
    long long sum = 0;  // nine weights of any size
    for (int i = 0; i < 9; ++i) sum += c[i];
    // A kernel that changes the overall level calls for a new window.
    Replace(image, out, false, sum != divisor || multiplier != 1, true);
    return true;
}

bool DrawImageFilterSharpen(CDrawImage& image, int filter, int amount) {
    if (!Filterable(image, 9)) return false;
    int lo, hi;
    if (image.BitsPerPixel() == 16) Range(image, &lo, &hi);
    CDibSectionLite out;
    RECT roi;
    if (!MakeOutput(image, out, &roi)) return false;
    // Only the unsharp mask is handled here. Its 16-bit form also needs the sign and the stored
    // range, while the other form serves 8-bit gray and colour.
    if (filter == kUnsharpMask && image.BitsPerPixel() == 16)
        SharpenApply16(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, amount, image.IsSigned(),
                       lo, hi);
    else if (filter == kUnsharpMask)
        SharpenApply8(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, amount);
    else  // the ROI too, so that an unknown filter leaves the pixels as they were
        DibCopyRect(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi);
    Replace(image, out, false, false, true);
    return true;
}

bool DrawImageFilter(CDrawImage& image, int filter) {
    // The table entry supplies both pixel routines and a flag. A filter number without an entry
    // ends the call before anything is allocated.
    const FilterTableEntry* entry = FindFilter(filter);
    if (!entry || !Filterable(image, 16)) return false;
    int lo, hi;
    if (image.BitsPerPixel() == 16) Range(image, &lo, &hi);
    CDibSectionLite out;
    RECT roi;
    if (!MakeOutput(image, out, &roi)) return false;
    if (image.BitsPerPixel() == 16)
        entry->apply16(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, image.IsSigned(), lo, hi);
    else entry->apply8(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi);
    // A nonzero flag in the table entry asks for a new display set-up; the other filters keep the
    // current window.
    Replace(image, out, false, entry->flag != 0, true);
    return true;
}

// Takes one of three ways: 16-bit samples are inverted within the stored range, palette images
// through their colour table, and other images through their pixels.
bool DrawImageNegative(CDrawImage& image) {
    if (!HasImage(image)) return false;
    int lo, hi;
    if (image.BitsPerPixel() == 16) Range(image, &lo, &hi);
    CDibSectionLite out;
    RECT roi;
    if (!MakeOutput(image, out, &roi)) return false;
    if (image.BitsPerPixel() == 16) {
        // Padding marks pixels that are not part of the picture, so they are kept out of the
        // inversion. With no upper limit set, the padding is the single value PaddingLow, and the
        // excluded range runs from that value to itself.
        if (image.PaddingLow() != CDrawImage::kNone) {
            int high = image.PaddingHigh() != CDrawImage::kNone ? image.PaddingHigh() : image.PaddingLow();
            DibInvert16Excluding(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, lo, hi,
                                 image.PaddingLow(), high, image.IsSigned());
        } else {
            DibInvert16(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi, lo, hi, image.IsSigned());
        }
    } else {
        // A palette image inverts its colour table; its pixels stay.
        if (image.BitsPerPixel() <= 8 && !image.IsGray())
            DibCopyRect(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi);
        DibNegative(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), &roi);
        if (image.BitsPerPixel() <= 8) {
            RGBQUAD table[256];
            // The table is copied out of the header before SetColors gets it, so the call does not
            // read from the header it belongs to. The limit of 256 matches the local array.
            const UINT n = DibColorCount(out.GetInfo());
            std::memcpy(table, DibColorTable(out.GetInfo()), sizeof(RGBQUAD) * (n < 256 ? n : 256));
            out.SetColors(0, n < 256 ? n : 256, table);
        }
    }
    Replace(image, out, false, false, true);
    return true;
}

// Works on the whole image and ignores the ROI, so the output is created empty and no outside
// pixels are copied by MakeOutput. Palette images are refused, since their indices have no
// brightness order.
bool DrawImageHistogramAdaptive(CDrawImage& image) {
    if (!HasImage(image) || image.BitsPerPixel() < 8 || !image.IsGray()) return false;
    CDibSectionLite out;
    if (!out.CreateFromDib(image.GetInfo(), nullptr) || !out.GetBits()) return false;
    int code;
    if (image.BitsPerPixel() == 16) {
        int lo, hi;
        Range(image, &lo, &hi);
        code = DibEqualizeAdaptive16(image.GetInfo(), image.GetBits(), out.GetInfo(), out.GetBits(), lo, hi);
    } else {
        code = DibEqualizeAdaptive8(image.GetInfo(), image.GetBits(), out.GetInfo(), out.GetBits());
    }
    // An image the equaliser refuses is left as it was.
    if (code != 0) return false;
    Replace(image, out, false, false, true);
    return true;
}

// Maps minIn to minOut and maxIn to maxOut over the whole image, then adjusts sign, bit depth and
// rescale in the data set so that the new samples are still read correctly.
bool DrawImageRemapPixelValues(CDrawImage& image, int minIn, int maxIn, int minOut, int maxOut) {
    if (!HasImage(image) || image.BitsPerPixel() != 16) return false;
    int lo, hi;
    Range(image, &lo, &hi);
    if (minIn == 0 && maxIn == 0) {
        minIn = lo;
        maxIn = hi;
    }
    CDibSectionLite out;
    if (!out.CreateFromDib(image.GetInfo(), nullptr) || !out.GetBits()) return false;
    const BOOL wasSigned = image.IsSigned();
    // The samples being read still have the old sign, so wasSigned is passed and not the sign
    // worked out below.
    DibWindow(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), nullptr, minIn, maxIn, minOut, maxOut,
              wasSigned);
    bool isSigned = wasSigned;
    // An output limit above 32767 needs unsigned samples and one below 0 needs signed ones. The
    // negative test comes last and so wins when both hold; with neither, the sign stays as it was.
    if (minOut > 32767 || maxOut > 32767) isSigned = false;
    if (minOut < 0 || maxOut < 0) isSigned = true;
    if (DC3ListofAttributes* ds = image.GetAttributeList()) {
        if (isSigned != bool(wasSigned))
            ds->ReplaceAttribute(new DC3UnsignedShort(dc3tag::PixelRepresentation, uint16_t(isSigned ? 1 : 0)));
        auto bitsFor = [](int v) {
            // Widening to 64 bits before the minus sign matters for the lowest int, whose negative
            // does not fit an int.
            int64_t a = v < 0 ? -int64_t(v) : v;
            return a >= 2 ? int(std::floor(std::log2(double(a)))) + 1 : 1;
        };
        // Counts the bits of the larger magnitude and adds one for a sign. 0 to 4095 gives
        // floor(log2 4095) + 1 = 12; -1024 to 3071 gives 12 + 1 = 13.
        int n = std::max(bitsFor(minOut), bitsFor(maxOut)) + ((minOut < 0 || maxOut < 0) ? 1 : 0);
        if (n < 9) n = 9;
        // BitsStored is raised when the new values need more bits, but not lowered. HighBit goes
        // with it, as the samples start at bit 0.
        if (ds->GetInt(dc3tag::BitsStored, image.BitsPerPixel()) < n) {
            ds->ReplaceAttribute(new DC3UnsignedShort(dc3tag::BitsStored, uint16_t(n)));
            ds->ReplaceAttribute(new DC3UnsignedShort(dc3tag::HighBit, uint16_t(n - 1)));
        }
        // Equal output limits would divide by zero below, so the old rescale then stays.
        if (minOut != maxOut) {
            // New rescale that keeps the modality values of the pixels.
            double s = ds->GetFloat(dc3tag::RescaleSlope, 1.0f);
            double i = ds->GetFloat(dc3tag::RescaleIntercept, 0.0f);
            // l and h are the modality values at the two input ends. With input 0 to 1000, slope
            // 1, intercept -1024 and output 0 to 4000, they are -1024 and -24. The new slope is
            // 1000 / 4000 = 0.25 and the intercept -1024, and sample 4000 still reads as -24.
            double l = minIn * s + i, h = maxIn * s + i;
            double slope = (h - l) / double(maxOut - minOut);
            double intercept = l - minOut * slope;
            ds->ReplaceAttribute(new DC3DecimalString(dc3tag::RescaleSlope, DefaultDouble(slope).c_str()));
            ds->ReplaceAttribute(new DC3DecimalString(dc3tag::RescaleIntercept, DefaultDouble(intercept).c_str()));
        }
    }
    Replace(image, out, false, true, true);
    return true;
}

// A colour as a 32-bit pixel stores it: blue, green, red, unused.
static DWORD StoredWord(DWORD colour) {
    // A COLORREF has red in its lowest byte, the pixel word has blue there: red, 0x000000FF,
    // becomes 0x00FF0000.
    return (DWORD(GetRValue(colour)) << 16) | (DWORD(GetGValue(colour)) << 8) | GetBValue(colour);
}

// Writes into the stored pixels within the ROI. What value means depends on the depth: a colour
// for 8-bit and colour images, the sample itself for 16-bit ones.
bool DrawImageFill(CDrawImage& image, DWORD value) {
    if (!HasImage(image) || image.BitsPerPixel() < 8) return false;
    if (image.BitsPerPixel() == 8) value = DWORD(DibNearestColorIndex(image.GetInfo(), value));
    if (image.GetBitCount() == 32) value = StoredWord(value);
    // The stored range widens to take in the new sample; a set-up from the data set
    // here would drop the host's shutters, masks and the range it relies on.
    if (image.BitsPerPixel() == 16) {
        int lo, hi;
        Range(image, &lo, &hi);
        // The low 16 bits are read with the image's sign, so 0xFFFF counts as -1 in a signed image
        // and as 65535 in an unsigned one.
        const int sample = image.IsSigned() ? int(int16_t(value & 0xFFFF)) : int(value & 0xFFFF);
        image.IncludeInStoredRange(sample);
    }
    RECT roi = image.GetRoi();
    DibFillRect(image.GetInfo(), image.GetBits(), &roi, value);
    // The pixels changed under the same section, so anything prepared for display from the old
    // ones has to be dropped by hand.
    image.InvalidateDisplay();
    return true;
}

bool DrawImageFillMask(CDrawImage& image, DWORD fillValue, DWORD maskValue) {
    if (!HasImage(image) || image.BitsPerPixel() < 8) return false;
    // Both values take the same conversion, so that both are in the form the pixels have. In an
    // 8-bit image two similar colours may end up as the same index.
    if (image.BitsPerPixel() == 8) {
        fillValue = DWORD(DibNearestColorIndex(image.GetInfo(), fillValue));
        maskValue = DWORD(DibNearestColorIndex(image.GetInfo(), maskValue));
    }
    if (image.GetBitCount() == 32) {
        fillValue = StoredWord(fillValue);
        maskValue = StoredWord(maskValue);
    }
    if (image.BitsPerPixel() == 16) {
        // As Fill: the range takes in the new sample, so defaults and the gray bar see it.
        int lo, hi;
        Range(image, &lo, &hi);
        // Only the fill value widens the range, since the mask value is not what gets written.
        image.IncludeInStoredRange(image.IsSigned() ? int(int16_t(fillValue & 0xFFFF)) : int(fillValue & 0xFFFF));
    }
    RECT roi = image.GetRoi();
    DibReplaceValue(image.GetInfo(), image.GetBits(), &roi, fillValue, maskValue);
    image.InvalidateDisplay();
    return true;
}

// Keeps the larger of two samples at each position, so calling it once per slice builds a maximum
// intensity projection in this image. The image must start as a copy of one slice or another
// suitable base.
bool DrawImageAccumulateMip(CDrawImage& image, const BITMAPINFO* info, const void* bits) {
    if (!HasImage(image) || !info || !bits) return true;
    const int b = image.BitsPerPixel();
    DibRows d(image.GetInfo(), image.GetBits()), s(info, bits);
    // The loops below walk both DIBs with one set of coordinates and one sample size, so a
    // difference in depth or size is refused before any pixel is touched.
    if ((b != 8 && b != 16) || s.bitCount != b || s.width != d.width || s.height != d.height) return false;
    const bool isSigned = image.IsSigned();
    int lo = 0, hi = 0;
    if (b == 16) Range(image, &lo, &hi);
    // INT_MIN lies below every 16-bit sample, so it means that none was taken. With 100, 900 here
    // and 300, 200 there, the row becomes 300, 900 and top is 300. The 8-bit loop leaves it alone.
    int top = INT_MIN;  // the largest sample taken from the other image
    for (int y = 0; y < d.height; ++y) {
        BYTE* dr = d.row(y);
        const BYTE* sr = s.row(y);
        if (b == 8) {
            for (int x = 0; x < d.width; ++x)
                if (sr[x] > dr[x]) dr[x] = sr[x];
        } else if (isSigned) {
            auto* dw = reinterpret_cast<int16_t*>(dr);
            auto* sw = reinterpret_cast<const int16_t*>(sr);
            for (int x = 0; x < d.width; ++x)
                if (sw[x] > dw[x]) {
                    dw[x] = sw[x];
                    top = sw[x] > top ? sw[x] : top;
                }
        } else {
            auto* dw = reinterpret_cast<uint16_t*>(dr);
            auto* sw = reinterpret_cast<const uint16_t*>(sr);
            for (int x = 0; x < d.width; ++x)
                if (sw[x] > dw[x]) {
                    dw[x] = sw[x];
                    top = sw[x] > top ? sw[x] : top;
                }
        }
    }
    // The projection's maximum can pass the image's own: the range must follow it.
    if (top != INT_MIN) image.IncludeInStoredRange(top);
    image.InvalidateDisplay();
    return true;
}

bool DrawImageCrop(CDrawImage& image) {
    if (!HasImage(image)) return false;
    RECT roi = image.GetRoi();
    RECT clipped;
    // Limits the ROI to the image, and the crop stops here if that gives no usable rectangle. The
    // limited rectangle also supplies the shift below.
    if (!DibRoi(image.GetInfo(), &clipped, &roi)) return false;
    HGLOBAL dib = DibCropToGlobal(image.GetInfo(), image.GetBits(), &clipped);
    if (!dib) return false;
    image.SetImageFromDib(dib, true, false, nullptr, true);
    // Moves the geometry along with the new origin: after a crop at left 100, top 50, the point
    // (120, 80) becomes (20, 30).
    image.TransformGeometry(1, 1, float(-clipped.left), float(-clipped.top));
    return true;
}

namespace {

// A section of the same format flipped as asked (horizontal first).
bool Flipped(const BITMAPINFO* info, const void* bits, bool horizontal, bool vertical, CDibSectionLite* out) {
    // At least one direction must be asked for, since the branch without horizontal flips
    // vertically unasked. DrawImageFlip turns the empty request away first.
    if (!out->CreateFromDib(info, nullptr) || !out->GetBits()) return false;
    if (horizontal) {
        DibFlipHorizontal(out->GetInfo(), out->GetBits(), info, bits);
        // The second flip reads and writes out, because the first result exists only there.
        if (vertical) DibFlipVertical(out->GetInfo(), out->GetBits(), out->GetInfo(), out->GetBits());
    } else {
        DibFlipVertical(out->GetInfo(), out->GetBits(), info, bits);
    }
    return true;
}

}  // namespace

bool DrawImageFlip(CDrawImage& image, bool horizontal, bool vertical) {
    if (!HasImage(image) || (!horizontal && !vertical)) return false;
    CDibSectionLite out;
    // The main image is flipped first, so that a failure here returns before any overlay plane has
    // changed.
    if (!Flipped(image.GetInfo(), image.GetBits(), horizontal, vertical, &out)) return false;
    for (int i = 0; i < image.OverlayCount(); ++i) {
        CDibSectionLite* plane = image.OverlayPlane(i);
        CDibSectionLite turned;
        if (plane && plane->GetBits() && Flipped(plane->GetInfo(), plane->GetBits(), horizontal, vertical, &turned))
            plane->TakeOver(turned);
    }
    // The size is read before the swap and gives the offsets below. Pixel x goes to w - 1 - x: in
    // a width of 512, column 10 lands in column 501.
    const int w = image.Width(), h = image.Height();
    Replace(image, out, false, false, false);
    image.TransformGeometry(horizontal ? -1.0f : 1.0f, vertical ? -1.0f : 1.0f, horizontal ? float(w - 1) : 0.0f,
                            vertical ? float(h - 1) : 0.0f);
    return true;
}

namespace {

// Angles are floating point, so they are compared with a small tolerance and not for equality.
bool Near(double a, double b) { return std::fabs(a - b) <= 0.0001; }

// A quarter turn of a DIB into a new section of swapped size.
bool Turned(const BITMAPINFO* info, const void* bits, bool clockwise, CDibSectionLite* out) {
    DibRows s(info, bits);
    if (!s) return false;
    // Height and width change places, because a quarter turn makes rows into columns.
    HBITMAP h = DibCreateSectionLike(info, s.height, s.width);
    if (!h) return false;
    out->SetBitmap(h, true);
    return out->GetBits() && DibRotate90(out->GetInfo(), out->GetBits(), info, bits, clockwise ? TRUE : FALSE) != 0;
}

}  // namespace

// Quarter and half turns move whole pixels and take the overlays and the geometry with them. Other
// angles go to DibRotate, which gets the background colour as well.
bool DrawImageRotate(CDrawImage& image, double angle, COLORREF background) {
    if (!HasImage(image)) return false;
    if (std::fabs(angle) <= 0.0001) return true;
    if (Near(std::fabs(angle), 90) || Near(std::fabs(angle), 270)) {
        // Positive angles turn counterclockwise, so 270 and -90 are the same clockwise quarter
        // turn.
        const bool clockwise = Near(angle, 270) || Near(angle, -90);
        CDibSectionLite out;
        if (!Turned(image.GetInfo(), image.GetBits(), clockwise, &out)) return false;
        for (int i = 0; i < image.OverlayCount(); ++i) {
            CDibSectionLite* plane = image.OverlayPlane(i);
            CDibSectionLite turned;
            if (plane && plane->GetBits() && Turned(plane->GetInfo(), plane->GetBits(), clockwise, &turned))
                plane->TakeOver(turned);
        }
        // Must be read before Replace, after which the image reports the swapped size.
        const float W = float(image.Width()), H = float(image.Height());
        Replace(image, out, true, false, true);
        // m: x' = m0 x + m1 y + m4, y' = m2 x + m3 y + m5.
        const float cw[6] = {0, -1, 1, 0, H - 1, 0};
        const float ccw[6] = {0, 1, -1, 0, 0, W - 1};
        image.ApplyTransform(clockwise ? cw : ccw);
        return true;
    }
    // A half turn equals a flip in both directions, and DrawImageFlip already deals with overlays
    // and geometry.
    if (Near(std::fabs(angle), 180)) return DrawImageFlip(image, true, true);
    const float radians = float(angle * 3.14159265359 / 180.0);
    HGLOBAL dib = DibRotate(image.GetInfo(), image.GetBits(), radians, background);
    if (!dib) return false;
    image.SetImageFromDib(dib, true, false, nullptr, true);
    return true;
}

namespace {

// Copies src into dst through memory device contexts (palettes realised), so
// that GDI converts between depths; with stretch, (x, y, w, h) of src into
// (dx, dy, dw, dh) of dst.
bool Blit(const CDibSectionLite& dst, int dx, int dy, int dw, int dh, const CDibSectionLite& src, int x, int y, int w,
          int h) {
    const OwnedDC dstDC(CreateCompatibleDC(0)), srcDC(CreateCompatibleDC(0));
    if (!dstDC || !srcDC) return false;
    const HDC dd = dstDC.Get(), sd = srcDC.Get();
    // The previous objects are kept because they have to go back before the contexts are deleted.
    // A bitmap can be selected into one context at a time and cannot be deleted while selected.
    HGDIOBJ oldD = SelectObject(dd, dst.GetHandle());
    HGDIOBJ oldS = SelectObject(sd, src.GetHandle());
    HPALETTE oldPd = 0, oldPs = 0;
    if (dst.GetPalette()) {
        oldPd = SelectPalette(dd, dst.GetPalette(), FALSE);
        RealizePalette(dd);
    }
    if (src.GetPalette()) {
        oldPs = SelectPalette(sd, src.GetPalette(), FALSE);
        RealizePalette(sd);
    }
    // COLORONCOLOR drops surplus lines when shrinking; the default mode would combine them bit by
    // bit, which spoils colours.
    SetStretchBltMode(dd, COLORONCOLOR);
    SetStretchBltMode(sd, COLORONCOLOR);
    BOOL ok = (dw == w && dh == h) ? BitBlt(dd, dx, dy, dw, dh, sd, x, y, SRCCOPY)
                                   : StretchBlt(dd, dx, dy, dw, dh, sd, x, y, w, h, SRCCOPY);
    if (oldPd) SelectPalette(dd, oldPd, FALSE);
    if (oldPs) SelectPalette(sd, oldPs, FALSE);
    SelectObject(dd, oldD);
    SelectObject(sd, oldS);
    return ok != FALSE;
}

// A missing data set is accepted, so callers need not check for one. The new attribute is handed
// to the list and not deleted here.
void SetPhotometric(DC3ListofAttributes* ds, const char* text) {
    if (ds) ds->ReplaceAttribute(new DC3CodeString(dc3tag::PhotometricInterpretation, text));
}

// Rescale for values mapped from [lo, hi] onto [outLo, outHi]: modality values kept.
void AdjustRescale(DC3ListofAttributes* ds, int lo, int hi, int outLo, int outHi) {
    // Equal output limits leave no slope to compute. Reversed limits are fine: 0 to 1000 mapped
    // onto 247 to 8 with slope 1 and intercept 0 gives slope -4.1841 and intercept 1033.47, so
    // sample 8 still reads as 1000.
    if (!ds || outLo == outHi) return;
    double s = ds->GetFloat(dc3tag::RescaleSlope, 1.0f);
    double i = ds->GetFloat(dc3tag::RescaleIntercept, 0.0f);
    double l = lo * s + i, h = hi * s + i;
    double slope = (h - l) / double(outHi - outLo);
    double intercept = l - outLo * slope;
    ds->ReplaceAttribute(new DC3DecimalString(dc3tag::RescaleSlope, DefaultDouble(slope).c_str()));
    ds->ReplaceAttribute(new DC3DecimalString(dc3tag::RescaleIntercept, DefaultDouble(intercept).c_str()));
}

void SetPixelRepresentation(DC3ListofAttributes* ds, bool isSigned) {
    if (ds) ds->ReplaceAttribute(new DC3UnsignedShort(dc3tag::PixelRepresentation, uint16_t(isSigned ? 1 : 0)));
}

}  // namespace

// Draws the source rectangle (xs, ys, ws, hs) of bitmap into the rectangle (xd, yd, wd, hd) of the
// image. GDI does a plain copy or stretch; smooth scaling first makes a bilinear version of the
// visible part and then copies that.
bool DrawImageRenderFrom(CDrawImage& image, HBITMAP bitmap, int xs, int ys, int ws, int hs, int xd, int yd, int wd,
                         int hd, bool smooth) {
    if (!HasImage(image) || !bitmap) return false;
    BITMAP bm{};
    if (GetObject(bitmap, sizeof(bm), &bm) == 0) return false;
    // The caller keeps the bitmap: false means that the section does not own it.
    CDibSectionLite source(bitmap, false);
    if (!source.GetHandle()) return false;
    // A top-down bitmap can report a negative height, so its size is taken without the sign.
    const LONG sw = source.GetWidth(), sh = std::abs(source.GetHeight());
    RECT clip{xs, ys, xs + ws, ys + hs};
    if (clip.left < 0) clip.left = 0;
    if (clip.top < 0) clip.top = 0;
    if (clip.right > sw) clip.right = sw;
    if (clip.bottom > sh) clip.bottom = sh;
    // Nothing to draw counts as success. Refusing ws and hs of 0 or less here also protects the
    // divisions below.
    if (clip.left >= clip.right || clip.top >= clip.bottom || ws <= 0 || hs <= 0) return true;
    bool ok = true;
    if (smooth && (ws != wd || hs != hd)) {
        const int b = image.BitsPerPixel();
        if ((b != 8 && b != 24 && b != 32) || !source.GetBits()) return false;
        const int cw = clip.right - clip.left, ch = clip.bottom - clip.top;
        CDibSectionLite part;
        const CDibSectionLite* from = &source;
        // The scaler works on a whole DIB, so a source rectangle that covers less than the bitmap
        // is cut out first.
        if (cw < sw || ch < sh) {
            if (!part.Create(cw, ch, source.GetBitCount()) || !part.GetBits()) return false;
            part.SetColorTableFrom(source.GetInfo());
            DibPasteRect(part.GetInfo(), part.GetBits(), 0, 0, source.GetInfo(), source.GetBits(), &clip);
            from = &part;
        }
        // Clipping the source shifts and shrinks the target in proportion. With xs = -50, ws =
        // 200, wd = 100 and xd = 0, clip.left is 0 and x = 100 * 50 / 200 = 25; if 150 columns
        // remain, w = 75. The 64-bit products avoid overflow.
        const int x = xd + int(int64_t(wd) * (clip.left - xs) / ws);
        const int y = yd + int(int64_t(clip.top - ys) * hd / hs);
        const int w = int(int64_t(wd) * cw / ws), h = int(int64_t(hd) * ch / hs);
        // A visible part that shrinks to less than one pixel is skipped, as no section of zero
        // size can be made.
        if (w <= 0 || h <= 0) return true;
        CDibSectionLite scaled;
        if (!scaled.Create(w, h, source.GetBitCount()) || !scaled.GetBits()) return false;
        scaled.SetColorTableFrom(image.GetInfo());
        CBilinearFilter filter;
        if (!DibScaleTwoPass(from->GetInfo(), from->GetBits(), scaled.GetInfo(), scaled.GetBits(), &filter, FALSE))
            return false;
        ok = Blit(image, x, y, w, h, scaled, 0, 0, w, h);
    } else {
        ok = Blit(image, xd, yd, wd, hd, source, xs, ys, ws, hs);
    }
    image.InvalidateDisplay();
    return ok;
}

// Picks one way by source depth, target depth and toGray. The tests run from special to general
// and each branch returns, so the later ones rely on what the earlier ones have taken; changing
// their order changes the result.
bool DrawImageConvert(CDrawImage& image, int bitCount, bool toGray) {
    if (!HasImage(image)) return false;
    const int b = image.BitsPerPixel();
    const bool gray = image.IsGray();
    const bool mono1 = image.IsMonochrome1();
    DC3ListofAttributes* ds = image.GetAttributeList();
    const int W = image.Width(), H = image.Height();
    if (bitCount == b && b <= 8 && !gray && !toGray) return true;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return false;

    // Colour to a median-cut palette.
    if ((b == 24 || b == 32) && bitCount == 8 && !toGray) {
        // Runs before the common output is created, because the quantiser makes its own bitmap
        // together with the palette.
        HBITMAP q = QuantizeDib(image.GetInfo(), image.GetBits(), TRUE);
        if (!q) return false;
        CDibSectionLite out(q, true);
        // Set before Replace, whose display set-up should find the new interpretation.
        SetPhotometric(ds, "PALETTE COLOR");
        Replace(image, out, false, true, true);
        return true;
    }

    CDibSectionLite out(W, H, UINT(bitCount));
    if (!out.GetBits()) return false;
    int lo = 0, hi = 0;
    // The current window as stored sample values; it is the input range for the windowing steps
    // below.
    image.GetStoredRangeFromWindow(&lo, &hi);

    if ((b >= 16 && (bitCount == 24 || bitCount == 32) && (toGray || b != bitCount))) {
        if (b == 16) {
            // Gray samples are no RGB 5-5-5 pixels: the window makes them 8-bit gray
            // first, which GDI then widens.
            CDibSectionLite gray8(W, H, 8);
            if (!gray8.GetBits()) return false;
            // MONOCHROME1 swaps the output ends, so lo becomes 255 and hi 0. The brightness is
            // then right in an RGB image, which has no inverted form.
            DibWindow(gray8.GetInfo(), gray8.GetBits(), image.GetInfo(), image.GetBits(), nullptr, lo, hi,
                      mono1 ? 255 : 0, mono1 ? 0 : 255, image.IsSigned());
            if (!Blit(out, 0, 0, W, H, gray8, 0, 0, W, H)) return false;
            SetPhotometric(ds, "RGB");
        } else if (toGray) {
            DibGrayscaleRgb(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits());
        } else if (!Blit(out, 0, 0, W, H, image, 0, 0, W, H)) {
            return false;
        }
        Replace(image, out, false, true, true);
        return true;
    }

    if ((b == 16 && bitCount == 8 && toGray) || (b == bitCount && toGray && !(b == 8 && !gray))) {
        // Colour sources were dealt with above, so what gets here is 16-bit data, or 8-bit gray
        // kept at 8 bits.
        const bool toSixteen = b == 16 && bitCount == 16;
        int outLo = 0, outHi = 255, from = lo, to = hi;
        if (toSixteen) {
            int sMin = 0, sMax = 0;
            image.GetPixelValueRange(&sMin, &sMax);
            from = sMin;
            to = sMax;
            const double c = image.GetWindowCenter(), w = image.GetWindowWidth();
            // For 16 to 16 bits the whole stored range is mapped onto the window's limits: center
            // 40 and width 400 give -160 to 240.
            outLo = ToLong(c - w / 2);  // a client's window may lie beyond any sample
            outHi = ToLong(c + w / 2);
        }
        if (mono1) std::swap(outLo, outHi);
        DibWindow(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), nullptr, from, to, outLo, outHi,
                  image.IsSigned());
        // Only the 16-bit result can hold negative samples, and one limit below 0 makes it signed,
        // as with -160 to 240.
        const bool isSigned = toSixteen && (outLo < 0 || outHi < 0);
        SetPixelRepresentation(ds, isSigned);
        if (mono1 && gray) SetPhotometric(ds, "MONOCHROME2");
        if (b == 16 && bitCount == 8) AdjustRescale(ds, lo, hi, 0, 255);
        Replace(image, out, false, true, true);
        return true;
    }

    if ((b != bitCount && !(b == 16 && bitCount == 8)) || (toGray && b == 8 && !gray)) {
        // Handles the depth changes that need no window, and palette images turned to gray. The
        // converter reports success as 1.
        if (DibConvertBitCount(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), bitCount) != 1)
            return false;
        Replace(image, out, false, true, true);
        return true;
    }

    // The same depth, or 16 to 8 bits: the window onto the output range.
    int outLo = 0, outHi = 255;
    if (bitCount == 8) {
        // Without toGray, the 8-bit result uses the fixed gray palette and the window lands on 8
        // to 247, which leaves the entries at both ends free.
        out.SetStaticGrayPalette();
        outLo = 8;
        outHi = 247;
    }
    // For MONOCHROME1 the limits change places, so the result can be labelled MONOCHROME2.
    const int a = mono1 ? outHi : outLo, z = mono1 ? outLo : outHi;
    DibWindow(out.GetInfo(), out.GetBits(), image.GetInfo(), image.GetBits(), nullptr, lo, hi, a, z, image.IsSigned());
    if (mono1) SetPhotometric(ds, "MONOCHROME2");
    // Gets the swapped limits too, so an inverted image receives a negative slope and keeps its
    // modality values.
    if (b == 16 && bitCount == 8 && gray) AdjustRescale(ds, lo, hi, a, z);
    Replace(image, out, false, true, true);
    return true;
}
