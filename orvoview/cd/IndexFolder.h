// Where the main window looks for the CD index "view.ini": the folder
// searched first ($ORVO_CD_DIR when set, else the program's folder), then
// its parent. Folders end in "/".
#pragma once

#include <functional>
#include <optional>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

inline const String kIndexFileName = u"view.ini";

// The index file of folder: "view.ini" in any letter case, as every other
// name on a CD is found (folder + "view.ini" when there is none); nullopt
// when it is a link that leads out of the folder, which is never read.
std::optional<String> IndexFilePath(const String& folder);

// $ORVO_CD_DIR when set and not empty, else the program's folder; with a trailing "/".
String FirstSearchFolder();
// The folder holding path's last element ("/a/b/" and "/a/b" give "/a"); empty for "/" or a bare name.
String ParentFolderName(const String& folder);
// first when it holds the index, else its parent when that does; empty when neither does.
String FindIndexFolder(const String& first, const std::function<bool(const String&)>& fileExists);
String FindIndexFolder(const String& first);  // through FileExist

}  // namespace orvoview
