/*
 * Reads and writes typed settings as registry values and turns them into the number, Boolean or
 * text a caller asks for. The general routines go through CurrentSettings, which is the installed
 * store or else the registry one; that registry store and the per-hive routines with an
 * application name both end in RegGetValue and RegSetValue. ValueToLong is the number rule shared
 * by reading and writing. A missing value travels up as nullopt and becomes the caller's default
 * only at the last step.
 */
#include "orvoview/core/mdlSettings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace {

// Closes the key on every path out.
class KeyHolder {
public:
    ~KeyHolder() {
        // key_ stays 0 when no key was opened, and then there is nothing to close.
        if (key_) RegCloseKey(key_);
    }
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = 0;
};

// CLng: half to even; nullopt outside the signed 32-bit range.
std::optional<int32_t> ToLong(double v) {
    // NaN must be stopped here: it compares false with both limits below and would reach the cast.
    if (!std::isfinite(v)) return std::nullopt;
    const double r = orvo::forms::Round(v);
    // The range is tested after rounding: 2147483647.5 rounds to 2147483648 and is refused, while
    // 2.5 becomes 2 and 3.5 becomes 4.
    if (r < INT32_MIN || r > INT32_MAX) return std::nullopt;
    return int32_t(r);
}

// True counts as -1 and an empty value as 0; nullopt means a text that isn't a number, or a number
// that doesn't fit 32 bits.
std::optional<int32_t> ValueToLong(const SettingValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
    if (const auto* d = std::get_if<double>(&value)) return ToLong(*d);
    if (const auto* s = std::get_if<String>(&value)) {
        double d = 0;
        if (!orvo::forms::Trap([&] { d = orvo::forms::CDbl(*s); })) {
            orvo::forms::Err().Clear();
            return std::nullopt;
        }
        return ToLong(d);
    }
    return 0;
}

String HexBytes(const BYTE* data, DWORD size) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    String out;
    out.reserve(size * 2);
    for (DWORD i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

class RegistryStore final : public SettingsStore {
public:
    std::optional<SettingValue> Get(int store, const String& section, const String& key) override {
        // Every store number but 0 means the current user, so 1 and 2 share the same values.
        return RegGetValue(store == kStoreMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, SettingsKeyPath(section),
                           key);
    }
    void Set(int store, const String& section, const String& key, const SettingValue& value) override {
        // The interface returns nothing, so a refused write shows only in the log.
        if (!RegSetValue(store == kStoreMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, SettingsKeyPath(section), key,
                         RegistryTypeOf(value), value))
            LogError(u"SettingsSet", 5, u"Value not written: " + section + u"\\" + key);
    }
};

// Not owned: whoever installs a store keeps it alive until it is replaced. Null selects the
// registry store.
SettingsStore* gStore = nullptr;

}  // namespace

int32_t SettingToLong(const SettingValue& value) { return ValueToLong(value).value_or(0); }

double SettingToDouble(const SettingValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1.0 : 0.0;
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<String>(&value)) return ValLocale(*s);
    return 0.0;
}

bool SettingToBool(const SettingValue& value) {
    if (const auto* s = std::get_if<String>(&value)) {
        const String t = orvo::forms::LCase(orvo::forms::Trim(*s));
        if (t == u"true") return true;
        if (t == u"false") return false;
    }
    // Texts other than the two words go by their number. Nothing is rounded here, so the number
    // 0.5 is True although SettingToLong makes it 0.
    return SettingToDouble(value) != 0.0;
}

String SettingToText(const SettingValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? u"True" : u"False";
    if (const auto* d = std::get_if<double>(&value)) return orvo::forms::CStr(*d);
    if (const auto* s = std::get_if<String>(&value)) return *s;
    return {};
}

DWORD RegistryTypeOf(const SettingValue& value) {
    if (std::holds_alternative<String>(value)) return REG_SZ;
    if (std::holds_alternative<bool>(value)) return REG_BINARY;
    // Numbers go out as whole 32-bit values: 2.5 is stored as 2. An empty value is stored as 0.
    return REG_DWORD;
}

String SettingsKeyPath(const String& section, const String& application) {
    return u"Software\\PELK\\" + application + u"\\" + section;
}

std::optional<SettingValue> RegGetValue(HKEY root, const String& keyPath, const String& valueName) {
    KeyHolder key;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS) return std::nullopt;
    const String& name = valueName;
    DWORD type = 0, size = 0;
    // This first query passes no buffer and only learns type and size; the second fetches the
    // data.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    // Read whatever length is stored: a long value is a value, not a missing one.
    std::vector<BYTE> data(size + 2);
    // got goes in as the number of bytes allowed and comes back as the number read. The buffer has
    // two spare bytes, so it isn't empty even for a value of length 0. If the value grew between
    // the two queries, the second fails and the value counts as missing.
    DWORD got = size;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
        return std::nullopt;
    switch (type) {
    case REG_DWORD:
        if (got != 4) {
            LogError(u"RegGetValue " + keyPath + u"\\" + valueName, 13,
                     u"DWORD value of " + orvo::forms::CStr(long(got)) + u" bytes");
            return std::nullopt;
        }
        // Low byte first, then through int32_t so the sign survives: FF FF FF FF reads as -1, not
        // 4294967295.
        return double(
            int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24));
    case REG_BINARY:
        if (got == 1) return data[0] != 0;
        return HexBytes(data.data(), got);
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // got counts bytes, so half of it is the number of characters. The registry doesn't
        // promise a terminating NUL, so one is removed only if present.
        String text(reinterpret_cast<const char16_t*>(data.data()), got / 2);
        if (!text.empty() && text.back() == u'\0') text.pop_back();
        return text;
    }
    default: {
        // Any other type: its bytes as ANSI text, less a terminating NUL.
        std::string text(reinterpret_cast<const char*>(data.data()), got);
        if (!text.empty() && text.back() == '\0') text.pop_back();
        return orvo::forms::FromAnsi(text);
    }
    }
}

