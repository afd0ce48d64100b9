// The display pipeline: stored range, window defaults and edges, sharpened
// copy, VOI LUT selection and the rebuild of the display image through a
// lookup table (with pseudo-colour, padding, mask, subtraction and shutters).
#include <cmath>
#include <istream>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibFilter.h"
#include "kivra/pixels/DibLut.h"
#include "kivra/pixels/DibQuantize.h"
#include "kivra/image/DrawImageAttributes.h"
#include "kivra/image/ImageAhead.h"
#include "kivra/image/StoredRange.h"
#include "kivra/pixels/LutResources.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/wingdi.h"

using namespace drawimage;

namespace {

// Rectangles of a region in the order GDI gives them.
std::vector<RECT> RegionRects(HRGN region) {
    std::vector<RECT> out;
    // The first call, with no buffer, returns the byte count needed, and the second must return
    // that same count. A failure of either gives an empty list, which ApplyLut takes as nothing to
    // draw for that region.
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER)) return out;
    std::vector<BYTE> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) != size) return out;
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    out.assign(rects, rects + data->rdh.nCount);
    return out;
}

}  // namespace

int CDrawImage::HighBit16() const { return StoredHighBit(attributes_); }

// The image's "no padding" and the coding's are one value: Coding copies it across.
static_assert(CDrawImage::kNone == StoredCoding::kNone);

// The result also serves as the key of a found range: GetPixelValueRange takes over the decode's
// range only if signedness, high bit and both padding ends are the same, since each of these can
// change which values count.
StoredCoding CDrawImage::Coding() const {
    StoredCoding c;
    c.isSigned = isSigned_;
    c.highBit = HighBit16();
    c.paddingLow = paddingLow_;
    c.paddingHigh = paddingHigh_;
    return c;
}

// Both depths must be 16: the one declared for the image and the one of the bitmap in memory,
// since the scan reads the bitmap's own pixels.
bool CDrawImage::FindsRange16() const { return bitsPerPixel_ == 16 && GetHandle() && GetBitCount() == 16; }

// The first call on a 16-bit image finds the range and keeps it in storedMin_ and storedMax_, so
// later calls cost nothing. Other images without a stored range answer 0..255, and that answer is
// not kept. Either pointer may be null.
void CDrawImage::GetPixelValueRange(int* outMin, int* outMax) {
    int lo = 0, hi = 255;
    if (storedMin_ != kNone) {
        lo = storedMin_;
        hi = storedMax_;
    } else if (FindsRange16()) {
        const StoredCoding coding = Coding();
        // Found by the decode when it read the pixels as the image does.
        if (foundRange_ && foundRange_->coding == coding) {
            lo = foundRange_->low;
            hi = foundRange_->high;
        } else {
            FindStoredRange(GetInfo(), GetBits(), coding, &lo, &hi);
        }
        storedMin_ = lo;
        storedMax_ = hi;
        rangeHandable_ = true;
        // The coding is kept beside the range because the range holds only for pixels read in that
        // way.
        rangeCoding_ = coding;
    }
    if (outMin) *outMin = lo;
    if (outMax) *outMax = hi;
}

// A modality table takes precedence over slope and intercept. With slope 2 and intercept -1000,
// stored 500 gives 0; without a table or rescale the stored value comes back unchanged.
float CDrawImage::ModalityValue(int v) const {
    if (!modalityLut_.Empty()) {
        // The subtraction is done in 64 bits so that it cannot overflow. Values outside the table
        // take its nearest end: with firstMapped 100 and 50 entries, 20 gives k = -80 and so entry
        // 0, and 400 gives entry 49.
        long long k = (long long)v - modalityLut_.firstMapped;
        k = k < 0 ? 0 : k >= modalityLut_.count ? modalityLut_.count - 1 : k;
        return float(modalityLut_.entries[size_t(k)]);
    }
    return applyRescale_ ? float(v) * rescaleSlope_ + rescaleIntercept_ : float(v);
}

