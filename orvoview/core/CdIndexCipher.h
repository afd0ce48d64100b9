// The CD index cipher: each record of the index is a text of letters "a" to
// "p", two letters per enciphered byte, deciphered with a keyed PC1 stream.
// Bytes in and out are ANSI (the record as read, the INI text as written).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvoview {

// Deciphers `text` with the first 10 bytes of `key` (shorter keys padded with
// zero bytes). Tolerant as the index reader has always been: a second letter
// outside "a".."p" repeats the previous byte, an odd last letter pairs with
// itself. A one-letter text has no result: nullopt (the caller reports it).
std::optional<std::string> DecryptText(std::string_view text, std::string_view key);

// The keys and marker of the index format: settings (per user, else
// machine-wide; section "CdIndex", keys "Key1", "Key2", "Marker") with the
// defaults "OrvoKey1", "OrvoKey2" and "OrvoIndx". Returned as ANSI bytes.
struct CdIndexKeys {
    std::string key1;
    std::string key2;
    std::string marker;
};
CdIndexKeys ReadCdIndexKeys();

}  // namespace orvoview
