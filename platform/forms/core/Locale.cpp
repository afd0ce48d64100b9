/*
 * Holds one process-wide set of regional formats, read from the platform on first use and kept
 * until it is set or reset.
 */
#include "platform/forms/core/Locale.h"

#include <optional>

#include "platform/win32/winnls.h"

namespace orvo::forms {

namespace {

LocaleFormats platformFormats() {
    LocaleFormats f;
    char buf[8];
    // The count includes the closing NUL, so above 1 means there is a character to take.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf) > 1)
        f.decimal = char16_t(uint8_t(buf[0]));
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buf, sizeof buf) > 1)
        f.thousands = char16_t(uint8_t(buf[0]));
    LCID lcid = GetUserDefaultLCID();
    if (lcid == 0x0409) return f;  // English (United States): the defaults above
    f.longTime = u"HH:mm:ss";
    // The low ten bits are the primary language: 0x0809 gives 0x09.
    if ((lcid & 0x3FF) == 0x09) {  // other English: day first, slashes
        f.shortDate = u"dd/MM/yyyy";
    } else {
        f.dateSeparator = u'.';
        f.shortDate = u"dd.MM.yyyy";
    }
    return f;
}

std::optional<LocaleFormats>& chosen() {
    static std::optional<LocaleFormats> formats;
    return formats;
}

}  // namespace

const LocaleFormats& UserLocale() {
    if (!chosen()) chosen() = platformFormats();
    return *chosen();
}

void SetUserLocale(const LocaleFormats& formats) { chosen() = formats; }
// References from UserLocale must not be used after this.
void ResetUserLocale() { chosen().reset(); }

}  // namespace orvo::forms
