// Small file routines: length-prefixed texts of the CD index, chunked
// copying, INI values, deleting unpacked images, and one image to the clipboard.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "platform/forms/core/BinaryFile.h"
#include "platform/forms/core/Err.h"
#include "platform/win32/wintypes.h"

namespace orvoview {

using orvo::forms::String;

// A 32-bit little-endian length n, then n bytes (ANSI) from the stream.
// nullopt for a negative length or one that runs past the end of the file.
std::optional<std::string> ReadLenString(std::istream& in);
std::optional<std::string> ReadLenString(orvo::forms::BinaryFile& file);

// total < size: count 0, rest total, result total; else count = total \ size,
// rest = total mod size, result size.
int32_t SplitChunks(int32_t total, int32_t& count, int32_t& rest, int32_t size);

// The value of key in section of an INI file, blanks trimmed; def when empty.
String ReadIniString(const String& section, const String& key, const String& def, const String& file);

// An unpacked image's file and thumbnail go when needDelete is set; each
// failure is logged and the next step still runs.
void DeleteImageFiles(bool needDelete, const String& fileName, const String& thumbnail);

// Which stored images copy to the clipboard: an existing BMP (0) or JPEG (1)
// file, or a DICOM (4) file of fewer than 2 frames.
bool ImageCopiesToClipboard(bool largeNotExist, long largeFT, long frames);

// What copying an image needs of the image record and of a hidden imaging
// control that loads it (the exam's image wrapper provides both).
struct ClipboardImage {
    bool largeNotExist = false;
    long largeFT = 0;
    long frames = 1;
    long windowWidth = 0, windowCenter = 0;  // 0 and 0: none stored
};
class DibSource {
public:
    virtual ~DibSource() = default;
    virtual bool LoadImage() = 0;
    virtual long ImageBitCount() = 0;
    virtual void SetWindowWidthCenter(long width, long center) = 0;
    virtual void Convert(long bitCount) = 0;
    virtual HGLOBAL GetDib() = 0;  // a packed DIB the caller owns
};
// A missing file empties the clipboard; a single image goes on it as CF_DIB,
// grey images of 9 to 23 bits first through their stored window to 8 bits.
void CopyImageToClipboard(const ClipboardImage& image, DibSource& source, HWND owner);
// Empties the clipboard for owner and puts the packed DIB on it as CF_DIB
// (the clipboard then owns dib); dib 0 just empties it. False when the
// clipboard cannot be opened (dib is then freed).
bool PutDibOnClipboard(HWND owner, HGLOBAL dib);

}  // namespace orvoview
