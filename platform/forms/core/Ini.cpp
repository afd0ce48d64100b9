/*
 * Parses INI text into sections and entries with case-folded indexes, and answers the profile
 * queries from them. The string functions turn their arguments into UTF-16 and go through lookup,
 * which loads the file afresh on each call, then hand the answer to copyOut, which applies the
 * buffer rules. A null section or key makes the answer a list of names, and that flag travels from
 * lookup to copyOut because lists are ended and cut differently. The integer form reads through
 * the ANSI string form.
 */
#include "platform/forms/core/Ini.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/casefold.h"
#include "platform/win32/winnls.h"

namespace {

using String = std::u16string;

String trim(const String& s) {
    size_t a = s.find_first_not_of(u" \t");
    if (a == String::npos) return {};
    size_t b = s.find_last_not_of(u" \t");
    return s.substr(a, b - a + 1);
}

String unquote(const String& v) {
    // The size test keeps a lone quote character from serving as both its opening and closing
    // mark. Only one pair is removed.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The answer as text; lists carry their NUL separators.
String lookup(const std::string& file, const String* section, const String* key, const String& def, bool& list) {
    // Set before the file is read, so a list from an unreadable file still gets the list's double
    // NUL.
    list = section == nullptr || key == nullptr;
    const auto ini = orvo::forms::IniTable::Load(file);
    String out;
    if (!section) {
        if (ini)
            for (const String& name : ini->SectionNames()) out += name + u'\0';
        return out;
    }
    if (ini) {
        if (!key) {
            for (const String& name : ini->KeyNames(*section)) out += name + u'\0';
            return out;
        }
        // A key that is present but empty answers with empty text, not with the default.
        if (const String* value = ini->Find(*section, *key)) return *value;
    }
    if (list) return out;
    size_t last = def.find_last_not_of(u' ');
    return last == String::npos ? String() : def.substr(0, last + 1);
}

template <typename Char>
DWORD copyOut(const std::basic_string<Char>& value, bool list, Char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (!list) {
        // The size is at least 1 here, so size - 1 cannot wrap. "hello" into 4 characters gives
        // "hel", a NUL and the result 3.
        DWORD n = DWORD(value.size()) < size - 1 ? DWORD(value.size()) : size - 1;
        std::copy(value.begin(), value.begin() + n, buffer);
        buffer[n] = 0;
        return n;
    }
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    // Each name in a list already carries its NUL, so one more makes the closing pair. Names "a"
    // and "b" take 4 characters and need a size of 5; with 4, the first two are copied, two NULs
    // follow and the result is 2.
    if (value.size() + 1 <= size) {
        std::copy(value.begin(), value.end(), buffer);
        buffer[value.size()] = 0;
        // An empty list has no name's NUL to build on, so the second one is written here.
        if (value.empty() && size > 1) buffer[1] = 0;
        return DWORD(value.size());
    }
    std::copy(value.begin(), value.begin() + (size - 2), buffer);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

}  // namespace

namespace orvo::forms {

IniTable::IniTable(const std::string& ansiText) {
    std::string bytes = ansiText;
    // With the mark left in place, a '[' at the very start would not be the first character of its
    // line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    const String text = orvo::ToUtf16(bytes);
    size_t pos = 0;
    // Each round moves pos past the line's end, so text without a final line break ends the loop
    // at size + 1. The gap inside a CR LF pair reads as an empty line and is skipped.
    while (pos <= text.size()) {
        size_t end = text.find_first_of(u"\r\n", pos);
        if (end == String::npos) end = text.size();
        String line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == u';') continue;
        if (line[0] == u'[') {
            // Without a closing bracket the rest of the line is the name. "[ Main ]" has its
            // bracket at 7, so 6 characters are taken and trimmed to "Main".
            size_t close = line.find(u']');
            sections_.push_back({trim(line.substr(1, close == String::npos ? String::npos : close - 1)), {}, {}});
            // emplace leaves an existing index alone, so a repeated name keeps pointing at its
            // first section. The later one is still stored and shows up in SectionNames.
            first_.emplace(orvo::FoldCase(sections_.back().name), sections_.size() - 1);
            continue;
        }
        if (sections_.empty()) continue;  // lines before the first section belong to none
        Section& s = sections_.back();
        // Only the first '=' splits: "a=b=c" is key "a" with value "b=c". A line without one
        // becomes a key with an empty value.
        size_t eq = line.find(u'=');
        if (eq == String::npos) s.entries.push_back({line, {}});
        else s.entries.push_back({trim(line.substr(0, eq)), unquote(trim(line.substr(eq + 1)))});
        // Positions are stored, not pointers, because the vector moves its entries as it grows.
        s.first.emplace(orvo::FoldCase(s.entries.back().key), s.entries.size() - 1);
    }
}

std::optional<IniTable> IniTable::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return IniTable(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

const IniTable::Section* IniTable::section(std::u16string_view name) const {
    // Only the first section of a name counts.
    auto it = first_.find(orvo::FoldCase(String(name)));
    return it == first_.end() ? nullptr : &sections_[it->second];
}

// The pointer refers into the table, so it is good only while the table lives unchanged; lookup
// copies the text before its table goes away.
const std::u16string* IniTable::Find(std::u16string_view name, std::u16string_view key) const {
    const Section* s = section(name);
    if (!s) return nullptr;
    auto it = s->first.find(orvo::FoldCase(String(key)));
    return it == s->first.end() ? nullptr : &s->entries[it->second].value;
}

std::vector<std::u16string> IniTable::SectionNames() const {
    std::vector<String> names;
    names.reserve(sections_.size());
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::u16string> IniTable::KeyNames(std::u16string_view name) const {
    std::vector<String> names;
    if (const Section* s = section(name))
        for (const Entry& e : s->entries) names.push_back(e.key);
    return names;
}

}  // namespace orvo::forms

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
    if (!fileName) return copyOut(String(), false, buffer, size);
    String s = section ? String(section) : String(), k = key ? String(key) : String();
    bool list = false;
    String value = lookup(orvo::FileNameFromWide(fileName), section ? &s : nullptr, key ? &k : nullptr,
                          defaultValue ? String(defaultValue) : String(), list);
    return copyOut(value, list, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    if (!fileName) return copyOut(std::string(), false, buffer, size);
    String s = section ? orvo::ToUtf16(section) : String(), k = key ? orvo::ToUtf16(key) : String();
    bool list = false;
    String value = lookup(orvo::FileNameFromAnsi(fileName), section ? &s : nullptr, key ? &k : nullptr,
                          defaultValue ? orvo::ToUtf16(defaultValue) : String(), list);
    // Lists keep their NULs through the conversion, one name at a time.
    std::string bytes;
    size_t from = 0;
    if (list) {
        while (from < value.size()) {
            // Every name ends in a NUL, so the search always finds one.
            size_t nul = value.find(u'\0', from);
            bytes += orvo::FromUtf16(value.substr(from, nul - from)) + '\0';
            from = nul + 1;
        }
    } else {
        bytes = orvo::FromUtf16(value);
    }
    return copyOut(bytes, list, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    char buf[64];
    // A missing key and an empty value both give length 0, and so the default.
    if (GetPrivateProfileStringA(section, key, "", buf, sizeof buf, fileName) == 0) return UINT(defaultValue);
    // Leading digits, as profile integers are read; no digits gives 0.
    const char* p = buf;
    bool negative = *p == '-';
    if (negative) ++p;
    // The limit stops the loop once v reaches 2^32, long before long long could overflow. "-12"
    // comes back as 4294967284.
    long long v = 0;
    while (*p >= '0' && *p <= '9' && v < 0x100000000LL) v = v * 10 + (*p++ - '0');
    return UINT(negative ? -v : v);
}
