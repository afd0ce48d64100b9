// What the exam file readers need from the rest of the program: the message
// box and error reporter, names for unpacked images under the image root, and
// the imaging control wrapper's thumbnails and attributes. The program
// supplies the real services; tests supply fakes.
#pragma once

#include <cstdint>
#include <map>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// What the imaging control reads from an image file.
struct ImageAttributes {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    // DICOM attribute values as text, keyed by tag (group in the high half);
    // an attribute the file lacks is absent.
    std::map<uint32_t, String> Attributes;
};

// What the imaging control wrapper gives the readers: thumbnails and attributes.
class ImageServices {
public:
    virtual ~ImageServices() = default;
    // The thumbnail made from an image file (the wrapper's SaveThumbnailFromLarge).
    virtual String SaveThumbnailFromLarge(const String& file, int32_t fileType, int32_t id) = 0;
    // The imaging control's LoadAttributes; raises a run-time error when the file cannot be read.
    virtual ImageAttributes LoadAttributes(const String& file) = 0;
};

// The text the readers show for a file they cannot take.
inline constexpr int32_t kTextUnrecognized = 2072;  // "Unrecognized file format."

class ExamHost : public ImageServices {
public:
    virtual ~ExamHost() = default;
    // Message text `textId` (kTextUnrecognized) with the box's default caption.
    virtual void ShowMessageBox(int32_t textId) = 0;
    // The error reporter: shows and logs a run-time error with its context text.
    virtual void ShowError(const String& context, const orvo::forms::RuntimeError& error) = 0;
    // A new absolute file name under the image root for image `id` of file
    // type `fileType` (an extension given instead when not empty), folder made.
    virtual String NewFileNameLarge(int32_t id, int32_t fileType, const String& extension = {}) = 0;
    // A file the exam file names that the reading passes over, and why; the
    // reading goes on. tell: the user is told too (else it is only logged).
    virtual void FileSkipped(const String& name, const String& why, bool tell) {
        (void)name;
        (void)why;
        (void)tell;
    }
};

}  // namespace orvoview
