#include <cmath>

#include "platform/forms/FormsInternal.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/wingdi.h"

namespace orvo::forms {

QFont QtFont(const StdFont& font) {
    LOGFONTW lf{};
    // Points at the 96-dpi device the GDI layer draws on.
    lf.lfHeight = -LONG(std::lround(double(font.Size) * 96.0 / 72.0));
    lf.lfWeight = font.Bold ? 700 : (font.Weight > 0 ? font.Weight : 400);
    lf.lfItalic = font.Italic;
    lf.lfUnderline = font.Underline;
    lf.lfStrikeOut = font.Strikethrough;
    lf.lfCharSet = BYTE(font.Charset);
    size_t n = std::min(font.Name.size(), size_t(LF_FACESIZE - 1));
    std::copy(font.Name.begin(), font.Name.begin() + long(n), lf.lfFaceName);
    HFONT h = CreateFontIndirectW(&lf);
    QFont q = orvo::FontFromHandle(h);
    if (h) DeleteObject(h);
    return q;
}

}  // namespace orvo::forms
