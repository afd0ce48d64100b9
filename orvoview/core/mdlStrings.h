// The text table: every text the program shows has an id (0 to 6100); the
// table holds them in the user's language. It is filled once at start-up,
// the common layer first and then one language layer over it (both built
// into the program from resources/texts), and is read-only afterwards.
// A text "#" + id in a caption, tag or tooltip is a reference to the table.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/forms/Value.h"

namespace orvoview {

using orvo::forms::String;

constexpr int32_t kMaxTextId = 6100;  // slots 0 to 6100

// A copy of the slot's text (empty when never filled). An id outside the
// table gives an empty text and one log line "LANGUAGE = <id>" with error 9.
String GetText(int32_t id);

// The table seen through a key that may be a number or a text.
class clsStrings {
public:
    // Numbers round half to even; a text converts when it reads as a decimal
    // number (blanks, sign, fraction, exponent). A key that does not convert
    // (empty, letters, outside 32 bits) comes back unchanged, as text.
    String Item(const orvo::forms::Value& key) const;
};
clsStrings& Strings();

String GetTextById(int32_t id);
// "#" + key: the table's text for the key; any other text unchanged.
String ResolveText(const String& text);
// Non-empty and beginning with "#".
bool IsStringRef(const String& text);

// The fills: the common layer, and each language's layer over it.
void LoadTextsCommon();
void LoadTextsEnglish();
void LoadTextsCroatian();
void LoadTextsSlovenian();
// Start-up's fill for a language code: common, then 0 Croatian, 6 Slovenian,
// any other English. A language layer that is missing or has no readable
// line is logged and English is filled in its place.
void LoadTexts(int32_t language);

// One layer as resources/texts holds it: UTF-8, a first line of comment, then
// "id<TAB>text" lines. Malformed lines and ids outside 1..6100 are skipped
// and logged (one line per layer, naming the first). Returns the texts written.
int FillTextLayer(std::string_view utf8, std::string_view layerName);
// Empties every slot (tests; start-up fills once).
void ClearTexts();

// The layer files built into the program: "common", "en", "hr", "sl"; empty when missing.
std::string_view EmbeddedTextLayer(std::string_view name);

}  // namespace orvoview
