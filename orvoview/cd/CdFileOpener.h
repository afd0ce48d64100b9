// Opening a document or media file of the CD with the desktop's handler.
// Nothing from a CD is ever run: only a regular file inside the CD folder
// (or what the readers unpacked from it into the work folder) whose
// extension and leading bytes agree on PDF, AVI, MPG, MP4, WAV, JPEG or PNG
// is handed on; anything else is refused.
#pragma once

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// The desktop's "open" for a local file; a fake in tests.
class DesktopHandler {
public:
    virtual ~DesktopHandler() = default;
    virtual bool OpenLocalFile(const String& absolutePath) = 0;
};
// The desktop's default application for the file's type (QDesktopServices).
DesktopHandler& SystemDesktopHandler();

// The kind both the extension and the first bytes name; empty when they
// disagree, the type is not allowed, or the file cannot be read.
String AgreedFileKind(const String& absolutePath);

// Whether an absolute path lies, links resolved, inside the CD folder or the
// program's work folder: the only folders a CD's document or video is opened from.
bool MayOpenFrom(const String& cdFolder, const String& absolutePath);

// Why a file was not handed on: the file (resolved when it could be), the
// reason and what the user can do, in words for the user.
struct OpenRefusal {
    String file;
    String reason;
    bool noProgram = false;  // the desktop has no program for the file's kind
};

// file: a Windows path relative to cdFolder, or an absolute path that must
// lie inside it or the work folder (links followed). True when the handler
// took the file; else, when refusal is given, it says why.
bool OpenCdFile(const String& cdFolder, const String& file, DesktopHandler& desktop, OpenRefusal* refusal = nullptr);

// The box for a refusal: text (a "#" text number or a plain text), then the
// file and the reason on lines of their own. Logged as well.
void ShowOpenRefusal(const String& text, const OpenRefusal& refusal);

// OpenCdFile with the system handler; a refusal shows text 6036 "Open File
// Error." with the file and the reason.
bool OpenCdFileOrShowError(const String& cdFolder, const String& file);

}  // namespace orvoview
