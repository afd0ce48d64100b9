/*
 * Brings an image in from a file, a DIB or a bitmap, and keeps the data set, the input stream and
 * the display caches in step with its pixels. The paths that set an image go through
 * SetImageCommon, which decides how much of the old state to drop, then take the pixels over and
 * run SetupFromAttributes. The data set is owned through a plain pointer and must be cut from the
 * stream before the stream goes. A pixel range already known travels with a bitmap through
 * foundRange_, which points at the caller's value and is set only during a set-up.
 */
#include "kivra/image/CDrawImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <mutex>
#include <strings.h>
#include <utility>
#include <vector>

#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3Writer.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/image/ImageAhead.h"
#include "kivra/image/StoredRange.h"
#include "kivra/imagefile/ImageFile.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winnls.h"

namespace {

// Text after the last '.' that follows the last path separator, or "".
std::string Extension(const std::string& name) {
    const size_t sep = name.find_last_of("\\/");
    const size_t dot = name.find_last_of('.');
    // A dot before the last separator belongs to a directory: "a.b/scan" has its dot at 1 and its
    // separator at 3, so the result is empty.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string();
    return name.substr(dot + 1);
}

// flags for the image file library: by extension (512) and PNG alpha kept (1024).
constexpr DWORD kByExtension = 0x200;
constexpr DWORD kKeepAlpha = 0x400;

// Every live image, for the owner check of bitmaps handed in; never destroyed,
// so an image that outlives the static objects still finds it.
struct LiveImages {
    std::mutex lock;
    std::vector<const CDrawImage*> images;
};
LiveImages& Live() {
    // Made on the first call, so an image constructed during static initialisation finds the list
    // ready whatever the order of the source files.
    static auto* live = new LiveImages;
    return *live;
}

}  // namespace

CDrawImage::CDrawImage() {
    Reset(true);
    LiveImages& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    live.images.push_back(this);
}

CDrawImage::~CDrawImage() {
    {
        // The image leaves the list before Reset frees its bitmap, so an ownership check on
        // another thread cannot meet it half torn down. The inner block lets the lock go before
        // that longer work.
        LiveImages& live = Live();
        std::lock_guard<std::mutex> hold(live.lock);
        live.images.erase(std::remove(live.images.begin(), live.images.end(), this), live.images.end());
    }
    Reset(true);
}

bool CDrawImage::OwnedByAnotherImage(HBITMAP bitmap, const CDrawImage* except) {
    if (!bitmap) return false;
    LiveImages& live = Live();
    // Held for the whole walk: a destructor needs the same lock to leave the list, so each image
    // looked at stays alive meanwhile.
    std::lock_guard<std::mutex> hold(live.lock);
    for (const CDrawImage* image : live.images)
        if (image != except && image->GetHandle() == bitmap && image->IsOwner() && image->handedIn_ != bitmap)
            return true;
    return false;
}

void CDrawImage::InvalidateDisplay() {
    rangeHandable_ = false;  // the pixels may have changed with the display
    // Only a display image with a bitmap replaces the spare one. One without a bitmap is destroyed
    // by the reset below, and the earlier spare stays.
    if (displayDib_ && displayDib_->GetHandle()) spareDisplay_ = std::move(displayDib_);
    displayDib_.reset();
    displayDirty_ = true;
}

void CDrawImage::FreeOverlays() {
    overlayPlanes_.clear();
    overlayOrigins_.clear();
}

