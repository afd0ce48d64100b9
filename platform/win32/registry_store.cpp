/*
 * Turns a tree of registry keys and values into the text of a hive file and back. Writing walks
 * the tree depth first, each key line followed by its values, and counts both for the closing
 * trailer. Reading goes line by line: a key line picks the current key, creating parents on the
 * way, and value lines after it land in that key. Strict and tolerant reading share one routine.
 * The writer and the parsers must change together, since the one undoes or checks what the other
 * escapes or counts.
 */
#include "platform/win32/registry_store.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/casefold.h"
#include "platform/win32/winnls.h"
#include "platform/win32/winreg.h"

namespace orvo::reg {

std::u16string Fold(const std::u16string& name) { return FoldCase(name); }

namespace {

constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kTrailer = "; end of hive: ";

// Bytes are taken as unsigned so that UTF-8 bytes of 0x80 and up miss the control test and pass
// through unchanged. A tab becomes \x09. parseQuoted undoes each form written here, so a new
// escape needs a case there too.
std::string escapeString(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

std::string escapePath(const std::string& s) {
    std::string out;
    for (char c : s) {
        // The percent sign must itself be escaped, or a key really named a%0Ab would read back
        // with a line feed in it; it goes out as a%250Ab. CR and LF cannot stay raw because the
        // reader splits the text into lines first.
        if (c == '%') out += "%25";
        else if (c == '\n') out += "%0A";
        else if (c == '\r') out += "%0D";
        else out += c;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescapePath(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must exist: in "a%2" i is 1 and i + 2 equals the size 3, so the path is
        // refused and not read past its end.
        if (i + 2 >= s.size() + 0 || hexDigit(s[i + 1]) < 0 || hexDigit(s[i + 2]) < 0) return false;
        out += char(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
        i += 2;
    }
    return true;
}

// A REG_SZ written as text must come back as the very same bytes.
bool isPlainString(const Value& v) {
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2) return false;
    size_t n = v.data.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = char16_t(v.data[2 * i] | (v.data[2 * i + 1] << 8));
        bool last = i + 1 == n;
        if ((c == 0) != last) return false;
        // A surrogate without its partner has no valid UTF-8 form and would not survive as text,
        // so such data goes out as hex.
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= n) return false;
            char16_t d = char16_t(v.data[2 * i + 2] | (v.data[2 * i + 3] << 8));
            if (d < 0xDC00 || d >= 0xE000) return false;
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
    }
    return true;
}

// Takes the path unescaped and escapes it per line, so that the recursion does not escape a
// percent sign twice. The counters run through the whole recursion and must rise once per line
// written, because the reader compares them with the lines it reads.
void writeKey(const Key& key, const std::string& path, std::string& out, size_t& keys, size_t& values) {
    out += '[' + escapePath(path) + "]\n";
    ++keys;
    for (const Value& v : key.values) {
        ++values;
        out += v.name.empty() ? std::string("@") : '"' + escapeString(Utf8FromUtf16(v.name)) + '"';
        out += '=';
        if (isPlainString(v)) {
            std::u16string text(v.data.size() / 2 - 1, u'\0');
            memcpy(text.data(), v.data.data(), text.size() * 2);
            out += '"' + escapeString(Utf8FromUtf16(text)) + '"';
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            char buf[16];
            // Least significant byte first: bytes 2a 00 00 00 print as 0000002a. A REG_DWORD of
            // another size takes the hex branch and keeps its exact bytes.
            snprintf(buf, sizeof buf, "dword:%08x",
                     unsigned(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24)));
            out += buf;
        } else {
            char buf[32];
            if (v.type == REG_BINARY) snprintf(buf, sizeof buf, "hex:");
            else snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
            out += buf;
            for (size_t i = 0; i < v.data.size(); ++i) {
                snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
                out += buf;
            }
        }
        out += '\n';
    }
    out += '\n';
    for (const auto& [folded, sub] : key.subkeys)
        writeKey(*sub, path + '\\' + Utf8FromUtf16(sub->name), out, keys, values);
}

// Parses a quoted string starting at s[pos] == '"'; pos ends after the closing quote.
bool parseQuoted(const std::string& s, size_t& pos, std::string& out) {
    out.clear();
    if (pos >= s.size() || s[pos] != '"') return false;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= s.size()) return false;
        switch (s[pos]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            if (pos + 2 >= s.size()) return false;
            int hi = hexDigit(s[pos + 1]), lo = hexDigit(s[pos + 2]);
            if (hi < 0 || lo < 0) return false;
            out += char(hi * 16 + lo);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

bool parseData(const std::string& s, Value& v) {
    v.data.clear();
    if (!s.empty() && s[0] == '"') {
        size_t pos = 0;
        std::string text;
        if (!parseQuoted(s, pos, text) || pos != s.size()) return false;
        std::u16string w = Utf16FromUtf8(text);
        v.type = REG_SZ;
        // One unit more than the text, filled with zero, gives the terminating null: "ab" becomes
        // the six bytes 61 00 62 00 00 00.
        v.data.resize((w.size() + 1) * 2, 0);
        for (size_t i = 0; i < w.size(); ++i) {
            v.data[2 * i] = uint8_t(w[i] & 0xFF);
            v.data[2 * i + 1] = uint8_t(w[i] >> 8);
        }
        return true;
    }
    if (s.compare(0, 6, "dword:") == 0) {
        if (s.size() != 14) return false;
        uint32_t x = 0;
        for (size_t i = 6; i < 14; ++i) {
            int d = hexDigit(s[i]);
            if (d < 0) return false;
            x = x * 16 + uint32_t(d);
        }
        v.type = REG_DWORD;
        v.data = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
        return true;
    }
    size_t pos;
    if (s.compare(0, 4, "hex:") == 0) {
        v.type = REG_BINARY;
        pos = 4;
    } else if (s.compare(0, 4, "hex(") == 0) {
        size_t close = s.find("):", 4);
        // The digits run from 4 to close, so a close of at most 12 allows eight of them, the most
        // a 32-bit type can take.
        if (close == std::string::npos || close == 4 || close > 12) return false;
        uint32_t t = 0;
        for (size_t i = 4; i < close; ++i) {
            int d = hexDigit(s[i]);
            if (d < 0) return false;
            t = t * 16 + uint32_t(d);
        }
        v.type = t;
        pos = close + 2;
    } else {
        return false;
    }
    // Nothing after the colon means a value without data, which writeKey also produces. Past this
    // point a comma promises another byte: "61," comes back to the loop top with no digits left
    // and fails.
    if (pos == s.size()) return true;
    for (;;) {
        if (pos + 2 > s.size()) return false;
        int hi = hexDigit(s[pos]), lo = hexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        v.data.push_back(uint8_t(hi * 16 + lo));
        pos += 2;
        if (pos == s.size()) return true;
        if (s[pos] != ',') return false;
        ++pos;
    }
}

Key* childFor(Key& parent, const std::u16string& name) {
    // The map uses the folded name while the key keeps its first spelling, so a later line in
    // other case finds the same key. The tree owns the returned key, which stays in place while
    // more are added.
    auto& slot = parent.subkeys[Fold(name)];
    if (!slot) {
        slot = std::make_shared<Key>();
        slot->name = name;
    }
    return slot.get();
}

}  // namespace

std::string SerializeHive(const Key& root, const std::string& hiveName) {
    std::string out = std::string(kHeader) + "\n\n";
    size_t keys = 0, values = 0;
    writeKey(root, hiveName, out, keys, values);
    // The counts are known only after the walk. readHive builds the same wording to compare with,
    // so both must be edited together.
    out += kTrailer + std::to_string(keys) + " keys, " + std::to_string(values) + " values\n";
    return out;
}

namespace {

// One pass for both readers: strict stops at the first problem, salvage
// keeps it (the first one) and reads on past the line.
std::string readHive(const std::string& text, const std::string& hiveName, Key& root, bool salvage) {
    // Everything is built here and moved to root at the end, so a strict failure leaves the
    // caller's tree untouched.
    Key result;
    result.name = root.name;
    Key* current = nullptr;
    size_t keys = 0, values = 0;
    bool trailer = false;
    size_t lineNo = 0;
    // What is wrong with one line, or empty.
    auto readLine = [&](const std::string& line) -> std::string {
        if (trailer) return line.empty() ? "" : "text after the end of the hive";
        if (lineNo == 1) return line == kHeader ? "" : "not a registry hive file";
        if (line.empty()) return {};
        // Tested before plain comment lines, since the trailer starts with a semicolon as well. It
        // counts as seen even when its numbers are wrong, so text after it is still refused.
        if (line.compare(0, strlen(kTrailer), kTrailer) == 0) {
            std::string expect =
                std::string(kTrailer) + std::to_string(keys) + " keys, " + std::to_string(values) + " values";
            trailer = true;
            return line == expect ? "" : "the key and value counts do not match the trailer (cut short?)";
        }
        if (line[0] == ';') return {};
        if (line[0] == '[') {
            // Values under a bad key line have no home: they are skipped with it.
            current = nullptr;
            if (line.back() != ']') return "bad key line";
            std::string path;
            if (!unescapePath(line.substr(1, line.size() - 2), path)) return "bad key escape";
            // The prefix matches without regard to ASCII case, and a backslash or the end must
            // follow it, so a hive named AB does not take in ABC.
            if (strncasecmp(path.c_str(), hiveName.c_str(), hiveName.size()) != 0 ||
                (path.size() > hiveName.size() && path[hiveName.size()] != '\\'))
                return "key outside this hive";
            // The parts are checked before the first key is made, so a bad line leaves no
            // half-built branch. p rests on a backslash each round: for H\A\B in hive H it is 1,
            // then 3. A trailing backslash gives an empty part and is refused.
            std::vector<std::u16string> parts;
            for (size_t p = hiveName.size(); p < path.size();) {
                size_t next = path.find('\\', p + 1);
                if (next == std::string::npos) next = path.size();
                std::string part = path.substr(p + 1, next - p - 1);
                if (part.empty()) return "empty key name";
                parts.push_back(Utf16FromUtf8(part));
                p = next;
            }
            current = &result;
            for (const std::u16string& part : parts) current = childFor(*current, part);
            // Counts the line, not the keys made: childFor may add missing parents that have no
            // line of their own.
            ++keys;
            return {};
        }
        if (!current) return "value before any key";
        Value v;
        size_t p = 0;
        if (line[0] == '@') {
            p = 1;
        } else {
            std::string name;
            if (!parseQuoted(line, p, name) || name.empty()) return "bad value name";
            v.name = Utf16FromUtf8(name);
        }
        if (p >= line.size() || line[p] != '=') return "missing '='";
        if (!parseData(line.substr(p + 1), v)) return "bad value data";
        std::u16string folded = Fold(v.name);
        // Names that differ in case alone are duplicates, and so is a second @; when salvaging,
        // the first one stays.
        for (const Value& old : current->values)
            if (Fold(old.name) == folded) return "value named twice";
        current->values.push_back(std::move(v));
        ++values;
        return {};
    };
    std::string first;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        ++lineNo;
        std::string why;
        // The writer ends each line with a line feed, so a last line without one is not parsed
        // even if it looks whole.
        if (end == std::string::npos) {
            why = "the file ends inside a line (cut short)";
            pos = text.size();
        } else {
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            // Accepts CRLF files; a CR that belongs to data is written escaped and is not lost
            // here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            why = readLine(line);
        }
        if (why.empty()) continue;
        why = "line " + std::to_string(lineNo) + ": " + why;
        if (!salvage) return why;
        if (first.empty()) first = why;
    }
    if (!trailer && first.empty()) first = "the end-of-hive line is missing (file cut short)";
    if (!salvage && !first.empty()) return first;
    // Values and subkeys are replaced, not merged, and root.name is kept. Salvaging gets here even
    // if nothing could be read, which leaves root empty.
    root.values = std::move(result.values);
    root.subkeys = std::move(result.subkeys);
    return first;
}

}  // namespace

std::string ParseHive(const std::string& text, const std::string& hiveName, Key& root) {
    return readHive(text, hiveName, root, false);
}

std::string SalvageHive(const std::string& text, const std::string& hiveName, Key& root) {
    return readHive(text, hiveName, root, true);
}

}  // namespace orvo::reg
