/*
 * Builds a DICOM multi-frame or AVI file one frame at a time from a source image, which supplies
 * the data set and, unless SetImageInfo overrides it, the frame format. A start call makes a
 * writer, keeps a copy of the format in writerFormat_ and sets aviMode_; the add calls check each
 * frame against that copy and pass its bits on, and the close call finishes the file. The order is
 * therefore load, start, add, close, and loading another source ends a save in progress. The
 * attribute calls work on the same source through one AttributeTarget.
 */
#include "kivra/control/CImageMF.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "kivra/avi/CAviWriteFile.h"
#include "kivra/avi/CMultiframeWriter.h"
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/dicom/DC3AttributeVariant.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "platform/com/bstr.h"
#include "platform/com/oaidl.h"
#include "platform/win32/windows.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

constexpr const char* kDefaultSyntax = "1.2.840.10008.1.2.4.70";  // JPEG lossless, first-order prediction
// Group 0018 sits in the high half and element 1063 in the low half: the DICOM Frame Time, in
// milliseconds.
constexpr LONG kFrameTime = 0x00181063;                           // COM form
constexpr uint32_t kFrameIncrementPointer = DC3TAG(0x0028, 0x0009);

HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageMFProgId, text); }

using orvo::com::Ansi;

// A frame bitmap must be a DIB section (the writers read its bits directly).
bool DibSectionOf(HBITMAP h, DIBSECTION* ds) {
    *ds = DIBSECTION{};
    // GetObject fills only the smaller BITMAP part for a device-dependent bitmap, so a full-size
    // result is what identifies a DIB section.
    return h && GetObject(h, sizeof *ds, ds) == int(sizeof *ds);
}

// Height is compared with its sign, so a bottom-up frame of 480 does not match a top-down one of
// -480, whose rows run the other way.
bool SameShape(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
    return a.biBitCount == b.biBitCount && a.biHeight == b.biHeight && a.biWidth == b.biWidth;
}

// Header and colour table or masks, as the header declares them.
std::vector<BYTE> CopyOf(const BITMAPINFO* info) {
    const auto* p = reinterpret_cast<const BYTE*>(info);
    // A null info gives an empty vector, which InfoIn turns back into null, so "no format"
    // survives the copy.
    return info ? std::vector<BYTE>(p, p + DibInfoSize(info)) : std::vector<BYTE>();
}

const BITMAPINFO* InfoIn(const std::vector<BYTE>& copy) {
    return copy.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(copy.data());
}

}  // namespace

CImageMF::CImageMF() = default;

CImageMF::~CImageMF() {
    EndSaves();  // the DICOM writer still reads the source's data set while it finishes
    delete source_;
}

HRESULT CImageMF::QueryInterface(REFIID riid, void** object) {
    // The container is a second base class, so the cast moves the pointer to that base; the
    // reference still counts on the one object.
    if (object && IsEqualIID(riid, IID_IConnectionPointContainer)) {
        *object = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(riid, object);
}

HRESULT CImageMF::EnumConnectionPoints(IEnumConnectionPoints** points) {
    orvo::com::ConnectionPoint* all[] = {&events_};
    return orvo::com::EnumConnectionPoints(all, points);
}

HRESULT CImageMF::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    orvo::com::ConnectionPoint* all[] = {&events_};
    return orvo::com::FindConnectionPoint(all, riid, point);
}

// aviMode_ keeps its value here. With both writers gone, the add and close calls answer "Not in
// save mode" in either mode.
void CImageMF::EndSaves() {
    dicom_.reset();
    avi_.reset();
    writerFormat_.clear();
}

// The result points into format_ or the source image and goes stale when either changes, which is
// why both start calls copy it.
const BITMAPINFO* CImageMF::FrameFormat() const {
    if (!format_.empty()) return reinterpret_cast<const BITMAPINFO*>(format_.data());
    return source_ && source_->GetHandle() ? source_->GetInfo() : nullptr;
}

const BITMAPINFO* CImageMF::WriterFormat() const { return InfoIn(writerFormat_); }

// Crops in place: SaveMultiframeStart passes the source itself, AddFrameFromFile only its
// temporary image. With any other filter value crop_ has no effect.
void CImageMF::CropSource(CDrawImage* image) const {
    if (filter_ != plkConvertCrop) return;
    image->SetRoi(crop_, false);
    image->Crop();
}

// ---- Source ----

