// The registration-script runner and the category and type-library entries.
#include "platform/com/registrar.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/com/com_internal.h"
#include "platform/win32/winreg.h"

namespace orvo::com {
namespace {

using internal::Utf8ToUtf16;

// Turns a registration script into registry changes, and writes or removes the keys for component
// categories and type libraries. A script passes through three stages: Replace expands the %NAME%
// marks, Lexer and Parser build a Root per hive block with a tree of Node below it, and
// RegisterNodes or UnregisterNodes walks that tree. The whole text is parsed before the first
// registry call. Registering stops at the first failed write and keeps what was already written,
// while removal ignores registry errors and goes on. The category and type-library functions use
// no script and build their paths directly under HKEY_CLASSES_ROOT.
enum class Flag { None, NoRemove, ForceRemove, Delete };

// One entry of the script tree. A value entry uses name, type and data; a key may have its own
// default value (hasData) as well as children.
struct Node {
    Flag flag = Flag::None;
    bool isValue = false;  // a "val" entry, else a key
    std::string name;
    // Tells a key without "=" from one given an empty string: the first leaves the default value
    // alone, the second writes it.
    bool hasData = false;
    DWORD type = REG_SZ;
    // The bytes exactly as the registry call takes them; for strings that includes the UTF-16
    // terminator.
    std::vector<BYTE> data;
    std::vector<Node> children;
};

struct Root {
    HKEY hive;
    std::vector<Node> children;
};

// Folds ASCII letters only, so the result does not depend on the locale. Sizes are compared first,
// which keeps b[i] within its string.
bool EqualsNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Copies the script to out, expanding marks in one pass. Inserted values are not scanned again, so
// a percent sign inside a module path stays as it is. An unpaired percent sign or an unknown name
// fails the whole script.
bool Replace(const char* script, const ScriptReplacement* list, size_t count, std::string* out) {
    for (const char* p = script; *p; ++p) {
        if (*p != '%') {
            *out += *p;
            continue;
        }
        const char* end = std::strchr(p + 1, '%');
        if (!end) return false;
        std::string name(p + 1, end);
        if (name.empty()) {
            *out += '%';
        } else {
            bool found = false;
            for (size_t i = 0; i < count && !found; ++i) {
                // Names match without regard to case and the first match wins; an entry with a
                // null name is skipped, and a null value inserts nothing.
                if (list[i].name && EqualsNoCase(name, list[i].name)) {
                    *out += list[i].value ? list[i].value : "";
                    found = true;
                }
            }
            if (!found) return false;
        }
        // Continues from the closing percent sign, which the loop increment then steps over.
        p = end;
    }
    return true;
}

struct Token {
    enum Kind { End, Word, Quoted, Open, Close, Equals } kind = End;
    std::string text;
};

// Splits the expanded script into tokens. It keeps a reference to the text, so the string must
// outlive the lexer.
class Lexer {
public:
    explicit Lexer(const std::string& text) : s_(text) {}
    // Reads one token into t. The end of the text is a successful End token; false is returned for
    // a quoted string that is not closed.
    bool Next(Token* t) {
        while (i_ < s_.size() && std::strchr(" \t\r\n", s_[i_])) ++i_;
        t->text.clear();
        if (i_ >= s_.size()) {
            t->kind = Token::End;
            return true;
        }
        char c = s_[i_];
        // A brace alone is a block; glued to text it is part of a name such as {clsid}.
        auto spaceAfter = [&](size_t k) { return k >= s_.size() || std::strchr(" \t\r\n{}", s_[k]); };
        // In "{ {ab} }" the outer braces become Open and Close, while "{ab}" starts with a glued
        // brace and is read whole as a Word.
        if ((c == '{' || c == '}') && spaceAfter(i_ + 1)) {
            t->kind = c == '{' ? Token::Open : Token::Close;
            ++i_;
            return true;
        }
        if (c == '=') {
            t->kind = Token::Equals;
            ++i_;
            return true;
        }
        if (c == '\'') {
            t->kind = Token::Quoted;
            for (++i_;; ++i_) {
                if (i_ >= s_.size()) return false;
                if (s_[i_] == '\'') {
                    // A doubled quote stands for one quote and the string goes on: 'it''s' yields
                    // it's.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                        t->text += '\'';
                        ++i_;
                        continue;
                    }
                    ++i_;
                    return true;
                }
                t->text += s_[i_];
            }
        }
        // The character here is not a space, an equals sign or a quote, so a word has at least one
        // character and the lexer moves forward. Braces do not end a word.
        t->kind = Token::Word;
        while (i_ < s_.size() && !std::strchr(" \t\r\n='", s_[i_])) t->text += s_[i_++];
        return true;
    }

private:
    const std::string& s_;
    size_t i_ = 0;
};

// Recursive descent with one token of lookahead: tok_ holds the token not yet consumed, and each
// routine documents where it leaves it.
class Parser {
public:
    explicit Parser(const std::string& text) : lex_(text) {}