// A partial reset drops the pixels and what was built from them, but keeps the data set, the file
// name and the settings, as a change of frame needs. A full reset clears those too, yet leaves the
// load options, the output range and the switches for overlays, shutters and mask subtraction as
// they were.
void CDrawImage::Reset(bool full) {
    Free();
    sharpenedDib_.reset();
    InvalidateDisplay();
    if (!full) return;
    // Comes before the data set is deleted, because closing the stream also detaches it from the
    // data set.
    CloseInputStream(false);
    delete attributes_;
    attributes_ = nullptr;
    hasAttributes_ = false;
    codePage_ = 20127;
    multiFrame_ = false;
    currentFrame_ = 1;
    FreeOverlays();
    voiLut_.Clear();
    modalityLut_.Clear();
    paletteLut_.clear();
    usRegions_.clear();
    maskFrames_.clear();
    fileName_.clear();
    sharpness_ = 0;
    isGray_ = monochrome1_ = false;
    width_ = height_ = bitsPerPixel_ = 0;
    windowWidth = windowCenter = 0;
    rescaleSlope_ = 1.0f;
    rescaleIntercept_ = 0.0f;
    applyRescale_ = true;
    paddingLow_ = paddingHigh_ = kNone;
    isSigned_ = false;
    // kNone marks the range as not computed yet, so IncludeInStoredRange leaves it alone until the
    // pixels have been read.
    storedMin_ = storedMax_ = kNone;
    pixelSpacingX_ = pixelSpacingY_ = 1.0f;
    spacingUnit_ = 1;
    roi_ = RECT{};
    lutType_ = 0;
    lutParameter_ = 4.0f;
    voiLutActive_ = false;
    activeVoiLut_ = 0;
    invertedVoi_ = false;
    shutterPresent_ = collimatorPresent_ = false;
    shutterRect_ = shutterCircle_ = collimatorRect_ = collimatorCircle_ = RECT{};
    shutterPolygon_.clear();
    collimatorPolygon_.clear();
    shutterColor_ = 0;
    maskPolygonPresent_ = false;
    maskPolygon_.clear();
    maskType_ = 0;
    bandPoint_ = POINT{-1, -1};
    bandLine_[0] = bandLine_[1] = POINT{-1, -1};
    bandStart_ = 0.0f;
    bandEnd_ = 1.0f;
    showMasked_ = false;
    subtractionPresent_ = false;
    maskOperation_ = 0;
    subtractionMask_.reset();
}

// ---- data set and stream -------------------------------------------------------

void CDrawImage::SetAttributeList(DC3ListofAttributes* list) {
    // Takes ownership of the list. Null changes nothing, which lets a new frame keep the data set
    // already held.
    if (!list) return;
    // The list already held may be passed again, as SetUpAgain does, and must not be deleted then.
    if (list != attributes_) {
        delete attributes_;
        attributes_ = list;
    }
    if (list->GetFileName()) fileName_ = list->GetFileName();
    hasAttributes_ = true;
}

DC3ListofAttributes* CDrawImage::DetachAttributeList() {
    // Cuts the list from its stream even when this image holds none, so the caller, who owns the
    // list from here on, gets no pointer to a stream closed here.
    CloseInputStream(true);
    DC3ListofAttributes* list = attributes_;
    attributes_ = nullptr;
    hasAttributes_ = false;
    return list;
}

DC3istream* CDrawImage::GetInputStream() const { return inputStream_.get(); }

void CDrawImage::OpenInputStream(bool attach) {
    // A stream already open is used again. A failed open is not reported and still leaves a stream
    // object behind, so callers test it with IsValid.
    if (!inputStream_) {
        inputStream_ = std::make_unique<DC3ifstream>();
        inputStream_->Open(fileName_.c_str());
    }
    if (attach && attributes_) {
        SetStreamTransferSyntax(inputStream_.get(), attributes_);
        if (DC3ifstream::IsValid(inputStream_.get())) attributes_->AttachStream(inputStream_.get());
    }
}

void CDrawImage::CloseInputStream(bool release) {
    // The attributes never keep a stream that is about to go away.
    if (attributes_ && (release || inputStream_)) attributes_->AttachStream(nullptr);
    inputStream_.reset();
}

// ---- setting the image ---------------------------------------------------------

bool CDrawImage::SetImageCommon(DC3ListofAttributes* list) {
    // A list other than the one held means a new image, so everything goes. Null or the held list
    // means new pixels for the same data set, and the settings survive; LoadFrame relies on the
    // first and TakeDecoded on the second.
    if (list && list != attributes_) Reset(true);
    else Reset(false);
    SetAttributeList(list);
    return true;
}

