// Code-page conversions as Windows performs them, on glibc iconv. Single-byte
// pages run on 256-entry tables built once from iconv (so Windows' mapping of
// undefined bytes to U+0080..U+009F can be kept); UTF-8 is coded here; other
// multi-byte pages stream through per-thread cached iconv descriptors.
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/win32/winnls.h"

namespace {

struct PageInfo {
    UINT page;
    const char* iconvName;  // nullptr: coded here
    // Chooses the route in decode and encode: a 256-entry table, or a stream through iconv.
    bool singleByte;
    // Marks pages that switch character sets by escape sequences, where a byte's meaning depends
    // on those before it.
    bool stateful;
};

// The two rows without an iconv name, 20127 and 65001, are handled before any descriptor is opened
// for them.
constexpr PageInfo kPages[] = {
    {437, "CP437", true, false},           {850, "CP850", true, false},           {852, "CP852", true, false},
    {874, "CP874", true, false},           {932, "CP932", false, false},          {936, "CP936", false, false},
    {949, "CP949", false, false},          {950, "BIG5", false, false},           {1250, "CP1250", true, false},
    {1251, "CP1251", true, false},         {1252, "CP1252", true, false},         {1253, "CP1253", true, false},
    {1254, "CP1254", true, false},         {1255, "CP1255", true, false},         {1256, "CP1256", true, false},
    {1257, "CP1257", true, false},         {1258, "CP1258", true, false},         {20127, nullptr, true, false},
    {28591, "ISO-8859-1", true, false},    {28592, "ISO-8859-2", true, false},    {28593, "ISO-8859-3", true, false},
    {28594, "ISO-8859-4", true, false},    {28595, "ISO-8859-5", true, false},    {28596, "ISO-8859-6", true, false},
    {28597, "ISO-8859-7", true, false},    {28598, "ISO-8859-8", true, false},    {28599, "ISO-8859-9", true, false},
    {28603, "ISO-8859-13", true, false},   {28605, "ISO-8859-15", true, false},   {50220, "ISO-2022-JP", false, true},
    {50221, "ISO-2022-JP-3", false, true}, {50222, "ISO-2022-JP-3", false, true}, {50225, "ISO-2022-KR", false, true},
    {51949, "EUC-KR", false, false},       {54936, "GB18030", false, false},      {65001, nullptr, false, false},
};

std::atomic<UINT> gAnsiPage{0};  // 0: not chosen yet

UINT defaultAnsiPage() {
    // Windows takes the ANSI page from the system locale; the two Latin-2
    // languages the program speaks use 1250, everything else 1252.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        // The variables are tried in the order the C library ranks them, and the first that is not
        // empty decides alone: LC_ALL=en_US with LANG=hr_HR gives 1252.
        const char* v = getenv(var);
        if (!v || !*v) continue;
        if (!strncmp(v, "hr", 2) || !strncmp(v, "sl", 2)) return 1250;
        return 1252;
    }
    return 1252;
}

UINT ansiPage() {
    UINT p = gAnsiPage.load();
    if (!p) {
        p = defaultAnsiPage();
        UINT expected = 0;
        // Stores the default only if no page was chosen meanwhile. The second load then returns
        // what stands, so a SetAnsiCodePage running at the same time is not overwritten.
        gAnsiPage.compare_exchange_strong(expected, p);
        p = gAnsiPage.load();
    }
    return p;
}

UINT resolvePage(UINT page) {
    if (page == CP_ACP || page == 3 /* CP_THREAD_ACP */) return ansiPage();
    // The OEM page follows the ANSI page: 1250 goes with 852, and every other page gets 850.
    if (page == CP_OEMCP) return ansiPage() == 1250 ? 852 : 850;
    return page;
}

// Expects a real page number; CP_ACP and CP_OEMCP must go through resolvePage first. The pointer
// is into the constant table and stays valid.
const PageInfo* findPage(UINT page) {
    for (const auto& p : kPages)
        if (p.page == page) return &p;
    return nullptr;
}