    // Reads hive blocks until the end of the text. An empty script is valid and gives no roots.
    bool Parse(std::vector<Root>* roots) {
        if (!Advance()) return false;
        while (tok_.kind != Token::End) {
            if (tok_.kind != Token::Word) return false;
            Root root;
            if (!HiveOf(tok_.text, &root.hive)) return false;
            if (!Advance() || tok_.kind != Token::Open) return false;
            if (!Advance() || !Body(&root.children)) return false;
            roots->push_back(std::move(root));
            // Body stops on the closing brace without consuming it, so it is stepped over here.
            if (!Advance()) return false;
        }
        return true;
    }

private:
    bool Advance() { return lex_.Next(&tok_); }

    static bool HiveOf(const std::string& name, HKEY* hive) {
        if (EqualsNoCase(name, "HKCR") || EqualsNoCase(name, "HKEY_CLASSES_ROOT")) *hive = HKEY_CLASSES_ROOT;
        else if (EqualsNoCase(name, "HKCU") || EqualsNoCase(name, "HKEY_CURRENT_USER")) *hive = HKEY_CURRENT_USER;
        else if (EqualsNoCase(name, "HKLM") || EqualsNoCase(name, "HKEY_LOCAL_MACHINE")) *hive = HKEY_LOCAL_MACHINE;
        else if (EqualsNoCase(name, "HKU") || EqualsNoCase(name, "HKEY_USERS")) *hive = HKEY_USERS;
        else return false;
        return true;
    }

    // Items until the closing brace (the current token on return).
    bool Body(std::vector<Node>* items) {
        // If the text ends before the brace, the End token fails the name check below, so an
        // unclosed block is an error and not an endless loop.
        while (tok_.kind != Token::Close) {
            Node node;
            // Just an unquoted val starts a value entry; a key of that name can be written as
            // 'val'.
            if (tok_.kind == Token::Word && EqualsNoCase(tok_.text, "val")) {
                node.isValue = true;
                if (!Advance() || (tok_.kind != Token::Word && tok_.kind != Token::Quoted)) return false;
                // The name may be the empty string '', which SetValue treats as the key's default
                // value.
                node.name = tok_.text;
                if (!Advance() || tok_.kind != Token::Equals) return false;
                if (!Advance() || !Value(&node)) return false;
                items->push_back(std::move(node));
                if (!Advance()) return false;
                continue;
            }
            if (tok_.kind == Token::Word) {
                if (EqualsNoCase(tok_.text, "NoRemove")) node.flag = Flag::NoRemove;
                else if (EqualsNoCase(tok_.text, "ForceRemove")) node.flag = Flag::ForceRemove;
                else if (EqualsNoCase(tok_.text, "Delete")) node.flag = Flag::Delete;
                // Moves from the flag word to the key name. One flag is read at most, so a second
                // flag word would be taken as the name.
                if (node.flag != Flag::None && !Advance()) return false;
            }
            if (tok_.kind != Token::Word && tok_.kind != Token::Quoted) return false;
            node.name = tok_.text;
            // One node is one level of the tree. A backslash would make RegCreateKeyExW create
            // several levels, of which unregistering would know only the last.
            if (node.name.empty() || node.name.find('\\') != std::string::npos) return false;
            if (!Advance()) return false;
            // Data and a block are both optional but ordered: name = s 'text' { ... }.
            if (tok_.kind == Token::Equals) {
                if (!Advance() || !Value(&node)) return false;
                if (!Advance()) return false;
            }
            if (tok_.kind == Token::Open) {
                if (!Advance() || !Body(&node.children)) return false;
                if (!Advance()) return false;
            }
            items->push_back(std::move(node));
        }
        return true;
    }

