// The image the imaging control shows: stored pixels (the CDibSectionLite
// base), the DICOM data set they came from (owned), the open input stream of a
// multi-frame file, every display setting and the caches the display pipeline
// rebuilds from them. Setters drop the display image; the next draw rebuilds it.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "kivra/pixels/CDibSectionLite.h"
#include "kivra/image/CLut.h"
#include "kivra/image/ImageDrawSource.h"
#include "kivra/image/StoredRange.h"

class DC3ListofAttributes;
class DC3istream;
class DC3ifstream;
struct AheadImage;

// One item of the Sequence of Ultrasound Regions; missing values read as 0.
struct CUltrasoundRegion {
    uint16_t spatialFormat = 0;
    int32_t dataType = 0;
    int32_t flags = 0;
    int32_t minX0 = 0, minY0 = 0, maxX1 = 0, maxY1 = 0;
    uint16_t physicalUnitsX = 0, physicalUnitsY = 0;
    double physicalDeltaX = 0, physicalDeltaY = 0;
    int32_t referencePixelX0 = 0, referencePixelY0 = 0;
    double referencePixelValueX = 0, referencePixelValueY = 0;

    bool Read(DC3ListofAttributes* item);
};

// Code page of a Specific Character Set (last value wins; 20127 when unknown).
int CodePageOfCharacterSet(DC3ListofAttributes* dataSet);

class CDrawImage : public CDibSectionLite, public IImageDrawSource {
public:
    static constexpr int kTypeId = 1000;
    static constexpr int kNone = INT_MIN;

    CDrawImage();
    ~CDrawImage() override;
    int GetTypeId() const { return kTypeId; }
    // Whether a live image other than except owns bitmap (it deletes it when it
    // lets go): such a bitmap is only lent and can have no second owner. A bitmap
    // the caller handed in (AttachImage) is the caller's to juggle between
    // images, as the viewer's frame cache does, so it does not count.
    static bool OwnedByAnotherImage(HBITMAP bitmap, const CDrawImage* except);
    // The current bitmap came from the caller through an attach.
    void NoteHandedIn() { handedIn_ = GetHandle(); }
    // The caller was given a way to the pixels (their handle or address) and may
    // write them unseen: the range found is not handed on with the bitmap.
    void PixelsLentOut() { rangeHandable_ = false; }

    // ---- life cycle, data set and stream ----
    void Reset(bool full);
    void InvalidateDisplay();
    void SetAttributeList(DC3ListofAttributes* list);
    DC3ListofAttributes* DetachAttributeList();
    DC3ListofAttributes* GetAttributeList() const { return attributes_; }
    DC3istream* GetInputStream() const;
    void OpenInputStream(bool attach);
    void CloseInputStream(bool release);
    const std::string& GetFileName() const { return fileName_; }

    // ---- setting the image (each runs SetupFromAttributes) ----
    void SetImageFromDib(HGLOBAL dib, bool resetRoi, bool setupDisplay, DC3ListofAttributes* list, bool freeDib);
    void SetImageFromSection(CDibSectionLite& section, bool resetRoi, bool setupDisplay, DC3ListofAttributes* list);
    virtual void SetImageFromBitmap(HBITMAP bitmap, bool own, bool setup, DC3ListofAttributes* list);
    virtual void SetFrameFromBitmap(HBITMAP bitmap, int frameNumber, bool own, bool setup, DC3ListofAttributes* list);
    void Detach() override;  // DetachBitmap; notes the range found for whoever takes the bitmap in

    // ---- loading ----
    // ahead: the file's decode made ahead (ImageAhead::Take), used up in place of
    // reading the file; its stream is handed back to it once read, to be closed
    // by the one who took it.
    bool Load(const char* fileName, AheadImage* ahead = nullptr);
    // A name Load reads as an image file before it tries DICOM (by its extension).
    static bool TriesImageFileFirst(const std::string& fileName);
    // That first reading, as Load does it (keepAlpha: load option 1): the
    // picture, or 0 when it fails and Load tries the file otherwise.
    static HGLOBAL ReadImageFileFirst(const std::string& fileName, bool keepAlpha);
    bool LoadFrame(int frame);
    // Rows read from a file only (never from a caller-given address).
    bool LoadRaw(const char* fileName, long long offset, int width, int height, int bitCount, bool signedOrBgr);
    bool LoadAttributes(const char* fileName);
    // A thumbnail reduced toward width x height.
    bool LoadThumbnail(const char* fileName, int width, int height);
    // PNG or JPEG bytes in memory; no data set results.
    bool LoadMem(const BYTE* data, size_t size);
    // DICOM (no or "dcm" extension, with a data set) or an image file by extension.
    bool Save(const char* fileName, bool lossless, float quality, bool convertBitCount);
    void SetLoadOptions(int options) { loadOptions_ = options; }
    bool NewImage(int width, int height, int bitCount);
    bool SaveAttributes(const char* fileName);
    // Packed copy of the display image (or the stored one); caller frees.
    HGLOBAL GetPreviewDib();
    void SetRoi(const RECT& rect, bool notify);
    RECT GetRoi() const { return roi_; }

