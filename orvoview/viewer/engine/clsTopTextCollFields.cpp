// One layout record to one overlay item: built-in fields by key, DICOM
// attributes by path, with the angle and compression texts.
#include <cmath>
#include <mutex>
#include <set>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/AttributePath.h"
#include "orvoview/viewer/engine/MammoLabel.h"
#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

// An empty value still leaves the caption and a space, so a captioned field without a value passes
// the empty test in ResolveField and gets its item.
String Joined(const String& caption, const String& value) { return caption.empty() ? value : caption + u" " + value; }

double NumberOf(const AttrValue& v) {
    // Infinite and NaN values count as 0, which keeps them out of the angle sum and its text.
    if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d) ? *d : 0;
    if (const String* s = std::get_if<String>(&v)) {
        const double d = ValLocale(*s);
        return std::isfinite(d) ? d : 0;
    }
    return 0;
}

// The whole text as one number ("&H" and hex digits, or decimal digits); 0 otherwise.
uint32_t WholeNumber(const String& text) {
    const String t = orvo::forms::Trim(text);
    if (t.empty()) return 0;
    size_t i = 0;
    // The prefix alone is not a number: at least one character has to follow it.
    bool hex = t.size() > 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h');
    if (hex) i = 2;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i];
        const bool ok = (c >= u'0' && c <= u'9') || (hex && ((c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')));
        // One foreign character rejects the whole text, so a path with further steps gives 0
        // instead of its leading tag.
        if (!ok) return 0;
    }
    return PathNumber(t);
}

// The frame index counts from 0. A start angle of 30 with a single increment of 1.5 gives 34.5 at
// index 3, shown as 35 after the positive label.
String AngleText(ICell& View, int32_t frameIndex, int32_t angleTag, int32_t incrementTag, const char16_t* negative,
                 const char16_t* positive) {
    double a = NumberOf(View.GetAttributeValue(angleTag, 0));
    const int32_t n = View.GetAttributeSeqCount(0, incrementTag);
    // With several increments, the frame's own entry is added to the start angle by itself;
    // earlier entries are not summed. A single one is multiplied by the index, and with none the
    // start angle stands alone.
    if (n >= 2) a += NumberOf(View.GetAttributeValue(incrementTag, frameIndex));
    else if (n == 1) a += double(frameIndex) * NumberOf(View.GetAttributeValue(incrementTag, 0));
    // Halves round away from zero because the sign is dropped first. The label follows the
    // unrounded sum, so -0.3 reads as the negative label with 0.
    const double whole = std::floor(std::fabs(a) + 0.5);
    return String(a < 0 ? negative : positive) + u" " + orvo::forms::CStr(whole);
}

// A layout that names a keyed field twice: the first record wins; said once per layout and key.
bool FirstOfKey(clsTopTextColl& coll, const String& key, int32_t layoutID) {
    if (!coll.Find(key)) return true;
    // The set is shared by every collection in the process, hence the lock.
    static std::mutex lock;
    static std::set<std::pair<int32_t, String>> told;
    std::lock_guard<std::mutex> guard(lock);
    // insert reports true only for a new pair, so redrawing the same layout does not log again.
    if (told.insert({layoutID, orvo::forms::UCase(key)}).second)
        LogError(u"clsTopTextColl.ResolveField", orvo::forms::errDuplicateKey,
                 u"Second overlay field " + key + u" left out");
    return false;
}

}  // namespace

// DICOM counts the primary angle positive towards LAO; an angle of 0 gets that label too.
String clsTopTextColl::PrimaryAngleText(ICell& View, int32_t frameIndex) {
    return AngleText(View, frameIndex, dicomtag::PositionerPrimaryAngle, dicomtag::PositionerPrimaryAngleIncrement,
                     u"RAO", u"LAO");
}

String clsTopTextColl::SecondaryAngleText(ICell& View, int32_t frameIndex) {
    return AngleText(View, frameIndex, dicomtag::PositionerSecondaryAngle, dicomtag::PositionerSecondaryAngleIncrement,
                     u"CAU", u"CRA");
}

