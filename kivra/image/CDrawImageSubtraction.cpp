// Mask subtraction of X-ray angiography sequences: the averaged mask frames
// are subtracted from the stored image and the difference shown through a
// two-sided ramp.
#include <istream>
#include <cstdio>
#include <memory>
#include <vector>

#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibFilter.h"
#include "kivra/pixels/DibLut.h"
#include "kivra/image/DrawImageAttributes.h"

using namespace drawimage;

// Takes only the first item of the sequence. The earlier state is cleared first, so a data set
// without the sequence leaves subtraction off. TID and REV_TID are remembered in maskOperation_,
// but only AVG_SUB with at least one frame number sets subtractionPresent_.
void CDrawImage::ReadMaskSubtraction() {
    subtractionPresent_ = false;
    maskOperation_ = 0;
    maskFrames_.clear();
    auto* seq = dynamic_cast<DC3SequenceOfItems*>(Find(attributes_, 0x0028, 0x6100));
    DC3Item* item = seq ? seq->FirstItem() : nullptr;
    if (!item || !item->dataSet) return;
    const std::string op = Text(item->dataSet, 0x0028, 0x6101, "NONE");
    maskOperation_ = op == "AVG_SUB" ? 1 : op == "TID" ? 2 : op == "REV_TID" ? 3 : 0;
    for (double f : Numbers(item->dataSet, 0x0028, 0x6110)) maskFrames_.push_back(int(f));
    subtractionPresent_ = maskOperation_ == 1 && !maskFrames_.empty();
}

// Builds the mask once: the first frame that decodes becomes subtractionMask_ and later ones are
// averaged into it. A frame that fails, or differs in depth or size, is left out, so the mask may
// stay null and BuildSubtractionDisplay then returns false.
void CDrawImage::PrepareSubtractionMask() {
    if (subtractionMask_ || maskFrames_.empty() || !attributes_) return;
    const bool opened = !inputStream_;
    if (opened) OpenInputStream(false);
    for (size_t i = 0; i < maskFrames_.size(); ++i) {
        HBITMAP frame = DecodeFrame(inputStream_.get(), attributes_, maskFrames_[i]);
        if (!frame) {
            std::fprintf(stderr, "kivra: mask frame %d cannot be decoded\n", maskFrames_[i]);
            continue;
        }
        auto section = std::make_unique<CDibSectionLite>(frame, true);
        // Must precede the averaging, which combines the pixel values as they stand.
        if (section->GetBitCount() == 16)
            NormalizePixelValues(attributes_, &section->GetInfo()->bmiHeader, section->GetBits());
        if (!subtractionMask_) {
            subtractionMask_ = std::move(section);
        } else if (section->GetBitCount() == subtractionMask_->GetBitCount() &&
                   section->GetWidth() == subtractionMask_->GetWidth() &&
                   section->GetHeight() == subtractionMask_->GetHeight()) {
            DibAverageInto(subtractionMask_->GetInfo(), subtractionMask_->GetBits(), section->GetInfo(),
                           section->GetBits(), nullptr, isSigned_);
        }
    }
    // A stream that was open before the call stays open, and so does one opened here for a
    // multi-frame image.
    if (opened && !multiFrame_) CloseInputStream(false);
}

// Each false return comes before displayDib_ is written, so the display bitmap is then unchanged.
bool CDrawImage::BuildSubtractionDisplay() {
    if (!subtractionMask_ || !displayDib_ || !GetHandle()) return false;
    const CDibSectionLite& mask = *subtractionMask_;
    if (mask.GetBitCount() != GetBitCount() || mask.GetWidth() != GetWidth() || mask.GetHeight() != GetHeight())
        return false;
    CDibSectionLite diff;
    diff.Create(width_, height_, 16);
    if (!diff.GetHandle()) return false;
    DibDifference(diff.GetInfo(), diff.GetBits(), GetInfo(), GetBits(), mask.GetInfo(), mask.GetBits(), nullptr,
                  isSigned_);
    int dMin = 0, dMax = 255;
    DibMinMax16(diff.GetInfo(), diff.GetBits(), &dMin, &dMax, TRUE);
    // A reversed range would make the table size computed below zero or negative.
    if (dMin > dMax) {
        dMin = 0;
        dMax = 255;
    }
    if (dMin == dMax) return false;
    // The ramp's ends are pulled to zero where needed, so differences of one sign only are still
    // placed relative to mid.
    int hiR = dMax < 0 ? 0 : dMax;
    int loR = dMin > 0 ? 0 : dMin;
    int bitsStored = attributes_ ? attributes_->GetInt(dc3tag::BitsStored, bitsPerPixel_) : bitsPerPixel_;
    if (bitsStored < 4) bitsStored = 4;
    if (bitsStored > 16) bitsStored = 16;
    // Least span for a side of the ramp that is in use: 12 stored bits give 256, so a largest
    // difference of 40 is ramped as if it were 256 and slight noise is not stretched to full
    // contrast.
    const int s = 1 << (bitsStored - 4);
    if (hiR > 0 && hiR < s) hiR = s;
    if (loR < 0 && -loR < s) loR = -s;
    // Two inversions cancel each other.
    const bool inverted = invertedVoi_ != monochrome1_;
    const int startOut = inverted ? outputHigh_ : outputLow_;
    const int endOut = inverted ? outputLow_ : outputHigh_;
    const int mid = (outputHigh_ - outputLow_) * 176 / 255;
    std::vector<BYTE> table(size_t(dMax - dMin + 1), 0);
    // Entries for differences up to and including zero: -300 to 500 gives 301 of the 801, and the
    // second ramp starts at 1. With dMin above zero there are none; with dMax below zero they fill
    // the table.
    const int nonPositive = dMin <= 0 ? (dMax < 0 ? dMax : 0) - dMin + 1 : 0;
    if (nonPositive > 0) LutBuildRamp(table.data(), nonPositive, dMin, loR, 0, startOut, mid);
    if (int(table.size()) > nonPositive)
        LutBuildRamp(table.data() + nonPositive, int(table.size()) - nonPositive, dMin + nonPositive, 0, hiR, mid,
                     endOut);
    LutApply(displayDib_->GetInfo(), displayDib_->GetBits(), diff.GetInfo(), diff.GetBits(), nullptr, table.data(),
             dMin, dMax, outputLow_, outputHigh_, TRUE);
    if (sharpness_ != 0) {
        // Sharpening writes to a second bitmap; if that cannot be created, the unsharpened picture
        // stays and the call still succeeds.
        auto sharp = std::make_unique<CDibSectionLite>(displayDib_->GetInfo());
        if (sharp->GetHandle()) {
            SharpenApply8(sharp->GetInfo(), sharp->GetBits(), displayDib_->GetInfo(), displayDib_->GetBits(), nullptr,
                          sharpness_);
            displayDib_ = std::move(sharp);
        }
    }
    return true;
}