void CDrawImage::SetImageFromDib(HGLOBAL dib, bool resetRoi, bool setupDisplay, DC3ListofAttributes* list,
                                 bool freeDib) {
    SetImageCommon(list);
    // Without a DIB the set-up runs on the data set alone, as LoadAttributes wants. The outcome of
    // the load is not returned; SetImageFromFileDib looks for a bitmap afterwards instead.
    if (dib) LoadGlobalDib(dib, freeDib);
    SetupFromAttributes(resetRoi, setupDisplay);
}

void CDrawImage::SetImageFromSection(CDibSectionLite& section, bool resetRoi, bool setupDisplay,
                                     DC3ListofAttributes* list) {
    SetImageCommon(list);
    // Must follow SetImageCommon, whose Reset frees the pixels this image holds.
    TakeOver(section);
    SetupFromAttributes(resetRoi, setupDisplay);
}

void CDrawImage::SetUpAgain() {
    // The stored pixels stay; only the images derived from them are dropped before the set-up runs
    // again, with the region of interest kept.
    sharpenedDib_.reset();
    InvalidateDisplay();
    SetAttributeList(attributes_);
    SetupFromAttributes(false, true);
}

void CDrawImage::SetImageFromBitmap(HBITMAP bitmap, bool own, bool setup, DC3ListofAttributes* list) {
    SetImageCommon(list);
    SetBitmap(bitmap, own);
    SetUpHandedIn(setup);
    LoadOverlays(nullptr);
}

void CDrawImage::SetFrameFromBitmap(HBITMAP bitmap, int frameNumber, bool own, bool setup, DC3ListofAttributes* list) {
    SetImageCommon(list);
    SetBitmap(bitmap, own);
    // Set after SetImageCommon, since a full reset puts the frame number back to 1.
    currentFrame_ = frameNumber;
    SetUpHandedIn(setup);
    LoadOverlays(nullptr);
}

// A bitmap handed in with the range its last image found: that range, when the
// pixels read the same way here, not a pass over every pixel again.
void CDrawImage::SetUpHandedIn(bool setup) {
    FoundStoredRange handed;
    // Points at a local, so it has to be null again before this function returns.
    foundRange_ = TakeHandedOutRange(GetHandle(), &handed) ? &handed : nullptr;
    SetupFromAttributes(setup, setup);
    // The noted range is good only if the samples are read the same way now: the same bits give
    // another minimum and maximum when, say, their sign is read differently. It is asked for here,
    // with lo and hi unused, because foundRange_ does not outlive the call.
    if (foundRange_ && FindsRange16() && foundRange_->coding == Coding()) {
        int lo = 0, hi = 0;
        GetPixelValueRange(&lo, &hi);
    }
    foundRange_ = nullptr;
}

void CDrawImage::Detach() {
    // Noted before anything is let go: the handle is still known here, and the Reset below clears
    // rangeHandable_. rangeCoding_ tells how the range was read when it was found.
    if (rangeHandable_ && storedMin_ != kNone && FindsRange16())
        NoteHandedOutRange(GetHandle(), FoundStoredRange{rangeCoding_, storedMin_, storedMax_});
    CDibSectionLite::Detach();
    // With a data set the reset is partial, so the settings await the next bitmap; without one
    // nothing is worth keeping.
    Reset(attributes_ == nullptr);
}

// ---- loading -------------------------------------------------------------------

namespace {

HGLOBAL ReadNamedImageFile(const std::string& fileName, DWORD flags, const LONG* sizeHint) {
    ImageFileRequest request;
    ImageFileRequestInit(&request);
    request.name = fileName.c_str();
    request.flags = flags;
    request.scaleLimit = sizeHint;
    return ImageFileLoad(&request);
}

}  // namespace

HGLOBAL CDrawImage::ReadImageFile(DWORD flags, const LONG* sizeHint) {
    return ReadNamedImageFile(fileName_, flags | ((loadOptions_ & 1) ? kKeepAlpha : 0), sizeHint);
}

HGLOBAL CDrawImage::ReadImageFileFirst(const std::string& fileName, bool keepAlpha) {
    // The flags come to 0x600 when alpha is kept and to 0x200 when it is not.
    return ReadNamedImageFile(fileName, kByExtension | (keepAlpha ? kKeepAlpha : 0), nullptr);
}