String clsTopTextColl::CompressionText(clsImage& cImage, const String& prefix) {
    // Other file types, and DICOM images whose Compress is not 1, give an empty text, which
    // ResolveField takes as no item.
    if (!(cImage.LargeFT() == kFtJpg || (cImage.LargeFT() == kFtDicom && cImage.Compress == 1))) return {};
    cImage.CalculateFileSize();
    String ratio = u"Unkonwn";
    // The test keeps a file size of 0 out of the division.
    if (cImage.LargeSize != 0) {
        // Pixel bytes over file bytes: 512 x 512 at 8 bits is 262144, and a file of 26214 bytes
        // gives 1:10. Working in double keeps width times height from overflowing an integer.
        const double r =
            double(cImage.Width) / double(cImage.LargeSize) * double(cImage.Height) * (double(cImage.BitCount) / 8.0);
        ratio = orvo::forms::CStr(orvo::forms::Round(r));
    }
    return (prefix.empty() ? String() : prefix + u" ") + (cImage.Compress == 1 ? u"JPEG" : u"Lossless") + u"(1:" +
           ratio + u")";
}

// rsCaption enters as the caption and leaves as the resolved text. The branches only choose text,
// key and flag; the common end adds the item and then sets the flag, so a branch that leaves the
// text empty adds nothing there.
void clsTopTextColl::ResolveField(ICell& View, const String& PatientName, const String& ExamNumber,
                                  const String& ExamDate, clsImage& cImage, String& rsCaption, bool rsOrvoField,
                                  const String& rsTag, int32_t rsSection, int32_t rsPosition) {
    String text = rsCaption, key, firstPart;
    bool isFuncGroup = false;
    bool* flag = nullptr;
    const String caption = rsCaption;

    if (rsOrvoField) {
        const String& t = rsTag;
        if (t == u"PatientCode") text = Joined(caption, mPatientCode);
        else if (t == u"PatientDOB") text = Joined(caption, mPatientDOB);
        else if (t == u"PatientSex") text = Joined(caption, mPatientSex);
        else if (t == u"ExamDevice") text = Joined(caption, mExamDevice);
        else if (t == u"ExamType") text = Joined(caption, mExamType);
        else if (t == u"Physician") text = Joined(caption, mPhysician);
        else if (t == u"Department") text = Joined(caption, mDepartment);
        else if (t == u"AccessionNumber") text = Joined(caption, mAccessionNumber);
        else if (t.empty()) text = caption;
        else if (t == u"Patient.Name") text = Joined(caption, PatientName);
        else if (t == u"Exam.ExamNumber") text = Joined(caption, ExamNumber);
        else if (t == u"Exam.ExamDate") text = Joined(caption, FormatShortDate(ExamDate));
        else if (t == u"Exam.ExamDateTime") text = Joined(caption, ExamDate);
        else if (t == u"Image.Comment") text = Joined(caption, cImage.Comment());
        else if (t == u"Image.Code") text = Joined(caption, cImage.Code());
        else if (t == u"Image.SeriesDescription") text = Joined(caption, cImage.SeriesDescription);
        else if (t == u"Image.SeriesNumber") text = Joined(caption, orvo::forms::CStr(int(cImage.SeriesNumber)));
        else if (t == u"Image.ImageNumber") text = Joined(caption, orvo::forms::CStr(int(cImage.ImageNumber)));
        else if (t == u"Image.WindowWidth") {
            text = Joined(caption, orvo::forms::CStrSingle(View.WindowWidth()));
            key = u"WindowWidth", firstPart = caption, flag = &mHasWindowWidth;
        } else if (t == u"Image.WindowCenter") {
            text = Joined(caption, orvo::forms::CStrSingle(View.WindowCenter()));
            key = u"WindowCenter", firstPart = caption, flag = &mHasWindowCenter;
        } else if (t == u"FPS") {
            // The blank keeps the text non-empty, so the keyed item is created although no rate is
            // known here.
            text = u" ";
            key = u"FPS", firstPart = caption, flag = &mHasFPS;
        } else if (t == u"Image.Frame") {
            int32_t frame = cImage.CurrentFrame;
            // A multi-frame file takes its frame from the action, where 0 means no frame was
            // chosen and shows as 1.
            if ((cImage.LargeFT() == kFtDicom || cImage.LargeFT() == kFtAvi) && cImage.NOF >= 2)
                frame = std::max(1, cImage.Action().FrameNumber);
            if (frame < 1) {
                text.clear();
            } else {
                text = Joined(caption, orvo::forms::CStr(int(frame)));
                key = u"FrameNumber", firstPart = caption, flag = &mHasFrameNumber;
            }
        } else if (t == u"Special.WidthCenter") {
            // The caption is not used for this field.
            text = WindowText(View);
            key = u"Window", flag = &mHasWindow;
        } else if (t == u"Image.acrViewCode") {
            String scratch;
            MammoViewCode(View, mMammoLaterality, scratch, mMammoView, String());
            text = Joined(caption, mMammoView);
        } else if (t == u"Special.DCMOrientation") {
            if (cImage.LargeFT() == kFtDicom) AddOrientationTexts(View);
            // The shared end must not add an item for this field, so the text is emptied whatever
            // the file type.
            text.clear();
        } else if (t == u"Image.Compression") {
            text = CompressionText(cImage, caption);
            if (!text.empty()) key = u"Compression", firstPart = caption, flag = &mHasCompression;
        } else {
            text = u"not implemented";
        }
    } else {
        // A DICOM attribute on another file type returns with the caller's caption unchanged.
        if (cImage.LargeFT() != kFtDicom) return;
        String value;
        if (orvo::forms::UCase(rsTag.substr(0, 3)) == u"MF>") {
            if (!HasFunctionalGroups(View)) return;
            firstPart = caption;
            // The value shown is that of frame 1; isFuncGroup and the path go to Add with it.
            value = AttrText(GetFrameAttributeByPath(View, rsTag, 1));
            isFuncGroup = true;
        } else {
            value = AttrText(GetAttributeByPath(View, rsTag));
            // Line feeds become spaces so that a multi-line value stays on one overlay row.
            for (char16_t& c : value)
                if (c == u'\n') c = u' ';
            value = orvo::forms::Trim(value);
            // The type is asked for a plain tag only; a longer path turns into tag 0 here.
            const String vr = orvo::forms::UCase(View.GetAttributeSeqType(0, int32_t(WholeNumber(rsTag))));
            if (vr == u"DA") value = TextToDate(value);
            else if (vr == u"TM") value = TextToTime(value);
            // The path's number selects the fields with special handling. For the angles the raw
            // value is replaced by labelled text for the first frame.
            const uint32_t lead = PathNumber(rsTag);
            if (lead == dicomtag::PositionerPrimaryAngle) {
                value = PrimaryAngleText(View, 0);
                key = u"PosPA", flag = &mHasPosPA;
            } else if (lead == dicomtag::PositionerSecondaryAngle) {
                value = SecondaryAngleText(View, 0);
                key = u"PosSA", flag = &mHasPosSA;
            } else if (lead == dicomtag::SliceThickness && cImage.NOF > 1) {
                // In a multi-frame image the thickness may stand in the frame's pixel measures; if
                // so it replaces the top-level value.
                const AttrValue g =
                    GetFrameGroupValue(View, 1, dicomtag::PixelMeasuresSequence, dicomtag::SliceThickness);
                // Without a group value the top-level one stays, as an ordinary item with no key
                // or flag.
                if (!std::holds_alternative<std::monostate>(g)) {
                    value = AttrText(g);
                    firstPart = caption, key = u"SliceThickness", flag = &mHasSliceThickness;
                }
            }
        }
        text = Joined(caption, value);
    }
    // Set before the checks below, so the caller gets the text even when no item is added.
    rsCaption = text;
    if (text.empty()) return;
    // Fields without a key skip this test and may repeat within a layout.
    if (!key.empty() && !FirstOfKey(*this, key, TTrec.ID)) return;
    Add(rsSection, rsPosition, text, key, firstPart, rsTag, isFuncGroup);
    // Set only after Add, so a second field of the same key or an empty text never raises the
    // flag.
    if (flag) *flag = true;
}

}  // namespace orvoview::viewer
