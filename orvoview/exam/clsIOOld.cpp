/*
 * Reads an exam file of the older format from start to end in one pass, filling the patient and
 * exam records and the two image lists. After the header the file is a chain of sections led by
 * negative int32 tags, and reading a section's fields also yields the tag of the next one, which
 * drives the loop in ReadExam. Field values pass through a variant and are converted to what the
 * target property takes. An embedded picture arrives in two parts, its data in section -4 and its
 * fields in section -3, so the image under construction is carried from one to the other. Errors
 * end the reading and are shown through the host, while what was already filled in stays.
 */
#include "orvoview/exam/clsIOOld.h"

#include <cmath>
#include <memory>
#include <variant>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/exam/ExamFile.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Strings.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

constexpr int16_t kKindSound = 8;

// A field's value: none, a 16/32-bit integer, a float (single or double), a date or a text.
struct DateValue {
    // A wrapper of its own, so that the variant can tell a date from a plain double: types 7 and 8
    // both read a Float64 and differ only in what they mean.
    double value;
};
using FieldValue = std::variant<std::monostate, int32_t, float, double, DateValue, String>;

// Has to consume exactly the bytes of the given type, because the next field starts right behind
// them and nothing in the file marks its place.
FieldValue readValue(ExamFile& f, int16_t type) {
    switch (type) {
    case 1:
    case 3: return int32_t(f.Int16());
    case 4: return f.Int32();
    case 6: return f.Float32();
    case 7: return f.Float64();
    case 8: return DateValue{f.Float64()};
    case 10:
    case 12: return f.LongString();
    default: return std::monostate{};  // the other codes store no bytes
    }
}

// The value as the property of each type takes it.
String asText(const FieldValue& v) {
    if (auto* i = std::get_if<int32_t>(&v)) return CStr(long(*i));
    if (auto* f = std::get_if<float>(&v)) return CStrSingle(*f);
    if (auto* d = std::get_if<double>(&v)) return CStr(*d);
    if (auto* t = std::get_if<DateValue>(&v)) return StoredDateText(t->value);
    return std::get<String>(v);
}

// A text goes through CDbl. As with asText, the empty alternative would end in std::get throwing;
// readFieldSection keeps such values away from both.
double asNumber(const FieldValue& v) {
    if (auto* i = std::get_if<int32_t>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* t = std::get_if<DateValue>(&v)) return t->value;
    return CDbl(std::get<String>(v));
}

// A text is parsed as a date, while any other value is taken as a stored date number.
double asDate(const FieldValue& v) {
    if (auto* s = std::get_if<String>(&v)) return CDate(*s);
    return StoredDate(asNumber(v));
}

// Names that match nothing are ignored, so unknown fields in a file do no harm. A field that is
// absent leaves the property as it was.
void setPatientField(clsPatient& p, const String& name, const FieldValue& v) {
    if (name == u"BrojIskaznice") p.Code = asText(v);
    else if (name == u"PrezimeIme") p.Name = asText(v);
    else if (name == u"DatumRod") p.BirthDate = asDate(v);
    else if (name == u"MjestoRod") p.Place = asText(v);
    else if (name == u"Spol") p.SexID = SexLetterToCode(asText(v));
    else if (name == u"JMBG") p.ID = asText(v);
    else if (name == u"Adresa") p.Address = asText(v);
    else if (name == u"Telephone") p.Telephone = asText(v);
    else if (name == u"Anamneza") p.Anamnesis = asText(v);
}

void setExamField(clsExam& e, const String& name, const FieldValue& v) {
    static const std::pair<const char16_t*, String clsExam::*> kFields[] = {
        {u"Datum", &clsExam::ExamDate},
        {u"STehnicar", &clsExam::Technician},
        {u"Vrst", &clsExam::ExamType},
        {u"Uredjaj", &clsExam::ExamDevice},
        {u"Biljeska", &clsExam::ExamNote},
        {u"Nalaz", &clsExam::Result},
        {u"DatumNalaz", &clsExam::ResultDate},
        {u"Bolest", &clsExam::CurrentDisease},
        {u"Status", &clsExam::ExamStatus},
        {u"UpucenOd", &clsExam::SentFrom},
        {u"KlinickaD", &clsExam::ClinicalDiagnosis},
        {u"ObavljeniPregledi", &clsExam::PreceedingExams},
        {u"ULijecnik", &clsExam::SFDoctor},
        {u"UDatum", &clsExam::SFDate},
        {u"KM", &clsExam::SecondOpinion},
        {u"KLijecnik", &clsExam::SODoctor},
        {u"KDatum", &clsExam::SODate},
        {u"UID", &clsExam::UID},
    };
    // The whole name has to match, so "Datum" and "DatumNalaz" cannot be confused whatever their
    // order in the table.
    for (const auto& [legacy, member] : kFields)
        if (name == legacy) {
            e.*member = asText(v);
            return;
        }
}

