/*
 * Reads an exam file made of numbered records: a signature, a number, three long strings, then tag
 * after tag until -1. ReadExam turns them into the exam, its images and its multimedia;
 * ReadPatient walks the same records only as far as the exam record. Both must consume exactly the
 * bytes of each record, or the next tag is read from the wrong place. Image records lean on
 * earlier ones: header, file type, class and calibration wait in locals until an image uses them.
 * Files with another signature go to clsIOOld.
 */
#include "orvoview/exam/clsIO.h"

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/exam/ExamFile.h"
#include "orvoview/exam/clsIOOld.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/DateTime.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

// The Variant types a typed value is stored with.
constexpr int16_t kTypeEmpty = 0, kTypeByteArray = 8209;  // VT_EMPTY, VT_ARRAY | VT_UI1

// Carets part the components of a stored name: "A^B^C" becomes "A, B, C".
String caretToComma(const String& s) { return Replace(s, u"^", u", "); }

// Values as stored; ReadPatient converts the name and the dates only after the exam record has
// been read too.
struct PatientRecord {
    String Code, Name;
    double BirthDate = 0;
    String Place;
    int16_t SexID = 0;
    String ID, Address, Telephone, Anamnesis;
};

// The fields carry no tags of their own, so the order of these calls is the format. The last two
// values are not kept but must be read, or the next tag would be taken from inside them.
PatientRecord readPatientRecord(ExamFile& f) {
    PatientRecord r;
    r.Code = f.RecordString();
    r.Name = f.RecordString();
    r.BirthDate = f.Float64();
    r.Place = f.RecordString();
    r.SexID = f.Int16();
    r.ID = f.RecordString();
    r.Address = f.RecordString();
    r.Telephone = f.RecordString();
    r.Anamnesis = f.RecordString();
    f.Int16();
    f.RecordString();
    return r;
}

// Read whole before anything is converted, so a date that fails to convert still leaves the file
// at the next tag.
struct ExamRecord {
    String PatientName, UID, ExamNumber;
    double ExamDate = 0;
    String Technician, ExamType, ExamDevice, ExamNote, Result;
    double ResultDate = 0;
    String CurrentDisease, ExamStatus, SentFrom, ClinicalDiagnosis, PreceedingExams, SFDoctor;
    double SFDate = 0;
    String SecondOpinion, SODoctor;
    double SODate = 0;
    String UserCode, username;
};

ExamRecord readExamRecord(ExamFile& f) {
    ExamRecord r;
    r.PatientName = f.RecordString();
    f.RecordString();  // replaced by the header's import UID
    r.UID = f.RecordString();
    r.ExamNumber = f.RecordString();
    f.Int32();  // PatientID is set to 0
    f.Bytes(4);
    r.ExamDate = f.Float64();
    r.Technician = f.RecordString();
    r.ExamType = f.RecordString();
    r.ExamDevice = f.RecordString();
    r.ExamNote = f.RecordString();
    r.Result = f.RecordString();
    r.ResultDate = f.Float64();
    r.CurrentDisease = f.RecordString();
    r.ExamStatus = f.RecordString();
    r.SentFrom = f.RecordString();
    r.ClinicalDiagnosis = f.RecordString();
    r.PreceedingExams = f.RecordString();
    r.SFDoctor = f.RecordString();
    r.SFDate = f.Float64();
    r.SecondOpinion = f.RecordString();
    r.SODoctor = f.RecordString();
    r.SODate = f.Float64();
    f.Int16();
    r.UserCode = f.RecordString();
    r.username = f.RecordString();
    return r;
}

// The import UID comes from the head of the file, not from the record. If a date conversion
// raises, the fields set before it stay set and ReadExam reads on after reporting it.
void fillExamFromRecord(const ExamRecord& r, const String& importUid, clsExam& e) {
    e.PatientName = caretToComma(r.PatientName);
    e.ImportWSUID = importUid;
    e.UID = r.UID;
    e.ExamNumber = r.ExamNumber;
    e.PatientID = 0;
    e.ExamDate = StoredDateText(r.ExamDate);
    e.Technician = r.Technician;
    e.ExamType = r.ExamType;
    e.ExamDevice = r.ExamDevice;
    e.ExamNote = r.ExamNote;
    e.Result = r.Result;
    e.ResultDate = StoredDateText(r.ResultDate);
    e.CurrentDisease = r.CurrentDisease;
    e.ExamStatus = r.ExamStatus;
    e.SentFrom = r.SentFrom;
    e.ClinicalDiagnosis = r.ClinicalDiagnosis;
    e.PreceedingExams = r.PreceedingExams;
    e.SFDoctor = r.SFDoctor;
    e.SFDate = StoredDateText(r.SFDate);
    e.SecondOpinion = r.SecondOpinion;
    e.SODoctor = r.SODoctor;
    e.SODate = StoredDateText(r.SODate);
    e.UserCode = r.UserCode;
    e.username = r.username;
    e.UsersIDName = r.username;
}

