// clsVImage::ExportDicom: one image, or the record's AVI video, written as a
// DICOM Part-10 file with the exam's patient and study attributes; the SOP
// class follows the modality. The export runs in steps, as a converter to
// DICOM splits reading, the attributes it writes and the writing itself:
// the source into the control, its identity and UIDs, anonymisation, the
// image's own attributes, and the file written by SOP class.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "kivra/KIVRALibConstants.h"
#include "orvoview/core/ComArgs.h"
#include "orvoview/core/DicomTags.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/records/clsCalibration.h"
#include "orvoview/exam/clsVImage.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/uid_root.h"

namespace orvoview {
namespace {

using namespace orvo::forms;
using comarg::Long;
using comarg::Text;
using orvo::com::Variant;
namespace tag = dicomtag;

// Transfer syntaxes and SOP classes the export names (PS3.6 Annex A).
constexpr const char16_t* kImplicitVrLittleEndian = u"1.2.840.10008.1.2";
constexpr const char16_t* kExplicitVrLittleEndian = u"1.2.840.10008.1.2.1";
constexpr const char16_t* kJpegBaseline = u"1.2.840.10008.1.2.4.50";
constexpr const char16_t* kJpegLosslessFirstOrder = u"1.2.840.10008.1.2.4.70";
constexpr const char16_t* kComputedRadiographyImage = u"1.2.840.10008.5.1.4.1.1.1";
constexpr const char16_t* kUltrasoundMultiFrameImage = u"1.2.840.10008.5.1.4.1.1.3.1";
constexpr const char16_t* kSecondaryCaptureImage = u"1.2.840.10008.5.1.4.1.1.7";
constexpr const char16_t* kMultiFrameGrayscaleByteSecondaryCapture = u"1.2.840.10008.5.1.4.1.1.7.2";
constexpr const char16_t* kMultiFrameTrueColorSecondaryCapture = u"1.2.840.10008.5.1.4.1.1.7.4";
constexpr const char16_t* kXRayAngiographicImage = u"1.2.840.10008.5.1.4.1.1.12.1";
constexpr const char16_t* kXRayRadiofluoroscopicImage = u"1.2.840.10008.5.1.4.1.1.12.2";
constexpr const char16_t* kVLEndoscopicImage = u"1.2.840.10008.5.1.4.1.1.77.1.1";
constexpr const char16_t* kVideoEndoscopicImage = u"1.2.840.10008.5.1.4.1.1.77.1.1.1";
constexpr const char16_t* kVLMicroscopicImage = u"1.2.840.10008.5.1.4.1.1.77.1.2";
constexpr const char16_t* kVideoMicroscopicImage = u"1.2.840.10008.5.1.4.1.1.77.1.2.1";
constexpr const char16_t* kVLPhotographicImage = u"1.2.840.10008.5.1.4.1.1.77.1.4";
constexpr const char16_t* kVideoPhotographicImage = u"1.2.840.10008.5.1.4.1.1.77.1.4.1";

// The organisation's root as Kivra's writer takes it: the setting when it is
// usable, else the built-in one.
String OrganisationUidRoot() {
    const std::string fromSettings = orvo::UidRootFromSettings();
    return FromUtf8(fromSettings.empty() ? std::string(orvo::kBuiltInUidRoot) : fromSettings);
}

// A UID is digits in dot-separated components, none with a leading zero, at most 64 characters.
bool IsValidUid(const String& uid) {
    if (uid.empty() || uid.size() > 64) return false;
    size_t start = 0;
    for (;;) {
        const size_t dot = uid.find(u'.', start);
        const String part = uid.substr(start, dot == String::npos ? String::npos : dot - start);
        if (part.empty() || part.find_first_not_of(u"0123456789") != String::npos ||
            (part.size() > 1 && part[0] == u'0'))
            return false;
        if (dot == String::npos) return true;
        start = dot + 1;
    }
}

// A new UID under the root: the root, ".", and a random number of as many
// digits as fit in 64 characters (at most 19); a root too long for 8 more
// digits gives a UUID-derived UID under "2.25" instead.
// `from` given: the same new UID for the same source UID (an anonymised
// study keeps its images together), else a random one.
String NewUid(const String& root, const String& from = {}) {
    static std::mt19937_64 random{std::random_device{}() ^
                                  uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())};
    uint64_t a = random(), b = random();
    if (!from.empty()) {
        // FNV-1a over the source UID, twice with different seeds.
        a = 1469598103934665603ull, b = 0x84222325cbf29ce4ull;
        for (char16_t c : from) {
            a = (a ^ uint64_t(c)) * 1099511628211ull;
            b = (b ^ uint64_t(c)) * 1099511628211ull;
        }
    }
    const int digits = int(std::min<size_t>(19, root.size() < 63 ? 63 - root.size() : 0));
    if (!IsValidUid(root) || digits < 8) {
        // "2.25." and a number of up to 38 digits (PS3.5 B.2), from two 64-bit halves.
        const std::string n = std::to_string((a >> 1) | (uint64_t(1) << 62)) + std::to_string(b);
        return u"2.25." + FromUtf8(n.substr(0, 38));
    }
    uint64_t low = 1;
    for (int k = 1; k < digits; ++k) low *= 10;  // the smallest number of that many digits
    return root + u"." + FromUtf8(std::to_string(low + a % (low * 9)));
}

// What a de-identified copy must not carry of what the export writes or the
// source file holds (PS3.15 E.1, the basic profile): removed (X) and emptied (Z).
constexpr uint32_t kRemovedWhenAnonymous[] = {
    tag::InstitutionName,
    tag::InstitutionAddress,
    tag::ReferringPhysicianAddress,
    tag::ReferringPhysicianTelephoneNumbers,
    tag::StationName,
    tag::StudyDescription,
    tag::SeriesDescription,
    tag::InstitutionalDepartmentName,
    tag::PhysiciansOfRecord,
    tag::PerformingPhysicianName,
    tag::NameOfPhysiciansReadingStudy,
    tag::OperatorsName,
    tag::AdmittingDiagnosesDescription,
    tag::OtherPatientIDs,
    tag::OtherPatientNames,
    tag::OtherPatientIDsSequence,
    tag::PatientAge,
    tag::PatientSize,
    tag::PatientWeight,
    tag::PatientAddress,
    tag::PatientTelephoneNumbers,
    tag::EthnicGroup,
    tag::AdditionalPatientHistory,
    tag::PatientComments,
    tag::DeviceSerialNumber,
    tag::ProtocolName,
    tag::ImageComments,
    tag::RequestingPhysician,
    tag::AdmissionID,
    tag::PerformedProcedureStepID,
    tag::PerformedProcedureStepDescription,
    tag::RequestAttributesSequence,
    tag::ContentSequence,
    tag::PatientBirthTime,
};
constexpr uint32_t kEmptiedWhenAnonymous[] = {
    tag::PatientName,     tag::PatientID, tag::PatientBirthDate, tag::PatientSex, tag::ReferringPhysicianName,
    tag::AccessionNumber, tag::StudyID};

String Digits(int value, int width) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", width, value);
    return FromUtf8(b);
}