void CDrawImage::ModalityRange(int sMin, int sMax, float* lo, float* hi) const {
    *lo = *hi = ModalityValue(sMin);
    // A linear rescale has its extremes at the two ends of the range, in swapped order when the
    // slope is negative, so two values are enough.
    if (modalityLut_.Empty()) {
        const float b = ModalityValue(sMax);
        *lo = b < *lo ? b : *lo;
        *hi = b > *hi ? b : *hi;
        return;
    }
    // Table entries may rise and fall in any order, so the extremes can lie anywhere and each
    // stored value has to be looked up.
    for (int v = sMin + 1; v <= sMax; ++v) {
        const float m = ModalityValue(v);
        *lo = m < *lo ? m : *lo;
        *hi = m > *hi ? m : *hi;
    }
}

// The window spans the whole range. For stored 0..4095 with slope 1 and intercept -1024, the ends
// are -1024 and 3072, which gives width 4096 and center 2048 - 1024 = 1024. A center that is not
// zero is kept, so one that came without a width survives.
void CDrawImage::DefaultWindowFromRange(float* width, float* center) {
    int lo = 0, hi = 0;
    GetPixelValueRange(&lo, &hi);
    float from = 0, to = 0;
    if (!modalityLut_.Empty()) {
        ModalityRange(lo, hi, &from, &to);
        // The upper end is made exclusive in modality units. Looking up hi + 1 instead, as the
        // rescale branch does, could run off the table and return its last entry again.
        to += 1.0f;
    } else {
        // rescaled(max + 1) - rescaled(min); a negative slope gives the same span.
        const float a = ModalityValue(lo), b = ModalityValue(hi + 1);
        from = a < b ? a : b;
        to = a < b ? b : a;
    }
    *width = to - from;
    // A constant image with a small slope would otherwise give a width near zero, which
    // EnsureWindow could take for a window not yet set.
    if (*width < 1.0f) *width = 1.0f;
    if (*center == 0.0f) *center = std::trunc(*width / 2 + from);  // toward zero, at any rescale
}

// Works in two stages: an inner table takes modality values to output levels under the current
// window, then SetComposed joins it with the modality value of each stored value. The finished
// table is indexed from sMin, like the one stage tables, so ApplyLut needs no special case.
void CDrawImage::FillThroughModalityLut(CLut& lut, int sMin, int sMax, int outStart, int outEnd) {
    float mLo = 0, mHi = 0;
    ModalityRange(sMin, sMax, &mLo, &mHi);
    // Truncated in the same way as the values below, so each of those falls within first..last. A
    // range of 10..250 gives an inner table of 241 entries.
    const int first = int(mLo), last = int(mHi);
    CLut inner(last - first + 1);
    int lo = 0, hi = 0;
    GetStoredRangeFromWindow(&lo, &hi);  // in modality units here
    if (voiLutActive_ && activeVoiLut_ > 0 && !voiLut_.Empty())
        inner.SetTable(voiLut_.entries.data(), voiLut_.count, voiLut_.firstMapped, first, lo, hi, outStart, outEnd);
    else if (lutType_ == 1) inner.SetSigmoid(first, lo, hi, outStart, outEnd, lutParameter_);
    else if (windowWidth > 1.0f) inner.SetRamp(first, lo, hi, outStart, outEnd);
    else inner.SetLinear(first, last, 1.0f, 0.0f, windowCenter, windowWidth, outStart, outEnd);
    std::vector<int> values(size_t(sMax - sMin + 1));
    for (size_t i = 0; i < values.size(); ++i) values[i] = int(ModalityValue(sMin + int(i)));
    lut.SetComposed(inner, first, values);
}

// Width and center both zero mean that no window is set. The data set's default is tried first and
// may also change the table type and its parameter; if the width is still zero, the pixel range
// supplies it. A zero width with a center set skips the first step and keeps that center.
void CDrawImage::EnsureWindow() {
    if (windowWidth == 0.0f && windowCenter == 0.0f)
        GetDefaultWindow(&windowWidth, &windowCenter, &lutType_, &lutParameter_);
    if (windowWidth == 0.0f) DefaultWindowFromRange(&windowWidth, &windowCenter);
}

float CDrawImage::GetWindowWidth() {
    EnsureWindow();
    return windowWidth;
}

float CDrawImage::GetWindowCenter() {
    EnsureWindow();
    return windowCenter;
}