// Per-thread iconv descriptors, closed when the thread ends.
struct IconvCache {
    // A descriptor holds conversion state, so two threads must not use one at the same time; each
    // thread opens its own.
    std::map<std::string, iconv_t> open;
    ~IconvCache() {
        for (auto& [name, cd] : open) iconv_close(cd);
    }
    iconv_t get(const char* to, const char* from) {
        // The direction is part of the key: "UTF-16LE|CP932" decodes and "CP932|UTF-16LE" encodes.
        std::string key = std::string(to) + '|' + from;
        auto it = open.find(key);
        if (it != open.end()) return it->second;
        iconv_t cd = iconv_open(to, from);
        // A failure is not remembered, so the next call tries to open it again.
        if (cd == iconv_t(-1)) return cd;
        open.emplace(key, cd);
        return cd;
    }
};
thread_local IconvCache tIconv;

struct SingleByteTable {
    char16_t toWide[256];
    std::unordered_map<char16_t, uint8_t> toByte;
};

// Tables are built once and never change, so readers need no lock after lookup.
const SingleByteTable* singleByteTable(const PageInfo& info) {
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<SingleByteTable>> tables;
    // Held through the build, so a second thread asking for the same page waits and gets the
    // finished table. The tables live in unique_ptrs that are not removed, which keeps the
    // returned pointers valid.
    std::lock_guard lock(mutex);
    auto it = tables.find(info.page);
    if (it != tables.end()) return it->second.get();
    auto t = std::make_unique<SingleByteTable>();
    iconv_t cd = info.iconvName ? iconv_open("UTF-16LE", info.iconvName) : iconv_t(-1);
    if (info.iconvName && cd == iconv_t(-1)) {
        // The null entry records that iconv lacks this page, so later calls fail without trying
        // again.
        tables.emplace(info.page, nullptr);
        return nullptr;
    }
    for (int b = 0; b < 256; ++b) {
        // Undefined bytes: the C1 control of the same value, as Windows' 125x
        // tables do; above 0x9F (gaps in ISO 8859 pages) the replacement character.
        char16_t w = b < 0xA0 ? char16_t(b) : u'\uFFFD';
        if (info.page == 20127) {
            w = char16_t(b & 0x7F);  // Windows' US-ASCII table drops the high bit
        } else {
            // Each byte starts from a clean state, so nothing held from the one before can slip
            // into its result.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char in = char(b);
            char out[8];
            char* ip = &in;
            size_t il = 1;
            char* op = out;
            size_t ol = sizeof out;
            size_t r = iconv(cd, &ip, &il, &op, &ol);
            if (r != size_t(-1)) iconv(cd, nullptr, nullptr, &op, &ol);  // flush a held base letter
            // Only a result of exactly one UTF-16 unit is taken; otherwise the fallback above
            // stays. Byte 0x80 of CP1252 gives the bytes AC 20, which combine to U+20AC.
            if (r != size_t(-1) && op - out == 2) w = char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
        }
        t->toWide[b] = w;
    }
    if (cd != iconv_t(-1)) iconv_close(cd);
    // Bytes without a character are left out, so encode does not turn U+FFFD into one of them.
    for (int b = 0; b < 256; ++b)  // lowest byte wins
        if (t->toWide[b] != u'\uFFFD') t->toByte.emplace(t->toWide[b], uint8_t(b));
    if (info.page == 20127)
        for (int b = 0x80; b < 256; ++b) t->toByte.erase(char16_t(b));
    return tables.emplace(info.page, std::move(t)).first->second.get();
}