String DateText8(Date d) { return Digits(Year(d), 4) + Digits(Month(d), 2) + Digits(Day(d), 2); }
String TimeText6(Date d) { return Digits(Hour(d), 2) + Digits(Minute(d), 2) + Digits(Second(d), 2); }

int32_t BitCount(OleControl& v) {
    Variant bits = v.Get(u"ImageBitCount");
    Variant out;
    return SUCCEEDED(VariantChangeType(&out, &bits, 0, VT_I4)) ? out.lVal : 0;
}

// Puts attributes into the control's data set through its Attribute property.
class AttributeWriter {
public:
    explicit AttributeWriter(OleControl& v) : v_(v) {
        LPOLESTR name = const_cast<LPOLESTR>(u"Attribute");
        if (!v.Object() || FAILED(v.Object()->GetIDsOfNames(IID_NULL, &name, 1, 0, &id_)))
            Raise(errNoSuchMember, u"Attribute");
    }
    void operator()(uint32_t tag, const String& value) {
        v_.CallById(id_, DISPATCH_PROPERTYPUT, {Long(int32_t(tag)), Text(value)});
    }
    void Remove(uint32_t tag) { v_.CallById(id_, DISPATCH_PROPERTYPUT, {Long(int32_t(tag)), Variant()}); }

private:
    OleControl& v_;
    DISPID id_ = DISPID_UNKNOWN;
};

// One export: what every step reads, gathered once.
struct ExportJob {
    OleControl& v;
    clsImage& img;
    const clsExam& exam;
    const DicomExportIdentity& identity;
    bool anonymize;
    String root;  // of new UIDs and the implementation class
};

