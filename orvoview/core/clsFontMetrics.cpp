/*
 * Reads the system's non-client metrics and icon-title font through a replaceable query function
 * and converts the message font to a form font. GetMetrics must run before Font, which only
 * converts the stored record; FontMetrics does this for the shared instance.
 */
#include "orvoview/core/clsFontMetrics.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_owner.h"

namespace orvoview {

// The record size of the older non-client metrics (without the padded border).
constexpr UINT kMetricsSize = 340;

orvo::forms::StdFont FontFromLogFont(const LOGFONTA& font, int logPixelsY) {
    orvo::forms::StdFont f;
    // A face name may fill the whole array without a NUL, so the length is bounded.
    f.Name = orvo::forms::FromAnsi(std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName)));
    if (font.lfHeight > 0) f.Size = float(font.lfHeight);
    else f.Size = float(std::fabs(72.0 / (logPixelsY > 0 ? logPixelsY : 96) * font.lfHeight));
    f.Charset = font.lfCharSet;
    f.Italic = font.lfItalic != 0;
    f.Underline = font.lfUnderline != 0;
    f.Strikethrough = font.lfStrikeOut != 0;
    // Weights are reduced to two: 500 becomes bold with 700, 300 becomes 400.
    f.Bold = font.lfWeight > 400;
    f.Weight = int16_t(f.Bold ? 700 : 400);
    return f;
}

clsFontMetrics::clsFontMetrics(ParametersSource source)
    : source_(source ? std::move(source) : ParametersSource([](UINT action, UINT param, void* data) {
          return SystemParametersInfoA(action, param, data, 0);
      })) {}

bool clsFontMetrics::GetMetrics() {
    NonClientMetrics = NONCLIENTMETRICSA{};
    // Windows tells the record's layout from cbSize, so it is set before the query.
    NonClientMetrics.cbSize = kMetricsSize;
    if (!source_(SPI_GETNONCLIENTMETRICS, kMetricsSize, &NonClientMetrics)) return false;
    return source_(SPI_GETICONTITLELOGFONT, sizeof IconTitleFont, &IconTitleFont) != FALSE;
}

orvo::forms::StdFont clsFontMetrics::Font(HDC dc) const {
    const WindowDC screen(0);
    const int dpi = GetDeviceCaps(dc ? dc : screen.Get(), LOGPIXELSY);
    return FontFromLogFont(NonClientMetrics.lfMessageFont, dpi);
}

clsFontMetrics& FontMetrics() {
    // Read at first use: a form localised before start-up asked would get a nameless 0-point font.
    static clsFontMetrics metrics = [] {
        clsFontMetrics m;
        m.GetMetrics();
        return m;
    }();
    return metrics;
}

}  // namespace orvoview