// Holds the last tag 3 record until an image uses it. It is not reset afterwards, so an image
// without a header of its own takes the values of the one before.
struct ImageHeader {
    int32_t ImageNumber = 0, SeriesNumber = 0;
    int16_t Compress = 0;
    int32_t NOF = 0, WindowWidth = 0, WindowCenter = 0;
    String Code, Comment;
    ByteVariant Overlay;
    int16_t Width = 0, Height = 0, BitCount = 0;
};

// Typed value: 0 Empty, 8209 a one-dimensional array of bytes.
ByteVariant readTypedValue(ExamFile& f) {
    int16_t type = f.Int16();
    if (type == kTypeEmpty) return std::nullopt;
    // The number of dimensions is read only once the type has matched. For example 8209, 1, 3, 0
    // and three bytes give a vector of three bytes.
    if (type != kTypeByteArray || f.Int16() != 1) Raise(errTypeMismatch);
    int32_t count = f.Int32();
    f.Int32();  // lower bound
    // Tested before the count is used as a length.
    if (count < 0) Raise(errInvalidCall);
    std::string bytes = f.Bytes(count);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

ImageHeader readImageHeader(ExamFile& f) {
    ImageHeader h;
    f.Int32();
    h.ImageNumber = f.Int32();
    h.SeriesNumber = f.Int32();
    f.RecordString();
    f.RecordString();
    h.Compress = f.Int16();
    f.Int16();
    h.NOF = f.Int32();
    h.WindowWidth = f.Int32();
    h.WindowCenter = f.Int32();
    h.Code = f.RecordString();
    h.Comment = f.RecordString();
    h.Overlay = readTypedValue(f);
    h.Width = f.Int16();
    h.Height = f.Int16();
    h.BitCount = f.Int16();
    return h;
}

// Waits in ReadExam for the next image; the record comes before the image it belongs to.
struct Calibration {
    float XW = 0, YH = 0, Aspect = 0;
    String Unit;
};

Calibration readCalibration(ExamFile& f) {
    Calibration c;
    f.RecordString();
    c.XW = f.Float32();
    c.YH = f.Float32();
    c.Aspect = f.Float32();
    c.Unit = f.RecordString();
    f.Int16();
    return c;
}

// Starts after the leading number of tag 11002, which both callers read themselves.
clsImageExtra readLocalizer(ExamFile& f) {
    clsImageExtra da;
    da.Localizer = CInt(double(f.Int32()));
    da.FrameOfReferenceUID = f.RecordString();
    da.ImageOrientation = f.RecordString();
    da.ImagePosition = f.RecordString();
    da.PixelSpacing = f.RecordString();
    da.RefImagesUids = f.RecordString();
    return da;
}

// Nothing is kept; the calls only move the file past the record, whose tag the caller has already
// read.
void readTag8(ExamFile& f) {
    f.Bytes(8);
    f.RecordString();
    f.Bytes(4);
    f.RecordString();
}

// Tags that only carry data, read or passed over as the format defines them;
// false for a tag the format does not know.
bool skipDataTag(ExamFile& f, int32_t tag) {
    // The single tags must be tested before the block ranges that contain them: 10001 takes one
    // Int32, while 10003 falls through to the third branch and is skipped as a block.
    if ((tag >= 4001 && tag <= 5000) || tag == 10001 || tag == 30001 || tag == 30004) {
        f.Int32();
    } else if ((tag >= 6000 && tag <= 7000) || (tag >= 8000 && tag <= 9000)) {
        f.Int16();
    } else if ((tag >= 10000 && tag <= 20000) || (tag >= 30000 && tag <= 40000)) {
        f.SkipBlock();  // long strings not used and blocks have the same layout
    } else {
        // Nothing has been read at this point; both callers then close the file and report an
        // unrecognized format.
        return false;
    }
    return true;
}

// The folder of a full path, with its trailing "/" (the working folder's "./" when it has none).
std::string folderOf(const String& path) {
    std::string p = ToUtf8(path);
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

// Names and paths are mostly ASCII: those skip the UTF-8 coder (an exam has thousands).
std::string utf8Name(const String& name) {
    std::string out(name.size(), '\0');
    for (size_t i = 0; i < name.size(); ++i) {
        // One character outside ASCII sends the whole name to the coder, and the partly filled
        // copy is dropped.
        if (name[i] >= 0x80) return ToUtf8(name);
        out[i] = char(name[i]);
    }
    return out;
}

String pathText(const std::string& path) {
    String out(path.size(), u'\0');
    for (size_t i = 0; i < path.size(); ++i) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass for ASCII.
        if (static_cast<unsigned char>(path[i]) >= 0x80) return FromUtf8(path);
        out[i] = char16_t(path[i]);
    }
    return out;
}

// A Windows name from the file resolved under the exam folder; none when it leaves it.
std::optional<String> under(orvo::CdFolder& folder, const String& name) {
    // The path returned need not exist; skippedImage tests for that itself.
    std::optional<std::string> path = folder.Resolve(utf8Name(name));
    if (!path) return std::nullopt;
    return pathText(*path);
}

// Stricter than under: it also gives none when the file is missing or is no regular file.
std::optional<String> existingUnder(orvo::CdFolder& folder, const String& name) {
    std::optional<std::string> path = folder.ExistingFile(utf8Name(name));
    if (!path) return std::nullopt;
    return pathText(*path);
}

// A referenced image the reading passes over: a name that resolves to
// something on the CD that is no regular file of it (a folder, a FIFO, a link
// leaving the CD) is told; a missing file or a name that leaves the folder is
// only logged.
void skippedImage(ExamHost& host, orvo::CdFolder& folder, const String& name) {
    const std::optional<std::string> path = folder.Resolve(utf8Name(name));
    struct stat st {};
    // lstat looks at a link itself and does not follow it, so a link counts as present even when
    // its target is missing.
    const bool present = path && ::lstat(path->c_str(), &st) == 0;
    host.FileSkipped(path ? pathText(*path) : name,
                     present ? u"The image is no regular file of the CD." : u"The image file is not on the CD.",
                     present);
}

// "img\0001.dcm" gives "img\thumb\m0001": the extension is cut only after the last separator.
String thumbnailStem(const String& name) {
    size_t sep = name.find_last_of(u"\\/");
    String dir = sep == String::npos ? String() : name.substr(0, sep + 1);
    String base = sep == String::npos ? name : name.substr(sep + 1);
    // Only the base is searched for a dot, so "img.v1\0001" keeps its folder and gives
    // "img.v1\thumb\m0001".
    size_t dot = base.find_last_of('.');
    if (dot != String::npos) base.resize(dot);
    return dir + u"thumb\\m" + base;
}

// Takes the text between the marker and "</Name>": "x</Login><Name>AB</Name>" gives "AB". Without
// the marker the first 13 characters are dropped, and a text no longer than that gives an empty
// name.
String authorName(const String& text) {
    static const String kLogin = u"</Login><Name>";
    size_t at = text.find(kLogin);
    String name =
        at != String::npos ? text.substr(at + kLogin.size()) : (text.size() > 13 ? text.substr(13) : String());
    size_t end = name.find(u"</Name>");
    if (end != String::npos && end >= 1) name.resize(end);
    return name;
}

// The DICOM storage classes of PET, MR and CT, in this order. The comparison is exact, so the
// enhanced variants, which have UIDs of their own, give false.
bool isCtMrPet(const String& sop) {
    return sop == u"1.2.840.10008.5.1.4.1.1.128" || sop == u"1.2.840.10008.5.1.4.1.1.4" ||
           sop == u"1.2.840.10008.5.1.4.1.1.2";
}

}  // namespace

