// The imaging control wrapper: one VImage control (Kivra, through COM) on a
// hidden form of its own, so code without a visible image cell can decode,
// convert and write images off screen. Instances share nothing; each owns
// its hidden form for its lifetime.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvoview/records/clsExam.h"
#include "orvoview/records/clsImage.h"
#include "orvoview/records/clsImages.h"
#include "platform/com/variant.h"
#include "platform/forms/OleControl.h"

namespace orvoview {

class frmVImage;

// What an export writes that the image and exam records do not carry.
struct DicomExportIdentity {
    String PelkName = u"PELK";  // the maker
    String AppName = u"OrvoView";
    String AppVersion = u"1.0.0";  // major.minor.revision
    String UidRoot;                // empty: the program's UID root setting
    String Modality;               // DICOM modality code; empty gives "OT"
    String BirthDate;              // a text that converts to a date; empty: none
    String SexCode;                // "1" M, "2" F, "3" O; else empty
};

class clsVImage {
public:
    clsVImage();   // makes and loads the hidden form
    ~clsVImage();  // Clear on the control, then the form is unloaded
    clsVImage(const clsVImage&) = delete;
    clsVImage& operator=(const clsVImage&) = delete;

    // The hidden form's control; any IImageCtrl member may be called on it.
    orvo::forms::OleControl& View();
    frmVImage& Form() { return *form_; }

    // Loading: never raises; a missing or unreadable file shows the no-picture image.
    bool LoadImage(clsImage& cImage);
    // The files LoadImage is likely to load next, in that order, decoded meanwhile by the control.
    void ReadAhead(const std::vector<String>& fileNames);
    void LoadImageTo(orvo::forms::OleControl& view, clsImage& cImage, bool LoadSmall);
    void SetLevelWidth(orvo::forms::OleControl& view, const clsImage& cImage);
    void LoadImageFile(const String& FileName, bool bImport);
    // "nopic.bmp" beside the program (our own drawing when it is not there).
    void NoPicture(orvo::forms::OleControl& view);
    void Clear();
    void SaveImage(const String& FileName);  // failures reach the caller

    // The thumbnail of an image file; empty when none was made (the failure shown).
    String SaveThumbnailFromLarge(const String& LargeFileName, int32_t LargeFileType, int32_t ImageID);
    // Thumbnail of the image already in View; failures reach the caller.
    String SaveThumbnail(int32_t ImageID, bool bClear);

    // Packed-DIB handles the caller frees.
    uint32_t Duplicate();
    uint32_t DuplicateDib(uint32_t dib);

    // The modality (0008,0060) of a DICOM record; empty otherwise and on failure.
    String GetModality2(const clsImage& cImage);
    // A value inside sequences: "tag[:item]>tag[:item]..."; Empty when the path leads nowhere.
    orvo::com::Variant GetAttributeFromPath(orvo::forms::OleControl& image, const String& Path);

    // The image written as BMP, JPEG, PNG... by extension, through its stored window.
    // A failure is logged and shown; false then.
    bool ExportFile(clsImage& cImage, const String& FileName);
    void CompressImageLargeForce(clsImage& c, const String& newPath, std::vector<String>& collImage);
    bool SaveImagesToColl(clsImages& Imgs, int32_t Focus, int16_t Selected, const String& imagePath,
                          std::vector<String>& colImg);

    static bool CopyFile(const String& from, const String& to);
    static bool MoveFile(const String& from, const String& to);

    // One image (or the record's AVI) as a DICOM Part-10 file; false on failure
    // with RetErrDesc set (a cancelled conversion leaves no file and no message).
    bool ExportDicom(clsImage& cImg, String& ExportFN, bool bAviToDicom, int32_t bDcmExportType, bool bImplicit,
                     bool bEmbed, String& RetErrDesc, bool bAnonymize, const String& sAET, const clsExam& cExam,
                     const DicomExportIdentity& identity = {});

private:
    // The frame at `position` of an AVI file copied into View; false when the
    // video has no such frame. Failures to open the file reach the caller.
    bool LoadAviFrame(const String& file, int32_t position);
    std::shared_ptr<frmVImage> form_;
};

// Plain decimal text of a float with "." as the separator, whatever the locale.
String NumberToDicomText(float value);

}  // namespace orvoview
