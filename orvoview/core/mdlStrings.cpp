/*
 * Parses tab-separated text layers into one static array indexed by id, and answers lookups by
 * number, by text key or by "#" reference. Text runs from the embedded entries through
 * EmbeddedTextLayer to FillTextLayer, which writes the slots; Item, GetTextById and ResolveText
 * read them through GetText. A layer overwrites the slots it names and leaves the others alone, so
 * the common layer has to go in before the language layer. The table has no lock, so a fill must
 * not overlap lookups on another thread.
 */
#include "orvoview/core/mdlStrings.h"

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace text_layers {
// Written at build time from resources/texts (cmake/EmbedFiles.cmake).
struct Entry {
    const char* name;
    const uint8_t* data;
    size_t size;
};
extern const Entry kEntries[];
extern const size_t kEntryCount;
}  // namespace text_layers

std::string_view EmbeddedTextLayer(std::string_view name) {
    for (size_t i = 0; i < text_layers::kEntryCount; ++i) {
        const text_layers::Entry& e = text_layers::kEntries[i];
        // Entry names carry the extension: the layer "en" matches the entry "en.txt".
        if (std::string_view(e.name) == std::string(name) + ".txt")
            return {reinterpret_cast<const char*>(e.data), e.size};
    }
    return {};
}

namespace {

using orvo::forms::Err;

// The local static is built on first use, so a call made during another file's static
// initialisation still finds a constructed table. The extra element makes kMaxTextId itself a
// valid index.
std::array<String, kMaxTextId + 1>& Table() {
    static std::array<String, kMaxTextId + 1> table;
    return table;
}

// The log line of a bad id carries error 9 as the active error; the caller's
// own error state is left as it was.
void LogBadId(int32_t id) {
    // err refers to the shared error object, so its three fields are copied before they are
    // overwritten.
    auto& err = Err();
    const long number = err.Number;
    const String description = err.Description, source = err.Source;
    err.Number = orvo::forms::errSubscript;
    err.Description = orvo::forms::ErrorText(orvo::forms::errSubscript);
    err.Source = u"mdlStrings";
    LogError(u"LANGUAGE = " + orvo::forms::CStr(long(id)));
    err.Number = number, err.Description = description, err.Source = source;
}

// Half to even, as the runtime's CLng; nullopt outside 32 bits.
bool RoundToLong(double value, int32_t& out) {
    if (!std::isfinite(value)) return false;
    // nearbyint follows the current rounding mode, so the mode is set for this one call and then
    // put back. 2.5 gives 2 and 3.5 gives 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    // The range is tested after rounding: 2147483647.4 still fits, while 2147483647.5 rounds to
    // 2147483648 and is refused.
    if (r < INT32_MIN || r > INT32_MAX) return false;
    out = int32_t(r);
    return true;
}

// A decimal number with blanks around it: sign, digits, fraction, exponent.
bool TextToLong(const String& text, int32_t& out) {
    size_t b = text.find_first_not_of(u' '), e = text.find_last_not_of(u' ');
    if (b == String::npos) return false;
    std::string ascii;
    // This filter comes before strtod because strtod alone would also take hexadecimal, "inf" and
    // "nan". A blank between digits fails here too.
    for (size_t i = b; i <= e; ++i) {
        const char16_t c = text[i];
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E')) return false;
        ascii += char(c);
    }
    char* end = nullptr;
    const double v = std::strtod(ascii.c_str(), &end);
    // strtod has to use up the whole text: "1e3" gives 1000, but "12e" stops at the "e" and "1-2"
    // at the minus, so both are refused.
    if (end == ascii.c_str() || *end != '\0') return false;
    return RoundToLong(v, out);
}

void FillLanguage(std::string_view name) {
    // One readable line is enough to keep the language layer; slots it lacks are not filled from
    // English. The test on "en" keeps English from falling back on itself.
    if (FillTextLayer(EmbeddedTextLayer(name), name) > 0 || name == "en") return;
    LogError(orvo::forms::FromUtf8("mdlStrings.LoadTexts: the layer \"" + std::string(name) +
                                   "\" has no text; English is shown"));
    FillTextLayer(EmbeddedTextLayer("en"), "en");
}

}  // namespace

