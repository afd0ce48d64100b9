// Set-up of the image object from its data set and stored pixels: geometry,
// photometric interpretation, spacing, shutters, rescale, window, VOI LUT,
// padding and signedness.
#include <istream>
#include <cmath>
#include <cstring>

#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "kivra/image/DrawImageAttributes.h"
#include "kivra/image/StoredRange.h"

using namespace drawimage;

namespace {

// Derives the image object's state from its data set and stored pixels. SetupFromAttributes drives
// the work in a fixed order: size and depth first, since the photometric and display steps test
// the depth, then the attributes that describe geometry, then the ROI, and last the display values
// if asked for. Per-frame values are looked up for currentFrame_, so that must be set beforehand.
// The window logic is split in two: one method reads what the data set states, the other falls
// back to the pixel range when no width is stated.
struct CodePageTerm {
    const char* term;
    int codePage;
};

const CodePageTerm kCodePages[] = {
    {"ISO_IR 100", 28591}, {"ISO 2022 IR 100", 28591}, {"ISO_IR 101", 28592},    {"ISO 2022 IR 101", 28592},
    {"ISO_IR 109", 28593}, {"ISO 2022 IR 109", 28593}, {"ISO_IR 110", 28594},    {"ISO 2022 IR 110", 28594},
    {"ISO_IR 144", 28595}, {"ISO 2022 IR 144", 28595}, {"ISO_IR 127", 28596},    {"ISO 2022 IR 127", 28596},
    {"ISO_IR 126", 28597}, {"ISO 2022 IR 126", 28597}, {"ISO_IR 138", 28598},    {"ISO 2022 IR 138", 28598},
    {"ISO_IR 148", 28599}, {"ISO 2022 IR 148", 28599}, {"ISO_IR 13", 932},       {"ISO 2022 IR 13", 50222},
    {"ISO_IR 166", 874},   {"ISO 2022 IR 166", 874},   {"ISO_IR 192", 65001},    {"ISO 2022 IR 87", 50222},
    {"GB18030", 54936},    {"ISO 2022 IR 159", 50222}, {"ISO 2022 IR 6", 20127}, {"ISO 2022 IR 149", 50225},
};

constexpr const char* kMammoPresentation = "1.2.840.10008.5.1.4.1.1.1.2";
constexpr const char* kMammoProcessing = "1.2.840.10008.5.1.4.1.1.1.2.1";
constexpr const char* kXrayAngio = "1.2.840.10008.5.1.4.1.1.12.1";
constexpr const char* kXrayFluoro = "1.2.840.10008.5.1.4.1.1.12.2";

// Covers absent attributes and short value lists alike, so callers can index without checking the
// size.
double ValueOr(const std::vector<double>& v, size_t i, double def) { return i < v.size() ? v[i] : def; }

}  // namespace

// Each value starts again from ASCII (20127), so the last one decides: "ISO 2022 IR 6\ISO 2022 IR
// 87" gives 50222, and an unknown last term gives 20127 whatever came before it.
int CodePageOfCharacterSet(DC3ListofAttributes* ds) {
    int cp = 20127;
    for (const std::string& value : Texts(ds, 0x0008, 0x0005)) {
        cp = 20127;
        for (const CodePageTerm& t : kCodePages)
            if (value == t.term) cp = t.codePage;
    }
    return cp;
}

// Elements missing from the item read as 0, so false is returned only for a null item.
bool CUltrasoundRegion::Read(DC3ListofAttributes* item) {
    if (!item) return false;
    auto num = [item](uint16_t e) { return ValueOr(Numbers(item, 0x0018, e), 0, 0.0); };
    spatialFormat = uint16_t(num(0x6012));
    dataType = int16_t(int(num(0x6014)));
    flags = int32_t(num(0x6016));
    minX0 = int32_t(num(0x6018));
    minY0 = int32_t(num(0x601A));
    maxX1 = int32_t(num(0x601C));
    maxY1 = int32_t(num(0x601E));
    physicalUnitsX = uint16_t(num(0x6024));
    physicalUnitsY = uint16_t(num(0x6026));
    physicalDeltaX = num(0x602C);
    physicalDeltaY = num(0x602E);
    referencePixelX0 = int32_t(num(0x6020));
    referencePixelY0 = int32_t(num(0x6022));
    referencePixelValueX = num(0x6028);
    referencePixelValueY = num(0x602A);
    return true;
}