// The image's pixels as the file will hold them: at least 8 bits, and for
// export type 4 the record's overlays burnt in when asked.
void PreparePixels(OleControl& v, const clsImage& img, int32_t exportType, bool embed) {
    if (BitCount(v) < 8) v.Call(u"Convert", {Long(8), Variant(true)});
    if (exportType != 4 || !embed || !img.Overlay || img.Overlay->empty()) return;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(img.Overlay->size()));
    if (!array) Raise(errOutOfMemory, u"clsVImage.ExportDicom");
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        std::copy(img.Overlay->begin(), img.Overlay->end(), static_cast<uint8_t*>(data));
        SafeArrayUnaccessData(array);
    }
    Variant objects;
    objects.vt = VT_ARRAY | VT_UI1;
    objects.parray = array;
    v.Call(u"LoadObjects", {Long(plkVariant), objects});
    v.Call(u"Embed");
}

// --- Identity and UIDs -----------------------------------------------------

struct ExportUids {
    String instance, series, study;
};

// A record without UIDs (the exam readers make none), and an anonymous copy,
// get new ones under the root; a UID no valid file may hold fails.
ExportUids MakeUids(const ExportJob& job) {
    auto uid = [&](const String& own, const char16_t* what) {
        if (own.empty()) return NewUid(job.root);
        if (!IsValidUid(own))
            Raise(errInvalidCall, u"clsVImage.ExportDicom", String(what) + u" is no valid UID: " + own);
        return job.anonymize ? NewUid(job.root, own) : own;
    };
    ExportUids uids;
    uids.instance = uid(job.img.ImageUID, u"The SOP Instance UID");
    uids.series = uid(job.img.SeriesUID, u"The Series Instance UID");
    uids.study = uid(job.exam.UID, u"The Study Instance UID");
    return uids;
}

void WriteSource(AttributeWriter& put, const ExportJob& job, const String& aet, const ExportUids& uids) {
    const DicomExportIdentity& id = job.identity;
    put(tag::ImplementationClassUID, job.root + u".9.1." + id.AppVersion);
    put(tag::ImplementationVersionName, u"v" + id.AppVersion);
    put(tag::SourceApplicationEntityTitle, aet.empty() ? id.AppName : aet);
    put(tag::SOPInstanceUID, uids.instance);
}

// --- Anonymisation ---------------------------------------------------------

void Anonymise(AttributeWriter& put) {
    for (uint32_t t : kRemovedWhenAnonymous) put.Remove(t);
    for (uint32_t t : kEmptiedWhenAnonymous) put(t, String());
    put.Remove(tag::FrameOfReferenceUID);  // the frame of reference ties the copy to the source
    put(tag::PatientIdentityRemoved, u"YES");
    put(tag::DeidentificationMethod, u"Basic Application Confidentiality Profile");
}

// The patient, study and series: an anonymous copy carries the identifying
// attributes empty, whatever the source held.
void WritePatientStudySeries(AttributeWriter& put, const ExportJob& job, const ExportUids& uids) {
    const clsExam& exam = job.exam;
    const DicomExportIdentity& id = job.identity;
    const bool anonymous = job.anonymize;
    const bool dated = IsDate(exam.ExamDate);
    const Date studyDate = dated ? CDate(exam.ExamDate) : 0;
    put(tag::PatientName, anonymous ? String() : exam.PatientName);
    put(tag::PatientID, anonymous ? String() : CStr(long(exam.PatientID)));
    put(tag::PatientBirthDate, anonymous || !IsDate(id.BirthDate) ? String() : DateText8(CDate(id.BirthDate)));
    const String sex = id.SexCode == u"1" ? u"M" : id.SexCode == u"2" ? u"F" : id.SexCode == u"3" ? u"O" : u"";
    put(tag::PatientSex, anonymous ? String() : sex);
    put(tag::StudyInstanceUID, uids.study);
    put(tag::StudyDate, dated ? DateText8(studyDate) : String());
    put(tag::StudyTime, dated ? TimeText6(studyDate) : String());
    put(tag::ReferringPhysicianName, anonymous || exam.colRefering.empty() ? String() : exam.colRefering.front());
    put(tag::StudyID, anonymous ? String() : exam.ExamNumber);
    put(tag::AccessionNumber, anonymous ? String() : exam.AccessionNumber);
    put(tag::SeriesInstanceUID, uids.series);
    put(tag::Manufacturer, id.PelkName);
    put(tag::InstanceNumber, CStr(long(job.img.ImageNumber)));
    put(tag::SeriesNumber, CStr(long(job.img.SeriesNumber)));
}

// --- The image -------------------------------------------------------------

