// Thumbnails, images from memory, and saving the stored image as DICOM or as
// an image file.
#include <cstring>
#include <istream>
#include <strings.h>
#include <utility>

#include "kivra/codecs/DC3FrameDecoder.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/imagefile/ImageFile.h"
#include "kivra/imagefile/SaveImageAsDicom.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibLut.h"
#include "kivra/image/DrawImageAttributes.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

namespace {

constexpr DWORD kWaitCursor = 0x2;
constexpr DWORD kScale = 0x40;
constexpr DWORD kLossless = 0x80;
constexpr DWORD kKeepAlpha = 0x400;

// A name without an extension gives an empty string, so Save can test and compare the result
// without a null check. Save compares it with "dcm" and "jpg", both without a dot.
std::string ExtensionOf(const char* name) {
    const char* e = FileNameExtension(name);
    return e ? std::string(e) : std::string();
}

// Movable global memory locked for the length of a scope.
class GlobalLockHolder {
public:
    // A null handle or a failed lock leaves p_ null; info() then returns null and the destructor
    // unlocks nothing.
    explicit GlobalLockHolder(HGLOBAL h) : h_(h), p_(h ? GlobalLock(h) : nullptr) {}
    ~GlobalLockHolder() {
        if (p_) GlobalUnlock(h_);
    }
    BITMAPINFO* info() const { return static_cast<BITMAPINFO*>(p_); }

private:
    HGLOBAL h_;
    void* p_;
};

}  // namespace

// DICOM files go through the frame decoder, which gets the wanted size itself; other files are
// read and then brought to size by Resample. fileName_ is set before either path and stays set
// when loading fails.
bool CDrawImage::LoadThumbnail(const char* fileName, int width, int height) {
    CloseInputStream(false);
    if (!fileName || !*fileName) return false;
    fileName_ = fileName;
    if (IsDicomFile(fileName)) {
        // The list belongs to this function until SetImageFromSection receives it, so the exit
        // after a failed decode has to delete it.
        auto* list = new DC3ListofAttributes;
        ReadDicomFile(fileName, list);
        HBITMAP frame = DecodeFrameFromFile(fileName, list, 1, width, height);
        if (!frame) {
            delete list;
            return false;
        }
        CDibSectionLite section(frame, true);
        // 16-bit samples are normalised inside the section itself, so this must come before the
        // section is handed to the image.
        if (section.GetBitCount() == 16) NormalizePixelValues(list, &section.GetInfo()->bmiHeader, section.GetBits());
        SetImageFromSection(section, true, true, list);
        return true;
    }
    const LONG hint[2] = {width, height};
    if (!SetImageFromFileDib(ReadImageFile(kWaitCursor | kScale, hint))) return false;
    Resample(width, height, true, 0);  // plain filter, aspect ratio kept
    return true;
}

// PNG is recognised by its eight-byte signature, and any other data is tried as JPEG. The image
// has no file name afterwards.
bool CDrawImage::LoadMem(const BYTE* data, size_t size) {
    CloseInputStream(false);
    fileName_.clear();
    // More than 8 bytes keep the signature compare below inside the buffer, and the upper limit
    // keeps LONG(size) from turning negative.
    if (!data || size <= 8 || size > 0x7FFFFFFF) return false;
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(data, kPng, 8) == 0) {
        ImageFileRequest request;
        ImageFileRequestInit(&request);
        request.memoryPointer = data;
        request.memorySize = LONG(size);
        request.flags = (loadOptions_ & 1) ? kKeepAlpha : 0;
        const bool ok = SetImageFromFileDib(ImageFileReadPng(&request));
        fileName_.clear();
        return ok;
    }
    HBITMAP bitmap = DecodeJpegMemory(data, DWORD(size), 0, 0);
    if (!bitmap) return false;
    CDibSectionLite section(bitmap, true);
    SetImageFromSection(section, true, true, nullptr);
    return true;
}

// Works on a global copy of the DIB, so the changes below do not reach the stored image. The DICOM
// path returns before any of them, which keeps the samples in step with the data set written
// beside them.
bool CDrawImage::Save(const char* fileName, bool lossless, float quality, bool convertBitCount) {
    if (!fileName || !*fileName) return false;
    GlobalMemory copy(GetGlobalDib());
    if (!copy) return false;
    const std::string ext = ExtensionOf(fileName);
    if ((ext.empty() || !strcasecmp(ext.c_str(), "dcm")) && attributes_) {
        // Without a transfer syntax in the data set, Explicit VR Little Endian is assumed.
        std::string uid = drawimage::Text(attributes_, 0x0002, 0x0010, "1.2.840.10008.1.2.1");
        // An image read from JPEG-LS or JPEG 2000 is written back uncompressed: there is no encoder for either.
        if (const DC3TransferSyntax* read = LookupTransferSyntax(uid.c_str());
            read && read->codec >= DC3CodecJpegLsNear && read->codec <= DC3CodecJpeg2000Lossless)
            uid = "1.2.840.10008.1.2.1";
        // An out-of-range quality is replaced, not clamped: 150 gives 85, not 100.
        if (quality <= 0 || quality > 100) quality = 85;
        return SaveGlobalDibAsDicom(fileName, uid.c_str(), attributes_, copy.Get(), attributes_->GetFileName(),
                                    int(quality)) != 0;
    }
    int sMin = 0, sMax = 255;
    GetPixelValueRange(&sMin, &sMax);
    {
        // The inner block ends this lock before copy is replaced or passed to ImageFileSave.
        GlobalLockHolder lock(copy.Get());
        BITMAPINFO* info = lock.info();
        void* bits = info ? DibBits(info) : nullptr;
        // MONOCHROME1 shows low samples as bright, which a plain image file cannot express, so the
        // samples are turned over. With a 16-bit range of 0 to 4095, 0 becomes 4095.
        if (info && monochrome1_) {
            if (info->bmiHeader.biBitCount == 16)
                DibCopyRoi16(info, bits, info, bits, nullptr, sMin, sMax, sMax, sMin, isSigned_);
            else DibNegative(info, bits, info, bits, nullptr);
        }
    }
    if (bitsPerPixel_ == 16 && isGray_ && !ext.empty()) {
        if (convertBitCount) {
            int lo = 0, hi = 0;
            EnsureWindow();
            GetStoredRangeFromWindow(&lo, &hi);
            GlobalMemory eight(DibCreateGlobal(width_, height_, 8));
            if (eight) {
                {
                    // Both locks end with this block, before copy gives up its old memory for the
                    // new.
                    GlobalLockHolder src(copy.Get()), dst(eight.Get());
                    Window16To8(dst.info(), DibBits(dst.info()), src.info(), DibBits(src.info()), nullptr, lo, hi,
                                outputLow_, outputHigh_, isSigned_);
                }
                copy = std::move(eight);
            }
        } else if (strcasecmp(ext.c_str(), "jpg") != 0 && !lossless && !(sMin == 0 && sMax == 4095)) {
            // Stretches the stored range onto 12 bits: with a range of 100 to 1100, 100 goes to 0
            // and 1100 to 4095.
            GlobalLockHolder lock(copy.Get());
            if (BITMAPINFO* info = lock.info())
                DibCopyRoi16(info, DibBits(info), info, DibBits(info), nullptr, sMin, sMax, 0, 4095, isSigned_);
        }
    }
    ImageFileRequest request;
    ImageFileRequestInit(&request);
    request.name = fileName;
    // For a save, result carries the DIB in; copy still owns it.
    request.result = copy.Get();
    request.flags = lossless ? (kWaitCursor | kLossless) : kWaitCursor;
    return ImageFileSave(&request) != 0;
}