    // A type letter and its data (current token is the letter).
    bool Value(Node* node) {
        if (tok_.kind != Token::Word || tok_.text.size() != 1) return false;
        // Setting bit 0x20 lowers an ASCII letter, so S and s mean the same.
        char type = char(tok_.text[0] | 0x20);
        if (!Advance() || (tok_.kind != Token::Quoted && tok_.kind != Token::Word)) return false;
        const std::string& text = tok_.text;
        node->hasData = true;
        if (type == 's' || type == 'e') {
            node->type = type == 's' ? REG_SZ : REG_EXPAND_SZ;
            std::u16string w = Utf8ToUtf16(text);
            const BYTE* p = reinterpret_cast<const BYTE*>(w.c_str());
            // The size counts the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes.
            node->data.assign(p, p + (w.size() + 1) * sizeof(char16_t));
            return true;
        }
        if (type == 'd') {
            char* end = nullptr;
            // Base 0 lets the prefix choose the base: 16, 0x10 and 020 all give 16. Empty text,
            // trailing characters and numbers beyond 32 bits are refused.
            unsigned long long v = std::strtoull(text.c_str(), &end, 0);
            if (text.empty() || *end || v > 0xFFFFFFFFull) return false;
            DWORD d = DWORD(v);
            node->type = REG_DWORD;
            node->data.assign(reinterpret_cast<BYTE*>(&d), reinterpret_cast<BYTE*>(&d) + 4);
            return true;
        }
        if (type == 'b') {
            // Two digits make one byte, so "0aff" becomes 0x0A, 0xFF and an odd length is refused.
            if (text.size() % 2) return false;
            node->type = REG_BINARY;
            for (size_t i = 0; i < text.size(); i += 2) {
                unsigned v;
                if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &v) != 1) return false;
                node->data.push_back(BYTE(v));
            }
            return true;
        }
        return false;
    }

    Lexer lex_;
    Token tok_;
};

HRESULT FromWin32(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(DWORD(rc)); }

// Writes the node's prepared bytes under the given name. The name is passed separately because a
// key's own data goes to its default value, named "", and not to node.name.
HRESULT SetValue(HKEY key, const std::string& name, const Node& node) {
    std::u16string w = Utf8ToUtf16(name);
    return FromWin32(RegSetValueExW(key, name.empty() ? nullptr : w.c_str(), 0, node.type, node.data.data(),
                                    DWORD(node.data.size())));
}

