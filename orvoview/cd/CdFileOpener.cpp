/*
 * Decides whether a file named on a CD may go to the desktop's default program, and tells the user
 * when it may not. OpenCdFile runs the checks in sequence: the name becomes an absolute path,
 * which must be a regular file, lie in a permitted folder once links are resolved, and have an
 * extension and leading bytes that agree. A failed check fills the OpenRefusal and ends the
 * sequence, so the desktop handler is reached last. OpenCdFileOrShowError supplies the system
 * handler and passes a refusal on to the log and an error box.
 */
#include "orvoview/cd/CdFileOpener.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QUrl>

#include <cstring>
#include <filesystem>

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/cd/CdIndex.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"

namespace orvoview {
namespace {

namespace fs = std::filesystem;
using namespace orvo::forms;

class QtDesktopHandler final : public DesktopHandler {
public:
    bool OpenLocalFile(const String& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf16(path.data(), qsizetype(path.size()))));
    }
};

// n is the number of bytes really read, so a short file fails the length test instead of matching
// on the unread rest of the buffer. The length of magic comes from strlen, so it cannot contain a
// zero byte.
bool StartsWith(const unsigned char* b, size_t n, const char* magic, size_t at = 0) {
    const size_t m = std::strlen(magic);
    return n >= at + m && std::memcmp(b + at, magic, m) == 0;
}

// Inside the folder after both are made canonical (links and ".." resolved).
bool Inside(const fs::path& folder, const fs::path& file) {
    std::error_code e1, e2;
    const fs::path f = fs::canonical(folder, e1), p = fs::canonical(file, e2);
    // canonical fails for a path that does not exist, so a missing file or folder counts as
    // outside.
    if (e1 || e2) return false;
    auto fi = f.begin(), pi = p.begin();
    // Whole path components are compared, not characters, so "/cd" does not hold "/cd2/a.pdf". The
    // folder itself is not inside either: something of p must be left over.
    for (; fi != f.end(); ++fi, ++pi)
        if (pi == p.end() || *fi != *pi) return false;
    return pi != p.end();
}

bool IsWindowsAbsolute(const String& s) { return (s.size() >= 2 && s[1] == u':') || (!s.empty() && s[0] == u'\\'); }

// What the desktop lacked for a kind of file, and what to install.
String NoProgramReason(const String& kind) {
    struct Need {
        const char16_t *kind, *files, *program;
    };
    // The kinds are the strings AgreedFileKind returns; a kind added there without a row here gets
    // the general sentence at the end.
    static constexpr Need kNeeds[] = {
        {u"pdf", u"PDF files", u"a PDF reader"},     {u"avi", u"video files", u"a video player"},
        {u"mpg", u"video files", u"a video player"}, {u"mp4", u"video files", u"a video player"},
        {u"wav", u"sound files", u"a media player"}, {u"jpeg", u"pictures", u"an image viewer"},
        {u"png", u"pictures", u"an image viewer"},
    };
    for (const Need& need : kNeeds)
        if (kind == need.kind)
            return u"No program to open " + String(need.files) + u" was found. Install " + need.program +
                   u", then try again.";
    return u"No program to open files of this kind was found.";
}

bool Refuse(OpenRefusal* refusal, const String& file, const String& reason) {
    // This assignment also sets noProgram back to false, so a caller that wants it true must set
    // it after Refuse.
    if (refusal) *refusal = {file, reason};
    return false;
}

}  // namespace

bool MayOpenFrom(const String& cdFolder, const String& absolutePath) {
    const fs::path p(ToUtf8(absolutePath));
    if (!Trim(cdFolder).empty() && Inside(fs::path(ToUtf8(Trim(cdFolder))), p)) return true;
    // What the readers unpacked from the CD (the legacy sound recording).
    const String work = WorkFolder();
    return !work.empty() && Inside(fs::path(ToUtf8(work)), p);
}

DesktopHandler& SystemDesktopHandler() {
    static QtDesktopHandler handler;
    return handler;
}