    // ---- pixel operations (DrawImage* of CDrawImageOperations.h) ----
    bool Resample(int width, int height, bool keepAspect, int filter);
    bool ResampleExt(int width, int height, bool forceSize);
    bool Filter33(const int c[9], int multiplier, int divisor, int offset, bool tableMethod);
    bool FilterSharpen(int filter, int amount);
    bool Filter(int filter);
    bool Negative();
    bool HistogramAdaptive();
    bool RemapPixelValues(int minIn, int maxIn, int minOut, int maxOut);
    bool Fill(DWORD value);
    bool FillMask(DWORD fillValue, DWORD maskValue);
    bool AccumulateMip(const BITMAPINFO* info, const void* bits);
    bool Crop();
    bool Flip(bool horizontal, bool vertical);
    bool Rotate(double angle, COLORREF background);

    // ---- set-up from the data set ----
    void SetupFromAttributes(bool resetRoi, bool setupDisplay);
    // The set-up a copy of these pixels taken over gets, on the pixels as they are.
    void SetUpAgain();
    void UpdateCodePage();
    void GetDefaultWindow(float* width, float* center, int* lutType, float* lutParameter);

    // ---- display pipeline ----
    void BuildDisplay(HDC hdc) override;
    void GetPixelValueRange(int* outMin, int* outMax);
    void EnsureWindow();
    float GetWindowWidth();
    float GetWindowCenter();
    void SetWindow(float width, float center);
    void GetStoredRangeFromWindow(int* outLo, int* outHi);
    void SetSharpness(int level);
    void SetActiveVoiLut(int n);
    bool ReadVoiLut(CLutTable* table, int index);
    // Paint without a tool owner: rebuild when dirty, draw 1:1 at (0, 0), overlay
    // planes on top. The control paints through DrawImageOnDC (overlay) with its owner.
    void Draw(HDC hdc);
    // What DrawImageOnDC needs.
    HBITMAP GetStoredBitmap() override { return GetHandle(); }
    bool GetDisplayDib(const BITMAPINFO** info, const void** bits, HPALETTE* palette) override;
    bool GetStoredDib(const BITMAPINFO** info, const void** bits, HPALETTE* palette) override;
    RECT GetLogicalRect() override { return RECT{0, 0, width_, height_}; }
    // The display image, or null when the stored image is drawn as it is.
    CDibSectionLite* GetDisplayDib() const { return displayDib_.get(); }
    bool IsDisplayDirty() const { return displayDirty_; }

    // ---- shutters, overlays, masks, subtraction ----
    void ReadShutters();
    void ReadCollimator();
    void ReadMaskSubtraction();
    bool LoadOverlays(DC3istream* stream);
    bool ReadOverlayPlane(DC3istream* stream, int n, CDibSectionLite** image, int* x, int* y);
    void ApplyShutters(HDC hdc);
    void DrawOverlayPlanes(HDC hdc, COLORREF colour) override;
    void UpdateMaskBand();
    void PrepareSubtractionMask();
    bool BuildSubtractionDisplay();
    void TransformGeometry(float sx, float sy, float dx, float dy);
    void ApplyTransform(const float m[6]);  // m11, m21, m12, m22, dx, dy
    void SetMaskPolygon(const POINT* points, int count);
    void SetMaskType(int type);
    void SetMaskBandPoint(POINT p);
    void SetMaskBandLine(POINT a, POINT b);
    void SetMaskBandActiveArea(float start, float end);