// Walks the tree from the top down, since a key must exist before its values and subkeys can be
// written. NoRemove makes no difference here; it matters when unregistering.
HRESULT RegisterNodes(HKEY parent, const std::vector<Node>& nodes) {
    for (const Node& node : nodes) {
        std::u16string wname = Utf8ToUtf16(node.name);
        if (node.isValue) {
            HRESULT hr = SetValue(parent, node.name, node);
            if (FAILED(hr)) return hr;
            continue;
        }
        if (node.flag == Flag::Delete || node.flag == Flag::ForceRemove) {
            RegDeleteTreeW(parent, wname.c_str());  // absent is fine
            // A Delete node ends here, so its data and children are not used. A ForceRemove node
            // goes on and is created afresh, free of old contents.
            if (node.flag == Flag::Delete) continue;
        }
        HKEY key = 0;
        HRESULT hr = FromWin32(RegCreateKeyExW(parent, wname.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr));
        if (FAILED(hr)) return hr;
        if (node.hasData) hr = SetValue(key, "", node);
        if (SUCCEEDED(hr)) hr = RegisterNodes(key, node.children);
        // Closed before the result is tested, so the handle is released on failure too.
        RegCloseKey(key);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Asks for the first subkey and ignores its name. Key names have at most 255 characters, so 256
// leaves room for the terminator.
bool HasSubkeys(HKEY key) {
    char16_t name[256];
    DWORD len = 256;
    return RegEnumKeyExW(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Undoes RegisterNodes from the bottom up: children go first, so that a parent can turn out empty.
// A value or key that is already gone is no error.
void UnregisterNodes(HKEY parent, const std::vector<Node>& nodes) {
    for (const Node& node : nodes) {
        std::u16string wname = Utf8ToUtf16(node.name);
        if (node.isValue) {
            RegDeleteValueW(parent, wname.c_str());
            continue;
        }
        // Registering created nothing for a Delete node, so there is nothing to take back.
        if (node.flag == Flag::Delete) continue;
        if (node.flag == Flag::ForceRemove) {
            RegDeleteTreeW(parent, wname.c_str());
            continue;
        }
        HKEY key = 0;
        if (RegOpenKeyExW(parent, wname.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
        // Also done for NoRemove keys: the entries listed below them are removed although the key
        // itself stays.
        UnregisterNodes(key, node.children);
        bool empty = !HasSubkeys(key);
        RegCloseKey(key);
        // A plain key shared with another component survives while that component still has
        // subkeys in it. Values do not count: a key holding just values is deleted along with
        // them.
        if (node.flag == Flag::None && empty) RegDeleteKeyW(parent, wname.c_str());
    }
}

std::string GuidText(REFGUID g) {
    // 38 characters for 32 digits, four hyphens and two braces, plus the terminator.
    char text[39];
    GuidToText(g, text);
    return text;
}

// Opens the key or creates it, along with missing levels of the path, so callers may pass several
// levels at once. On success the caller closes the key.
HRESULT CreateKey(HKEY parent, const std::string& path, HKEY* key) {
    std::u16string w = Utf8ToUtf16(path);
    return FromWin32(
        RegCreateKeyExW(parent, w.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key, nullptr));
}

// A null name writes the default value. The byte count includes the two-byte terminator.
HRESULT SetString(HKEY key, const char* name, const std::string& value) {
    std::u16string w = Utf8ToUtf16(value);
    std::u16string wname = name ? Utf8ToUtf16(name) : std::u16string();
    return FromWin32(RegSetValueExW(key, name ? wname.c_str() : nullptr, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(w.c_str()), DWORD((w.size() + 1) * 2)));
}

// Writes HKCR\path = value (a default string value; the key is created).
HRESULT WriteKey(const std::string& path, const char* value) {
    HKEY key = 0;
    HRESULT hr = CreateKey(HKEY_CLASSES_ROOT, path, &key);
    if (FAILED(hr)) return hr;
    // With a null value the key is created but its default value is left untouched; "" would write
    // an empty string.
    if (value) hr = SetString(key, nullptr, value);
    RegCloseKey(key);
    return hr;
}

void DeleteKeyIfEmpty(const std::string& path) {
    std::u16string w = Utf8ToUtf16(path);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, w.c_str());  // refuses while subkeys remain
}

}  // namespace

// The counterpart of the lexer's rule for doubled quotes: a'b becomes a''b here and is read back
// as a'b.
std::string QuoteForScript(const std::string& value) {
    std::string out;
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

HRESULT RunRegistrationScript(const char* script, bool registering, const ScriptReplacement* replacements,
                              size_t replacementCount) {
    if (!script) return E_INVALIDARG;
    std::string text;
    if (!Replace(script, replacements, replacementCount, &text)) return DISP_E_EXCEPTION;
    std::vector<Root> roots;
    if (!Parser(text).Parse(&roots)) return DISP_E_EXCEPTION;
    for (const Root& root : roots) {
        if (registering) {
            HRESULT hr = RegisterNodes(root.hive, root.children);
            if (FAILED(hr)) return hr;
        } else {
            // Removal reports no errors, so unregistering a script that parses returns S_OK.
            UnregisterNodes(root.hive, root.children);
        }
    }
    return S_OK;
}

HRESULT RunRegistrationScript(const char* script, bool registering, const char* modulePath) {
    // Must stay alive until the call returns, because the replacement entry points into it. A null
    // path becomes an empty string.
    std::string quoted = QuoteForScript(modulePath ? modulePath : "");
    ScriptReplacement module{"MODULE", quoted.c_str()};
    return RunRegistrationScript(script, registering, &module, 1);
}

// The existence of the key is the whole record, so no value is written. A failure leaves the
// categories written before it in place.
HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, const CATID* catids) {
    if (count && !catids) return E_INVALIDARG;
    for (ULONG i = 0; i < count; ++i) {
        HRESULT hr =
            WriteKey("CLSID\\" + GuidText(clsid) + "\\Implemented Categories\\" + GuidText(catids[i]), nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, const CATID* catids) {
    if (count && !catids) return E_INVALIDARG;
    std::string base = "CLSID\\" + GuidText(clsid) + "\\Implemented Categories";
    for (ULONG i = 0; i < count; ++i) DeleteKeyIfEmpty(base + "\\" + GuidText(catids[i]));
    // Comes last because it succeeds only when no other category is left below it.
    DeleteKeyIfEmpty(base);
    return S_OK;
}

namespace {
std::string VersionKey(const TypeLibEntries& e) {
    // The longest result, with two four-digit version numbers, is 56 characters and fits. Version
    // 1.10 becomes "1.a", as both parts are hexadecimal.
    char text[64];
    std::snprintf(text, sizeof text, "TypeLib\\%s\\%x.%x", GuidText(e.libid).c_str(), unsigned(e.majorVersion),
                  unsigned(e.minorVersion));
    return text;
}
}  // namespace

// Writes the version key first and then what belongs below it, skipping the remaining steps once
// hr holds a failure. Calling it again overwrites the same keys.
HRESULT RegisterTypeLibEntries(const TypeLibEntries& e) {
    if (!e.path || (e.interfaceCount && !e.interfaces)) return E_INVALIDARG;
    std::string version = VersionKey(e);
    HRESULT hr = WriteKey(version, e.helpString ? e.helpString : "");
    char lcid[16];
    std::snprintf(lcid, sizeof lcid, "%x", unsigned(e.lcid));
    if (SUCCEEDED(hr)) hr = WriteKey(version + "\\" + lcid + "\\linux", e.path);
    // FLAGS is written in decimal, unlike the version and the locale: an lcid of 1033 gives the
    // key "409".
    if (SUCCEEDED(hr)) hr = WriteKey(version + "\\FLAGS", std::to_string(e.flags).c_str());
    if (SUCCEEDED(hr)) {
        std::string dir = e.helpDir ? e.helpDir : std::string(e.path);
        if (!e.helpDir) {
            // Without a help folder the library's own is used: "/opt/a/b.tlb" gives "/opt/a", and
            // a bare file name gives an empty string.
            size_t slash = dir.find_last_of('/');
            dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
        }
        hr = WriteKey(version + "\\HELPDIR", dir.c_str());
    }
    char ver[32];
    // The same form as in VersionKey, so that the Version value of an interface leads to the right
    // key under its TypeLib.
    std::snprintf(ver, sizeof ver, "%x.%x", unsigned(e.majorVersion), unsigned(e.minorVersion));
    // Dispatch interfaces are marshalled by the Automation marshaller, as type libraries register them.
    const std::string marshaller = "{00020424-0000-0000-C000-000000000046}";
    for (size_t i = 0; SUCCEEDED(hr) && i < e.interfaceCount; ++i) {
        if (!e.interfaces[i].iid) return E_INVALIDARG;
        std::string key = "Interface\\" + GuidText(*e.interfaces[i].iid);
        hr = WriteKey(key, e.interfaces[i].name ? e.interfaces[i].name : "");
        if (SUCCEEDED(hr)) hr = WriteKey(key + "\\ProxyStubClsid", marshaller.c_str());
        if (SUCCEEDED(hr)) hr = WriteKey(key + "\\ProxyStubClsid32", marshaller.c_str());
        if (SUCCEEDED(hr)) {
            HKEY k = 0;
            hr = CreateKey(HKEY_CLASSES_ROOT, key + "\\TypeLib", &k);
            if (SUCCEEDED(hr)) {
                hr = SetString(k, nullptr, GuidText(e.libid));
                if (SUCCEEDED(hr)) hr = SetString(k, "Version", ver);
                RegCloseKey(k);
            }
        }
    }
    return hr;
}

// Needs the library id, the version and the interface list; path may be null here. Results of the
// registry calls are ignored, so entries that are partly gone can still be cleaned up.
HRESULT UnRegisterTypeLibEntries(const TypeLibEntries& e) {
    std::u16string version = Utf8ToUtf16(VersionKey(e));
    RegDeleteTreeW(HKEY_CLASSES_ROOT, version.c_str());
    // Refused while another version of the library is registered below the same id.
    DeleteKeyIfEmpty("TypeLib\\" + GuidText(e.libid));
    for (size_t i = 0; e.interfaces && i < e.interfaceCount; ++i) {
        if (!e.interfaces[i].iid) continue;
        std::u16string key = Utf8ToUtf16("Interface\\" + GuidText(*e.interfaces[i].iid));
        RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    }
    return S_OK;
}

}  // namespace orvo::com
