// The user options and the edition record: the interface language, settled
// against the system locale at start-up, and the program's fixed switches.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

constexpr int32_t kLanguageCroatian = 0;
constexpr int32_t kLanguageEnglish = 1;
constexpr int32_t kLanguageSlovenian = 6;

// The language a locale's English language name suggests: "Croati..." 0,
// "Sloven..." 6 (so not Slovak), anything else 1. Compared case-sensitively.
int32_t LanguageFromLocaleName(const String& englishName);

class clsUser {
public:
    // The English name of the user's locale language; the platform's by default.
    using LocaleNameSource = std::function<String()>;
    explicit clsUser(LocaleNameSource localeName = {});

    // After start-up always 0, 1 or 6.
    int32_t Language = kLanguageEnglish;

    // Reads "AppOptions\Language" of the user's settings and keeps 0, 1 or
    // 6; anything else (a missing value too) becomes the locale's choice.
    // Also chooses the ANSI code page: 1250 for Croatian and Slovenian, else 1252.
    void RunClassInitialize();
    int32_t OrvoLanguageBySystem() const;

private:
    LocaleNameSource localeName_;
};
clsUser& User();

// The edition record: fixed in this program except the monitor switch.
struct clsVersions {
    bool Orthopedic = false;
    bool Grayscale = false;
    bool CustomReport = false;
    bool View3D = false;
    bool MultiMonitorOn = false;  // more than one monitor when the record was made
    bool MultiMonitorEnabled = false;
    bool MultiMonitorTempDisabled = false;  // never assigned
    int MultiMonitorVirtualY = 0;           // never assigned
    int MultiMonitorVirtualX = 0;           // never assigned
    String AppName = u"OrvoAny";
    String AppVersion;  // "major.minor.revision" of the program
    String PelkName = u"PelkTec";

    void LoadOptions(long monitorCount);
};
// Made on first use from the monitor list and the program's version.
clsVersions& Versions();

}  // namespace orvoview
