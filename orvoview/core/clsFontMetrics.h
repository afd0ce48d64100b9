// The system's user-interface fonts, read once at start-up: the non-client
// metrics (caption, menu, status and message fonts) and the icon-title font.
// The message font becomes the forms' font.
#pragma once

#include <functional>

#include "platform/forms/Font.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

namespace orvoview {

// A logical font as a form's font: size from a negative character height at
// the given vertical dpi (72 / dpi × |height|), or a positive height as it stands.
orvo::forms::StdFont FontFromLogFont(const LOGFONTA& font, int logPixelsY);

class clsFontMetrics {
public:
    // SystemParametersInfo; the platform's by default.
    using ParametersSource = std::function<BOOL(UINT action, UINT param, void* data)>;
    explicit clsFontMetrics(ParametersSource source = {});

    // Fills both records; the icon-title font is asked only when the metrics
    // query succeeds. True when both do.
    bool GetMetrics();
    // The message font for the device context's vertical dpi (the screen's for 0).
    orvo::forms::StdFont Font(HDC dc) const;

    NONCLIENTMETRICSA NonClientMetrics{};
    LOGFONTA IconTitleFont{};

private:
    ParametersSource source_;
};
clsFontMetrics& FontMetrics();

}  // namespace orvoview