HRESULT CImageMF::Load(BSTR filename) {
    // The old source is replaced before the file is read. A failed load therefore leaves a new
    // image object and an empty name, while crop_ and format_ are reset only on success.
    EndSaves();
    delete source_;
    source_ = new CDrawImage();
    sourceName_.clear();
    tokens_.Sync(source_);
    const std::string name = orvo::AnsiFileNameFromWide(filename);
    if (!source_->Load(name.c_str())) return Fail(u"Unable to load image");
    tokens_.Sync(source_);
    sourceName_ = name;
    crop_ = RECT{0, 0, 0, 0};
    format_.clear();
    return S_OK;
}

HRESULT CImageMF::LoadFromImage(LONG hFrame) {
    EndSaves();
    sourceName_.clear();
    const HBITMAP frame = HBITMAP(uint32_t(hFrame));
    BITMAP bm{};
    if (!frame || GetObject(frame, sizeof bm, &bm) == 0) return Fail(u"Wrong type");
    CDibSectionLite wrapper;
    wrapper.SetBitmap(frame, false);
    const HBITMAP copy = wrapper.GetHandle() ? wrapper.DuplicateBitmap() : 0;
    wrapper.Detach();  // the caller keeps its bitmap
    // The old source is deleted only after the copy exists, so a bad handle leaves it in place,
    // though the save has ended and the name is cleared by then.
    if (!copy) return Fail(u"Wrong type");
    delete source_;
    source_ = new CDrawImage();
    source_->SetImageFromBitmap(copy, true, true, nullptr);
    tokens_.Sync(source_);
    crop_ = RECT{0, 0, 0, 0};
    format_.clear();
    return S_OK;
}

HRESULT CImageMF::SetImageInfo(LONG lpBitmapInfo) {
    const uint32_t token = uint32_t(lpBitmapInfo);
    auto* info = static_cast<const BITMAPINFO*>(
        orvo::ResolvePointer(token, orvo::PointerKind::BitmapInfo, sizeof(BITMAPINFOHEADER)));
    const DWORD size = info ? DibInfoSize(info) : 0;
    // The header's own declared size must fit the block behind the token before anything is
    // copied. An 8-bit header with 256 colours needs 40 + 256 * 4 = 1064 bytes, so a block of 40
    // is refused.
    if (!info || size == 0 || size > orvo::PointerBlockSize(token)) return Fail(u"Invalid info");
    format_.assign(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + size);
    return S_OK;
}

HRESULT CImageMF::SetRoi(LONG left, LONG top, LONG right, LONG bottom) {
    crop_ = RECT{left, top, right, bottom};
    return S_OK;
}

HRESULT CImageMF::SetFilter(ConvertAviConstants filtertype) {
    filter_ = filtertype;
    return S_OK;
}

HRESULT CImageMF::get_CompressionQuality(FLOAT* value) {
    if (!value) return E_POINTER;
    *value = quality_;
    return S_OK;
}

HRESULT CImageMF::put_CompressionQuality(FLOAT value) {
    if (value == 0.0f) {
        quality_ = 85.0f;
        return S_OK;
    }
    // Written as a negated range so that NaN fails too. 0.5 is stored as it is, 0 has already
    // selected 85, and -1 or 100.5 is refused with the old value kept.
    if (!(value > 0.0f && value <= 100.0f)) return Fail(u"Invalid compression factor");
    quality_ = value;
    return S_OK;
}

// ---- Saving ----

