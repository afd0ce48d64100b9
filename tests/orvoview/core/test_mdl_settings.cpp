// The settings store against the registry value table.
#include <gtest/gtest.h>

#include <vector>

#include "orvoview/core/core_support.h"
#include "orvoview/core/mdlSettings.h"
#include "platform/win32/winreg.h"

using namespace orvoview;
using core_test::ReadAll;

namespace {

// The tests share this key, so each one writes a value before reading it. The exception is
// "TooLarge", which must never be stored by any test, as its absence is what is checked.
const String kSection = u"Test\\Values";

// Writes raw registry data the way another program would.
void WriteRaw(HKEY root, const String& name, DWORD type, std::vector<BYTE> data) {
    HKEY key = 0;
    // Opens the key or creates it when it is not there. A failed ASSERT leaves only this helper,
    // not the test that called it.
    ASSERT_EQ(
        RegCreateKeyExW(root, SettingsKeyPath(kSection).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The raw type and bytes stored under a name.
std::pair<DWORD, std::vector<BYTE>> ReadRaw(HKEY root, const String& section, const String& name) {
    HKEY key = 0;
    // A missing key gives type 0 and no data, the same answer as a missing value; callers take
    // type 0 as "not stored".
    if (RegOpenKeyExW(root, SettingsKeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    // Values above 4096 bytes make the query fail and so read as missing here; longer ones have to
    // be checked through the store itself.
    std::vector<BYTE> data(4096);
    DWORD type = 0, size = DWORD(data.size());
    const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return {};
    // The query sets size to the number of bytes stored, and the buffer is cut to it so that whole
    // vectors can be compared.
    data.resize(size);
    return {type, data};
}

// Opens without creating, so that asking does not itself make the key.
bool KeyExists(HKEY root, const String& section) {
    HKEY key = 0;
    if (RegOpenKeyExW(root, SettingsKeyPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

// A DWORD is read as a signed number, lowest byte first: 00 00 00 80 is 0x80000000, thus
// -2147483648. Binary data of one byte is a truth value, while three bytes come back as hex text.
// Registry text loses its closing zero.
TEST(SettingsStore, ReadsTheValueTable) {
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
        SettingValue expected;
    } cases[] = {
        {u"AllOnes", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, -1.0},
        {u"Lowest", REG_DWORD, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
        {u"Highest", REG_DWORD, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647.0},
        {u"ByteFive", REG_BINARY, {0x05}, true},
        {u"ByteZero", REG_BINARY, {0x00}, false},
        {u"ThreeBytes", REG_BINARY, {0x0A, 0xFF, 0x00}, String(u"0AFF00")},
        {u"Text", REG_SZ, {'1', 0, '2', 0, 0, 0}, String(u"12")},
    };
    for (const Case& c : cases) {
        WriteRaw(HKEY_CURRENT_USER, c.name, c.type, c.data);
        // The default differs from every expected value, so a read that fails cannot pass by
        // chance.
        EXPECT_EQ(SettingsGet(kStoreUser, kSection, c.name, String(u"default")), c.expected) << core_test::U8(c.name);
    }
}

TEST(SettingsStore, WritesEachKindWithItsRegistryType) {
    struct Case {
        const char16_t* name;
        SettingValue value;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"Half", 1234.5, REG_DWORD, {0xD2, 0x04, 0, 0}},    // 1234: halves to even
        {u"HalfUp", 1235.5, REG_DWORD, {0xD4, 0x04, 0, 0}},  // 1236
        {u"Negative", -1.0, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"True", true, REG_BINARY, {1}},
        {u"False", false, REG_BINARY, {0}},
        {u"Text", String(u"12"), REG_SZ, {'1', 0, '2', 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SettingsSet(kStoreUser, kSection, c.name, c.value);
        // Read back past the store, so that an error in writing cannot be hidden by a matching one
        // in reading.
        const auto [type, data] = ReadRaw(HKEY_CURRENT_USER, kSection, c.name);
        EXPECT_EQ(type, c.type) << core_test::U8(c.name);
        EXPECT_EQ(data, c.data) << core_test::U8(c.name);
    }
    // Store 0 is the machine's, stores 1 and 2 the user's.
    SettingsSet(kStoreMachine, kSection, u"Where", String(u"machine"));
    SettingsSet(2, kSection, u"Where", String(u"user"));
    // Section and name are the same in both stores, so a mix-up of the two roots would show the
    // other text.
    EXPECT_EQ(GetSettingLM(kSection, u"Where", {}), SettingValue(String(u"machine")));
    EXPECT_EQ(SettingsGet(kStoreUser, kSection, u"Where", {}), SettingValue(String(u"user")));
}

TEST(SettingsStore, MissingValuesGiveTheDefaultWithoutCreatingTheKey) {
    EXPECT_EQ(SettingsGet(kStoreUser, u"Never\\Written", u"Key", 7.0), SettingValue(7.0));
    EXPECT_EQ(SettingsGetLong(kStoreUser, u"Never\\Written", u"Key", -1), -1);
    // Asked after both reads, because a read that created the key on its way would only show now.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Never\\Written"));
}

TEST(SettingsStore, StoredValuesNeverReadAsMissing) {
    // The old sentinel text and long data are values like any other.
    SettingsSet(kStoreUser, kSection, u"Sentinel", String(u"Not Found"));
    EXPECT_EQ(SettingsGet(kStoreUser, kSection, u"Sentinel", String(u"default")), SettingValue(String(u"Not Found")));
    // 5000 characters take 10002 bytes in the registry with the terminator, so a reader with a
    // small fixed buffer would fail here.
    const String longText(5000, u'x');
    SettingsSet(kStoreUser, kSection, u"Long", longText);
    EXPECT_EQ(SettingsGetText(kStoreUser, kSection, u"Long", u"default"), longText);
    // Text outside the ANSI page survives the store.
    SettingsSet(kStoreUser, kSection, u"Wide", String(u"\u010d\u0107\u017e \u65e5"));
    EXPECT_EQ(SettingsGetText(kStoreUser, kSection, u"Wide", {}), u"\u010d\u0107\u017e \u65e5");
}

TEST(SettingsStore, BadValuesAreLoggedAndGiveTheDefault) {
    // The size before the test marks where its own lines begin, so older entries cannot satisfy
    // the searches below.
    const size_t before = ReadAll(core_test::LogPath()).size();
    // Two bytes where a DWORD needs four: the caller gets the default and the log names the value.
    WriteRaw(HKEY_CURRENT_USER, u"ShortDword", REG_DWORD, {0x01, 0x02});
    EXPECT_EQ(SettingsGetLong(kStoreUser, kSection, u"ShortDword", 42), 42);
    // Too large for 32 bits: not written, logged.
    SettingsSet(kStoreUser, kSection, u"TooLarge", 3e9);
    // Type 0 is ReadRaw's answer for a value that is not there.
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kSection, u"TooLarge").first, 0u);
    const std::string log = ReadAll(core_test::LogPath()).substr(before);
    EXPECT_NE(log.find("ShortDword"), std::string::npos) << log;
    EXPECT_NE(log.find("SettingsSet"), std::string::npos) << log;
    // A text that is not a number reads as the caller's default number.
    SettingsSet(kStoreUser, kSection, u"Word", String(u"abc"));
    EXPECT_EQ(SettingsGetLong(kStoreUser, kSection, u"Word", 5), 5);
}

TEST(SettingsStore, FakeStoresReplaceTheRegistry) {
    // An empty optional means "not stored" and makes the caller's default apply; Set only counts
    // its calls.
    struct Fake : SettingsStore {
        std::optional<SettingValue> Get(int, const String&, const String& key) override {
            return key == u"Known" ? std::optional<SettingValue>(3.0) : std::nullopt;
        }
        void Set(int, const String&, const String&, const SettingValue&) override { ++sets; }
        int sets = 0;
    } fake;
    SetSettingsStore(&fake);
    EXPECT_EQ(SettingsGetLong(kStoreUser, u"Any", u"Known", 0), 3);
    // The 9 is the caller's own default, as the fake knows no "Other".
    EXPECT_EQ(SettingsGetLong(kStoreUser, u"Any", u"Other", 9), 9);
    SettingsSet(kStoreUser, u"Any", u"Known", 1.0);
    // The fake lives on this test's stack, so it has to be taken out before the test returns; the
    // next call to the store would otherwise reach a dead object.
    SetSettingsStore(nullptr);
    EXPECT_EQ(fake.sets, 1);
}