String AgreedFileKind(const String& absolutePath) {
    const String name = LCase(absolutePath);
    const size_t dot = name.rfind(u'.');
    const size_t slash = name.find_last_of(u"/\\");
    // A dot before the last slash belongs to a folder: "/cd.1/readme" has no extension.
    if (dot == String::npos || (slash != String::npos && dot < slash)) return {};
    const String ext = name.substr(dot + 1);
    // The furthest signature below ends at byte 12, so 16 bytes are enough.
    unsigned char b[16] = {};
    const int fd = orvo::OpenRegularFile(ToUtf8(absolutePath));
    if (fd < 0) return {};
    size_t n = 0;
    // read may return fewer bytes than asked, so it is repeated until the buffer is full or the
    // file ends. The break skips the increment, which keeps an error's -1 out of n.
    for (ssize_t got = 0; n < sizeof b; n += size_t(got)) {
        got = ::read(fd, b + n, sizeof b - n);
        if (got <= 0) break;
    }
    ::close(fd);
    if (ext == u"pdf" && StartsWith(b, n, "%PDF-")) return u"pdf";
    // AVI and WAV files both start with "RIFF"; the four bytes at offset 8 tell them apart.
    if (ext == u"avi" && StartsWith(b, n, "RIFF") && StartsWith(b, n, "AVI ", 8)) return u"avi";
    if (ext == u"wav" && StartsWith(b, n, "RIFF") && StartsWith(b, n, "WAVE", 8)) return u"wav";
    if ((ext == u"mpg" || ext == u"mpeg") && n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 1 &&
        (b[3] == 0xBA || b[3] == 0xB3))
        return u"mpg";
    if ((ext == u"mp4" || ext == u"m4v") && StartsWith(b, n, "ftyp", 4)) return u"mp4";
    if ((ext == u"jpg" || ext == u"jpeg") && n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return u"jpeg";
    if (ext == u"png" && StartsWith(b, n, "\x89PNG\r\n\x1a\n")) return u"png";
    return {};
}

bool OpenCdFile(const String& cdFolder, const String& file, DesktopHandler& desktop, OpenRefusal* refusal) {
    if (Trim(cdFolder).empty() || file.empty()) return Refuse(refusal, file, u"No file is named.");
    const String outside = u"The file lies outside the CD; only the CD's own files are opened.";
    String path;
    if (!file.empty() && file[0] == u'/') path = file;  // a name the readers already resolved
    else if (IsWindowsAbsolute(file)) return Refuse(refusal, file, outside);
    else path = ExamFilePath(cdFolder, file);
    if (path.empty()) return Refuse(refusal, file, outside);
    const fs::path p(ToUtf8(path));
    std::error_code e;
    // This comes before MayOpenFrom, which also returns false for a missing file and would have it
    // reported as lying outside the CD.
    if (!fs::is_regular_file(p, e)) return Refuse(refusal, path, u"The file is not on the CD.");
    if (!MayOpenFrom(cdFolder, path)) return Refuse(refusal, path, outside);
    const String kind = AgreedFileKind(path);
    if (kind.empty())
        return Refuse(refusal, path,
                      u"The file is no PDF, video, sound or picture file, or its contents do not match its name.");
    // The handler gets the path with its links resolved, the same form the folder check compared.
    const String canonical = FromUtf8(fs::canonical(p, e).string());
    if (desktop.OpenLocalFile(canonical)) return true;
    Refuse(refusal, canonical, NoProgramReason(kind));
    if (refusal) refusal->noProgram = true;
    return false;
}

void ShowOpenRefusal(const String& text, const OpenRefusal& refusal) {
    String message = ResolveReference(text);
    for (const String* line : {&refusal.file, &refusal.reason})
        if (!line->empty()) message += u"\r\n" + *line;
    LogError(u"Open file " + refusal.file + u": " + refusal.reason);
    ShowError(message);
}

bool OpenCdFileOrShowError(const String& cdFolder, const String& file) {
    OpenRefusal refusal;
    if (OpenCdFile(cdFolder, file, SystemDesktopHandler(), &refusal)) return true;
    ShowOpenRefusal(u"#6036", refusal);
    return false;
}

}  // namespace orvoview