// Turns the window into the stored values at its two edges. It reads the window as it stands, so
// EnsureWindow must have run before. With a modality table the edges stay in modality units, since
// a table has no simple inverse; FillThroughModalityLut relies on this.
void CDrawImage::GetStoredRangeFromWindow(int* outLo, int* outHi) {
    double width = windowWidth, center = windowCenter;
    const bool voi = voiLutActive_ && activeVoiLut_ > 0 && !voiLut_.Empty();
    if (voi) {
        // The window counts in percent of the VOI LUT.
        width = double(voiLut_.count) * windowWidth / 100.0;
        center = voiLut_.firstMapped + double(voiLut_.count) * windowCenter / 100.0;
    }
    // Width 400 and center 40 give 39.5 - 199.5 = -160 and 39.5 + 199.5 = 239, which is 400 whole
    // values with both ends counted.
    double low = (center - 0.5) - (width - 1) / 2;
    double high = (center - 0.5) + (width - 1) / 2;
    // Undoes the rescale: with slope 1 and intercept -1024, the edges -160 and 239 become 864 and
    // 1263. A negative slope leaves low above high. A zero slope cannot be divided by, so the
    // edges then stay as they are.
    if (applyRescale_ && rescaleSlope_ != 0.0f && modalityLut_.Empty()) {
        low = (low - rescaleIntercept_) / rescaleSlope_;
        high = (high - rescaleIntercept_) / rescaleSlope_;
    }
    // Converting a double beyond the int range is undefined, so the value is limited first. What
    // remains is cut toward zero.
    auto clampInt = [](double v) { return v < -2147483647.0 ? -2147483647 : v > 2147483647.0 ? 2147483647 : int(v); };
    if (outLo) *outLo = clampInt(low);
    if (outHi) *outHi = clampInt(high);
}

// Passing kNone asks for the current level again, which makes BuildDisplay's call rebuild a
// sharpened copy that has been dropped. Level 0 turns sharpening off and frees the copy.
void CDrawImage::SetSharpness(int level) {
    if (level == kNone) level = sharpness_;
    if (level == 0) {
        sharpness_ = 0;
        sharpnessOn_ = false;
        if (sharpenedDib_) InvalidateDisplay();
        sharpenedDib_.reset();
        return;
    }
    if (sharpenedDib_ && level == sharpness_) return;
    // The last level's image takes the new one when laid out alike: a slider
    // moving over a large image would make (and fault in) another at each step.
    std::unique_ptr<CDibSectionLite> copy = std::move(sharpenedDib_);
    InvalidateDisplay();
    sharpness_ = level;
    sharpnessOn_ = true;
    // Pixels of palette images are colour indices, and mixing neighbouring indices would give
    // unrelated colours. The level stays set, but with no copy made BuildDisplay goes on using the
    // stored pixels.
    if (!GetHandle() || (bitsPerPixel_ <= 16 && !isGray_)) return;
    const DWORD infoSize = DibInfoSize(GetInfo());
    // The comparison covers the header and the colour table together, so an old copy is reused
    // only when size, depth and colours all match; its pixels are then overwritten.
    if (!copy || !copy->GetHandle() || DibInfoSize(copy->GetInfo()) != infoSize ||
        std::memcmp(copy->GetInfo(), GetInfo(), infoSize) != 0)
        copy = std::make_unique<CDibSectionLite>(GetInfo());
    if (!copy->GetHandle()) return;
    if (GetBitCount() == 16) {
        int lo = 0, hi = 0;
        GetPixelValueRange(&lo, &hi);
        SharpenApply16(copy->GetInfo(), copy->GetBits(), GetInfo(), GetBits(), nullptr, level, isSigned_, lo, hi);
    } else {
        SharpenApply8(copy->GetInfo(), copy->GetBits(), GetInfo(), GetBits(), nullptr, level);
    }
    sharpenedDib_ = std::move(copy);
}

