// Helpers of the saving, exchange, attribute and VImageMF tests: strings in and
// out of VARIANTs, the oracles' command lines, and small images made in place.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/windows.h"
#include "imagectrl_support.h"

namespace exchange_test {

using namespace imagectrl_test;

inline VARIANT VarS(const std::string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(orvo::Utf16FromUtf8(s).c_str());
    return v;
}

inline VARIANT VarNullString() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = nullptr;
    return v;
}

// UTF-8 of a VARIANT result (BSTR), "<null>" for a null string, "<vt N>" otherwise.
inline std::string Text(const VARIANT& v) {
    if (v.vt != VT_BSTR) return "<vt " + std::to_string(v.vt) + ">";
    if (!v.bstrVal) return "<null>";
    return orvo::Utf8FromUtf16(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)));
}

// A property or method result as a VARIANT the caller clears.
inline VARIANT Result(Control& c, const char16_t* name, WORD kind, std::vector<VARIANT> args, HRESULT* hr = nullptr) {
    VARIANT r;
    VariantInit(&r);
    HRESULT h = c.Call(name, kind, args, &r);
    if (hr) *hr = h;
    return r;
}

inline std::string GetText(Control& c, const char16_t* name, std::vector<VARIANT> args) {
    VARIANT r = Result(c, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
    std::string s = Text(r);
    VariantClear(&r);
    return s;
}

// A numeric result of a property or method (with arguments), as a double.
inline double Num(Control& c, const char16_t* name, std::vector<VARIANT> args) {
    VARIANT r = Result(c, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
    VARIANT d;
    VariantInit(&d);
    VariantChangeType(&d, &r, 0, VT_R8);
    VariantClear(&r);
    return d.vt == VT_R8 ? d.dblVal : -1e300;
}

inline bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Whole standard output of a shell command.
inline std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// The value dcmdump prints between [] for one tag (UTF-8 with +U8), "" when absent.
inline std::string DumpString(const std::string& file, const char* tag, const char* options = "") {
    const std::string line = Shell(std::string("dcmdump ") + options + " +P " + tag + " '" + file + "' 2>/dev/null");
    const size_t a = line.find('['), b = line.find(']', a == std::string::npos ? 0 : a);
    if (a == std::string::npos || b == std::string::npos) return "";
    return line.substr(a + 1, b - a - 1);
}

inline bool Exists(const std::filesystem::path& p) { return std::filesystem::exists(p); }

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Pixel Data bytes of a native file, read by pydicom ("" when it cannot).
inline std::string PixelBytes(const std::string& file) {
    return Shell(
        "/usr/bin/python3 -c \"import sys,pydicom; sys.stdout.buffer.write(pydicom.dcmread(sys.argv[1]).PixelData)\" "
        "'" +
        file + "' 2>/dev/null");
}

// A gray 8-bit DIB section with a pattern that depends on seed.
inline HBITMAP GraySection(int w, int h, int seed) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = w;
    info.h.biHeight = h;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    for (int i = 0; i < 256; ++i) info.c[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, 0, 0);
    const int stride = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) static_cast<BYTE*>(bits)[y * stride + x] = BYTE((x * 3 + y * 5 + seed * 17) & 0xFF);
    return bm;
}

}  // namespace exchange_test