bool CDrawImage::SetImageFromFileDib(HGLOBAL dib) {
    // Null is a failed read, so Load can pass a reader's result straight in and go on to its next
    // way of reading.
    if (!dib) return false;
    const std::string name = fileName_;
    SetImageFromDib(dib, true, true, nullptr, true);
    fileName_ = name;
    return GetHandle() != 0;
}

bool CDrawImage::TriesImageFileFirst(const std::string& fileName) {
    const std::string ext = Extension(fileName);
    return !strcasecmp(ext.c_str(), "jpg") || !strcasecmp(ext.c_str(), "jpeg") || !strcasecmp(ext.c_str(), "bmp");
}

bool CDrawImage::Load(const char* fileName, AheadImage* ahead) {
    Reset(true);
    if (!fileName || !*fileName) return false;
    fileName_ = fileName;
    // An image file read ahead kept no alpha: a load that keeps it reads the file itself.
    if (ahead && ahead->fileDib) {
        // Release gives the DIB up to this image, which has it freed once loaded.
        if (!(loadOptions_ & 1)) return SetImageFromFileDib(HGLOBAL(ahead->fileDib.Release()));
        ahead = nullptr;
    }
    if (ahead) {
        inputStream_ = std::move(ahead->stream);
        DC3ListofAttributes* list = ahead->list.release();
        // The stream's old place in ahead is passed along, so that a single-frame file's stream
        // goes back there instead of being closed here.
        return TakeDecoded(list, ahead->frame.Release(), ahead->normalized, &ahead->stream,
                           ahead->range ? &*ahead->range : nullptr);
    }
    // When this reading fails, the file is still tried as DICOM, so a DICOM file named "scan.JPG"
    // can load as well.
    if (TriesImageFileFirst(fileName_) && SetImageFromFileDib(ReadImageFileFirst(fileName_, loadOptions_ & 1)))
        return true;
    CloseInputStream(false);
    OpenInputStream(false);
    if (!DC3ifstream::IsValid(inputStream_.get())) {
        CloseInputStream(false);
        // Not DICOM: the image file reader gets a last try, this time without the flag that goes
        // by the extension.
        return SetImageFromFileDib(ReadImageFile(0, nullptr));
    }
    auto* list = new DC3ListofAttributes;
    list->SetFileName(fileName_.c_str());
    ReadDataSet(inputStream_.get(), list);
    bool normalized = false;
    FoundStoredRange found;
    // The coding is settled before the decode, because the rows gather the range while the samples
    // are being written.
    found.coding = StoredCodingOf(list, 16);
    Dib16RangeRows rows = StoredRangeRows(found.coding);
    HBITMAP frame = DecodeFrameNormalizing(inputStream_.get(), list, 1, &normalized, &rows);
    // The list does not belong to the image yet, so it is detached from the stream and deleted
    // here.
    if (!frame) {
        list->AttachStream(nullptr);
        delete list;
        CloseInputStream(false);
        return false;
    }
    // A range gathered during the decode counts only if the decoder also normalized the samples;
    // otherwise TakeDecoded normalizes them afterwards and the range could be out of date. The
    // temporary section does not own the frame and serves for its height only.
    const bool gathered = normalized && GatheredStoredRange(rows, CDibSectionLite(frame, false).GetHeight(), &found);
    return TakeDecoded(list, frame, normalized, nullptr, gathered ? &found : nullptr);
}

bool CDrawImage::TakeDecoded(DC3ListofAttributes* list, HBITMAP frame, bool normalized,
                             std::unique_ptr<DC3ifstream>* spent, const FoundStoredRange* found) {
    CDibSectionLite section(frame, true);
    // Samples the decoder has already normalized must not go through this a second time.
    if (section.GetBitCount() == 16 && !normalized)
        NormalizePixelValues(list, &section.GetInfo()->bmiHeader, section.GetBits());
    // Attached first, the list is kept and so is the stream, through the set-up
    // and the overlays.
    SetAttributeList(list);
    // The range found, for the set-up (a default window) and after.
    foundRange_ = found;
    SetImageFromSection(section, true, true, list);
    LoadOverlays(inputStream_.get());
    // A multi-frame image keeps its stream open, so LoadFrame can decode further frames from it.
    if (!multiFrame_) {
        if (spent) *spent = std::move(inputStream_);  // closed by whoever takes it
        // Needed even when the stream has just been moved out: with release set, it still detaches
        // the list from that stream, which its new holder may close at any time.
        CloseInputStream(true);
    }
    int lo = 0, hi = 0;
    // The range is taken up now, since foundRange_ points at a value of the caller that is gone
    // after the load.
    if (foundRange_) GetPixelValueRange(&lo, &hi);
    foundRange_ = nullptr;
    return true;
}