// Tables are numbered from 1 here and from 0 in ReadVoiLut; zero or less selects none. If reading
// fails the table is cleared and the number set to 0, so a failed choice also turns off the table
// used before. Asking again for a loaded table does not read it again.
void CDrawImage::SetActiveVoiLut(int n) {
    const bool wasActive = voiLutActive_;
    const int wasN = activeVoiLut_;
    if (n <= 0) {
        voiLutActive_ = false;
    } else if (n != activeVoiLut_ || voiLut_.Empty()) {
        voiLutActive_ = ReadVoiLut(&voiLut_, n - 1) && voiLut_.count > 0;
    }
    if (voiLutActive_) {
        activeVoiLut_ = n;
    } else {
        activeVoiLut_ = 0;
        voiLut_.Clear();
    }
    // The display is dropped only on a real change, so repeating the same choice costs no rebuild.
    if (wasActive != voiLutActive_ || wasN != activeVoiLut_) InvalidateDisplay();
}

// Reads the first item of the Modality LUT Sequence. The table is cleared at the start, so a data
// set without the sequence, descriptor or data leaves it empty and the rescale applies instead.
void CDrawImage::ReadModalityLut() {
    modalityLut_.Clear();
    auto* seq = dynamic_cast<DC3SequenceOfItems*>(Find(attributes_, 0x0028, 0x3000));
    DC3Item* item = seq ? seq->FirstItem() : nullptr;
    if (!item || !item->dataSet) return;
    DC3Attribute* descriptor = Find(item->dataSet, 0x0028, 0x3002);
    DC3Attribute* data = Find(item->dataSet, 0x0028, 0x3006);
    if (!descriptor || !data) return;
    const char* vr = data->GetVR();
    const bool ow = vr && vr[0] == 'O' && vr[1] == 'W';
    // Table data with VR OW is read through the input stream. The stream is closed again only if
    // it was opened here, so one already in use stays open.
    const bool opened = ow && !inputStream_;
    if (opened) OpenInputStream(true);
    modalityLut_.Read(ow ? inputStream_.get() : nullptr, descriptor, data, isSigned_, false);
    if (opened) CloseInputStream(true);
}

// The index counts from 0. Whatever goes wrong, the table given has already been cleared and false
// is returned, so no entries of an earlier table remain in it.
bool CDrawImage::ReadVoiLut(CLutTable* table, int index) {
    if (!table) return false;
    table->Clear();
    if (!GetHandle() || !attributes_ || index < 0) return false;
    // The current frame's own group is searched first, and the top level of the data set serves as
    // fallback. A frame can therefore carry tables that differ from those of the image as a whole.
    DC3ListofAttributes* group = FindFunctionalGroup(attributes_, dc3tag::FrameVOILUTSequence, uint32_t(currentFrame_));
    auto* seq = dynamic_cast<DC3SequenceOfItems*>(Find(group, 0x0028, 0x3010));
    if (!seq && group != attributes_) seq = dynamic_cast<DC3SequenceOfItems*>(Find(attributes_, 0x0028, 0x3010));
    if (!seq) return false;
    DC3Item* item = seq->FirstItem();
    // An index past the last item ends the walk with a null item, which the next test turns into
    // false.
    for (int i = 0; item && i < index; ++i) item = item->next;
    if (!item || !item->dataSet) return false;
    DC3Attribute* descriptor = Find(item->dataSet, 0x0028, 0x3002);
    DC3Attribute* data = Find(item->dataSet, 0x0028, 0x3006);
    if (!descriptor || !data) return false;
    const char* vr = data->GetVR();
    const bool ow = vr && vr[0] == 'O' && vr[1] == 'W';
    bool opened = false;
    if (ow && !inputStream_) {
        OpenInputStream(true);
        opened = true;
    }
    table->Read(ow ? inputStream_.get() : nullptr, descriptor, data, isSigned_, true);
    if (opened) CloseInputStream(true);
    return !table->Empty();
}

