// Reading image geometry: from DICOM files through DCMTK, or from the values a
// client hands in. Diagnostics go to stderr, one line each; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velkor/ImageData.h"

class DcmFileFormat;
class DcmItem;
class DcmSequenceOfItems;
class DcmTagKey;

namespace velkor {

// DCMTK on Debian reads its data dictionary from dicom.dic (DCMDICTPATH or the
// built-in default path); without it no file can be read reliably.
bool DataDictionaryLoaded();

// The file with values up to 1024 bytes loaded (pixel data stays in the file);
// after a read error what was read so far; null when it cannot be opened.
// The name is as the 8-bit file calls take it (orvo::FileNameFromAnsi).
std::unique_ptr<DcmFileFormat> LoadDataset(const std::string& fileName);

// Whole value of a top-level attribute (backslashes kept); empty when absent.
std::string dcmFindString(DcmItem& item, const DcmTagKey& tag);
// The top-level sequence with that tag, or null (also when it is not a sequence).
DcmSequenceOfItems* dcmFindSequence(DcmItem& item, const DcmTagKey& tag);

// Fills uid, frame, localizer flag and geometry; false when a required value is missing.
bool ExtractImageData(DcmItem& dataset, ImageData& record, std::string& seriesUid,
                      std::vector<std::string>& referenced);
bool ReadOrientation(DcmItem& dataset, double transmat[9]);
bool ReadPositionAndSpacing(DcmItem& dataset, double position[3], double size[2], double spacing[2]);
void ReadReferencedImages(DcmItem& dataset, std::vector<std::string>& list);

// Parts between delimiters, empty ones kept, except an empty last part.
std::vector<std::string> SplitString(const std::string& text, char delimiter);

// A record from a client's values (texts in the ANSI code page; positions and
// directions as DICOM decimal strings separated by backslashes). Geometry that
// cannot be read stays zero; the record is made all the same.
ImageData RecordFromValues(const std::string& imageUid, const std::string& frameUid, bool isLocalizer,
                           const std::string& imagePosition, const std::string& imageOrient,
                           const std::string& pixelSpacing, int32_t imageWidth, int32_t imageHeight,
                           const std::string& refImages);

}  // namespace velkor