bool CDrawImage::LoadFrame(int frame) {
    if (!hasAttributes_ || !attributes_) return false;
    if (!inputStream_) OpenInputStream(false);
    bool normalized = false;
    HBITMAP bitmap = DecodeFrameNormalizing(inputStream_.get(), attributes_, frame, &normalized);
    // Nothing has been changed yet, so a frame that cannot be decoded leaves the image shown as it
    // was.
    if (!bitmap) return false;
    currentFrame_ = frame;
    CDibSectionLite section(bitmap, true);
    if (section.GetBitCount() == 16 && !normalized)
        NormalizePixelValues(attributes_, &section.GetInfo()->bmiHeader, section.GetBits());
    const int keepFrame = currentFrame_;
    // The null list keeps the data set and its settings, and the first false keeps the region of
    // interest from frame to frame. The frame number is put back afterwards, so it holds whatever
    // the set-up does with it.
    SetImageFromSection(section, false, true, nullptr);
    currentFrame_ = keepFrame;
    return true;
}

bool CDrawImage::LoadRaw(const char* fileName, long long offset, int width, int height, int bitCount,
                         bool signedOrBgr) {
    CloseInputStream(false);
    // Rows come from a named file only: an address given as a number is refused.
    if (!fileName || !*fileName || width <= 0 || height <= 0 || offset < 0) {
        std::fprintf(stderr, "kivra: raw load needs a file name, a size and an offset >= 0\n");
        return false;
    }
    CDibSectionLite section;
    section.Create(width, height, UINT(bitCount));
    if (!section.GetHandle()) return false;
    std::FILE* f = std::fopen(orvo::FileNameFromAnsi(fileName).c_str(), "rb");
    if (!f) return false;
    // Rows in the file are packed to whole bytes, without the four-byte padding of a DIB: 5 pixels
    // of 24 bits take 15 bytes here and 16 in the section, and 10 pixels of 1 bit take 2.
    const size_t rowBytes = (size_t(width) * size_t(section.GetBitCount()) + 7) / 8;
    DibRows rows(section.GetInfo(), section.GetBits());
    if (fseeko(f, off_t(offset), SEEK_SET) == 0) {
        for (int y = 0; y < height; ++y) {
            BYTE* row = rows.row(y);
            if (std::fread(row, 1, rowBytes, f) != rowBytes) break;
            // The file's 24-bit pixels are taken as red first while a DIB holds blue first, so
            // bytes 10 20 30 become 30 20 10.
            if (section.GetBitCount() == 24)
                for (int x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        }
    }
    std::fclose(f);
    const std::string name = fileName;
    SetImageFromSection(section, true, true, nullptr);
    fileName_ = name;
    // Comes after the set-up, so the caller's choice has the last word.
    if (bitsPerPixel_ == 16) isSigned_ = signedOrBgr;
    return true;
}

bool CDrawImage::LoadAttributes(const char* fileName) {
    Reset(true);
    if (!fileName || !*fileName) return false;
    fileName_ = fileName;
    OpenInputStream(false);
    if (!DC3ifstream::IsValid(inputStream_.get())) {
        CloseInputStream(false);
        LONG w = 0, h = 0, bits = 0;
        // A file that cannot be read reports it instead of claiming success.
        if (!ImageFileInfo(fileName_.c_str(), &w, &h, &bits)) return false;
        const std::string name = fileName_;
        // There are no pixels and no new data set here. The size and depth from the file's header
        // are filled in after the set-up, so that it cannot overwrite them.
        SetImageFromDib(0, true, true, nullptr, true);
        fileName_ = name;
        width_ = w;
        height_ = h;
        bitsPerPixel_ = bits;
        return true;
    }
    auto* list = new DC3ListofAttributes;
    list->SetFileName(fileName_.c_str());
    ReadDataSet(inputStream_.get(), list);
    SetAttributeList(list);
    // The list is already the one held, so this resets only in part and does not delete it.
    SetImageFromDib(0, true, true, list, true);
    // Closed for multi-frame files too; LoadFrame opens the stream again when it needs it.
    CloseInputStream(true);
    return true;
}

bool CDrawImage::NewImage(int width, int height, int bitCount) {
    CDibSectionLite section;
    section.Create(width, height, UINT(bitCount));
    // Checked before the current image is touched, so a size or depth that cannot be made leaves
    // it in place.
    if (!section.GetHandle()) return false;
    SetImageFromSection(section, true, true, nullptr);
    fileName_.clear();
    return true;
}

bool CDrawImage::SaveAttributes(const char* fileName) {
    if (!attributes_ || !fileName) return false;
    return SaveDataSet(fileName, nullptr, attributes_, attributes_->GetFileName()) != 0;
}

HGLOBAL CDrawImage::GetPreviewDib() {
    if (!GetHandle()) return 0;
    // Forces a fresh build with no device context. With no display image after it, the stored
    // pixels are shown as they are and get copied instead. The build is dropped again at the end,
    // so the next paint makes its own.
    InvalidateDisplay();
    BuildDisplay(0);
    HGLOBAL result = displayDib_ ? displayDib_->GetGlobalDib() : GetGlobalDib();
    InvalidateDisplay();
    return result;
}

void CDrawImage::SetRoi(const RECT& rect, bool /*notify*/) {
    RECT r = rect;
    // An all-zero rectangle stands for the whole image: at 512 x 400 it becomes 0, 0, 512, 400.
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) r = RECT{0, 0, width_, height_};
    if (GetHandle()) ClipRectToDib(GetInfo(), &r);
    // No tool owner yet to tell about a change.
    roi_ = r;
}

