// Registry tree and its hive file format (platform-internal).
//
// A hive file is UTF-8 text in the REGEDIT4 manner:
//   REGEDIT4
//   [HKEY_CURRENT_USER\Software\PELK]
//   "Name"="text"            REG_SZ with one terminating null and none inside
//   "Count"=dword:0000002a   REG_DWORD of 4 bytes
//   @=hex(7):61,00,00,00     any other type or shape: exact bytes, hex(type)
//   ; end of hive: 3 keys, 5 values
// Strings escape \\ \" \n \r and other control characters as \xHH; key paths
// escape %, CR and LF as %25, %0D, %0A. The trailer carries the counts, so a
// file cut short anywhere is detected.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

namespace orvo::reg {

struct Value {
    std::u16string name;  // empty: the key's default value
    DWORD type = 0;
    std::vector<uint8_t> data;
};

struct Key {
    std::u16string name;                                     // as created (case kept)
    std::vector<Value> values;                               // in the order they were first set
    std::map<std::u16string, std::shared_ptr<Key>> subkeys;  // by Fold(name): Windows' sorted order
};
using KeyPtr = std::shared_ptr<Key>;

// Case folding for key and value names (Windows compares upper-cased names).
std::u16string Fold(const std::u16string& name);

std::string SerializeHive(const Key& root, const std::string& hiveName);
// Fills root from text; on failure returns the reason and leaves root empty.
std::string ParseHive(const std::string& text, const std::string& hiveName, Key& root);
// Reads what can be read from a damaged hive: a bad line is skipped (a bad
// key line with the values under it), a missing or wrong header or trailer
// and a last line cut short are passed over. Returns the first problem.
std::string SalvageHive(const std::string& text, const std::string& hiveName, Key& root);

}  // namespace orvo::reg