// The spare display image made as new when it has the size and depth asked
// for: zeroed (unless every pixel is about to be written), gray colour table
// and palette, as Create leaves them.
std::unique_ptr<CDibSectionLite> CDrawImage::TakeSpareDisplay(int bits, bool overwritten) {
    // The spare is taken out of its member before it is tested, so one that does not fit is freed
    // on return and the caller creates a new image.
    std::unique_ptr<CDibSectionLite> dib = std::move(spareDisplay_);
    if (!dib || !dib->GetHandle() || !dib->GetBits() || dib->GetWidth() != width_ || dib->GetHeight() != height_ ||
        dib->GetBitCount() != bits || width_ <= 0 || height_ <= 0 || dib->GetInfo()->bmiHeader.biCompression != BI_RGB)
        return nullptr;
    BITMAPINFO* info = dib->GetInfo();
    DibInitHeader(&info->bmiHeader, width_, height_, UINT(bits));
    if (dib->GetBitCount() != bits) return nullptr;
    DibSetGrayColorTable(info);
    if (bits <= 8) {
        dib->SetColors(0, 0, DibColorTable(info));  // the section takes the table back
        dib->CreatePaletteFromColorTable();
    }
    // Clearing a large image takes time, so it is left out when the caller knows that the ramp
    // will write each pixel.
    if (!overwritten) std::memset(dib->GetBits(), 0, size_t(DibImageSize(info)));
    return dib;
}

// True when the stored bitmap can be shown directly. A 16-bit image needs a display image in any
// case, and so does each setting that changes pixels or their order.
bool CDrawImage::NoDisplayNeeded() const {
    const bool voiInUse = voiLutActive_ && activeVoiLut_ > 0 && !voiLut_.Empty();
    const bool shutterShown = showDicomShutter_ && shutterPresent_;
    const bool maskShown = showMasked_ && maskPolygonPresent_;
    const bool subtractionShown = showMaskSubtraction_ && subtractionPresent_;
    // Width 256 and center 128 put the edges at 0 and 255, so 8-bit values would come out
    // unchanged. A window still at zero counts as plain too.
    const bool plainWindow =
        (windowWidth == 256.0f && windowCenter == 128.0f) || (windowWidth == 0.0f && windowCenter == 0.0f);
    return bitsPerPixel_ != 16 && !sharpnessOn_ && !invertedVoi_ && !monochrome1_ && lutType_ == 0 && !voiInUse &&
           !shutterShown && !maskShown && !subtractionShown && plainWindow;
}

