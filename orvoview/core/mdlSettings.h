// The settings store: every setting of the program lives in the registry,
// per user (HKEY_CURRENT_USER) or machine-wide (HKEY_LOCAL_MACHINE), under
// "Software\PELK\<application>\<section>". Texts are the runtime's UTF-16.
// A missing value is told apart from every stored one (no sentinel text),
// so a stored "Not Found" or a long value reads as itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/forms/core/Err.h"
#include "platform/win32/winreg.h"

namespace orvoview {

using orvo::forms::String;

// A value as stored or read: empty, Boolean, number or text.
using SettingValue = std::variant<std::monostate, bool, double, String>;

// Conversions as the program's readers apply them: numbers round half to
// even; texts read as numbers in the user's format (SettingToLong: 0 when
// not a number) or as "True"/"False".
int32_t SettingToLong(const SettingValue& value);
double SettingToDouble(const SettingValue& value);
bool SettingToBool(const SettingValue& value);
String SettingToText(const SettingValue& value);

inline const String kAppName = u"OrvoView";

// Store numbers: 0 machine-wide, 1 and 2 per user.
constexpr int kStoreMachine = 0;
constexpr int kStoreUser = 1;

// The registry value table. Reading: REG_DWORD as a signed 32-bit number,
// one-byte REG_BINARY as a Boolean, other REG_BINARY as upper-case hex text,
// anything else as text without its terminating NUL. nullopt when the key or
// value is missing or unreadable (a DWORD that is not 4 bytes is logged);
// long values are read whole.
std::optional<SettingValue> RegGetValue(HKEY root, const String& keyPath, const String& valueName);
// Writing: registryType REG_DWORD (value rounded half to even to 32 bits),
// REG_BINARY for a Boolean (one byte 0/1), else the value as ANSI text with
// a NUL. Returns false when the registry refused; callers may ignore it.
bool RegSetValue(HKEY root, const String& keyPath, const String& valueName, DWORD registryType,
                 const SettingValue& value);
// The registry type a value is written with: text REG_SZ, Boolean REG_BINARY, else REG_DWORD.
DWORD RegistryTypeOf(const SettingValue& value);

// The program's key path of a section: "Software\PELK\" + application + "\" + section.
String SettingsKeyPath(const String& section, const String& application = kAppName);

// What every subsystem reads and writes through; tests may install a fake.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // nullopt when the value is missing.
    virtual std::optional<SettingValue> Get(int store, const String& section, const String& key) = 0;
    virtual void Set(int store, const String& section, const String& key, const SettingValue& value) = 0;
};
// The registry-backed store (the default).
SettingsStore& RegistrySettings();
// The store in use; SetSettingsStore(nullptr) goes back to the registry.
SettingsStore& CurrentSettings();
void SetSettingsStore(SettingsStore* store);

// The routines of the program. SettingsGet returns def when the value is missing.
SettingValue SettingsGet(int store, const String& section, const String& key, const SettingValue& def);
// A settings file that could not be read (one damaged line makes the store
// refuse the whole file): the damaged file is kept beside it, what could be
// read stays and is written back, and saving works again. Each repair is
// logged; returns the message that tells the user, empty when all were sound.
String RepairSettingsFiles();
void SettingsSet(int store, const String& section, const String& key, const SettingValue& value);
// Typed forms of SettingsGet for callers that know what they want.
int32_t SettingsGetLong(int store, const String& section, const String& key, int32_t def);
bool SettingsGetBool(int store, const String& section, const String& key, bool def);
String SettingsGetText(int store, const String& section, const String& key, const String& def);

// Per-user and machine-wide routines with an application name (always the registry).
SettingValue GetSettingCU(const String& section, const String& key, const SettingValue& def,
                          const String& application = kAppName);
SettingValue GetSettingLM(const String& section, const String& key, const SettingValue& def,
                          const String& application = kAppName);
void SaveSettingCU(const String& section, const String& key, const SettingValue& value,
                   const String& application = kAppName);
void SaveSettingLM(const String& section, const String& key, const SettingValue& value,
                   const String& application = kAppName);

}  // namespace orvoview