void CDrawImage::UpdateCodePage() { codePage_ = attributes_ ? CodePageOfCharacterSet(attributes_) : 20127; }

void CDrawImage::ReadPhotometric() {
    monochrome1_ = false;
    if (!Has(attributes_, 0x0028, 0x0004)) return;  // isGray stays as the pixels say
    const std::string pi = Text(attributes_, 0x0028, 0x0004, "");
    if (pi == "MONOCHROME1") {
        monochrome1_ = true;
        // Colour depths stay non-gray even when the data set claims a monochrome interpretation.
        isGray_ = bitsPerPixel_ <= 16;
    } else if (pi == "MONOCHROME2") {
        isGray_ = bitsPerPixel_ <= 16;
    } else {
        isGray_ = false;
    }
}

// Ultrasound regions take precedence over the spacing attributes. When no source yields a value,
// the spacing members stay as they were.
void CDrawImage::ReadPixelSpacing() {
    usRegions_.clear();
    if (auto* seq = dynamic_cast<DC3SequenceOfItems*>(Find(attributes_, 0x0018, 0x6011))) {
        for (DC3Item* item = seq->FirstItem(); item; item = item->next) {
            CUltrasoundRegion region;
            if (!region.Read(item->dataSet)) continue;
            usRegions_.push_back(region);
            // Unit code 3 is centimetres in DICOM. Deltas may be negative, hence fabs, and if
            // several regions qualify the last one sets the spacing.
            if (region.physicalUnitsX == 3 && region.physicalUnitsY == 3) {
                pixelSpacingX_ = float(std::fabs(region.physicalDeltaX));
                pixelSpacingY_ = float(std::fabs(region.physicalDeltaY));
                spacingUnit_ = 3;
            }
        }
        // Leaves even when no region was in centimetres: once the sequence exists, the spacing
        // attributes below are not consulted.
        return;
    }
    const std::string sop = Text(attributes_, 0x0008, 0x0016, "");
    std::vector<double> spacing;
    bool imager = false;
    // For these two mammography classes the spacing at the detector (0018,1164) is preferred over
    // Pixel Spacing; for other images it is only a fallback.
    if (sop == kMammoPresentation || sop == kMammoProcessing) {
        spacing = Numbers(attributes_, 0x0018, 0x1164);
        imager = !spacing.empty();
        if (spacing.empty()) spacing = Numbers(attributes_, 0x0028, 0x0030);
    } else {
        DC3ListofAttributes* group =
            FindFunctionalGroup(attributes_, dc3tag::PixelMeasuresSequence, uint32_t(currentFrame_));
        spacing = Numbers(group, 0x0028, 0x0030);
        if (spacing.empty() && group != attributes_) spacing = Numbers(attributes_, 0x0028, 0x0030);
        if (spacing.empty()) {
            spacing = Numbers(attributes_, 0x0018, 0x1164);
            imager = !spacing.empty();
        }
        if (spacing.empty()) spacing = Numbers(attributes_, 0x0018, 0x2010);
    }
    if (spacing.empty()) return;
    // The first number is the distance between rows, hence vertical. A single number serves both
    // directions.
    pixelSpacingY_ = float(spacing[0]);
    pixelSpacingX_ = float(ValueOr(spacing, 1, spacing[0]));
    spacingUnit_ = 2;
    if (imager) {
        // Spacing measured at the detector is divided by the radiographic magnification to get the
        // size in the patient: 0.2 with a factor of 1.25 gives 0.16. The lower limit keeps a zero
        // or missing factor out of the division.
        const std::vector<double> m = Numbers(attributes_, 0x0018, 0x1114);
        if (!m.empty() && m[0] > 0.0001) {
            pixelSpacingX_ = float(pixelSpacingX_ / m[0]);
            pixelSpacingY_ = float(pixelSpacingY_ / m[0]);
        }
    }
}

