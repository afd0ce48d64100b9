// Private-profile (INI) reading with Windows' rules: sections and keys match
// case-insensitively and the first match wins; blanks around keys and values
// are dropped; a value wholly inside matching single or double quotes loses
// them; lines starting with ';' are comments (a ';' later in a line is text).
// The file is ANSI text; the W form converts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win32/wintypes.h"

namespace orvo::forms {

// An INI text parsed once and looked up by the rules above, for callers that
// ask many questions of one file (the profile functions read it per call).
class IniTable {
public:
    IniTable() = default;
    explicit IniTable(const std::string& ansiText);
    // The file's text; nullopt when it cannot be read.
    static std::optional<IniTable> Load(const std::string& path);

    // The value of the first such key in the first section of the name.
    const std::u16string* Find(std::u16string_view section, std::u16string_view key) const;
    // Names in file order, as the list forms give them.
    std::vector<std::u16string> SectionNames() const;
    std::vector<std::u16string> KeyNames(std::u16string_view section) const;

private:
    struct Entry {
        std::u16string key, value;
    };
    struct Section {
        std::u16string name;
        std::vector<Entry> entries;
        std::unordered_map<std::u16string, size_t> first;  // folded key -> entry
    };
    const Section* section(std::u16string_view name) const;

    std::vector<Section> sections_;
    std::unordered_map<std::u16string, size_t> first_;  // folded name -> section
};

}  // namespace orvo::forms

// A null section lists the sections, a null key the keys of the section,
// each ending in a NUL with one more at the end. Returns the characters
// copied, not counting the final NUL (size - 1, or size - 2 for a list, when
// cut short). A missing file, section or key gives the default, trailing
// blanks removed.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