HRESULT CImageMF::SaveMultiframeStart(BSTR filename, BSTR outsyntax, LONG Maxframes, FLOAT Frametime) {
    if (!source_) return Fail(u"No image loaded");
    const std::string output = orvo::AnsiFileNameFromWide(filename);
    std::string syntax = Ansi(outsyntax);
    if (syntax.empty()) syntax = kDefaultSyntax;
    DC3ListofAttributes* list = source_->GetAttributeList();
    if (!list) return Fail(u"No attributes");
    // A zero or negative time leaves the data set's timing tags as they are. Otherwise 33.333333
    // is stored as the text "33.3333", since %g keeps six significant digits.
    if (Frametime > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(Frametime));
        BSTR value = AnsiToBstr(text, -1, 20127);
        const int failed = SetAttributeText(list, uint32_t(kFrameTime), value, 20127);
        // Freed before the result is tested, so the failure path releases the string too.
        SysFreeString(value);
        if (failed) return Fail(u"No attributes");
        // Frame Increment Pointer names Frame Time as the attribute that spaces the frames.
        list->ReplaceAttribute(new DC3AttributeTag(DC3Tag(kFrameIncrementPointer), DC3Tag(DC3TAG(0x0018, 0x1063))));
    }
    // Cropping comes before FrameFormat, so that without an override the writer gets the cropped
    // size.
    CropSource(source_);
    tokens_.Sync(source_);
    // Destroys an earlier DICOM writer first; assigning over it would build the new one while the
    // old was still open.
    dicom_.reset();
    std::vector<BYTE> format = CopyOf(FrameFormat());
    dicom_ = std::make_unique<CMultiframeWriter>(syntax.c_str(), list, InfoIn(format), int(Maxframes), quality_);
    if (dicom_->Begin(output.c_str(), sourceName_.empty() ? nullptr : sourceName_.c_str()) != 0) {
        dicom_.reset();
        return Fail(u"Unable to open outfile");
    }
    // The mode follows a writer that exists: frames never go to a missing one.
    aviMode_ = false;
    // Moving the vector hands over its buffer, so a pointer taken from InfoIn(format) still refers
    // to the same bytes.
    writerFormat_ = std::move(format);
    return S_OK;
}

// Frametime is a rate here, not the duration that SaveMultiframeStart stores. A failed start
// leaves aviMode_ and writerFormat_ alone, so a DICOM save in progress can still take frames.
HRESULT CImageMF::SaveAviStart(BSTR filename, BSTR codec, FLOAT Frametime, LONG hwndParent) {
    if (!source_) return Fail(u"No image loaded");
    std::string fourcc = Ansi(codec);
    if (fourcc.empty()) fourcc = "ASK";
    // Frames per second with two decimals; a rate below 1/100 would make no stream.
    const double rate = std::trunc(double(Frametime) * 100.0);
    // 12.5 becomes 1250 over a scale of 100, while 0.005 truncates to 0 and is refused. The
    // negated test also catches NaN, and the upper bound keeps the cast to int in range.
    if (!(rate >= 1.0 && rate <= 2147483647.0)) return E_INVALIDARG;
    avi_.reset();
    auto writer = std::make_unique<CAviWriteFile>();
    if (strcasecmp(fourcc.c_str(), "ASK") == 0) {
        const HWND parent = HWND(uint32_t(hwndParent));
        // A value that is not a live window is replaced by 0 rather than used as the parent.
        writer->AskCompressor(IsWindow(parent) ? parent : HWND(0));
        writer->SetCompressor(0);
    } else {
        writer->SetCompressorName(fourcc.c_str());
    }
    std::vector<BYTE> format = CopyOf(FrameFormat());
    const HRESULT hr = writer->Open(orvo::AnsiFileNameFromWide(filename).c_str(), InfoIn(format), int(rate), 100);
    // A writer that did not open is not kept: no frame may reach it.
    if (hr != S_OK) return hr;
    avi_ = std::move(writer);
    aviMode_ = true;
    writerFormat_ = std::move(format);
    return S_OK;
}

// Callers must have checked that the current mode's writer exists. An AVI error returns at once;
// the DICOM state is read only in SaveMultiframeClose.
HRESULT CImageMF::WriteFrame(const void* bits) {
    if (aviMode_) return avi_->AddFrame(&WriterFormat()->bmiHeader, bits);
    dicom_->AddFrame(bits);
    return S_OK;
}

HRESULT CImageMF::AddFrame(LONG hBitmap) {
    if (!(aviMode_ ? static_cast<bool>(avi_) : static_cast<bool>(dicom_))) return Fail(u"Not in save mode");
    if (!source_) return Fail(u"No image loaded");
    const HBITMAP frame = HBITMAP(uint32_t(hBitmap));
    if (!frame) return Fail(u"Invalid frame");
    DIBSECTION ds{};
    if (!DibSectionOf(frame, &ds)) return Fail(u"Invalid bitmap");
    // The writer encodes a whole frame of the format it was made with.
    const BITMAPINFO* format = WriterFormat();
    void* bits = ds.dsBm.bmBits.get();
    // The writer takes a bare pointer with no size, so shape is checked first: a 512 x 256 frame
    // would be too short for a 512 x 512 writer.
    if (!format || !bits || !SameShape(ds.dsBmih, format->bmiHeader)) return Fail(u"Invalid bitmap size");
    return WriteFrame(bits);
}