// With setupDisplay false the method ends after the ROI, leaving window, rescale, VOI LUT and
// padding untouched. Without a data set those are reset to neutral values instead of read.
void CDrawImage::SetupFromAttributes(bool resetRoi, bool setupDisplay) {
    // 1. Size and depth.
    if (GetHandle()) {
        width_ = GetWidth();
        // A DIB height is negative when rows are stored top-down; height_ is kept positive.
        height_ = GetHeight() < 0 ? -GetHeight() : GetHeight();
        bitsPerPixel_ = GetBitCount();
        isGray_ = bitsPerPixel_ == 16 || DibIsGrayPalette(GetInfo());
    } else if (attributes_) {
        width_ = attributes_->GetInt(dc3tag::Columns, 0);
        height_ = attributes_->GetInt(dc3tag::Rows, 0);
        // Without pixels the depth is computed from the data set: 3 samples of 8 bits give 24.
        bitsPerPixel_ =
            attributes_->GetInt(dc3tag::SamplesPerPixel, 1) * attributes_->GetInt(dc3tag::BitsAllocated, 16);
    }
    // A range belonging to earlier 16-bit pixels is discarded here even when the display is not
    // set up again.
    if (bitsPerPixel_ == 16) storedMin_ = storedMax_ = kNone;

    // 2. From the data set.
    if (attributes_) {
        UpdateCodePage();
        ReadPhotometric();
        multiFrame_ = attributes_->GetInt(dc3tag::NumberOfFrames, 0) > 1;
        ReadShutters();
        ReadCollimator();
        ReadMaskSubtraction();
        ReadPixelSpacing();
    }

    // 3. Region of interest.
    if (resetRoi) SetRoi(RECT{0, 0, width_, height_}, true);
    else SetRoi(roi_, false);

    if (!setupDisplay) return;
    // 4. Display.
    if (!attributes_) {
        modalityLut_.Clear();
        voiLutActive_ = false;
        activeVoiLut_ = 0;
        isSigned_ = false;
        paddingLow_ = paddingHigh_ = kNone;
        if (bitsPerPixel_ == 16) {
            // Width 0 means no window is known; GetDefaultWindow treats it the same way and turns
            // to the pixel range.
            windowWidth = windowCenter = 0;
            storedMin_ = storedMax_ = kNone;
        } else {
            windowWidth = 256.0f;
            windowCenter = 128.0f;
            storedMin_ = 0;
            storedMax_ = 255;
        }
        displayDirty_ = true;
        return;
    }
    ReadPhotometric();
    if (Text(attributes_, 0x0028, 0x0004, "") == "PALETTE COLOR" && bitsPerPixel_ == 16) ReadPalette16();
    const std::string sop = Text(attributes_, 0x0008, 0x0016, "");
    // For X-ray angiography and fluoroscopy the rescale is switched off, though slope and
    // intercept are still read below.
    applyRescale_ = !(sop == kXrayAngio || sop == kXrayFluoro);

    DC3ListofAttributes* rescale =
        FindFunctionalGroup(attributes_, dc3tag::PixelValueTransformationSequence, uint32_t(currentFrame_));
    rescaleIntercept_ = float(ValueOr(Numbers(rescale, 0x0028, 0x1052), 0, 0.0));
    rescaleSlope_ = float(ValueOr(Numbers(rescale, 0x0028, 0x1053), 0, 1.0));
    // A zero slope would map every stored value to the intercept.
    if (rescaleSlope_ == 0.0f) rescaleSlope_ = 1.0f;

    voiLutActive_ = false;
    GetDefaultWindowFromData(&windowWidth, &windowCenter, &lutType_, &lutParameter_);
    // A table read for the previous data set must not survive.
    voiLut_.Clear();
    activeVoiLut_ = 0;
    SetActiveVoiLut(0);

    const StoredCoding coding = StoredCodingOf(attributes_, bitsPerPixel_);
    isSigned_ = coding.isSigned;
    if (bitsPerPixel_ == 16) {
        storedMin_ = storedMax_ = kNone;
    } else {
        storedMin_ = 0;
        storedMax_ = 255;
    }
    ReadModalityLut();
    paddingLow_ = coding.paddingLow;
    paddingHigh_ = coding.paddingHigh;
    displayDirty_ = true;
}

