// clsVImage::ExportDicom: one image, or the record's AVI video, written as a
// DICOM Part-10 file with the exam's patient and study attributes; the SOP
// class follows the modality.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "orvoview/core/ComArgs.h"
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
using orvo::com::Variant;

using comarg::Long;
using comarg::Text;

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
    0x00080080, 0x00080081, 0x00080092, 0x00080094, 0x00081010, 0x00081030, 0x0008103E, 0x00081040, 0x00081048,
    0x00081050, 0x00081060, 0x00081070, 0x00081080, 0x00101000, 0x00101001, 0x00101002, 0x00101010, 0x00101020,
    0x00101030, 0x00101040, 0x00102154, 0x00102160, 0x001021B0, 0x00104000, 0x00181000, 0x00181030, 0x00204000,
    0x00321032, 0x00380010, 0x00400253, 0x00400254, 0x00400275, 0x0040A730, 0x00100032,
};
constexpr uint32_t kEmptiedWhenAnonymous[] = {0x00100010, 0x00100020, 0x00100030, 0x00100040,
                                              0x00080090, 0x00080050, 0x00200010};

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
        if (!avi) {
            if (!LoadImage(cImg)) return;
            if (!v.Get(u"IsImage").boolVal) return;
        } else {
            // The video's first frame tells its depth and colour; a fresh wrapper holds no image.
            if (!LoadAviFrame(cImg.FileName, 0))
                Raise(errPathFileAccess, u"clsVImage.ExportDicom", u"Unable to open file");
        }
        AttributeWriter put(v);
        put(0x00080005, u"ISO_IR 100");
        const Date studyDate = IsDate(cExam.ExamDate) ? CDate(cExam.ExamDate) : 0;
        const String studyDateText = IsDate(cExam.ExamDate) ? DateText8(studyDate) : String();
        const String studyTimeText = IsDate(cExam.ExamDate) ? TimeText6(studyDate) : String();
        if (!avi) {
            const int32_t bits = BitCount(v);
            if (bits < 8) v.Call(u"Convert", {Long(8), Variant(true)});
            if (bDcmExportType == 4 && bEmbed && cImg.Overlay && !cImg.Overlay->empty()) {
                SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(cImg.Overlay->size()));
                if (!array) Raise(errOutOfMemory, u"clsVImage.ExportDicom");
                void* data = nullptr;
                if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
                    std::copy(cImg.Overlay->begin(), cImg.Overlay->end(), static_cast<uint8_t*>(data));
                    SafeArrayUnaccessData(array);
                }
                Variant objects;
                objects.vt = VT_ARRAY | VT_UI1;
                objects.parray = array;
                v.Call(u"LoadObjects", {Long(3), objects});
                v.Call(u"Embed");
            }
        }
        const String root = identity.UidRoot.empty() ? OrganisationUidRoot() : identity.UidRoot;
        // A record without UIDs (the exam readers make none), and an anonymous
        // copy, get new ones under the root; a UID no valid file may hold fails.
        auto uid = [&](const String& own, const char16_t* what) {
            if (own.empty()) return NewUid(root);
            if (!IsValidUid(own))
                Raise(errInvalidCall, u"clsVImage.ExportDicom", String(what) + u" is no valid UID: " + own);
            return bAnonymize ? NewUid(root, own) : own;
        };
        const String instanceUid = uid(cImg.ImageUID, u"The SOP Instance UID");
        const String seriesUid = uid(cImg.SeriesUID, u"The Series Instance UID");
        const String studyUid = uid(cExam.UID, u"The Study Instance UID");
        put(0x00020012, root + u".9.1." + identity.AppVersion);
        put(0x00020013, u"v" + identity.AppVersion);
        put(0x00020016, sAET.empty() ? identity.AppName : sAET);
        put(0x00080018, instanceUid);
        if (bAnonymize) {
            for (uint32_t tag : kRemovedWhenAnonymous) put.Remove(tag);
            for (uint32_t tag : kEmptiedWhenAnonymous) put(tag, String());
            put.Remove(0x00200052);   // the frame of reference ties the copy to the source
            put(0x00120062, u"YES");  // Patient Identity Removed
            put(0x00120063, u"Basic Application Confidentiality Profile");
        }
        // An anonymous copy carries the identifying attributes empty, whatever the source held.
        put(0x00100010, bAnonymize ? String() : cExam.PatientName);
        put(0x00100020, bAnonymize ? String() : CStr(long(cExam.PatientID)));
        put(0x00100030, bAnonymize || !IsDate(identity.BirthDate) ? String() : DateText8(CDate(identity.BirthDate)));
        const String sex = identity.SexCode == u"1"   ? u"M"
                           : identity.SexCode == u"2" ? u"F"
                           : identity.SexCode == u"3" ? u"O"
                                                      : u"";
        put(0x00100040, bAnonymize ? String() : sex);
        put(0x0020000D, studyUid);
        put(0x00080020, studyDateText);
        put(0x00080030, studyTimeText);
        put(0x00080090, bAnonymize || cExam.colRefering.empty() ? String() : cExam.colRefering.front());
        put(0x00200010, bAnonymize ? String() : cExam.ExamNumber);
        put(0x00080050, bAnonymize ? String() : cExam.AccessionNumber);
        put(0x0020000E, seriesUid);
        put(0x00080070, identity.PelkName);
        put(0x00200013, CStr(long(cImg.ImageNumber)));
        put(0x00200011, CStr(long(cImg.SeriesNumber)));
        put(0x00282110, cImg.LargeFT() == kFtJpg ? u"01" : u"00");
        String spacing;
        if (cImg.CalibrationID > 1) {
            const double f = MillimetresPerUnit(cImg.Calibration().Unit);
            if (f > 0) {
                const double yh = double(cImg.Calibration().YH) * f, xw = double(cImg.Calibration().XW) * f;
                if (!(yh <= 3.4e38 && xw <= 3.4e38)) Raise(errOverflow, u"clsVImage.ExportDicom");
                spacing = NumberToDicomText(float(yh)) + u"\\" + NumberToDicomText(float(xw));
            }
        }
        if (!spacing.empty()) put(0x00280030, spacing);
        if (!bAnonymize) {
            put(0x00204000, cImg.Comment());
            put(0x0008103E, cImg.SeriesDescription.substr(0, 64));
        }
        put(0x00080080, u"");
        if (cImg.WindowWidth > 0) {
            put(0x00281051, CStr(long(cImg.WindowWidth)));
            put(0x00281050, CStr(long(cImg.WindowCenter)));
        }
        String M = identity.Modality;
        put(0x00080060, M.empty() ? String(u"OT") : M);
        put(0x00200020, u"");
        put(0x00020010, bImplicit                 ? u"1.2.840.10008.1.2"
                        : cImg.SeriesNumber == -1 ? u"1.2.840.10008.1.2.4.50"
                                                  : u"1.2.840.10008.1.2.1");
        const String model = identity.AppName + u"Export";
        auto secondaryCapture = [&] {
            put(0x00080064, u"DV");
            put(0x00181016, identity.PelkName);
            put(0x00181018, model);
            put(0x00181019, identity.AppVersion);
        };
        if (avi) {
            if (M.empty()) M = u"OT";
            put(0x00080060, M);
            if (M == u"XA" || M == u"RF") {
                put(0x00080016, M == u"XA" ? u"1.2.840.10008.5.1.4.1.1.12.1" : u"1.2.840.10008.5.1.4.1.1.12.2");
                put(0x00080008, u"ORIGINAL\\PRIMARY\\SINGLE PLANE");
                put(0x00180060, u"");
                put(0x00181152, u"");
                put(0x00181155, u"GR");
                if (M == u"XA") {
                    put(0x00181500, u"");
                    put(0x00181510, u"");
                    put(0x00181511, u"");
                }
                put(0x00281040, u"LIN");
            } else if (M == u"US") {
                put(0x00080016, u"1.2.840.10008.5.1.4.1.1.3.1");
                put(0x00080008, u"");
            } else if (M == u"ES") {
                put(0x00080016, u"1.2.840.10008.5.1.4.1.1.77.1.1.1");
                put(0x00400555, u"");
                put(0x00082218, u"");
                put(0x00080008, u"DERIVED\\SECONDARY");
            } else if (M == u"GM" || M == u"XC") {
                put(0x00080008, u"DERIVED\\SECONDARY");
                put(0x00400555, u"");
                put(0x00082218, u"");
                put(0x00080016, M == u"GM" ? u"1.2.840.10008.5.1.4.1.1.77.1.2.1" : u"1.2.840.10008.5.1.4.1.1.77.1.4.1");
            } else {
                put(0x00280301, u"YES");
                const int32_t bits = BitCount(v);
                const bool grey = v.Get(u"Grayscale").boolVal != 0;
                if (bits <= 8 && grey) {
                    put(0x00080016, u"1.2.840.10008.5.1.4.1.1.7.2");
                    put(0x20500020, u"IDENTITY");
                    put(0x00281053, u"1");
                    put(0x00281052, u"0");
                    put(0x00281054, u"US");
                } else {
                    put(0x00080016, u"1.2.840.10008.5.1.4.1.1.7.4");
                }
                secondaryCapture();
                put(0x00080008, u"");
            }
            if (M == u"XA" || M == u"RF")
                v.Call(u"ConvertAvi", {Text(cImg.FileName), Text(ExportFN), Text(u"1.2.840.10008.1.2.4.70"),
                                       Long(cImg.Height > 800 && cImg.Width > 800 ? 3 : 1)});
            else v.Call(u"ConvertAvi", {Text(cImg.FileName), Text(ExportFN), Text(u"1.2.840.10008.1.2.4.50"), Long(0)});
        } else {
            String sop;
            if (M == u"CR") {
                if (!spacing.empty()) put(0x00181164, spacing);
                put(0x00180015, u"");
                put(0x00185101, u"");
                put(0x00081090, model);
                put(0x00181020, identity.AppVersion);
                sop = u"1.2.840.10008.5.1.4.1.1.1";
            } else if (M == u"ES" || M == u"GM" || M == u"XC") {
                put(0x00080008, u"DERIVED\\SECONDARY");
                put(0x00400555, u"");
                sop = M == u"ES"   ? u"1.2.840.10008.5.1.4.1.1.77.1.1"
                      : M == u"GM" ? u"1.2.840.10008.5.1.4.1.1.77.1.2"
                                   : u"1.2.840.10008.5.1.4.1.1.77.1.4";
            } else {
                secondaryCapture();
                sop = u"1.2.840.10008.5.1.4.1.1.7";
            }
            put(0x00080016, sop);
            // The file meta names the class and instance the file now holds, not the source's.
            put(0x00020002, sop);
            put(0x00020003, instanceUid);
            v.Call(u"Save", {Text(ExportFN)});
        }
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
