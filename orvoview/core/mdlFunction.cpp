/*
 * Reads length-prefixed texts and INI values, works out chunk sizes, deletes image files and
 * copies an image to the clipboard. Both ReadLenString versions compare the stored length with the
 * bytes left before reading the text. CopyImageToClipboard prepares the picture through a
 * DibSource and hands the memory to PutDibOnClipboard, which either passes it to the clipboard or
 * frees it.
 */
#include "orvoview/core/mdlFunction.h"

#include <algorithm>
#include <vector>

#include "orvoview/core/mdlClassTools.h"
#include "platform/forms/core/Ini.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"

namespace orvoview {

std::optional<std::string> ReadLenString(std::istream& in) {
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4)) return std::nullopt;
    // Built from unsigned bytes, so the host's byte order does not matter: 2A 00 00 00 gives 42. A
    // set top bit makes n negative, which is refused next.
    const int32_t n = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    if (n < 0) return std::nullopt;
    // The length comes from the file: check it against what the file holds before allocating.
    const auto here = in.tellg();
    // A stream that cannot tell its position gives -1 and skips this check; the read below then
    // catches a text that is too short.
    if (here >= 0) {
        in.seekg(0, std::ios::end);
        const auto end = in.tellg();
        in.seekg(here);
        if (end - here < n) return std::nullopt;
    }
    std::string text(size_t(n), '\0');
    if (n > 0 && !in.read(text.data(), n)) return std::nullopt;
    return text;
}

std::optional<std::string> ReadLenString(orvo::forms::BinaryFile& file) {
    // The min keeps the difference at 0 when the position lies past the end.
    if (!file.IsOpen() || file.Length() - std::min(file.Position(), file.Length()) < 4) return std::nullopt;
    const int32_t n = file.ReadInt32();
    if (n < 0 || uint64_t(n) > file.Length() - file.Position()) return std::nullopt;
    const std::vector<uint8_t> bytes = file.ReadBytes(size_t(n));
    return std::string(bytes.begin(), bytes.end());
}

int32_t SplitChunks(int32_t total, int32_t& count, int32_t& rest, int32_t size) {
    // Also keeps a size of 0 away from the division. For total 10000 and size 4096 the result is
    // count 2 and rest 1808.
    if (total < size || size <= 0) {
        count = 0;
        rest = total;
        return total;
    }
    count = total / size;
    rest = total % size;
    return size;
}

String ReadIniString(const String& section, const String& key, const String& def, const String& file) {
    std::vector<WCHAR> buffer(2550, 0);
    // Asked with an empty default, so a missing key and a blank value both end in def.
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", buffer.data(), DWORD(buffer.size()), file.c_str());
    const String value = orvo::forms::Trim(String(buffer.data()));
    return value.empty() ? def : value;
}

void DeleteImageFiles(bool needDelete, const String& fileName, const String& thumbnail) {
    if (!needDelete) return;
    DeleteFile(fileName);
    DeleteFile(thumbnail);
}

bool ImageCopiesToClipboard(bool largeNotExist, long largeFT, long frames) {
    if (largeNotExist) return false;
    return largeFT == 0 || largeFT == 1 || (largeFT == 4 && frames < 2);
}

void CopyImageToClipboard(const ClipboardImage& image, DibSource& source, HWND owner) {
    if (image.largeNotExist) {
        PutDibOnClipboard(owner, 0);
        return;
    }
    // An image of another kind, or one that fails to load, leaves the clipboard as it was.
    if (!ImageCopiesToClipboard(false, image.largeFT, image.frames) || !source.LoadImage()) return;
    const long bits = source.ImageBitCount();
    if (bits > 8 && bits < 24) {
        // The window must be set before Convert, which reduces the grey levels to 8 bits.
        if (image.windowWidth != 0 || image.windowCenter != 0)
            source.SetWindowWidthCenter(image.windowWidth, image.windowCenter);
        source.Convert(8);
    }
    PutDibOnClipboard(owner, source.GetDib());
}

bool PutDibOnClipboard(HWND owner, HGLOBAL dib) {
    if (!OpenClipboard(owner)) {
        if (dib) GlobalFree(dib);
        return false;
    }
    EmptyClipboard();
    // The clipboard owns the memory only once SetClipboardData succeeds; until then it must be
    // freed here.
    if (dib && !SetClipboardData(CF_DIB, dib)) GlobalFree(dib);
    CloseClipboard();
    return true;
}

}  // namespace orvoview