// The window of the data set (frame group first) and its VOI LUT function.
void CDrawImage::GetDefaultWindowFromData(float* width, float* center, int* lutType, float* lutParameter) {
    // The four pointers are written without a test, so they must not be null; GetDefaultWindow is
    // the variant that accepts null.
    DC3ListofAttributes* voi = FindFunctionalGroup(attributes_, dc3tag::FrameVOILUTSequence, uint32_t(currentFrame_));
    *center = float(ValueOr(Numbers(voi, 0x0028, 0x1050), 0, 0.0));
    *width = float(ValueOr(Numbers(voi, 0x0028, 0x1051), 0, 0.0));
    *lutType = 0;
    *lutParameter = 0.0f;
    // The frame's function wins over the one at the top of the data set, and LINEAR stands in when
    // both are missing. Any term other than SIGMOID gives type 0.
    if (Text(voi, 0x0028, 0x1056, Text(attributes_, 0x0028, 0x1056, "LINEAR").c_str()) == "SIGMOID") {
        *lutType = 1;
        *lutParameter = 4.0f;
    }
}

// Returns the window through the pointers, each of which may be null, and does not itself assign
// the current window members.
void CDrawImage::GetDefaultWindow(float* width, float* center, int* lutType, float* lutParameter) {
    float w = 0, c = 0;
    // Only a data set has a table type of its own; without one the chosen table stays.
    float p = lutParameter_;
    int t = lutType_;
    if (attributes_) {
        GetDefaultWindowFromData(&w, &c, &t, &p);
    } else if (bitsPerPixel_ != 16) {
        w = 256.0f;
        c = 128.0f;
    }
    // A centre of 0 is a real centre unless the width was missing too.
    if (w == 0.0f) DefaultWindowFromRange(&w, &c);
    if (width) *width = w;
    if (center) *center = c;
    if (lutType) *lutType = t;
    if (lutParameter) *lutParameter = p;
}

void CDrawImage::ReadPalette16() {
    // 16-bit palette images index a table of 65,536 colours.
    paletteLut_.assign(65536, RGBQUAD{});
    // Starts with a gray ramp taken from the high byte, so a colour channel whose table is missing
    // or empty keeps usable values: index 0x8000 gives 0x80.
    for (int i = 0; i < 65536; ++i) {
        const BYTE v = BYTE(i >> 8);
        paletteLut_[size_t(i)] = RGBQUAD{v, v, v, 0};
    }
    const bool opened = !inputStream_;
    if (opened) OpenInputStream(true);
    // The three rounds take red, green and blue from descriptors 1101 to 1103 and data 1201 to
    // 1203.
    for (int c = 0; c < 3; ++c) {
        CLutTable t;
        t.Read(inputStream_.get(), Find(attributes_, 0x0028, uint16_t(0x1101 + c)),
               Find(attributes_, 0x0028, uint16_t(0x1201 + c)), false, false);
        if (t.Empty()) continue;
        // Entries wider than 8 bits are reduced to their high byte, assuming 16-bit scaling.
        const int shift = t.bits > 8 ? 8 : 0;
        for (int i = 0; i < 65536; ++i) {
            long long k = (long long)i - t.firstMapped;
            // Indexes outside the table take its first or last entry. With firstMapped 100 and 256
            // entries, index 50 uses entry 0 and index 400 uses entry 255.
            k = k < 0 ? 0 : k >= t.count ? t.count - 1 : k;
            const BYTE v = BYTE(t.entries[size_t(k)] >> shift);
            RGBQUAD& q = paletteLut_[size_t(i)];
            (c == 0 ? q.rgbRed : c == 1 ? q.rgbGreen : q.rgbBlue) = v;
        }
    }
    if (opened) CloseInputStream(false);
}