// The result is 0 on every path, so failures reach the user through the host and the caller sees
// only what was put into the passed objects. Whatever was read before an error or a cancel stays
// in them.
int32_t clsIO::ReadExam(const String& FileName, clsExam& cExam, clsImages& cImages, clsImages& cMM) {
    orvo::CdFolder folder(folderOf(FileName));
    ExamFile f;
    try {
        f.Open(FileName);
        if (f.UpTo(8) != "PELKORVA") {
            f.Close();
            // The older reader opens the file by its name, so this one is closed first; the
            // patient it can fill is not wanted here.
            clsPatient unused;
            clsIOOld(host_).ReadExam(FileName, unused, &cExam, &cImages, &cMM);
            return 0;
        }
        if (f.Int32() < 3) {
            f.Close();
            host_.ShowMessageBox(kTextUnrecognized);
            return 0;
        }
        f.LongString();
        // Only the second of the three long strings is kept; the others are read to reach the
        // first tag.
        const String importUid = f.LongString();
        f.LongString();

        // State carried from record to record. The header and file type stay until replaced, a
        // calibration serves one image, and lastImageID stays 0 until the first image is built.
        ImageHeader header;
        int32_t fileType = 0;
        String sopClass;
        bool calibrationPending = false;
        Calibration lastCalibration;
        int32_t lastImageID = 0;
        // A localizer record that follows an image whose file is missing
        // belongs to no image here; it must not land on the one before.
        bool localizerOrphaned = false;

        // Gives an image everything gathered so far and settles the pending state. It must run
        // before the image's thumbnail or unpacked file is made, because both are named by the ID
        // set here.
        auto build = [&](clsImage& img) {
            // The ID is the place the image will take in cImages. An image that is built but not
            // added leaves its number to the next one.
            img.SetID(cImages.Count() + 1);
            img.ExamID = 0;
            img.SetLargeFT(CInt(double(fileType)));
            img.ImageNumber = header.ImageNumber;
            img.SeriesNumber = header.SeriesNumber;
            img.SeriesID = header.SeriesNumber;
            img.Compress = header.Compress;
            img.NOF = header.NOF;
            img.WindowWidth = header.WindowWidth;
            img.WindowCenter = header.WindowCenter;
            img.InitText(header.Code, header.Comment);
            img.Overlay = header.Overlay;
            img.Width = header.Width;
            img.Height = header.Height;
            img.BitCount = header.BitCount;
            if (calibrationPending) {
                img.CalibrationID = 2;
                clsCalibration& c = img.Calibration();
                c.Aspect = lastCalibration.Aspect;
                c.XW = lastCalibration.XW;
                c.YH = lastCalibration.YH;
                c.Unit = lastCalibration.Unit;
            }
            // Used up, so that the next image does not inherit this calibration without a tag 5 of
            // its own.
            calibrationPending = false;
            localizerOrphaned = false;
            lastImageID = img.ID();
        };

        for (;;) {
            const int32_t tag = f.Int32();
            // The regular end of the file's records.
            if (tag == -1) return 0;
            switch (tag) {
            // The patient is not needed here; the record is read only to get past it.
            case 1: readPatientRecord(f); break;
            case 2: {
                ExamRecord r = readExamRecord(f);
                // The record has been read completely, so a failing conversion costs only the
                // remaining exam fields, and the images after it are still read.
                try {
                    fillExamFromRecord(r, importUid, cExam);
                } catch (const RuntimeError& e) {
                    host_.ShowError(u"Import Exam", e);
                }
                break;
            }
            case 3:
                // A class left from an earlier image must not reach the one this header describes.
                sopClass.clear();
                header = readImageHeader(f);
                break;
            // Serves the referenced images that follow; an embedded image brings its own type and
            // overwrites this one.
            case 4000: fileType = f.Int32(); break;
            case 5:
                lastCalibration = readCalibration(f);
                calibrationPending = true;
                break;
            case 11003: sopClass = f.LongString(); break;
            case 10000: {
                const String name = f.LongString();
                // Looked up before build, so a missing file uses up no ID and no progress step.
                std::optional<String> path = existingUnder(folder, name);
                if (!path) {
                    skippedImage(host_, folder, name);
                    // Its calibration and localizer records belong to no image here.
                    calibrationPending = false;
                    localizerOrphaned = true;
                    sopClass.clear();
                    break;
                }
                bool cancel = false;
                if (ProgressNextImage) ProgressNextImage(*path, cancel);
                // Asked before the image is built; the images already added stay in the
                // collection.
                if (cancel) return 0;
                clsImage img;
                build(img);
                // Made from the stored name, not from the resolved path, because existingUnder
                // resolves it against the exam folder again. A ready ".jpg" is preferred to a
                // ".bmp", and only without either does the host make a thumbnail from the large
                // image.
                const String stem = thumbnailStem(name);
                if (auto jpg = existingUnder(folder, stem + u".jpg")) img.Thumbnail = *jpg;
                else if (auto bmp = existingUnder(folder, stem + u".bmp")) img.Thumbnail = *bmp;
                else img.Thumbnail = host_.SaveThumbnailFromLarge(*path, fileType, img.ID());
                img.FileName = *path;
                img.CT_MR_PET_dcm = isCtMrPet(sopClass);
                sopClass.clear();
                cImages.Add(img);
                break;
            }
            case 4: {
                fileType = f.Int32();
                clsImage img;
                build(img);
                // The name follows from the ID, so build has to come first.
                const String name = host_.NewFileNameLarge(img.ID(), fileType);
                try {
                    f.CopyBlockToFile(name);
                } catch (const RuntimeError& e) {
                    // Other errors mean that the exam file itself cannot be read on, and go to the
                    // handler at the end.
                    if (!IsWorkFolderError(e)) throw;
                    // The work folder is full, not the exam broken: this image is
                    // left out, the user told, and the rest of the exam read.
                    host_.ShowError({}, e);
                    // build has just cleared this flag. Without setting it again, this image's
                    // localizer record would land on the last image added.
                    localizerOrphaned = true;
                    break;
                }
                img.FileName = name;
                // Marks the unpacked copy as one to be deleted; the referenced images on the CD do
                // not get this mark.
                img.NeedDelete = true;
                img.Thumbnail = host_.SaveThumbnailFromLarge(name, fileType, img.ID());
                cImages.Add(img);
                break;
            }
            case 12: {
                const int32_t id = f.Int32();
                const String code = f.RecordString();
                const String ext = f.RecordString();
                // The extension comes from the file, so the whole name is resolved: id 7 with
                // "jpg" gives "files\mm\mm7.jpg".
                std::optional<String> path = under(folder, u"files\\mm\\mm" + CStr(long(id)) + u"." + ext);
                if (!path) break;  // a name that leaves the exam folder is no entry
                clsImage mm;
                mm.ExamID = 0;
                // Multimedia entries keep the ID of their record, unlike images, which are
                // numbered by build.
                mm.SetID(id);
                mm.SetCode(code);
                mm.Thumbnail = *path;
                cMM.Add(mm);
                break;
            }
            case 10121: {
                const String name = f.LongString();
                // A missing sound file leaves the name as it was; of several existing ones the
                // last wins.
                if (auto path = existingUnder(folder, name)) cExam.SoundResultFileName = *path;
                break;
            }
            case 11002: {
                f.Int32();
                clsImageExtra da = readLocalizer(f);
                // The record is always read, but kept only when it belongs to the image added
                // last. Item counts from 1, so Count is the last one.
                if (lastImageID != 0 && !localizerOrphaned && cImages.Count() > 0) {
                    clsImageExtra& to = cImages.Item(cImages.Count())->DA();
                    // IsLoad is not part of the record, so the image's own value is carried over
                    // the assignment.
                    bool isLoad = to.IsLoad;
                    to = da;
                    to.IsLoad = isLoad;
                }
                break;
            }
            case 11006: {
                const String author = authorName(f.LongString());
                const String text = f.LongString();
                const String when = StoredDateText(f.Float64());
                // Several addenda are joined into one text, with a line of 53 dashes before each
                // one after the first.
                if (!cExam.addendum.empty()) cExam.addendum += u"\r\n" + String(53, u'-') + u"\r\n\r\n";
                cExam.addendum += text + u"\r\n\r\n(" + author + u", " + when + u")";
                break;
            }
            case 10002:
                // The layout depends on what came before: one number once an image has been built,
                // a block until then. ReadPatient follows the same rule with imageTaken.
                if (lastImageID != 0) f.Int32();
                else f.SkipBlock();
                break;
            case 8: {
                // Takes a run of these records in one go. Its end shows only when a different tag
                // has been read, so the file steps back over those four bytes for the outer loop
                // to read them again.
                int32_t next = 8;
                while (next == 8) {
                    readTag8(f);
                    next = f.Int32();
                }
                f.Back(4);
                break;
            }
            case 6:
                f.Int16();
                f.SkipBlock();
                break;
            default:
                // The length of an unknown record cannot be told, so reading cannot go on past it.
                if (!skipDataTag(f, tag)) {
                    f.Close();
                    host_.ShowMessageBox(kTextUnrecognized);
                    return 0;
                }
            }
        }
    } catch (const RuntimeError& e) {
        f.Close();
        host_.ShowError({}, e);
    } catch (const std::exception&) {  // out of memory and the like: reported, never passed on
        f.Close();
        host_.ShowError({}, RuntimeError(errOutOfMemory, ErrorText(errOutOfMemory), {}));
    }
    return 0;
}

