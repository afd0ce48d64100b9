// Preloaded into the program under test: every message box it shows is
// appended to the file named by $ORVO_E2E_MESSAGES as one line
// "caption|text" (UTF-8, line breaks as "\n"), and answered with its default
// button at once, so a damaged CD never leaves the program waiting.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/win32/winuser.h"

namespace {

// UTF-8 on one line: CR dropped, LF written as the two characters "\n".
// Coded here: the spy must not bring a platform library of its own into the
// program (a sanitized build's, say, whose library has the same name).
std::string oneLine(LPCWSTR text) {
    std::string out;
    for (const char16_t* p = text; p && *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        if (c == u'\r') continue;
        if (c == u'\n') out += "\\n";
        else if (c < 0x80) out += char(c);
        else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000) out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
    }
    return out;
}

int defaultAnswer(UINT type) {
    const unsigned button = (type & MB_DEFMASK) >> 8;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return button == 0 ? IDOK : IDCANCEL;
    case MB_YESNO: return button == 0 ? IDYES : IDNO;
    case MB_YESNOCANCEL: return button == 0 ? IDYES : button == 1 ? IDNO : IDCANCEL;
    case MB_RETRYCANCEL: return button == 0 ? IDRETRY : IDCANCEL;
    case MB_ABORTRETRYIGNORE: return button == 0 ? IDABORT : button == 1 ? IDRETRY : IDIGNORE;
    default: return IDOK;
    }
}

}  // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (const char* file = std::getenv("ORVO_E2E_MESSAGES"); file && *file) {
        const std::string line = oneLine(caption) + "|" + oneLine(text) + "\n";
        const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    return defaultAnswer(type);
}