// Width and Height set here are provisional: ReadExam replaces them with the values from the
// unpacked file.
void setImageField(clsImage& img, const String& name, const FieldValue& v) {
    if (name == u"Code") img.SetCode(asText(v));
    else if (name == u"Komentar") img.SetComment(asText(v));
    else if (name == u"Width") img.Width = CInt(asNumber(v));
    else if (name == u"Height") img.Height = CInt(asNumber(v));
}

// Fields until an int32 "name length" of 0 or less, which is the next section
// tag; 0 at the end of the file. `apply` receives each field that has a value.
template <class Apply>
int32_t readFieldSection(ExamFile& f, Apply apply) {
    while (!f.AtEnd()) {
        int32_t n = f.Int32();
        // This value is no name length but the tag of the next section, for example -3, and it is
        // already consumed when the caller gets it.
        if (n <= 0) return n;
        // The four bytes just read were the length of the field's name; LongString needs them
        // again, so step back before it.
        f.Back(4);
        String name = f.LongString();
        int16_t type = f.Int16();
        FieldValue value = readValue(f, type);
        if (std::holds_alternative<std::monostate>(value)) continue;
        // A date of 0 counts as not filled in and leaves the property untouched.
        if (auto* d = std::get_if<DateValue>(&value); d && d->value == 0) continue;
        apply(name, value);
    }
    return 0;
}

// Sections carry no total length, so passing over one means reading its fields and dropping them.
int32_t skipFieldSection(ExamFile& f) {
    return readFieldSection(f, [](const String&, const FieldValue&) {});
}

// A DICOM attribute as a 32-bit number; a missing or unreadable one is 0.
int32_t attributeNumber(const ImageAttributes& a, uint32_t tag) {
    // Example: "40\400" is cut at the backslash and gives 40. Text that is not numeric gives 0 and
    // does not reach CDbl, so it cannot stop the reading.
    auto it = a.Attributes.find(tag);
    if (it == a.Attributes.end()) return 0;
    String text = it->second;
    size_t backslash = text.find(u'\\');
    if (backslash != String::npos) text.resize(backslash);  // the first of several values
    text = Trim(text);
    if (text.empty() || !IsNumeric(text)) return static_cast<int32_t>(0);
    return CLng(CDbl(text));
}

}  // namespace

