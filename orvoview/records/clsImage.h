// The program's record of one image of an exam (or of one frame of a
// multi-frame image): its files, numbering, size, window, calibration,
// geometry, drawing objects and display state. Records are shared by
// reference (std::shared_ptr); clsImages::Add makes independent copies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvoview/records/clsCalibration.h"
#include "orvoview/records/clsImageExtra.h"
#include "orvoview/records/clsMontageAction.h"
#include "orvoview/records/clsTopTextColl.h"
#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;
class UnpackFolder;

// The window over all 256 levels of an 8-bit image: what the image control
// shows when the record holds no window (0, 0).
inline constexpr int32_t kFullWindowWidth8Bit = 256, kFullWindowCenter8Bit = 128;

// A VARIANT that is either Empty (nullopt) or an array of bytes.
using ByteVariant = std::optional<std::vector<uint8_t>>;

// The program's file-type codes.
enum : int32_t {
    kFtBmp = 0,
    kFtJpg = 1,
    kFtTif = 2,
    kFtGif = 3,
    kFtDicom = 4,
    kFtPng = 5,
    kFtRaw = 6,
    kFtPcx = 7,
    kFtTga = 8,
    kFtAvi = 9,
    kFtMpg = 10
};

class clsImage {
public:
    clsImage();
    ~clsImage();  // frees `Dib` (a global-memory handle) when it holds one
    clsImage(const clsImage&) = delete;
    clsImage& operator=(const clsImage&) = delete;

    bool CT_MR_PET_dcm = false;
    String DownloadImage;
    String DownloadThumb;
    int32_t ImageCRC = 0;
    int32_t ImageLen = 0;
    int32_t ThumbCRC = 0;
    int32_t ThumbLen = 0;
    int32_t OverlayLen = 0;
    uint32_t Dib = 0;  // packed DIB in global memory owned by this record; 0 when none
    int32_t ImageNumber = 0;
    int32_t SeriesNumber = 0;
    int32_t ExamID = 0;
    String ExamNumber;
    String ExamDate;
    bool Selected = false;
    int32_t NOF = 0;
    int16_t Compress = 0;  // 0 none, 1 lossy, 2 lossless; -1 from the legacy reader
    int16_t OrgCompress = 0;
    int16_t WantCompress = 0;
    int16_t Width = 0;
    int16_t Height = 0;
    int16_t BitCount = 0;
    int32_t WindowWidth = 0;
    int32_t WindowCenter = 0;
    int32_t TempWW = 0;
    int32_t TempWC = 0;
    int64_t LargeSize = 0;  // bytes; 64 bits so files above 2 GiB count
    int64_t SmallSize = 0;
    ByteVariant Overlay;
    int16_t OverlayChange = 0;
    ByteVariant Tarkel16;
    int16_t NumOfObjects = 0;
    bool DirtyImage = false;
    bool DirtyOverlay = false;
    bool DirtyWidthCenter = false;
    bool ReadOnly = false;
    int32_t CalibrationID = 0;  // 0 none, 2 set from the exam file or the calibration dialog
    bool InReport = false;
    bool NeedDelete = false;  // FileName and Thumbnail are temporary files under the image root
    // The exam opening's folder that FileName or Thumbnail lie in, held while
    // this record lives; its files are deleted with the folder, never one by one.
    std::shared_ptr<const UnpackFolder> Unpacked;
    int32_t CurrentFrame = 0;  // 0 whole image, k >= 1 frame k
    int32_t ActiveLocalizer = 0;
    String ImageUID;
    String SeriesUID;
    int32_t SOPClassID = 0;
    String modality;
    int32_t SeriesID = 0;
    float zoom = 0.0f;
    int32_t DibTop = 0;
    int32_t DibLeft = 0;
    bool Stretch = false;
    float LutParameter = 0.0f;
    int32_t LutType = 0;
    String FileName;   // full path of the image file
    String Thumbnail;  // full path of the thumbnail file
    String TempFileName;
    String TempThumbnail;
    String SeriesDescription;
    bool Show = false;
    bool ChangeReport = false;
    bool SkipOrtoSeries = false;
    bool NoPicture = false;  // the viewer could not decode the file and shows the no-picture image

    // Sub-objects: created empty on first access, one per record, never replaced.
    clsCalibration& Calibration();
    clsMontageAction& Action();
    clsImageExtra& DA();
    clsTopTextColl& TopText();

    // Both answer False: callers always go on to load the file.
    bool LargeNotExist();
    bool SmallNotExist();
    void ChackForImageExistLarge() { largeMissing_ = false; }
    void ChackForImageExistSmall() { smallMissing_ = false; }
    // LargeSize and SmallSize from the files' lengths; 0 for a file that cannot be measured.
    void CalculateFileSize();

    int32_t LargeID() const { return largeID_; }
    void SetLargeID(int32_t v) {
        largeID_ = v;
        ResetChecks();
    }
    int32_t SmallID() const { return smallID_; }
    void SetSmallID(int32_t v) {
        smallID_ = v;
        ResetChecks();
    }
    int32_t ID() const { return id_; }
    void SetID(int32_t v) {
        id_ = v;
        ResetChecks();
    }
    int32_t LargeFT() const { return largeFT_; }
    void SetLargeFT(int32_t v) {
        largeFT_ = v;
        ResetChecks();
    }
    int32_t SmallFT() const { return smallFT_; }
    void SetSmallFT(int32_t v) {
        smallFT_ = v;
        ResetChecks();
    }

    void InitText(const String& sCode, const String& sComment);
    const String& Code() const { return code_; }
    void SetCode(const String& v) {
        code_ = v;
        textChanged_ = true;
    }
    const String& Comment() const { return comment_; }
    void SetComment(const String& v) {
        comment_ = v;
        textChanged_ = true;
    }
    bool TextChanged() const { return textChanged_; }
    void SetTextChanged(bool v) { textChanged_ = v; }

private:
    void ResetChecks() {
        largeMissing_ = smallMissing_ = false;
        ReadOnly = false;
    }

    int32_t largeID_ = 0, smallID_ = 0, id_ = 0, largeFT_ = 0, smallFT_ = 0;
    String code_, comment_;
    bool textChanged_ = false;
    bool largeMissing_ = false, smallMissing_ = false;
    std::unique_ptr<clsCalibration> calibration_;
    std::unique_ptr<clsMontageAction> action_;
    std::unique_ptr<clsImageExtra> da_;
    std::unique_ptr<clsTopTextColl> topText_;
};

using ImagePtr = std::shared_ptr<clsImage>;

// The length of a regular file in bytes, or nullopt when it cannot be measured.
std::optional<int64_t> FileLength(const String& path);

}  // namespace orvoview
