/*
 * Gathers the facts of one list image, measures its files on disk and joins caption and value
 * pairs into one CR LF text. The image file's length is looked up once, and that one result
 * decides both the warning at the top and the size line. The selection total at the end depends on
 * the whole list, not on the index.
 */
#include "orvoview/controls/ImageInfoText.h"

#include <sys/stat.h>

#include <cmath>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/core/clsImageOptions.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winnls.h"

namespace orvoview {
namespace {

String Number(int64_t v) { return orvo::forms::FromUtf8(std::to_string(v)); }

}  // namespace

std::optional<int64_t> FileLength64(const String& path) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    const std::string native = orvo::FileNameFromWide(path.c_str());
    // A directory counts as no file, just like a failed stat, so callers test a single nullopt.
    if (::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return int64_t(st.st_size);
}

String BuildImageInfoText(ImageInfoList& list, int32_t index) {
    const String crlf = u"\r\n";
    const std::optional<ImageInfoFacts> facts = list.Facts(index);
    if (!facts) {
        LogError(u"GetInfo", orvo::forms::errSubscript, orvo::forms::ErrorText(orvo::forms::errSubscript));
        return {};
    }
    const ImageInfoFacts& f = *facts;
    const std::optional<int64_t> length = FileLength64(f.FileName);
    String text;
    // An unmeasurable image file does not stop the text: this notice goes first and the recorded
    // facts still follow.
    if (!length) text += TextById(402) + crlf + crlf;
    text += TextById(404) + u"\t" + FileNameOf(f.FileName);
    if (f.NOF > 1) text += crlf + TextById(413) + u"\t" + Number(f.NOF);
    text += crlf + TextById(407) + u"\t" + Number(f.Width) + u" x " + Number(f.Height) + u"  (pixels)";
    text += crlf + TextById(409) + u"\t";
    // nearbyint sends halves to the even number in the default rounding mode: 2560 bytes is 2.5
    // and prints as 2KB, with the exact bytes beside it.
    if (length)
        text += Number(int64_t(std::nearbyint(double(*length) / 1024))) + u"KB  (" + Number(*length) + u" bytes)";
    else text += TextById(412);
    String ext = FileTypeExtension(f.LargeFT);
    if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
    text += crlf + TextById(410) + u"\t" + orvo::forms::UCase(ext);
    text += crlf + TextById(408) + u"\t\t" + Number(f.BitCount) + u" " + TextById(405);
    // The thumbnail is looked up on disk here; the SmallNotExist fact is not consulted.
    if (!FileLength64(f.Thumbnail)) text += crlf + crlf + TextById(406);
    const int32_t selected = list.CountSelected();
    if (selected > 1) {
        // Dividing as double keeps the fraction: 1572864 bytes gives 1.5, which a whole-number
        // division would cut to 1.
        const double mb = double(list.SelectedLargeFileSize()) / (1024.0 * 1024.0);
        text +=
            crlf + u"Selected:\t" + Number(selected) + u" images (" + orvo::forms::Format(mb, u"0.00") + u"MB used)";
    }
    return text;
}

}  // namespace orvoview