int32_t clsIOOld::ReadExam(const String& FileName, clsPatient& cPatient, clsExam* cExam, clsImages* cImages,
                           clsImages* cMM) {
    ExamFile f;
    try {
        f.Open(FileName);
        if (f.UpTo(4) != "ORVO") {
            f.Close();
            host_.ShowMessageBox(kTextUnrecognized);
            return 0;
        }
        String examNumber, importUid;
        // Two header layouts follow the signature. With 1 here, two texts come next and the second
        // is the exam number; otherwise a length comes first and the block also holds the import
        // UID.
        if (f.Int32() == 1) {
            f.LongString();
            examNumber = f.LongString();
        } else {
            int32_t n = f.Int32();
            // The length counts from behind itself: with the position at 12 and n = 60, the
            // sections start at 72, whatever the block holds after the three texts.
            int64_t end = f.Position() + int64_t(n);
            f.LongString();
            importUid = f.LongString();
            examNumber = f.LongString();
            f.Seek(end);  // raises for a length before the start or past the end
        }
        clsExam scratchExam;  // sections -2 of a patient-only reading
        // The image unpacked by section -4, waiting for its section -3; empty at other times.
        std::unique_ptr<clsImage> current;
        bool skipNextFields = false;
        int32_t tag = f.AtEnd() ? 0 : f.Int32();
        while (!f.AtEnd()) {
            switch (tag) {
            case -1:
                tag =
                    readFieldSection(f, [&](const String& n, const FieldValue& v) { setPatientField(cPatient, n, v); });
                if (tag == 0) return 0;
                // A patient-only reading ends here, so the sections -2 and -4 below meet one only
                // when they stand before the patient section.
                if (!cExam) return 1;
                cExam->PatientName = cPatient.Name;
                break;
            case -2: {
                clsExam& exam = cExam ? *cExam : scratchExam;
                // Number and UID come from the header, so they reach the exam only when the file
                // has a section -2.
                exam.ExamNumber = examNumber;
                exam.ImportWSUID = importUid;
                tag = readFieldSection(f, [&](const String& n, const FieldValue& v) { setExamField(exam, n, v); });
                if (tag == 0) return 0;
                break;
            }
            case -4: {
                if (!cImages) {  // reading the patient only: nothing is unpacked
                    f.Int16();
                    f.SkipBlock();
                    tag = f.AtEnd() ? 0 : f.Int32();
                    // No image is created, so the fields that follow must be passed over; section
                    // -3 would otherwise raise for the missing image.
                    skipNextFields = true;
                    break;
                }
                current = std::make_unique<clsImage>();
                // The image joins the list only in section -3, so Count() + 1 is the place it will
                // take there.
                current->SetID(cImages->Count() + 1);
                int16_t kind = f.Int16();
                const int32_t ft = kind == 1 ? kFtBmp : kind == 2 ? kFtJpg : kind == kKindSound ? kFtBmp : kFtDicom;
                // A sound recording is no image: it is listed with the multimedia
                // files under its own extension, and its fields are passed over.
                const bool sound = kind == kKindSound;
                const String name = host_.NewFileNameLarge(current->ID(), ft, sound ? String(u".wav") : String());
                f.CopyBlockToFile(name);
                tag = f.AtEnd() ? 0 : f.Int32();
                current->FileName = name;
                current->SetLargeFT(ft);
                current->NeedDelete = true;  // unpacked patient data does not stay behind
                if (sound) {
                    if (cMM) {
                        clsImage mm;
                        mm.SetID(cMM->Count() + 1);
                        mm.SetCode(u"wav");
                        mm.Thumbnail = name;
                        mm.FileName = name;
                        mm.NeedDelete = true;
                        cMM->Add(mm);
                    }
                    current.reset();
                    skipNextFields = true;
                    break;
                }
                skipNextFields = false;
                // Needs the unpacked file on disk, so it comes after CopyBlockToFile.
                current->Thumbnail = host_.SaveThumbnailFromLarge(name, ft, current->ID());
                current->SetSmallFT(1);
                break;
            }
            case -3: {
                if (skipNextFields) {
                    skipNextFields = false;
                    tag = skipFieldSection(f);
                    break;
                }
                if (!current) Raise(errObjectNotSet);  // fields of an image that was never created
                clsImage& img = *current;
                tag = readFieldSection(f, [&](const String& n, const FieldValue& v) { setImageField(img, n, v); });
                // The file itself has the last word on size and depth, over the fields just read.
                ImageAttributes a = host_.LoadAttributes(img.FileName);
                img.BitCount = CInt(double(a.BitCount));
                img.Height = CInt(double(a.Height));
                img.Width = CInt(double(a.Width));
                if (img.LargeFT() == kFtDicom) {
                    img.NOF = attributeNumber(a, dicomtag::NumberOfFrames);
                    auto lossy = a.Attributes.find(dicomtag::LossyImageCompression);
                    // Yes is stored as -1 and no as 0, here and for JPEG below.
                    img.Compress = lossy != a.Attributes.end() && Trim(lossy->second) == u"01" ? -1 : 0;
                    img.ImageNumber = attributeNumber(a, dicomtag::InstanceNumber);
                    img.SeriesNumber = attributeNumber(a, dicomtag::SeriesNumber);
                    img.WindowCenter = attributeNumber(a, dicomtag::WindowCenter);
                    img.WindowWidth = attributeNumber(a, dicomtag::WindowWidth);
                } else {
                    img.NOF = 1;
                    // Other formats get neutral values: a single frame, the image's own ID as its
                    // number, and series 1.
                    img.ImageNumber = img.ID();
                    img.SeriesNumber = 1;
                    img.Compress = img.LargeFT() == kFtJpg ? -1 : 0;
                }
                // The tag is not checked for 0 before this, so the last image of a file is still
                // added when its fields run to the end.
                cImages->Add(img);
                current.reset();
                break;
            }
            case -5:
            case -6:
            case -8: tag = skipFieldSection(f); break;
            // A tag of 0 or an unknown one ends the reading, since the length of such a section
            // cannot be told.
            default: return 0;
            }
        }
    } catch (const RuntimeError& e) {
        f.Close();
        host_.ShowError({}, e);
    } catch (const std::exception&) {
        // Exceptions other than RuntimeError carry no number of their own and are shown under the
        // out of memory one.
        f.Close();
        host_.ShowError({}, RuntimeError(errOutOfMemory, ErrorText(errOutOfMemory), {}));
    }
    return 0;
}

}  // namespace orvoview