    // ---- properties ----
    void SetLutType(int type);
    void SetLutParameter(float parameter);
    void SetInvertedVoi(bool on);
    void SetShowDicomOverlay(bool on);
    void SetShowDicomShutter(bool on);
    void SetShowMasked(bool on);
    void SetShowMaskSubtraction(bool on);
    void SetOutputPixelRange(int low, int high);
    int GetLutType() const { return lutType_; }
    float GetLutParameter() const { return lutParameter_; }
    int GetActiveVoiLut() const { return activeVoiLut_; }
    bool GetInvertedVoi() const { return invertedVoi_; }
    int GetSharpness() const { return sharpness_; }
    int GetMaskType() const { return maskType_; }
    // Display switches and the band, as the control's members read them back.
    bool GetShowDicomOverlay() const { return showDicomOverlay_; }
    bool GetShowDicomShutter() const { return showDicomShutter_; }
    bool GetShowMasked() const { return showMasked_; }
    bool GetShowMaskSubtraction() const { return showMaskSubtraction_; }
    POINT GetMaskBandPoint() const { return bandPoint_; }
    void GetMaskBandLine(POINT* a, POINT* b) const { *a = bandLine_[0], *b = bandLine_[1]; }
    void GetMaskBandActiveArea(float* start, float* end) const { *start = bandStart_, *end = bandEnd_; }
    // Widens a computed stored range to take in a written sample (16-bit images).
    void IncludeInStoredRange(int value) {
        if (storedMin_ == kNone) return;  // computed from the pixels on first use
        rangeHandable_ = false;           // a bound now, no longer the pixels' own range
        if (value < storedMin_) storedMin_ = value;
        if (value > storedMax_) storedMax_ = value;
    }

    // ---- state read by the control, the tools and tests ----
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    bool IsGray() const { return isGray_; }
    bool IsMonochrome1() const { return monochrome1_; }
    bool IsSigned() const { return isSigned_; }
    bool IsMultiFrame() const { return multiFrame_; }
    int CurrentFrame() const { return currentFrame_; }
    bool ApplyRescale() const { return applyRescale_; }
    float RescaleSlope() const { return rescaleSlope_; }
    float RescaleIntercept() const { return rescaleIntercept_; }
    int PaddingLow() const { return paddingLow_; }
    int PaddingHigh() const { return paddingHigh_; }
    float PixelSpacingX() const { return pixelSpacingX_; }
    float PixelSpacingY() const { return pixelSpacingY_; }
    int SpacingUnit() const { return spacingUnit_; }
    int CodePage() const { return codePage_; }
    bool VoiLutActive() const { return voiLutActive_; }
    const CLutTable& VoiLut() const { return voiLut_; }
    // Modality LUT of the data set (used instead of the rescale when present).
    const CLutTable& ModalityLut() const { return modalityLut_; }
    int OutputLow() const { return outputLow_; }
    int OutputHigh() const { return outputHigh_; }
    bool ShutterPresent() const { return shutterPresent_; }
    RECT ShutterRect() const { return shutterRect_; }
    RECT ShutterCircle() const { return shutterCircle_; }
    const std::vector<POINT>& ShutterPolygon() const { return shutterPolygon_; }
    COLORREF ShutterColor() const { return shutterColor_; }
    bool CollimatorPresent() const { return collimatorPresent_; }
    RECT CollimatorRect() const { return collimatorRect_; }
    int OverlayCount() const { return int(overlayPlanes_.size()); }
    CDibSectionLite* OverlayPlane(int i) const { return overlayPlanes_[size_t(i)].get(); }
    POINT OverlayOrigin(int i) const { return overlayOrigins_[size_t(i)]; }
    bool MaskPolygonPresent() const { return maskPolygonPresent_; }
    const std::vector<POINT>& MaskPolygon() const { return maskPolygon_; }
    bool SubtractionPresent() const { return subtractionPresent_; }
    int MaskOperation() const { return maskOperation_; }
    const std::vector<int>& MaskFrames() const { return maskFrames_; }
    const std::vector<CUltrasoundRegion>& UltrasoundRegions() const { return usRegions_; }

    // Writers outside the object (the control's window members, contrast tools)
    // set this after changing the window.
    float windowWidth = 0, windowCenter = 0;
    void MarkDisplayDirty() { displayDirty_ = true; }