bool isHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// UTF-8 decoding with U+FFFD for each maximal invalid subpart, as Windows does.
bool decodeUtf8(const uint8_t* s, size_t n, bool strict, std::u16string& out) {
    size_t i = 0;
    while (i < n) {
        uint8_t b = s[i];
        if (b < 0x80) {
            out += char16_t(b);
            ++i;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        // The range allowed for the next byte. Some lead bytes narrow it for the first
        // continuation byte, which refuses overlong forms, surrogates and values above U+10FFFF
        // without a check on the finished code point.
        uint8_t lo = 0x80, hi = 0xBF;
        // C0 and C1 could only begin overlong forms of ASCII, so they fall to the invalid branch.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            // A second byte below A0 would encode a value under U+0800. E0 80 80 fails at its
            // second byte and gives three U+FFFD, one for each byte.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no encoded surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            // Below 90 the value would fit in three bytes; for F4, above 8F it would pass
            // U+10FFFF.
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            if (strict) return false;
            out += u'\uFFFD';
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            uint8_t c = s[j];
            if (c < lo || c > hi) break;
            // Only the first continuation byte has a narrowed range; the others take 80 to BF.
            lo = 0x80;
            hi = 0xBF;
            cp = (cp << 6) | (c & 0x3F);
            ++j;
            ++got;
        }
        if (got < need) {
            if (strict) return false;
            out += u'\uFFFD';
            // Decoding resumes at the byte that broke the sequence, since it may start a
            // character: E2 82 41 gives U+FFFD and then "A".
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair. U+1F600 leaves 0xF600, whose top bits 0x3D
            // give D83D and whose low ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i = j;
    }
    return true;
}

bool encodeUtf8(const char16_t* s, size_t n, bool strict, std::string& out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = s[i];
        if (isHigh(s[i]) && i + 1 < n && isLow(s[i + 1])) {
            // Joins a pair back into its code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (isHigh(s[i]) || isLow(s[i])) {
            // Half a pair has no UTF-8 form. It fails in strict mode and otherwise becomes U+FFFD.
            if (strict) return false;
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Four, six and six bits: U+20AC becomes E2 82 AC.
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return true;
}

// The API functions map BadPage to ERROR_INVALID_PARAMETER and Invalid to
// ERROR_NO_UNICODE_TRANSLATION. Invalid comes only from strict conversions.
enum class Result { Ok, BadPage, Invalid };

// Appends to out, which may hold part of the text when the result is Invalid.
Result decode(UINT page, const char* src, size_t n, bool strict, std::u16string& out) {
    const PageInfo* info = findPage(resolvePage(page));
    if (!info) return Result::BadPage;
    if (info->page == 65001)
        return decodeUtf8(reinterpret_cast<const uint8_t*>(src), n, strict, out) ? Result::Ok : Result::Invalid;
    if (info->singleByte) {
        const SingleByteTable* t = singleByteTable(*info);
        if (!t) return Result::BadPage;
        out.reserve(out.size() + n);
        // Every byte has an entry, so a single-byte page decodes without failing, strict or not.
        for (size_t i = 0; i < n; ++i) out += t->toWide[uint8_t(src[i])];
        return Result::Ok;
    }
    iconv_t cd = tIconv.get("UTF-16LE", info->iconvName);
    if (cd == iconv_t(-1)) return Result::BadPage;
    // The cached descriptor may have been left in the middle of a sequence by an earlier call, so
    // it is reset first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(src);
    size_t il = n;
    char buf[1024];
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        // Whatever was converted before iconv stopped is kept, also when it stopped on an error.
        for (char* p = buf; p + 1 < op; p += 2) out += char16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
        if (r != size_t(-1)) break;
        // Only the buffer was full; ip and il have moved on and the loop continues from there.
        if (errno == E2BIG) continue;
        if (strict) return Result::Invalid;
        out += u'\uFFFD';
        if (errno == EINVAL) break;  // cut short at the end
        // Skips one byte and tries again at the next, so the decoder finds its place again after
        // bad input.
        ++ip;
        --il;
    }
    return Result::Ok;
}

Result encode(UINT page, const char16_t* src, size_t n, const char* defaultChar, bool strict, std::string& out,
              bool& usedDefault) {
    const PageInfo* info = findPage(resolvePage(page));
    if (!info) return Result::BadPage;
    if (info->page == 65001) return encodeUtf8(src, n, strict, out) ? Result::Ok : Result::Invalid;
    // A default may be up to two bytes long, for double-byte pages; none given means "?".
    std::string def = defaultChar ? std::string(defaultChar, strnlen(defaultChar, 2)) : std::string("?");
    // An empty default counts as one NUL byte, so def[0] below is that byte and not the end of
    // nothing.
    if (def.empty()) def = std::string(1, '\0');
    if (info->singleByte) {
        const SingleByteTable* t = singleByteTable(*info);
        if (!t) return Result::BadPage;
        out.reserve(out.size() + n);
        for (size_t i = 0; i < n; ++i) {
            auto it = t->toByte.find(src[i]);
            if (it != t->toByte.end() && !isHigh(src[i]) && !isLow(src[i])) {
                out += char(it->second);
                continue;
            }
            if (isHigh(src[i]) && i + 1 < n && isLow(src[i + 1])) ++i;  // one character, one default
            // A single-byte page can take only the first byte of the default.
            out += def[0];
            usedDefault = true;
        }
        return Result::Ok;
    }
    iconv_t cd = tIconv.get(info->iconvName, "UTF-16LE");
    if (cd == iconv_t(-1)) return Result::BadPage;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The descriptor reads UTF-16LE, so the bytes are laid out low byte first by hand and do not
    // depend on the machine's order.
    std::string le;
    le.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        le += char(src[i] & 0xFF);
        le += char(src[i] >> 8);
    }
    char* ip = le.data();
    size_t il = le.size();
    char buf[1024];
    // Converts a small piece or, with flush, ends the shift state. The pointers are copies, so the
    // main loop's position does not move, and it repeats only when the buffer was full.
    auto put = [&](char* ipp, size_t ill, bool flush) {
        for (;;) {
            char* op = buf;
            size_t ol = sizeof buf;
            size_t r = flush ? iconv(cd, nullptr, nullptr, &op, &ol) : iconv(cd, &ipp, &ill, &op, &ol);
            out.append(buf, size_t(op - buf));
            if (r != size_t(-1) || errno != E2BIG) return;
        }
    };
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, size_t(op - buf));
        if (r != size_t(-1)) break;
        if (errno == E2BIG) continue;
        if (strict) return Result::Invalid;
        usedDefault = true;
        // Skip the character iconv refused (a pair counts as one).
        size_t unit = (il >= 4 && isHigh(char16_t(uint8_t(ip[0]) | (uint8_t(ip[1]) << 8)))) ? 4 : 2;
        // A high surrogate at the very end has only two bytes left, and skipping must not run past
        // them.
        if (unit > il) unit = il;
        ip += unit;
        il -= unit;
        // In a two-byte mode a raw byte written to out would be read as half of a character.
        if (info->stateful) {
            char16_t q[1] = {u'?'};
            put(reinterpret_cast<char*>(q), 2, false);  // through the encoder, so its shift state stays right
        } else {
            out += def;
        }
    }
    put(nullptr, 0, true);  // back to the initial shift state
    return Result::Ok;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted: "abc" gives 4. An explicit length adds
    // none, so dst is then terminated only if the source was.
    size_t n = srcLen == -1 ? strlen(src) + 1 : size_t(srcLen);
    std::u16string out;
    switch (decode(codePage, src, n, (flags & MB_ERR_INVALID_CHARS) != 0, out)) {
    case Result::BadPage: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case Result::Invalid: SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0;
    case Result::Ok: break;
    }
    if (out.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A zero dstLen asks for the size needed, in UTF-16 units; the text is fully converted to find
    // it.
    if (dstLen == 0) return int(out.size());
    // A buffer that is too small is left untouched.
    if (out.size() > size_t(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(dst, out.data(), out.size() * sizeof(char16_t));
    return int(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR defaultChar,
                        BOOL* usedDefaultChar) {
    if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The page is resolved first, so the test looks at the page really used.
    if (resolvePage(codePage) == CP_UTF8 && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // Windows refuses both for UTF-8
        return 0;
    }
    size_t n = 0;
    if (srcLen == -1) {
        while (src[n]) ++n;
        ++n;
    } else {
        n = size_t(srcLen);
    }
    std::string out;
    bool used = false;
    switch (encode(codePage, src, n, defaultChar, (flags & WC_ERR_INVALID_CHARS) != 0, out, used)) {
    case Result::BadPage: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    case Result::Invalid: SetLastError(ERROR_NO_UNICODE_TRANSLATION); return 0;
    case Result::Ok: break;
    }
    // Set before the size checks, so a call that only asks for the length reports it too.
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
    if (out.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The length asked for here is in bytes, which can be more than the number of source units.
    if (dstLen == 0) return int(out.size());
    if (out.size() > size_t(dstLen)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(dst, out.data(), out.size());
    return int(out.size());
}

UINT GetACP() { return ansiPage(); }

BOOL IsValidCodePage(UINT codePage) {
    if (codePage == CP_ACP || codePage == CP_OEMCP) return FALSE;  // as Windows: not real pages
    const PageInfo* info = findPage(codePage);
    if (!info) return FALSE;
    if (info->page == 65001 || info->page == 20127) return TRUE;
    // Being in the table is not enough: the page must also convert here, which depends on the
    // iconv tables installed. A table built for this test is kept for later conversions.
    if (info->singleByte) return singleByteTable(*info) ? TRUE : FALSE;
    return tIconv.get("UTF-16LE", info->iconvName) != iconv_t(-1) ? TRUE : FALSE;
}

void SetAnsiCodePage(UINT codePage) {
    const PageInfo* info = findPage(codePage);
    // Multi-byte pages and unknown numbers are ignored and the current page stays, so 65001 cannot
    // become the ANSI page.
    if (info && info->singleByte) gAnsiPage.store(codePage);
}

namespace orvo {

std::u16string ToUtf16(const std::string& bytes, UINT codePage) {
    std::u16string out;
    // Not strict, so bad bytes become U+FFFD. An unknown or unavailable page gives an empty
    // string.
    if (!bytes.empty()) decode(codePage, bytes.data(), bytes.size(), false, out);
    return out;
}

std::string FromUtf16(const std::u16string& text, UINT codePage) {
    std::string out;
    bool used = false;
    // Characters the page lacks become "?", without the caller being told.
    if (!text.empty()) encode(codePage, text.data(), text.size(), nullptr, false, out, used);
    return out;
}

std::string Utf8FromUtf16(const std::u16string& text) {
    std::string out;
    encodeUtf8(text.data(), text.size(), false, out);
    return out;
}

std::u16string Utf16FromUtf8(const std::string& text) {
    std::u16string out;
    decodeUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false, out);
    return out;
}

// Windows code joins paths with '\\'; on Linux that is the separator '/'.
static std::string slashes(std::string s) {
    // Runs on UTF-8, where the byte 5C is always a real backslash and never part of a longer
    // character.
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string FileNameFromAnsi(LPCSTR name) {
    if (!name) return {};
    // The mark says the rest is already UTF-8, as AnsiFileNameFromWide writes it, so converting it
    // from the ANSI page would garble it.
    if (name[0] == kFileSystemNameMark) return slashes(name + 1);
    return slashes(Utf8FromUtf16(ToUtf16(name, CP_ACP)));
}

std::string FileNameFromWide(LPCWSTR name) {
    if (!name) return {};
    return slashes(Utf8FromUtf16(name));
}

std::string AnsiFileNameFromWide(LPCWSTR name) {
    if (!name || !*name) return {};
    // Keeps characters the ANSI page cannot hold: the name passes through narrow-string calls and
    // FileNameFromAnsi takes it back unchanged but for its slashes.
    return kFileSystemNameMark + Utf8FromUtf16(name);
}

}  // namespace orvo