// The order of the steps matters: window and sharpening are settled first because both can
// invalidate the display, then the image is created if needed, and only then is the dirty flag
// tested. A clean display is reused at once, shutters included.
void CDrawImage::BuildDisplay(HDC hdc) {
    if (!GetHandle()) return;
    if (windowWidth == 0.0f && windowCenter == 0.0f) {
        // A window put back to its default brings the data set's table type
        // back with it; settled before anything below reads the type, so no
        // display keeps the colour table of the type it had.
        const int type = lutType_;
        const float parameter = lutParameter_;
        EnsureWindow();
        if (type != lutType_ || parameter != lutParameter_) InvalidateDisplay();
    }
    if (bitsPerPixel_ < 8 && !isGray_) {
        InvalidateDisplay();
        return;
    }
    const CDibSectionLite* source = this;
    if (sharpnessOn_) {
        // Recreates the sharpened copy if it is gone and does nothing if it is there. If none can
        // be made, the source stays the stored image.
        SetSharpness(kNone);
        if (sharpenedDib_) source = sharpenedDib_.get();
    }
    if ((bitsPerPixel_ == 24 || bitsPerPixel_ == 32) && hdc && GetDeviceCaps(hdc, BITSPIXEL) <= 8) {
        // Palette screens get a fixed-palette copy at every draw.
        displayDib_.reset();
        HBITMAP q = QuantizeDib(source->GetInfo(), source->GetBits(), FALSE);
        if (q) displayDib_ = std::make_unique<CDibSectionLite>(q, true);
        return;
    }
    if (NoDisplayNeeded()) {
        displayDib_.reset();
        spareDisplay_.reset();  // shown as stored: no display image to keep memory for
        return;
    }
    if (!displayDib_) {
        // Gray 16-bit images are shown in 8 bits and 16-bit palette images in 24; other images
        // keep their depth.
        const int bits = bitsPerPixel_ == 16 ? (isGray_ ? 8 : 24) : bitsPerPixel_;
        std::unique_ptr<CDibSectionLite> dib = TakeSpareDisplay(bits, bits == 8 && WindowRamp16Applies(*source));
        if (!dib) {
            dib = std::make_unique<CDibSectionLite>();
            dib->Create(width_, height_, UINT(bits));
        }
        if (!dib->GetHandle()) return;
        if (lutType_ == 2) {
            // Pseudo-colour replaces only the display's colour table. The pixels remain gray
            // levels from the window, now used as indices into the colours.
            const BYTE* quads = FindLutResource(PseudoColorLutName(int(lutParameter_)));
            if (quads && dib->GetBitCount() == 8) dib->SetColors(0, 256, reinterpret_cast<const RGBQUAD*>(quads));
        }
        displayDib_ = std::move(dib);
        displayDirty_ = true;
    }
    if (!displayDirty_) return;

    bool done = false;
    if (showMaskSubtraction_ && subtractionPresent_ && (bitsPerPixel_ == 8 || bitsPerPixel_ == 16) && isGray_) {
        PrepareSubtractionMask();
        done = BuildSubtractionDisplay();
    }
    // Tried when no subtraction was drawn. It declines whatever a plain ramp cannot show, and the
    // general table below takes over.
    if (!done) done = BuildWindowRamp16(*source);
    if (!done) {
        // Two inversions cancel: an image stored as MONOCHROME1 that the user also inverts comes
        // out in plain order.
        const bool inverted = invertedVoi_ != monochrome1_;
        int sMin = 0, sMax = 0;
        // For 16-bit images this also fills storedMin_ and storedMax_, which ApplyLut reads as the
        // range the table covers. It must therefore come before the table is made.
        GetPixelValueRange(&sMin, &sMax);
        EnsureWindow();
        int lo = 0, hi = 0;
        GetStoredRangeFromWindow(&lo, &hi);

        std::unique_ptr<CLut> lut;
        int first = sMin;
        std::vector<RGBQUAD> grayPalette;
        const int srcBits = source->GetBitCount();
        if (srcBits == 24 || srcBits == 32) {
            lut = std::make_unique<CRGBLut>();
        } else if (srcBits == 16 && !isGray_) {
            const RGBQUAD* pal = paletteLut_.data();
            // Without a full palette the high byte serves as gray: value 0x1234 gives 0x12 in all
            // three channels.
            if (paletteLut_.size() < 65536) {
                grayPalette.resize(65536);
                for (int i = 0; i < 65536; ++i)
                    grayPalette[size_t(i)] = RGBQUAD{BYTE(i >> 8), BYTE(i >> 8), BYTE(i >> 8), 0};
                pal = grayPalette.data();
            }
            lut = std::make_unique<CRGBQuadPtrLut>(pal, 65536);
            lo = 0;
            hi = 255;
            first = 0;  // the byte table maps colour channels 0..255
        } else if (srcBits < 8 || !isGray_) {
            // Palette images, and gray ones below 8 bits, map their colour table.
            lut = std::make_unique<CRGBQuadPtrLut>(DibColorTable(source->GetInfo()),
                                                   int(DibColorCount(source->GetInfo())));
            first = 0;
        } else {
            // One entry for each stored value, with entry 0 standing for sMin: a range of
            // -1024..3071 gives 4096 entries.
            lut = std::make_unique<CLut>(sMax - sMin + 1);
        }
        // Inversion swaps the two output ends, so the same ramp, sigmoid or table code serves both
        // directions.
        const int outStart = inverted ? outputHigh_ : outputLow_;
        const int outEnd = inverted ? outputLow_ : outputHigh_;
        const bool voiInUse = voiLutActive_ && activeVoiLut_ > 0 && !voiLut_.Empty();
        const bool grayTable = (srcBits == 8 || srcBits == 16) && isGray_;
        // Must be tested before the VOI table, because with a modality table the VOI table applies
        // to modality values; the inner table handles that.
        if (grayTable && !modalityLut_.Empty()) FillThroughModalityLut(*lut, sMin, sMax, outStart, outEnd);
        else if (voiInUse)
            lut->SetTable(voiLut_.entries.data(), voiLut_.count, voiLut_.firstMapped, first, lo, hi, outStart, outEnd);
        else if (lutType_ == 1) lut->SetSigmoid(first, lo, hi, outStart, outEnd, lutParameter_);
        else if (windowWidth > 1.0f) lut->SetRamp(first, lo, hi, outStart, outEnd);
        else
            lut->SetLinear(first, sMax, applyRescale_ ? rescaleSlope_ : 1.0f, applyRescale_ ? rescaleIntercept_ : 0.0f,
                           windowCenter, windowWidth, outStart, outEnd);
        if (srcBits > 8 || (isGray_ && srcBits == 8)) ApplyLut(*lut, *source);
        else {
            // For these images the pixels are copied as they are and the window acts on the colour
            // table alone.
            DibCopyRect(displayDib_->GetInfo(), displayDib_->GetBits(), source->GetInfo(), source->GetBits(), nullptr);
            displayDib_->SetColors(0, DibColorCount(source->GetInfo()), static_cast<const RGBQUAD*>(lut->GetTable()));
        }
    }
    // The shutters go over the finished pixels, so they must be applied again after each rebuild;
    // before it they would be overwritten.
    ApplyShutters(hdc);
    displayDirty_ = false;
}