// "row\column" spacing in mm from the record's calibration; empty when it has none.
String PixelSpacingText(clsImage& img) {
    if (img.CalibrationID <= 1) return {};
    const double f = MillimetresPerUnit(img.Calibration().Unit);
    if (f <= 0) return {};
    const double yh = double(img.Calibration().YH) * f, xw = double(img.Calibration().XW) * f;
    if (!(yh <= 3.4e38 && xw <= 3.4e38)) Raise(errOverflow, u"clsVImage.ExportDicom");
    return NumberToDicomText(float(yh)) + u"\\" + NumberToDicomText(float(xw));
}

// The image's own attributes; returns the pixel spacing written (empty: none).
String WriteImage(AttributeWriter& put, const ExportJob& job) {
    clsImage& img = job.img;
    put(tag::LossyImageCompression, img.LargeFT() == kFtJpg ? u"01" : u"00");
    const String spacing = PixelSpacingText(img);
    if (!spacing.empty()) put(tag::PixelSpacing, spacing);
    if (!job.anonymize) {
        put(tag::ImageComments, img.Comment());
        put(tag::SeriesDescription, img.SeriesDescription.substr(0, 64));
    }
    put(tag::InstitutionName, u"");
    if (img.WindowWidth > 0) {
        put(tag::WindowWidth, CStr(long(img.WindowWidth)));
        put(tag::WindowCenter, CStr(long(img.WindowCenter)));
    }
    put(tag::Modality, job.identity.Modality.empty() ? String(u"OT") : job.identity.Modality);
    put(tag::PatientOrientation, u"");
    return spacing;
}

// --- Writing ---------------------------------------------------------------

void WriteSecondaryCaptureDevice(AttributeWriter& put, const DicomExportIdentity& id) {
    put(tag::ConversionType, u"DV");
    put(tag::SecondaryCaptureDeviceManufacturer, id.PelkName);
    put(tag::SecondaryCaptureDeviceManufacturerModelName, id.AppName + u"Export");
    put(tag::SecondaryCaptureDeviceSoftwareVersions, id.AppVersion);
}

// The record's video converted frame by frame into a multi-frame object of
// the modality's class (secondary capture when it has none).
void WriteVideo(AttributeWriter& put, const ExportJob& job, const String& file) {
    const String M = job.identity.Modality.empty() ? String(u"OT") : job.identity.Modality;
    put(tag::Modality, M);
    if (M == u"XA" || M == u"RF") {
        put(tag::SOPClassUID, M == u"XA" ? kXRayAngiographicImage : kXRayRadiofluoroscopicImage);
        put(tag::ImageType, u"ORIGINAL\\PRIMARY\\SINGLE PLANE");
        put(tag::KVP, u"");
        put(tag::Exposure, u"");
        put(tag::RadiationSetting, u"GR");
        if (M == u"XA") {
            put(tag::PositionerMotion, u"");
            put(tag::PositionerPrimaryAngle, u"");
            put(tag::PositionerSecondaryAngle, u"");
        }
        put(tag::PixelIntensityRelationship, u"LIN");
    } else if (M == u"US") {
        put(tag::SOPClassUID, kUltrasoundMultiFrameImage);
        put(tag::ImageType, u"");
    } else if (M == u"ES") {
        put(tag::SOPClassUID, kVideoEndoscopicImage);
        put(tag::AcquisitionContextSequence, u"");
        put(tag::AnatomicRegionSequence, u"");
        put(tag::ImageType, u"DERIVED\\SECONDARY");
    } else if (M == u"GM" || M == u"XC") {
        put(tag::ImageType, u"DERIVED\\SECONDARY");
        put(tag::AcquisitionContextSequence, u"");
        put(tag::AnatomicRegionSequence, u"");
        put(tag::SOPClassUID, M == u"GM" ? kVideoMicroscopicImage : kVideoPhotographicImage);
    } else {
        put(tag::BurnedInAnnotation, u"YES");
        const int32_t bits = BitCount(job.v);
        const bool grey = job.v.Get(u"Grayscale").boolVal != 0;
        if (bits <= 8 && grey) {
            put(tag::SOPClassUID, kMultiFrameGrayscaleByteSecondaryCapture);
            put(tag::PresentationLUTShape, u"IDENTITY");
            put(tag::RescaleSlope, u"1");
            put(tag::RescaleIntercept, u"0");
            put(tag::RescaleType, u"US");
        } else {
            put(tag::SOPClassUID, kMultiFrameTrueColorSecondaryCapture);
        }
        WriteSecondaryCaptureDevice(put, job.identity);
        put(tag::ImageType, u"");
    }
    const clsImage& img = job.img;
    if (M == u"XA" || M == u"RF")
        job.v.Call(u"ConvertAvi", {Text(img.FileName), Text(file), Text(kJpegLosslessFirstOrder),
                                   Long(img.Height > 800 && img.Width > 800 ? plkConvertCrop1024 : plkConvertCrop)});
    else job.v.Call(u"ConvertAvi", {Text(img.FileName), Text(file), Text(kJpegBaseline), Long(plkConvertNone)});
}

