#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/forms/FormsInternal.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/wingdi.h"

namespace orvo::forms {

namespace {

QFont MakeQtFont(const StdFont& font) {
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
    // A control's text shows a character its font lacks from another font, as
    // the desktop's controls do, rather than an empty box; text drawn through
    // GDI keeps its one font.
    q.setStyleStrategy(QFont::StyleStrategy(q.styleStrategy() & ~QFont::NoFontMerging));
    return q;
}

}  // namespace

// Every control's look asks for its font, and a window's controls share a few:
// the answer depends on the description alone, so the last ones are kept.
QFont QtFont(const StdFont& font) {
    thread_local std::vector<std::pair<StdFont, QFont>> made;
    for (const auto& [f, q] : made)
        if (f == font) return q;
    if (made.size() >= 32) made.clear();
    made.emplace_back(font, MakeQtFont(font));
    return made.back().second;
}

// Captions laid out at every image step measure the same texts again, and the
// width depends on the description and the text alone: the last ones are kept.
int TextPixelWidth(const StdFont& font, const String& text) {
    struct Widths {
        StdFont font;
        std::unordered_map<String, int> byText;
    };
    thread_local std::vector<Widths> known;
    auto in = std::find_if(known.begin(), known.end(), [&](const Widths& w) { return w.font == font; });
    if (in == known.end()) {
        if (known.size() >= 8) known.clear();
        known.push_back({font, {}});
        in = known.end() - 1;
    }
    if (auto hit = in->byText.find(text); hit != in->byText.end()) return hit->second;
    if (in->byText.size() >= 512) in->byText.clear();
    const QString q = QString::fromStdU16String(text);
    const int width = QFontMetrics(orvo::FontForText(QtFont(font), q)).horizontalAdvance(q);
    in->byText.emplace(text, width);
    return width;
}

}  // namespace orvo::forms