// A 16-bit gray image under a plain window: the ramp is worked out per sample,
// with no stored range, so a bitmap shown again needs no scan for its range.
// The bytes are those of the ramp table over the stored range (values outside
// what the high bit allows still take the output range's ends).
bool CDrawImage::WindowRamp16Applies(const CDibSectionLite& source) {
    const bool voiInUse = voiLutActive_ && activeVoiLut_ > 0 && !voiLut_.Empty();
    // A mask needs a second, darkened pass through a table, which the direct ramp does not offer.
    const bool masked = showMasked_ && maskPolygonPresent_ && maskType_ != 0 && !maskPolygon_.empty();
    const bool subtracted = showMaskSubtraction_ && subtractionPresent_;
    if (source.GetBitCount() != 16 || !isGray_ || !modalityLut_.Empty() || lutType_ != 0 || voiInUse || masked ||
        subtracted)
        return false;
    // A width of 1 or less has no slope to work out and is left to SetLinear. The window is
    // settled only here, after the cheap tests, because finding a default may scan the pixels.
    EnsureWindow();
    return windowWidth > 1.0f;
}

bool CDrawImage::BuildWindowRamp16(const CDibSectionLite& source) {
    if (displayDib_->GetBitCount() != 8 || !WindowRamp16Applies(source)) return false;
    Ramp16To8 ramp;
    GetStoredRangeFromWindow(&ramp.lowEdge, &ramp.highEdge);
    const bool inverted = invertedVoi_ != monochrome1_;
    const int outStart = inverted ? outputHigh_ : outputLow_, outEnd = inverted ? outputLow_ : outputHigh_;
    ramp.outLow = outStart < 0 ? 0 : outStart;  // as CLut::SetRamp passes them
    ramp.outHigh = outEnd > 255 ? 255 : outEnd;
    const int highBit = HighBit16();
    // The limits of what the high bit allows: for high bit 11, -2048..2047 when signed and 0..4095
    // when unsigned.
    ramp.domainLo = isSigned_ ? -(1 << highBit) : 0;
    ramp.domainHi = isSigned_ ? (1 << highBit) - 1 : (1 << (highBit + 1)) - 1;
    ramp.outsideLow = BYTE(outputLow_);
    ramp.outsideHigh = BYTE(outputHigh_);
    // With no upper end given, the padding is the single value paddingLow_.
    if (paddingLow_ != kNone) {
        ramp.excluding = true;
        ramp.exLow = paddingLow_;
        ramp.exHigh = paddingHigh_ == kNone ? paddingLow_ : paddingHigh_;
    }
    LutRamp16To8(displayDib_->GetInfo(), displayDib_->GetBits(), source.GetInfo(), source.GetBits(), nullptr, 0, ramp,
                 isSigned_);
    return true;
}

