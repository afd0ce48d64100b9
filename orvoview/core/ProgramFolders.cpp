/*
 * Holds the program folder in one process-wide string, empty until SetAppFolder is called, and
 * works out folder and help file names.
 */
#include "orvoview/core/ProgramFolders.h"

#include "orvoview/core/mdlClassTools.h"

namespace orvoview {
namespace {

String& Folder() {
    static String folder;
    return folder;
}

}  // namespace

String AppFolderOf(const String& programPath) {
    if (!programPath.empty() && (programPath.back() == u'/' || programPath.back() == u'\\')) return programPath;
    // The separator follows the path's own style: "C:\Orvo" gets a backslash, "/opt/orvo" a slash,
    // as does a path with neither.
    return programPath +
           (programPath.find(u'/') == String::npos && programPath.find(u'\\') != String::npos ? u"\\" : u"/");
}

const String& AppFolder() { return Folder(); }
void SetAppFolder(const String& folder) { Folder() = folder; }

String ChooseHelpFile(const String& appFolder, const String& exeName) {
    const String own = appFolder + exeName + u".chm";
    return FileExist(own) ? own : appFolder + u"orvo.chm";
}

}  // namespace orvoview
