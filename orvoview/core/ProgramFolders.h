// The process-wide values start-up sets once and every part reads: the
// program folder, the help file and the separator of trace fields. (The
// work folder is WorkFolder() of the file routines.)
#pragma once

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// The field separator of trace texts: the character with code 22.
constexpr char16_t kFieldSeparator = u'\x16';

// The program folder with one trailing separator ("/" kept at a root).
String AppFolderOf(const String& programPath);
const String& AppFolder();
void SetAppFolder(const String& folder);

// The help file: the program's own name with ".chm" in appFolder when that
// file exists, else "orvo.chm" there (existing or not).
String ChooseHelpFile(const String& appFolder, const String& exeName);

}  // namespace orvoview
