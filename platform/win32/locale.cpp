// The user's locale as Windows reports it, taken from the POSIX locale
// variables (LC_ALL, LC_MESSAGES, LANG: the ones that pick a UI language).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/winnls.h"

namespace {

// The rows are searched in order by both lookups: userLocale stops at the first matching prefix,
// GetLocaleInfoA compares lcid instead.
struct LocaleEntry {
    const char* prefix;  // language or language_TERRITORY
    LCID lcid;
    const char* english;
};

// Longer prefixes first so "en_GB" wins over "en".
constexpr LocaleEntry kLocales[] = {
    {"en_GB", 0x0809, "English"}, {"en_US", 0x0409, "English"}, {"pt_BR", 0x0416, "Portuguese"},
    {"zh_TW", 0x0404, "Chinese"}, {"zh_CN", 0x0804, "Chinese"}, {"sr_RS", 0x241A, "Serbian"},
    {"hr", 0x041A, "Croatian"},   {"sl", 0x0424, "Slovenian"},  {"en", 0x0409, "English"},
    {"de", 0x0407, "German"},     {"fr", 0x040C, "French"},     {"it", 0x0410, "Italian"},
    {"es", 0x0C0A, "Spanish"},    {"pt", 0x0816, "Portuguese"}, {"nl", 0x0413, "Dutch"},
    {"cs", 0x0405, "Czech"},      {"sk", 0x041B, "Slovak"},     {"pl", 0x0415, "Polish"},
    {"hu", 0x040E, "Hungarian"},  {"ro", 0x0418, "Romanian"},   {"bs", 0x141A, "Bosnian"},
    {"sr", 0x081A, "Serbian"},    {"ru", 0x0419, "Russian"},    {"uk", 0x0422, "Ukrainian"},
    {"el", 0x0408, "Greek"},      {"tr", 0x041F, "Turkish"},    {"ja", 0x0411, "Japanese"},
    {"zh", 0x0804, "Chinese"},    {"ko", 0x0412, "Korean"},     {"sv", 0x041D, "Swedish"},
    {"da", 0x0406, "Danish"},     {"fi", 0x040B, "Finnish"},    {"nb", 0x0414, "Norwegian"},
    {"mk", 0x042F, "Macedonian"}, {"bg", 0x0402, "Bulgarian"},
};

// Settled on the first call and kept for the life of the process, so a later change of the
// environment is not seen. The reference stays valid because it points into the constant table.
const LocaleEntry& userLocale() {
    static const LocaleEntry& entry = [&]() -> const LocaleEntry& {
        std::string name;
        // The first variable that is set and not empty decides alone: LC_ALL=C with LANG=de_DE
        // gives English, since LANG is then not read.
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = getenv(var);
            if (v && *v) {
                name = v;
                break;
            }
        }
        // A prefix counts only if no letter follows it: "de_DE.UTF-8" matches "de" because "_"
        // comes next, while "deu" does not. A name shorter than the prefix fails the compare.
        for (const auto& e : kLocales)
            if (name.compare(0, strlen(e.prefix), e.prefix) == 0 &&
                (name.size() == strlen(e.prefix) || !isalpha(uint8_t(name[strlen(e.prefix)]))))
                return e;
        // Index 1 has to stay the en_US row.
        return kLocales[1];  // "C", "POSIX" and unknown languages: English (United States)
    }();
    return entry;
}

}  // namespace

LCID GetUserDefaultLCID() { return userLocale().lcid; }
LANGID GetUserDefaultLangID() { return LANGID(userLocale().lcid & 0xFFFF); }

// Returns the length including the terminator, or 0 with the last error set. A size of 0 asks for
// that length without writing anything.
int GetLocaleInfoA(LCID locale, DWORD type, LPSTR data, int size) {
    const LocaleEntry* entry = nullptr;
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0) {
        entry = &userLocale();
    } else {
        // 0x0409 and 0x0804 each stand in two rows and the later row wins; both rows share the
        // English name and the first two letters, so the answers are the same.
        for (const auto& e : kLocales)
            if (e.lcid == locale) entry = &e;
    }
    if (!entry || size < 0 || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // English-speaking locales write 1,234.5; the others the program meets write 1.234,5.
    bool englishNumbers = (entry->lcid & 0x3FF) == 0x09 || (entry->lcid & 0x3FF) == 0x04 ||
                          (entry->lcid & 0x3FF) == 0x11 || (entry->lcid & 0x3FF) == 0x12;
    std::string value;
    // Only the low word selects the value; option bits in the high word are ignored.
    switch (type & 0xFFFF) {
    case LOCALE_SENGLANGUAGE: value = entry->english; break;
    case LOCALE_ILANGUAGE: {
        char buf[8];
        snprintf(buf, sizeof buf, "%04x", unsigned(entry->lcid & 0xFFFF));
        value = buf;
        break;
    }
    // The test above keeps the low ten bits, the primary language: 0x0809 leaves 0x09 and gets
    // ".", 0x0407 leaves 0x07 and gets ",".
    case LOCALE_SDECIMAL: value = englishNumbers ? "." : ","; break;
    case LOCALE_STHOUSAND: value = englishNumbers ? "," : "."; break;
    case LOCALE_SISO639LANGNAME: value = std::string(entry->prefix, 2); break;
    default: SetLastError(ERROR_INVALID_FLAGS); return 0;
    }
    int need = int(value.size()) + 1;
    if (size == 0) return need;
    if (size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(data, value.c_str(), size_t(need));
    return need;
}
