/*
 * Reads the UID root from the registry and checks its form before anyone uses it.
 */
#include "platform/win32/uid_root.h"

#include "platform/win32/winreg.h"

namespace orvo {

bool IsUsableUidRoot(std::string_view root) {
    // The suffix takes 15 of the 64 characters, so a root may have 49.
    if (root.empty() || root.size() > 64 - 15 || root.front() == '.' || root.back() == '.') return false;
    for (size_t i = 0; i < root.size(); ++i) {
        const char c = root[i];
        // Reading root[i + 1] stays inside, because a dot at the end was refused above.
        if (c == '.' ? root[i + 1] == '.' : (c < '0' || c > '9')) return false;
    }
    return true;
}

std::string UidRootFromSettings() {
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = 0;
        if (RegOpenKeyExA(hive, "Software\\PELK\\Kivra", 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        char buffer[80] = {};
        // One byte is held back so the text stays null-terminated.
        DWORD size = sizeof buffer - 1, type = 0;
        const LONG r = RegQueryValueExA(key, "UidRoot", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        // An unusable value for the user does not end the search; the machine's is tried next.
        if (r == ERROR_SUCCESS && type == REG_SZ && IsUsableUidRoot(buffer)) return buffer;
    }
    return std::string();
}

}  // namespace orvo