// The table applied from the source into the display image: the whole image,
// or the mask polygon at full value and the rest darkened.
void CDrawImage::ApplyLut(CLut& lut, const CDibSectionLite& source) {
    // These must be the limits the table was built over, since it is indexed from sMin. Where no
    // range is kept, 0..255 matches what GetPixelValueRange answered.
    int sMin = storedMin_ == kNone ? 0 : storedMin_;
    int sMax = storedMax_ == kNone ? 255 : storedMax_;
    const bool palette16 = source.GetBitCount() == 16 && !isGray_;
    if (palette16) {
        // Colour tables are addressed by value: keep values inside the 65,536 entries.
        sMin = sMin < 0 ? 0 : sMin;
        sMax = sMax < sMin ? sMin : sMax;
    }
    BITMAPINFO* dst = displayDib_->GetInfo();
    void* dstBits = displayDib_->GetBits();
    const BITMAPINFO* src = source.GetInfo();
    const void* srcBits = source.GetBits();
    const bool padded = paddingLow_ != kNone;
    const int exLow = paddingLow_;
    const int exHigh = paddingHigh_ == kNone ? paddingLow_ : paddingHigh_;
    // Null rectangles with a count of 0 mean the whole image. The table is fetched at each call,
    // so the pass after Darken uses the darkened one.
    auto apply = [&](const RECT* rects, int count, int high) {
        const void* table = lut.GetTable();
        const int low = palette16 ? sMin : outputLow_;
        if (palette16) high = sMax;
        if (padded)
            LutApplyExcludingRects(dst, dstBits, src, srcBits, rects, count, table, sMin, sMax, low, high, exLow,
                                   exHigh, isSigned_);
        else LutApplyRects(dst, dstBits, src, srcBits, rects, count, table, sMin, sMax, low, high, isSigned_);
    };
    const bool masked = showMasked_ && maskPolygonPresent_ && maskType_ != 0 && !maskPolygon_.empty();
    if (!masked) {
        apply(nullptr, 0, outputHigh_);
        return;
    }
    GdiObject inside(CreatePolygonRgn(maskPolygon_.data(), int(maskPolygon_.size()), WINDING));
    GdiObject outside(CreateRectRgn(0, 0, width_, height_));
    // If a region cannot be made, the whole image is drawn at full value rather than left empty.
    if (!inside || !outside) {
        apply(nullptr, 0, outputHigh_);
        return;
    }
    // The image rectangle and the polygon cancel where they overlap, which leaves the part of the
    // image around the polygon.
    CombineRgn(outside.Get(), outside.Get(), inside.Get(), RGN_XOR);
    std::vector<RECT> in = RegionRects(inside.Get()), out = RegionRects(outside.Get());
    if (!in.empty()) apply(in.data(), int(in.size()), outputHigh_);
    // Darken changes the table itself, so the inside has to be drawn before it. The upper level is
    // lowered to match: 255 becomes 63.
    lut.Darken();
    if (!out.empty()) apply(out.data(), int(out.size()), outputHigh_ / 4);
}

// Shows the stored image when BuildDisplay leaves no display image. The overlay planes go straight
// onto the device context after the pixels, so they are never part of the display image and must
// be drawn each time.
void CDrawImage::Draw(HDC hdc) {
    if (!GetHandle()) return;
    BuildDisplay(hdc);
    const CDibSectionLite& shown = displayDib_ ? *displayDib_ : *this;
    SetStretchBltMode(hdc, COLORONCOLOR);
    StretchDIBits(hdc, 0, 0, width_, height_, 0, 0, width_, height_, shown.GetBits(), shown.GetInfo(), DIB_RGB_COLORS,
                  SRCCOPY);
    DrawOverlayPlanes(hdc, RGB(255, 0, 255));
}

// Returns false until BuildDisplay has made a display image, and the outputs are then left
// untouched. The pointers and the palette belong to that image, so they must not be used once it
// is replaced or freed.
bool CDrawImage::GetDisplayDib(const BITMAPINFO** info, const void** bits, HPALETTE* palette) {
    if (!displayDib_ || !displayDib_->GetHandle()) return false;
    *info = displayDib_->GetInfo();
    *bits = displayDib_->GetBits();
    *palette = displayDib_->GetPalette();
    return true;
}

// Gives the pixels as stored, without window or sharpening. As above, the caller borrows the
// pointers and must not free them.
bool CDrawImage::GetStoredDib(const BITMAPINFO** info, const void** bits, HPALETTE* palette) {
    if (!GetHandle()) return false;
    *info = CDibSectionLite::GetInfo();
    *bits = GetBits();
    *palette = GetPalette();
    return true;
}