// Fills cPatient only after both the patient and the exam record have been read, so a file without
// an exam record leaves it untouched. Returns true only when it was filled; errors are reported
// through the host and give false.
bool clsIO::ReadPatient(const String& FileName, clsPatient& cPatient) {
    orvo::CdFolder folder(folderOf(FileName));
    ExamFile f;
    try {
        f.Open(FileName);
        if (f.UpTo(8) != "PELKORVA") {
            f.Close();
            return clsIOOld(host_).ReadExam(FileName, cPatient, nullptr, nullptr) != 0;
        }
        if (f.Int32() < 3) {
            f.Close();
            host_.ShowMessageBox(kTextUnrecognized);
            return false;
        }
        // The same three long strings as in ReadExam, passed over as blocks.
        for (int i = 0; i < 3; ++i) f.SkipBlock();
        // The patient must be the very first record; otherwise the answer is false without a
        // message.
        if (f.Int32() != 1) return false;
        PatientRecord p = readPatientRecord(f);
        // Records between the patient and the exam are passed over by the same
        // table as ReadExam reads them, so none of them can shift the reading.
        bool imageTaken = false;
        for (;;) {
            const int32_t tag = f.Int32();
            if (tag == 2) break;
            switch (tag) {
            case -1: return false;  // no exam record
            // A further patient record is passed over; the first one counts.
            case 1: readPatientRecord(f); break;
            case 3: readImageHeader(f); break;
            case 4:
                // The embedded image is skipped, not unpacked, but it still counts as taken for
                // tag 10002.
                f.Int32();
                f.SkipBlock();
                imageTaken = true;
                break;
            case 5: readCalibration(f); break;
            case 6:
                f.Int16();
                f.SkipBlock();
                break;
            case 8: readTag8(f); break;
            case 12:
                f.Int32();
                f.RecordString();
                f.RecordString();
                break;
            case 4000: f.Int32(); break;
            case 10000:
                // Counts only when the file exists, as ReadExam builds an image only then.
                // Otherwise the two would disagree on the length of a later tag 10002.
                if (existingUnder(folder, f.LongString())) imageTaken = true;
                break;
            case 10002:
                // Stands for the test of lastImageID in ReadExam.
                if (imageTaken) f.Int32();
                else f.SkipBlock();
                break;
            case 11002:
                f.Int32();
                readLocalizer(f);
                break;
            case 11006:
                // Author, text and date of an addendum, in the order ReadExam reads them.
                f.SkipBlock();
                f.SkipBlock();
                f.Float64();
                break;
            default:
                if (!skipDataTag(f, tag)) {
                    f.Close();
                    host_.ShowMessageBox(kTextUnrecognized);
                    return false;
                }
            }
        }
        ExamRecord e = readExamRecord(f);
        f.Close();
        cPatient.Code = p.Code;
        cPatient.Name = caretToComma(p.Name);
        // A birth date of zero or less is taken as not given, and the field keeps the value it
        // came with.
        if (p.BirthDate > 0) cPatient.BirthDate = StoredDate(p.BirthDate);
        cPatient.Place = p.Place;
        cPatient.SexID = p.SexID;
        cPatient.ID = p.ID;
        cPatient.Address = p.Address;
        cPatient.Telephone = p.Telephone;
        cPatient.Anamnesis = p.Anamnesis;
        cPatient.ExamNumber = e.ExamNumber;
        cPatient.ExamDate = StoredDate(e.ExamDate);
        cPatient.ExamType = e.ExamType;
        return true;
    } catch (const RuntimeError& e) {
        f.Close();
        host_.ShowError({}, e);
    } catch (const std::exception&) {  // out of memory and the like: reported, never passed on
        f.Close();
        host_.ShowError({}, RuntimeError(errOutOfMemory, ErrorText(errOutOfMemory), {}));
    }
    return false;
}

}  // namespace orvoview