bool RegSetValue(HKEY root, const String& keyPath, const String& valueName, DWORD registryType,
                 const SettingValue& value) {
    std::vector<BYTE> data;
    if (registryType == REG_DWORD) {
        const auto v = ValueToLong(value);
        // The value is converted before the key is opened, so one that can't be converted leaves
        // no new key behind.
        if (!v) return false;
        const uint32_t u = uint32_t(*v);
        data = {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
    } else if (registryType == REG_BINARY) {
        const auto v = ValueToLong(value);
        if (!v) return false;
        // True arrives as -1 and is stored as 1, which RegGetValue reads back as True. The 64-bit
        // step is there because the smallest int32_t has no positive counterpart.
        data = {BYTE(std::abs(int64_t(*v)) & 0xFF)};
    } else if (registryType == REG_SZ || registryType == REG_EXPAND_SZ) {
        const String text = SettingToText(value);
        const auto* p = reinterpret_cast<const BYTE*>(text.c_str());
        // The terminating NUL is written too: "Yes" takes (3 + 1) * 2 = 8 bytes.
        data.assign(p, p + (text.size() + 1) * 2);
    } else {
        const std::string text = orvo::forms::ToAnsi(SettingToText(value));
        data.assign(text.begin(), text.end());
    }
    KeyHolder key;
    if (RegCreateKeyExW(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), valueName.c_str(), 0, registryType, data.data(), DWORD(data.size())) ==
           ERROR_SUCCESS;
}

SettingsStore& RegistrySettings() {
    static RegistryStore store;
    return store;
}

SettingsStore& CurrentSettings() { return gStore ? *gStore : RegistrySettings(); }
void SetSettingsStore(SettingsStore* store) { gStore = store; }

SettingValue SettingsGet(int store, const String& section, const String& key, const SettingValue& def) {
    // def stands in only for a missing value; a stored empty text is returned as it is.
    return CurrentSettings().Get(store, section, key).value_or(def);
}

String RepairSettingsFiles() {
    String message;
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const std::string why = orvo::RegistryLoadError(hive);
        if (why.empty()) continue;
        const std::string copy = orvo::RepairRegistryHive(hive);
        const String reason = orvo::forms::FromUtf8(why);
        if (copy.empty()) {
            // Not even a copy could be made: the file stays as it is, unsaved.
            LogError(u"SettingsGet", 13, reason);
            // Only the log reports this hive; the returned message covers the repaired ones.
            continue;
        }
        LogError(u"SettingsGet " + orvo::forms::FromUtf8(copy), 13, reason);
        // Two repaired files give one message with a blank line between them.
        if (!message.empty()) message += u"\r\n\r\n";
        message += u"A settings file was damaged (" + reason +
                   u"). The settings that could be read are kept; the damaged file is saved as " +
                   orvo::forms::FromUtf8(copy) + u".";
    }
    return message;
}

void SettingsSet(int store, const String& section, const String& key, const SettingValue& value) {
    CurrentSettings().Set(store, section, key, value);
}

int32_t SettingsGetLong(int store, const String& section, const String& key, int32_t def) {
    const auto v = CurrentSettings().Get(store, section, key);
    if (!v) return def;
    const auto n = ValueToLong(*v);
    // Differs from SettingToLong, which gives 0: a stored "abc" with def 5 returns 5 and is
    // logged. A missing value returns def without a log entry.
    if (!n) {
        LogError(u"SettingsGet", 13, u"Not a 32-bit number: " + section + u"\\" + key);
        return def;
    }
    return *n;
}

bool SettingsGetBool(int store, const String& section, const String& key, bool def) {
    const auto v = CurrentSettings().Get(store, section, key);
    return v ? SettingToBool(*v) : def;
}

String SettingsGetText(int store, const String& section, const String& key, const String& def) {
    const auto v = CurrentSettings().Get(store, section, key);
    return v ? SettingToText(*v) : def;
}

SettingValue GetSettingCU(const String& section, const String& key, const SettingValue& def,
                          const String& application) {
    return RegGetValue(HKEY_CURRENT_USER, SettingsKeyPath(section, application), key).value_or(def);
}

SettingValue GetSettingLM(const String& section, const String& key, const SettingValue& def,
                          const String& application) {
    return RegGetValue(HKEY_LOCAL_MACHINE, SettingsKeyPath(section, application), key).value_or(def);
}

void SaveSettingCU(const String& section, const String& key, const SettingValue& value, const String& application) {
    // The result is dropped: unlike in RegistryStore::Set, a refused write isn't logged here.
    RegSetValue(HKEY_CURRENT_USER, SettingsKeyPath(section, application), key, RegistryTypeOf(value), value);
}

void SaveSettingLM(const String& section, const String& key, const SettingValue& value, const String& application) {
    RegSetValue(HKEY_LOCAL_MACHINE, SettingsKeyPath(section, application), key, RegistryTypeOf(value), value);
}

}  // namespace orvoview
