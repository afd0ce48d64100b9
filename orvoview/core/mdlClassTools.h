// Files and folders: existence tests, folder creation and its check,
// temporary names, quiet deletion and path splitting. Paths are the
// runtime's text; "\" and "/" both separate (the platform's file functions
// take either).
#pragma once

#include <string_view>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// Blanks trimmed, a separator appended unless empty or already there ("/"
// when the path uses "/" and no "\", else "\").
String AddBackslash(const String& text);
// The text up to and including the first separator; text keeps the rest.
String SplitFirst(String& text, char16_t separator);
// The part after the last separator (the whole text when there is none).
String FileNameOf(const String& path);

// The folders CreateDirTree creates, in order: each cumulative path from the
// root down (the root itself, "C:\" or "/", is never created on its own).
std::vector<String> DirTreeSteps(const String& path);
// Creates each folder of DirTreeSteps; existing ones are fine. False for an
// empty path or when the last folder does not exist afterwards.
bool CreateDirTree(const String& path);
// Creates the folder when missing and checks that a file can be written in
// it. False (logged) when it cannot be created or written, and for a missing
// folder on a read-only file system (an empty or read-only CD), where
// nothing is created.
bool CheckFolderPath(const String& path);

bool FileExist(const String& path);  // a regular file (links followed); False for the empty text
bool DirExist(const String& path);   // False for the empty text
// Deletes the file; False (logged as "DeleteFile file:" + path) on failure.
bool DeleteFile(const String& path);

// The system temporary folder with a trailing separator; with a sub-folder,
// that folder (created on demand) when its check passes.
String GetTempDir(const String& subFolder = {});
// A unique temporary name in folder (default: the work folder; the system
// temporary folder when it does not exist). Without a new extension the
// empty file stays; with one no file of the returned name exists. On failure
// the empty text and an error box (text 2105).
String GetTempName(const String& prefix, const String& newExtension = {}, const String& folder = {});

// The work folder "OrvoCD" under the temporary folder, with its separator;
// empty when it cannot be made.
String WorkFolder();

// The one text that tells the user the work folder cannot take what the
// program writes there: its path, that it is full (no space, a file-size
// limit) or cannot be written, and the system's reason (errno).
String WorkFolderMessage(const String& folder, int systemError);
// A write in the work folder failed: raises 61 (full) or 75 with
// WorkFolderMessage as its description and kWorkFolderSource as its source,
// so that handlers tell it from a fault of the CD.
inline const String kWorkFolderSource = u"WorkFolder";
// The run-time error number of such a failure: 61 when the disk is full, else 75.
long WorkFolderErrorNumber(int systemError);
[[noreturn]] void RaiseWorkFolderError(int systemError, const String& folder = WorkFolder());
bool IsWorkFolderError(const orvo::forms::RuntimeError& error);
bool IsWorkFolderError(const orvo::forms::ErrObject& error);
// The errno of a failed write under folder, made plain: a file or folder
// that could not be made because the disk is full or read-only says so.
int WriteErrorIn(const String& folder, int systemError);
// Writes all of bytes to fd: 0, or errno of the write that failed.
int WriteWhole(int fd, std::string_view bytes);
// 0 when a file of a few kilobytes can be written in folder, else errno.
int FolderWriteError(const String& folder);
// Shows a work-folder message in the message box the first time in this
// run; after that it is only logged, so the user reads it once.
void ShowWorkFolderProblem(const String& message);

}  // namespace orvoview
