/*
 * Upper-cases a name one UTF-16 unit at a time, ASCII by arithmetic and the rest through a C.UTF-8
 * locale made once; surrogates and results beyond 16 bits stay unchanged.
 */
#include "platform/win32/casefold.h"

#include <cwctype>
#include <locale.h>

namespace orvo {

std::u16string FoldCase(const std::u16string& name) {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    std::u16string out = name;
    for (char16_t& c : out) {
        if (c < 0x80) {
            if (c >= 'a' && c <= 'z') c = char16_t(c - 'a' + 'A');
        } else if (utf8 && (c < 0xD800 || c >= 0xE000)) {
            wint_t u = towupper_l(wint_t(c), utf8);
            if (u < 0x10000) c = char16_t(u);
        }
    }
    return out;
}

}  // namespace orvo