// The image saved as a single-frame object of the modality's class.
void WriteSingleImage(AttributeWriter& put, const ExportJob& job, const String& file, const String& spacing,
                      const ExportUids& uids) {
    const String& M = job.identity.Modality;
    const DicomExportIdentity& id = job.identity;
    const char16_t* sop;
    if (M == u"CR") {
        if (!spacing.empty()) put(tag::ImagerPixelSpacing, spacing);
        put(tag::BodyPartExamined, u"");
        put(tag::ViewPosition, u"");
        put(tag::ManufacturerModelName, id.AppName + u"Export");
        put(tag::SoftwareVersions, id.AppVersion);
        sop = kComputedRadiographyImage;
    } else if (M == u"ES" || M == u"GM" || M == u"XC") {
        put(tag::ImageType, u"DERIVED\\SECONDARY");
        put(tag::AcquisitionContextSequence, u"");
        sop = M == u"ES" ? kVLEndoscopicImage : M == u"GM" ? kVLMicroscopicImage : kVLPhotographicImage;
    } else {
        WriteSecondaryCaptureDevice(put, id);
        sop = kSecondaryCaptureImage;
    }
    put(tag::SOPClassUID, sop);
    // The file meta names the class and instance the file now holds, not the source's.
    put(tag::MediaStorageSOPClassUID, sop);
    put(tag::MediaStorageSOPInstanceUID, uids.instance);
    job.v.Call(u"Save", {Text(file)});
}

}  // namespace

String NumberToDicomText(float value) {
    String text = CStrSingle(value);
    const size_t comma = text.find(u',');
    if (comma != String::npos) text[comma] = u'.';
    return text;
}

bool clsVImage::ExportDicom(clsImage& cImg, String& ExportFN, bool bAviToDicom, int32_t bDcmExportType, bool bImplicit,
                            bool bEmbed, String& RetErrDesc, bool bAnonymize, const String& sAET, const clsExam& cExam,
                            const DicomExportIdentity& identity) {
    OleControl& v = View();
    const bool avi = cImg.LargeFT() == kFtAvi && bAviToDicom;
    bool result = false;
    const bool ok = Trap([&] {
        // The source into the control.
        if (!avi) {
            if (!LoadImage(cImg)) return;
            if (!v.Get(u"IsImage").boolVal) return;
        } else {
            // The video's first frame tells its depth and colour; a fresh wrapper holds no image.
            if (!LoadAviFrame(cImg.FileName, 0))
                Raise(errPathFileAccess, u"clsVImage.ExportDicom", u"Unable to open file");
        }
        AttributeWriter put(v);
        put(tag::SpecificCharacterSet, u"ISO_IR 100");
        if (!avi) PreparePixels(v, cImg, bDcmExportType, bEmbed);
        const String root = identity.UidRoot.empty() ? OrganisationUidRoot() : identity.UidRoot;
        const ExportJob job{v, cImg, cExam, identity, bAnonymize, root};
        const ExportUids uids = MakeUids(job);
        WriteSource(put, job, sAET, uids);
        if (bAnonymize) Anonymise(put);
        WritePatientStudySeries(put, job, uids);
        const String spacing = WriteImage(put, job);
        put(tag::TransferSyntaxUID, bImplicit                 ? kImplicitVrLittleEndian
                                    : cImg.SeriesNumber == -1 ? kJpegBaseline
                                                              : kExplicitVrLittleEndian);
        if (avi) WriteVideo(put, job, ExportFN);
        else WriteSingleImage(put, job, ExportFN, spacing, uids);
        v.Call(u"Clear");
        result = true;
    });
    if (ok) return result;
    if (Err().Number == long(E_ABORT)) {
        // A stopped conversion leaves no half-written file behind.
        DeleteFile(ExportFN);
        Trap([&] { v.Call(u"Clear"); });
        Err().Clear();
        return false;
    }
    RetErrDesc = u"Error: [" + CStr(Err().Number) + u"] " + Err().Description;
    ShowError(u"clsVimage.ExportDicom");
    Err().Clear();
    return false;
}

}  // namespace orvoview