// ---- properties ------------------------------------------------------------------

void CDrawImage::SetLutType(int type) {
    // A default window still pending would bring the data set's table back
    // at the next paint: settle it now, so the table chosen after it stays.
    if (GetHandle()) EnsureWindow();
    if (type != lutType_) {
        lutType_ = type;
        InvalidateDisplay();
    }
}

void CDrawImage::SetLutParameter(float parameter) {
    // A pending default window carries a table parameter as well, so it is settled first, for the
    // same reason as in SetLutType.
    if (GetHandle()) EnsureWindow();
    if (parameter != lutParameter_) {
        lutParameter_ = parameter;
        InvalidateDisplay();
    }
}

void CDrawImage::SetInvertedVoi(bool on) {
    // Setting the value it already has keeps the built display image, here and in the switches
    // below.
    if (on != invertedVoi_) {
        invertedVoi_ = on;
        InvalidateDisplay();
    }
}

void CDrawImage::SetShowDicomOverlay(bool on) {
    if (on != showDicomOverlay_) {
        showDicomOverlay_ = on;
        InvalidateDisplay();
    }
}

void CDrawImage::SetShowDicomShutter(bool on) {
    if (on != showDicomShutter_) {
        showDicomShutter_ = on;
        InvalidateDisplay();
    }
}

void CDrawImage::SetShowMasked(bool on) {
    if (on != showMasked_) {
        showMasked_ = on;
        InvalidateDisplay();
    }
}

void CDrawImage::SetShowMaskSubtraction(bool on) {
    if (on != showMaskSubtraction_) {
        showMaskSubtraction_ = on;
        InvalidateDisplay();
    }
}

void CDrawImage::SetOutputPixelRange(int low, int high) {
    outputLow_ = low;
    outputHigh_ = high;
    InvalidateDisplay();
}

void CDrawImage::SetWindow(float width, float center) {
    windowWidth = width;
    windowCenter = center;
    // Only marked dirty, not invalidated: a new window leaves the stored pixels alone, so the
    // range found for them may still be handed on at Detach.
    displayDirty_ = true;
}