String GetText(int32_t id) {
    if (id < 0 || id > kMaxTextId) {
        LogBadId(id);
        return {};
    }
    return Table()[size_t(id)];
}

String clsStrings::Item(const orvo::forms::Value& key) const {
    int32_t id = 0;
    bool converts = false;
    if (key.IsNumber()) converts = RoundToLong(key.AsDouble(), id);
    else if (!key.IsEmpty()) converts = TextToLong(key.AsString(), id);
    // Handing the key back is what makes ResolveText turn "#abc" into "abc". A key that converts
    // but lies outside the table, such as 7000, goes on to GetText, is logged and gives an empty
    // text.
    if (!converts) return key.IsEmpty() ? String() : key.AsString();
    return GetText(id);
}

clsStrings& Strings() {
    static clsStrings strings;
    return strings;
}

String GetTextById(int32_t id) { return Strings().Item(orvo::forms::Value(long(id))); }

bool IsStringRef(const String& text) { return !text.empty() && text[0] == u'#'; }

String ResolveText(const String& text) {
    if (!IsStringRef(text)) return text;
    return Strings().Item(orvo::forms::Value(text.substr(1)));
}

int FillTextLayer(std::string_view utf8, std::string_view layerName) {
    auto& table = Table();
    int written = 0, bad = 0, firstBad = 0, number = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        size_t nl = utf8.find('\n', pos);
        if (nl == std::string_view::npos) nl = utf8.size();
        std::string_view line = utf8.substr(pos, nl - pos);
        pos = nl + 1;
        // Blank and comment lines are counted too, so the number in the log is the line's place in
        // the layer.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (number == 1 && !line.empty() && line[0] == ';') continue;
        if (line.empty()) continue;
        const size_t tab = line.find('\t');
        long id = -1;
        // At most four digits are read, enough for 6100 and too few to overflow. For "12" the id
        // goes 0, 1, 12; a character that is no digit makes it -1 and ends the loop. Without a tab
        // it stays -1.
        if (tab != std::string_view::npos && tab > 0 && tab <= 4) {
            id = 0;
            for (size_t i = 0; i < tab && id >= 0; ++i)
                id = line[i] >= '0' && line[i] <= '9' ? id * 10 + (line[i] - '0') : -1;
        }
        // The id is tested first, so tab + 1 is computed only when a tab was found. An id with
        // nothing after its tab counts as unreadable, so a layer cannot blank a slot that an
        // earlier one filled.
        if (id < 1 || id > kMaxTextId || tab + 1 >= line.size()) {
            if (!bad++) firstBad = number;
            continue;
        }
        // When an id occurs twice in a layer the later line wins, and both count as written.
        table[size_t(id)] = orvo::forms::FromUtf8(std::string(line.substr(tab + 1)));
        ++written;
    }
    const String name = orvo::forms::FromUtf8(std::string(layerName));
    if (utf8.empty()) LogError(u"mdlStrings.FillTextLayer(" + name + u"): the text layer is missing");
    else if (bad)
        LogError(u"mdlStrings.FillTextLayer(" + name + u"): " + orvo::forms::CStr(long(bad)) +
                 u" unreadable lines, the first at line " + orvo::forms::CStr(long(firstBad)));
    return written;
}

// The resolver set by LoadTextsCommon stays in place, so "#12" gives an empty text after this
// until a layer is filled again.
void ClearTexts() {
    for (auto& t : Table()) t.clear();
}

void LoadTextsCommon() {
    FillTextLayer(EmbeddedTextLayer("common"), "common");
    // Error boxes of the core resolve their "#id" texts here from now on.
    SetTextResolver([](const String& text) { return ResolveText(text); });
}
void LoadTextsEnglish() { FillLanguage("en"); }
void LoadTextsCroatian() { FillLanguage("hr"); }
void LoadTextsSlovenian() { FillLanguage("sl"); }

void LoadTexts(int32_t language) {
    LoadTextsCommon();
    if (language == 0) LoadTextsCroatian();
    else if (language == 6) LoadTextsSlovenian();
    else LoadTextsEnglish();
}

}  // namespace orvoview