    // Tags of the shutter or the collimator shapes.
    struct ShapeTags;

private:
    // The first frame and its data set (the stream in inputStream_) become the image.
    // spent: where the stream goes once read, instead of being closed here;
    // found: the frame's range found while it was decoded, when it was.
    bool TakeDecoded(DC3ListofAttributes* list, HBITMAP frame, bool normalized,
                     std::unique_ptr<DC3ifstream>* spent = nullptr, const FoundStoredRange* found = nullptr);
    // The set-up of a bitmap handed in, with the range noted when it was handed out.
    void SetUpHandedIn(bool setup);
    HBITMAP handedIn_ = 0;
    const FoundStoredRange* foundRange_ = nullptr;  // during TakeDecoded and SetUpHandedIn
    void ReadShapes(const ShapeTags& tags, bool* present, RECT* rect, RECT* circle, std::vector<POINT>* polygon);
    void WriteShapes(const ShapeTags& tags, const RECT& rect, const RECT& circle, const std::vector<POINT>& polygon);
    void ReadPhotometric();
    void ReadPixelSpacing();
    void ReadPalette16();
    void GetDefaultWindowFromData(float* width, float* center, int* lutType, float* lutParameter);
    // width := the rescaled stored range (at least 1); center, when 0, its middle.
    void DefaultWindowFromRange(float* width, float* center);
    bool NoDisplayNeeded() const;
    std::unique_ptr<CDibSectionLite> TakeSpareDisplay(int bits, bool overwritten);
    HGLOBAL ReadImageFile(DWORD flags, const LONG* sizeHint);
    bool SetImageFromFileDib(HGLOBAL dib);
    void ReadModalityLut();
    // Stored value to the values the window counts in (modality LUT or rescale).
    float ModalityValue(int v) const;
    // Smallest and largest modality value over the stored range.
    void ModalityRange(int sMin, int sMax, float* lo, float* hi) const;
    // Fills lut for the stored range through the modality LUT.
    void FillThroughModalityLut(CLut& lut, int sMin, int sMax, int outStart, int outEnd);
    void ApplyLut(CLut& lut, const CDibSectionLite& source);
    int HighBit16() const;
    StoredCoding Coding() const;  // what the 16-bit range depends on
    bool FindsRange16() const;    // the range comes from 16-bit pixels
    bool WindowRamp16Applies(const CDibSectionLite& source);
    bool BuildWindowRamp16(const CDibSectionLite& source);
    void FreeOverlays();
    bool SetImageCommon(DC3ListofAttributes* list);

    bool hasAttributes_ = false;
    std::string fileName_;
    std::unique_ptr<DC3ifstream> inputStream_;
    bool multiFrame_ = false;
    int currentFrame_ = 1;
    int loadOptions_ = 0;
    std::unique_ptr<CDibSectionLite> displayDib_;
    bool displayDirty_ = true;
    // The last display image, kept so the next one of its size needs no new pages.
    std::unique_ptr<CDibSectionLite> spareDisplay_;
    std::unique_ptr<CDibSectionLite> sharpenedDib_;
    bool sharpnessOn_ = false;
    int sharpness_ = 0;
    std::unique_ptr<CDibSectionLite> subtractionMask_;
    bool isGray_ = false;
    bool monochrome1_ = false;
    int outputLow_ = 0, outputHigh_ = 255;
    DC3ListofAttributes* attributes_ = nullptr;
    int width_ = 0, height_ = 0, bitsPerPixel_ = 0;
    float rescaleSlope_ = 1.0f, rescaleIntercept_ = 0.0f;
    bool applyRescale_ = true;
    int paddingLow_ = kNone, paddingHigh_ = kNone;
    bool isSigned_ = false;
    int storedMin_ = kNone, storedMax_ = kNone;
    bool rangeHandable_ = false;  // storedMin_/Max_ read from the pixels as they still are
    StoredCoding rangeCoding_;    // how they were read then (the data set may be gone at Detach)
    float pixelSpacingX_ = 1.0f, pixelSpacingY_ = 1.0f;
    int spacingUnit_ = 1;
    RECT roi_ = {};
    int lutType_ = 0;
    float lutParameter_ = 4.0f;
    bool voiLutActive_ = false;
    int activeVoiLut_ = 0;
    bool invertedVoi_ = false;
    std::vector<std::unique_ptr<CDibSectionLite>> overlayPlanes_;
    std::vector<POINT> overlayOrigins_;
    bool shutterPresent_ = false;
    RECT shutterRect_ = {}, shutterCircle_ = {};
    std::vector<POINT> shutterPolygon_;
    COLORREF shutterColor_ = 0;
    bool showDicomShutter_ = false;
    bool collimatorPresent_ = false;
    RECT collimatorRect_ = {}, collimatorCircle_ = {};
    std::vector<POINT> collimatorPolygon_;
    bool maskPolygonPresent_ = false;
    std::vector<POINT> maskPolygon_;
    int maskType_ = 0;
    POINT bandPoint_ = {-1, -1};
    POINT bandLine_[2] = {{-1, -1}, {-1, -1}};
    float bandStart_ = 0.0f, bandEnd_ = 1.0f;
    bool showMasked_ = false;
    bool showMaskSubtraction_ = false;
    bool subtractionPresent_ = false;
    int maskOperation_ = 0;
    std::vector<int> maskFrames_;
    CLutTable voiLut_;
    CLutTable modalityLut_;
    std::vector<RGBQUAD> paletteLut_;
    bool showDicomOverlay_ = true;
    int codePage_ = 20127;
    std::vector<CUltrasoundRegion> usRegions_;
};
