/*
 * Fills ImageData records by two routes that share the same geometry readers. For a file,
 * LoadDataset yields the DCMTK object and ExtractImageData takes identity, localizer flag and
 * geometry from a dataset, giving up at the first required value it lacks. For values from a
 * client, RecordFromValues puts the texts into a scratch dataset and runs ReadOrientation and
 * ReadPositionAndSpacing on that. Lookups pass OFFalse, so DCMTK doesn't descend into nested
 * sequences and a value inside an item can't pass for the image's own.
 */
#include "velkor/DicomReading.h"

#include <cstdio>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "platform/win32/winnls.h"

namespace velkor {

namespace {

void Diagnostic(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void FindError(const char* function, const DcmTagKey& tag, const OFCondition& cond) {
    // A DcmTagKey holds only group and element; the DcmTag built from it can look up the
    // attribute's name.
    DcmTag named(tag);
    Diagnostic(std::string(function) + ": error while finding " + named.getTagName() + " " + tag.toString().c_str() +
               ": " + cond.text());
}

// Upper-casing per character in the C locale, whatever the process locale is.
std::string UpperC(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

bool DataDictionaryLoaded() { return dcmDataDict.isDictionaryLoaded(); }

std::unique_ptr<DcmFileFormat> LoadDataset(const std::string& fileName) {
    // Only the open uses the converted path; messages print the name as the caller gave it.
    const std::string path = orvo::FileNameFromAnsi(fileName.c_str());
    if (!DataDictionaryLoaded()) {
        // Without the dictionary implicit-VR files parse as unknown values.
        Diagnostic(
            "error : DICOM data dictionary not loaded (set DCMDICTPATH to dicom.dic): "
            "cannot read file: " +
            fileName);
        return nullptr;
    }
    DcmInputFileStream stream(path.c_str());
    if (stream.status().bad()) {
        Diagnostic("error : cannot open file: " + fileName);
        return nullptr;
    }
    auto file = std::make_unique<DcmFileFormat>();
    file->transferInit();
    // EXS_Unknown leaves DCMTK to detect the transfer syntax. Values longer than 1024 bytes are
    // fetched from the file when first asked for, so it must stay in place while the object is in
    // use.
    OFCondition cond = file->read(stream, EXS_Unknown, EGL_noChange, 1024);
    file->transferEnd();
    // A failed read is reported but still returns the object, so a non-null result doesn't prove
    // that the dataset is complete.
    if (cond.bad()) {
        Diagnostic(std::string("error: ") + cond.text() + ": reading file: " + fileName);
    }
    return file;
}

std::string dcmFindString(DcmItem& item, const DcmTagKey& tag) {
    OFString value;
    OFCondition cond = item.findAndGetOFStringArray(tag, value, OFFalse);
    if (cond.good()) return std::string(value.c_str(), value.length());
    // An absent attribute is ordinary and stays silent. Other errors are printed, yet the caller
    // gets the same empty string for both.
    if (cond != EC_TagNotFound) FindError("dcmFindString", tag, cond);
    return {};
}

DcmSequenceOfItems* dcmFindSequence(DcmItem& item, const DcmTagKey& tag) {
    DcmElement* element = nullptr;
    OFCondition cond = item.findAndGetElement(tag, element, OFFalse);
    if (cond.bad()) {
        if (cond != EC_TagNotFound) FindError("dcmFindSequence", tag, cond);
        return nullptr;
    }
    // The type check makes the downcast below valid. The returned sequence still belongs to the
    // item, so callers must not delete it.
    if (element == nullptr || element->ident() != EVR_SQ) return nullptr;
    return static_cast<DcmSequenceOfItems*>(element);
}

// Reads six direction values, then derives the normal from them. With only five present, t[0] to
// t[4] are kept, t[5] becomes 0 and the normal isn't computed; in a fresh record it then stays
// zero, which is what HasNoOrientation tests.
bool ReadOrientation(DcmItem& dataset, double t[9]) {
    for (unsigned long i = 0; i < 6; ++i) {
        Float64 v = 0;
        if (dataset.findAndGetFloat64(DCM_ImageOrientationPatient, v, i, OFFalse).bad()) {
            t[i] = 0;
            return false;
        }
        t[i] = v;
    }
    ComputeNormal(t);
    return true;
}

bool ReadPositionAndSpacing(DcmItem& dataset, double position[3], double size[2], double spacing[2]) {
    for (unsigned long i = 0; i < 3; ++i) {
        Float64 v = 0;
        if (dataset.findAndGetFloat64(DCM_ImagePositionPatient, v, i, OFFalse).bad()) {
            position[i] = 0;
            return false;
        }
        position[i] = v;
    }
    // Pixel Spacing is row spacing first, then column spacing.
    for (unsigned long i = 0; i < 2; ++i) {
        Float64 v = 0;
        // The index is swapped: a Pixel Spacing of 0.5\0.7 puts 0.5 in spacing[1] and 0.7 in
        // spacing[0].
        double& target = spacing[1 - i];
        if (dataset.findAndGetFloat64(DCM_PixelSpacing, v, i, OFFalse).bad()) {
            target = 0;
            return false;
        }
        target = v;
    }
    Uint16 columns = 0, rows = 0;
    if (dataset.findAndGetUint16(DCM_Columns, columns, 0, OFFalse).bad()) return false;
    // Sizes come last because they need the spacing: 512 columns at 0.7 give a width of 358.4.
    size[0] = columns * spacing[0];
    if (dataset.findAndGetUint16(DCM_Rows, rows, 0, OFFalse).bad()) return false;
    size[1] = rows * spacing[1];
    return true;
}

// Appends without clearing the list or dropping duplicates; a missing sequence simply adds
// nothing.
void ReadReferencedImages(DcmItem& dataset, std::vector<std::string>& list) {
    DcmSequenceOfItems* sequence = dcmFindSequence(dataset, DCM_ReferencedImageSequence);
    if (sequence == nullptr) return;
    for (unsigned long i = 0; i < sequence->card(); ++i) {
        DcmItem* item = sequence->getItem(i);
        if (item == nullptr) continue;
        std::string uid = dcmFindString(*item, DCM_ReferencedSOPInstanceUID);
        // Items without a referenced UID fall back to their own SOP Instance UID; with neither,
        // the item is skipped.
        if (uid.empty()) uid = dcmFindString(*item, DCM_SOPInstanceUID);
        if (!uid.empty()) list.push_back(uid);
    }
}

// On false the record may be partly filled, so callers must go by the result. References are read
// last, so a rejected image adds none to the list.
bool ExtractImageData(DcmItem& dataset, ImageData& record, std::string& seriesUid,
                      std::vector<std::string>& referenced) {
    const std::string imageType = dcmFindString(dataset, DCM_ImageType);
    if (imageType.empty()) return false;

    // Three attributes are tried in turn until one marks a localizer. Image Type is matched in its
    // stored case, while the other two are upper-cased first, so a description such as "Localizer"
    // also counts.
    bool localizer = Contains(imageType, "LOCALIZER");
    if (!localizer) {
        const std::string sequenceName = dcmFindString(dataset, DCM_SequenceName);
        if (!sequenceName.empty()) localizer = Contains(UpperC(sequenceName), "SCOUT");
    }
    if (!localizer) {
        const std::string description = dcmFindString(dataset, DCM_SeriesDescription);
        if (!description.empty()) localizer = Contains(UpperC(description), "LOCALIZER");
    }
    record.isLocalizer = localizer;

    record.uid = dcmFindString(dataset, DCM_SOPInstanceUID);
    if (record.uid.empty()) return false;
    record.frameuid = dcmFindString(dataset, DCM_FrameOfReferenceUID);
    if (record.frameuid.empty()) return false;
    if (!ReadOrientation(dataset, record.transmat)) return false;
    if (!ReadPositionAndSpacing(dataset, record.position, record.size, record.spacing)) return false;
    seriesUid = dcmFindString(dataset, DCM_SeriesInstanceUID);
    if (seriesUid.empty()) return false;
    ReadReferencedImages(dataset, referenced);
    return true;
}

std::vector<std::string> SplitString(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // A trailing delimiter leaves start at the text's end, so "a,,b," split at commas gives "a",
    // "" and "b", and empty text gives no parts.
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

ImageData RecordFromValues(const std::string& imageUid, const std::string& frameUid, bool isLocalizer,
                           const std::string& imagePosition, const std::string& imageOrient,
                           const std::string& pixelSpacing, int32_t imageWidth, int32_t imageHeight,
                           const std::string& refImages) {
    // Explicit VRs keep this path independent of the data dictionary.
    DcmDataset scratch;
    scratch.putAndInsertString(DcmTag(DCM_ImagePositionPatient, EVR_DS), imagePosition.c_str());
    scratch.putAndInsertString(DcmTag(DCM_ImageOrientationPatient, EVR_DS), imageOrient.c_str());
    scratch.putAndInsertString(DcmTag(DCM_PixelSpacing, EVR_DS), pixelSpacing.c_str());
    // Only the low 16 bits fit a US value: 65537 is stored as 1.
    scratch.putAndInsertUint16(DcmTag(DCM_Rows, EVR_US), Uint16(uint32_t(imageHeight) & 0xFFFFu));
    scratch.putAndInsertUint16(DcmTag(DCM_Columns, EVR_US), Uint16(uint32_t(imageWidth) & 0xFFFFu));

    ImageData record;
    record.uid = imageUid;
    record.isLocalizer = isLocalizer;
    record.frameuid = frameUid;
    // Both results are ignored on purpose of keeping the record: unreadable orientation doesn't
    // stop position and spacing from being read.
    ReadOrientation(scratch, record.transmat);
    ReadPositionAndSpacing(scratch, record.position, record.size, record.spacing);
    record.refimages = SplitString(refImages, '\\');
    return record;
}

}  // namespace velkor
