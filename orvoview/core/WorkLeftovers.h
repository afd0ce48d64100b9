// What the program leaves in its work folder and the settings folder, and
// how it clears what an earlier run left there (one killed, say). Only names
// the program makes itself are touched, and only by the copy that holds the
// single-instance lock.
#pragma once

#include <string>

namespace orvoview {

// True when folder is the program's own "OrvoCD" folder: when that could not
// be made, the work folder is the temporary folder itself, where the names
// below are others'.
bool IsOwnWorkFolder(const std::string& folder);

// True for the names the program makes in the work folder: GetTempName's
// files (up to three prefix characters, 1 to 4 upper-case hexadecimal
// digits, ".TMP"), the written "nopic.bmp", and the image root "image".
bool IsWorkFolderName(const std::string& name);

// Deletes those names in folder (UTF-8; files, and the image root with what
// lies under it) and an empty log file; the log with lines stays. Only in
// the program's own "OrvoCD" folder, never in the temporary folder. With
// removeEmptyFolder the folder itself goes when nothing is left in it.
// Returns how many names went.
int RemoveWorkLeftovers(const std::string& folder, bool removeEmptyFolder);

}  // namespace orvoview
