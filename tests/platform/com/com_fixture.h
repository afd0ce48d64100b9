// A fixture with a registry store of its own in a temporary folder and COM initialised.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/com/com.h"
#include "platform/win32/winreg.h"
#include "support/RegistryScope.h"

// SetUp puts the store in place before COM starts, so the registry calls made by COM and by the
// helpers below land in it. TearDown goes the other way round.
class ComRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_.emplace();
        ASSERT_FALSE(registry_->path().empty());
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        // COM shuts down while the test's store is still there; resetting the store first would
        // leave CoUninitialize running without it.
        CoUninitialize();
        registry_.reset();
    }

    // The default (or named) string value under HKCR, or "<none>" when the key or value is absent.
    static std::string ReadHkcr(const char* subKey, const char* name = nullptr) {
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
        char buffer[1024] = {};
        DWORD size = sizeof buffer - 1, type = 0;
        LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::string(buffer) : "<none>";
    }
    static bool KeyExists(const char* subKey) {
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // An absent key counts as 0, the same as a key without subkeys.
    static DWORD SubkeyCount(const char* subKey) {
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        DWORD n = 0;
        char name[256];
        DWORD len = sizeof name;
        while (RegEnumKeyExA(key, n, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            ++n;
            // RegEnumKeyExA overwrites len with the length of the name it returned. Without this
            // reset a longer next name would not fit and the count would stop early.
            len = sizeof name;
        }
        RegCloseKey(key);
        return n;
    }

    std::optional<orvo_test::RegistryScope> registry_;
};
