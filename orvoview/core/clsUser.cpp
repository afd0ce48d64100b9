/*
 * Settles the interface language and fills the edition record, each held in one instance made on
 * first use. The stored setting decides the language when it is one of the three known codes,
 * otherwise the locale's English name does, and the result picks the ANSI code page.
 */
#include "orvoview/core/clsUser.h"

#include "orvoview/core/clsMonitors.h"
#include "orvoview/core/mdlSettings.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winnls.h"

namespace orvoview {
namespace {

String PlatformLocaleName() {
    char buffer[100] = {};
    const int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, buffer, int(sizeof buffer));
    // A failed call gives n = 0, and the empty name then leads to English.
    return n > 0 ? orvo::forms::FromAnsi(std::string(buffer)) : String();
}

}  // namespace

int32_t LanguageFromLocaleName(const String& englishName) {
    // "Slovak" parts from "Sloven" at the fifth letter; an empty or shorter name matches neither
    // test.
    const String start = englishName.substr(0, 6);
    if (start == u"Croati") return kLanguageCroatian;
    if (start == u"Sloven") return kLanguageSlovenian;
    return kLanguageEnglish;
}

clsUser::clsUser(LocaleNameSource localeName)
    : localeName_(localeName ? std::move(localeName) : LocaleNameSource(PlatformLocaleName)) {}

int32_t clsUser::OrvoLanguageBySystem() const { return LanguageFromLocaleName(localeName_()); }

void clsUser::RunClassInitialize() {
    Language = SettingsGetLong(kStoreUser, u"AppOptions", u"Language", -1);
    // The monitor list and the edition record are made before the language is settled.
    Versions();
    // The default -1 is none of the codes, so a missing setting goes the same way as a bad one.
    if (Language != kLanguageCroatian && Language != kLanguageEnglish && Language != kLanguageSlovenian)
        Language = OrvoLanguageBySystem();
    SetAnsiCodePage(Language == kLanguageEnglish ? 1252 : 1250);
}

clsUser& User() {
    static clsUser user;
    return user;
}

void clsVersions::LoadOptions(long monitorCount) {
    MultiMonitorOn = monitorCount > 1;
    MultiMonitorEnabled = false;
    PelkName = u"PelkTec";
    AppName = u"OrvoAny";
    const auto& app = orvo::forms::App();
    AppVersion = orvo::forms::CStr(long(app.Major)) + u"." + orvo::forms::CStr(long(app.Minor)) + u"." +
                 orvo::forms::CStr(long(app.Revision));
}

clsVersions& Versions() {
    // Runs once: counts the monitors, then copies the switch back into the list's own options.
    static clsVersions versions = [] {
        clsVersions v;
        v.LoadOptions(Monitors().Monitors.Count());
        Monitors().Options.MultiMonitorOn = v.MultiMonitorOn;
        return v;
    }();
    return versions;
}

}  // namespace orvoview
