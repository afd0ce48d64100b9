// The CD index "view.ini": length-prefixed enciphered records whose text is
// an INI text naming the exam files and their CRCs. Reading it makes a
// deciphered copy in the work folder that later lookups use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvoview/core/CdIndexCipher.h"
#include "platform/forms/core/Err.h"
#include "platform/forms/core/Ini.h"

namespace orvoview {

using orvo::forms::String;

// The index text of the index file's bytes: record 1 under key 1 is the
// marker (then record 2 under key 2 is the text) or the text itself.
// Raises 62 for a record that is truncated or has a negative length, 5 for
// a record that does not decipher.
std::string DecipherIndexBytes(const std::string& bytes, const CdIndexKeys& keys);

// An index of 100,000 exams takes some 20 MB; a file above this bound is no index.
constexpr uint64_t kIndexMaxBytes = 64ull << 20;

// Deciphers folder + "view.ini" into a new temporary file (owner-only) in
// the work folder and returns its path. The previous copy (when there is
// one) is deleted only once the new one is written. Raises the error that
// stopped it (53 for a missing index), its text naming the file; nothing is
// shown. Only a regular file of at most kIndexMaxBytes is read.
// When the work folder cannot take the copy (full, read-only), the index is
// kept in memory under the name returned instead, IndexTable finds it
// there, and workFolderError (when given) receives errno; else 0.
String DecipherIndex(const String& folder, const String& previousCopy, const CdIndexKeys& keys,
                     int* workFolderError = nullptr);
// Deletes a copy DecipherIndex made, on disk or in memory.
void DeleteIndexCopy(const String& copy);

// A CRC or count text as a signed 32-bit number: decimal, or "&H" and
// hexadecimal (8 digits wrap to negative). Raises 13 for a text that is no
// whole number, 6 for one out of range. Blanks around it are ignored.
int32_t IndexWholeNumber(const String& text);

// The index copy parsed once, kept while the copy is the same file: each
// look-up of the thousands an index holds must not read the copy again. An
// empty table when the copy cannot be read.
std::shared_ptr<const orvo::forms::IniTable> IndexTable(const String& iniFile);
// A value of the index copy as ReadIniString reads it: blanks trimmed, the
// default when empty.
String IndexString(const String& iniFile, const String& section, const String& key, const String& def);

// The entries of the index copy in index order: "OrvoName" of each section
// "Orvo" + i (i = 1 .. "OrvoFileNo") whose name is not empty, with its
// "OrvoCRC" read as a number. Sections beyond the count are not read.
// Raises (13 or 6) when the count or a CRC is no whole number.
struct IndexEntry {
    String name;
    int32_t crc = 0;
};
std::vector<IndexEntry> ReadIndexEntries(const String& iniFile);

// The exam file an entry names, under folder: the name as a Windows path
// resolved case-insensitively. Empty when it leaves the folder (absolute,
// "..") or is no plain relative name.
String ExamFilePath(const String& folder, const String& name);

// Deletes the unpacked images and made thumbnails that no open window's
// records name (RemoveUnheldUnpackFolders); false when some of it stayed.
bool EmptyImageRoot();

}  // namespace orvoview