HRESULT CImageMF::AddFrameFromFile(BSTR filename) {
    if (!(aviMode_ ? static_cast<bool>(avi_) : static_cast<bool>(dicom_))) return Fail(u"Not in save mode");
    if (!source_) return Fail(u"No image loaded");
    CDrawImage temp;
    temp.Load(orvo::AnsiFileNameFromWide(filename).c_str());
    // Uses the rectangle that SaveMultiframeStart applied to the source, so a file of the source's
    // original size ends up the same shape.
    if (temp.GetHandle()) CropSource(&temp);
    DIBSECTION ds{};
    if (!temp.GetHandle()) return Fail(u"Invalid frame");
    if (!DibSectionOf(temp.GetHandle(), &ds)) return Fail(u"Invalid bitmap");
    // Compared with the source image, and with the format the writer was made
    // with, which the writer reads a whole frame of.
    const BITMAPINFO* format = WriterFormat();
    // Both comparisons matter when SetImageInfo set an override: with a 24-bit source and an 8-bit
    // writer format, no file frame passes. AddFrame tests the writer's format only.
    if (!source_->GetHandle() || !format || !SameShape(ds.dsBmih, source_->GetInfo()->bmiHeader) ||
        !SameShape(ds.dsBmih, format->bmiHeader))
        return Fail(u"Invalid bitmap size");
    return WriteFrame(temp.GetBits());
}

HRESULT CImageMF::SaveMultiframeClose() {
    if (aviMode_ ? !avi_ : !dicom_) return Fail(u"Not in save mode");
    if (aviMode_) {
        avi_.reset();
        return S_OK;
    }
    // The state is read on both sides of End to tell a writing error from a closing one. If both
    // reads are bad, the closing error is reported, and the writer is gone in every case.
    const bool before = dicom_->IsGood() != 0;
    dicom_->End();
    const bool after = dicom_->IsGood() != 0;
    dicom_.reset();
    if (!after) return Fail(u"Error after closing outfile");
    if (!before) return Fail(u"Error while writting outfile");
    return S_OK;
}

// ---- Attributes of the source image ----

AttributeTarget CImageMF::Attributes() {
    // The callback overwrites source_ without deleting it, so it may run only while source_ is
    // null.
    return AttributeTarget{source_, tokens_, kImageMFProgId, [this] { source_ = new CDrawImage(); }};
}

HRESULT CImageMF::get_Attribute(LONG Tag, VARIANT* value) {
    AttributeTarget t = Attributes();
    // The 0 stands where the sequence variants pass SequencePtr, so one helper serves both; the
    // last 0 is the value index.
    return AttributeGetValue(t, 0, Tag, 0, value);
}

HRESULT CImageMF::put_Attribute(LONG Tag, VARIANT value) {
    AttributeTarget t = Attributes();
    return AttributePutValue(t, Tag, value);
}

HRESULT CImageMF::GetAttributeValue(LONG Tag, LONG Index, VARIANT* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetValue(t, 0, Tag, Index, pVal);
}

HRESULT CImageMF::get_AttributeCount(LONG Tag, LONG* value) {
    AttributeTarget t = Attributes();
    return AttributeGetCount(t, 0, Tag, value);
}

HRESULT CImageMF::get_AttributeText(LONG Tag, BSTR* value) {
    AttributeTarget t = Attributes();
    return AttributeGetText(t, 0, Tag, value);
}

HRESULT CImageMF::put_AttributeText(LONG Tag, BSTR value) {
    AttributeTarget t = Attributes();
    return AttributePutText(t, Tag, value);
}

HRESULT CImageMF::GetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG Index, VARIANT* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetValue(t, SequencePtr, Tag, Index, pVal);
}

HRESULT CImageMF::SetAttributeSeqValue(LONG SequencePtr, LONG Tag, LONG, VARIANT pVal) {
    AttributeTarget t = Attributes();
    return AttributeSetSeqValue(t, SequencePtr, Tag, pVal);
}

HRESULT CImageMF::GetAttributeSeqText(LONG SequencePtr, LONG Tag, BSTR* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetText(t, SequencePtr, Tag, pVal);
}

HRESULT CImageMF::GetAttributeSeqCount(LONG SequencePtr, LONG Tag, LONG* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetCount(t, SequencePtr, Tag, pVal);
}

HRESULT CImageMF::GetAttributeValuesArray(LONG Tag, VARIANT* pVal) {
    AttributeTarget t = Attributes();
    return AttributeGetValuesArray(t, Tag, pVal);
}

}  // namespace kivra
