// What the display-member tests share: a paint of the control into a 32-bit
// bitmap read back as RGB values, small DICOM files written by pydicom, and
// grey images read and written through ImageMagick.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/olefont.h"
#include "imagectrl_support.h"

namespace imagectrl_test {

inline bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// ImageMagick itself (a stand-in may come first on the path).
inline const char* kMagick = "/usr/bin/convert";

// One WM_PAINT of the sited control into a w x h 32-bit bitmap.
class Shot {
public:
    Shot(Control& c, int w, int h) : w(w), h(h) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        mem_ = CreateCompatibleDC(0);
        bitmap_ = CreateDIBSection(mem_, &bi, DIB_RGB_COLORS, &bits_, 0, 0);
        old_ = SelectObject(mem_, bitmap_);
        std::memset(bits_, 0x55, size_t(w) * size_t(h) * 4);
        SendMessageW(c.hwnd, WM_PAINT, WPARAM(mem_), 0);
        GdiFlush();
    }
    ~Shot() {
        SelectObject(mem_, old_);
        DeleteObject(bitmap_);
        DeleteDC(mem_);
    }
    // RGB with red in the low byte; y from the top.
    DWORD Rgb(int x, int y) const {
        const BYTE* px = static_cast<const BYTE*>(bits_) + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        return DWORD(px[2]) | DWORD(px[1]) << 8 | DWORD(px[0]) << 16;
    }
    int w, h;

private:
    HDC mem_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ old_ = 0;
    void* bits_ = nullptr;
};

// A 16-bit grey DICOM image of w x h stored words (row by row from the top).
inline bool WriteDicom16(const std::string& path, int w, int h, const std::vector<uint16_t>& words, int bitsStored,
                         bool isSigned, const std::string& extra = "") {
    std::ostringstream hex;
    for (uint16_t v : words)
        hex << char('a' + (v >> 12)) << char('a' + ((v >> 8) & 15)) << char('a' + ((v >> 4) & 15))
            << char('a' + (v & 15));
    const std::string script = std::string(R"(
import sys, pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid
path, w, h, bits, signed, hx = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
data = bytearray()
for i in range(0, len(hx), 4):
    v = 0
    for c in hx[i:i+4]: v = v * 16 + (ord(c) - 97)
    data += bytes([v & 255, v >> 8])
meta = FileMetaDataset()
meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
meta.MediaStorageSOPInstanceUID = generate_uid()
meta.TransferSyntaxUID = ExplicitVRLittleEndian
ds = Dataset()
ds.file_meta = meta
ds.SOPClassUID = meta.MediaStorageSOPClassUID
ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
ds.Modality = 'OT'
ds.Rows, ds.Columns = h, w
ds.SamplesPerPixel = 1
ds.PhotometricInterpretation = 'MONOCHROME2'
ds.BitsAllocated, ds.BitsStored, ds.HighBit = 16, bits, bits - 1
ds.PixelRepresentation = signed
)") + extra + R"(
ds.PixelData = bytes(data)
ds.is_little_endian, ds.is_implicit_VR = True, False
ds.save_as(path, write_like_original=False)
)";
    const std::string py = path + ".py";
    std::ofstream(py) << script;
    const std::string cmd = "/usr/bin/python3 '" + py + "' '" + path + "' " + std::to_string(w) + " " +
                            std::to_string(h) + " " + std::to_string(bitsStored) + " " + (isSigned ? "1" : "0") + " " +
                            hex.str() + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The grey levels of an image file through ImageMagick (row by row from the top).
inline std::vector<int> MagickGrey(const std::string& file, int* w, int* h) {
    std::vector<int> out;
    FILE* p = popen((std::string(kMagick) + " '" + file + "' -depth 8 -compress none pgm:- 2>/dev/null").c_str(), "r");
    if (!p) return out;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
    std::istringstream s(text);
    std::string magic;
    int maxv = 0;
    s >> magic >> *w >> *h >> maxv;
    for (int v; s >> v;) out.push_back(v);
    return out;
}

// An array of 32-bit integers as a VARIANT holding a SAFEARRAY (caller clears).
inline VARIANT IntArray(const std::vector<LONG>& values) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAYBOUND b{ULONG(values.size()), 0};
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreate(VT_I4, 1, &b);
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    if (!values.empty()) std::memcpy(data, values.data(), values.size() * sizeof(LONG));
    SafeArrayUnaccessData(v.parray);
    return v;
}

// The elements of a VT_ARRAY | VT_I4 (or VT_VARIANT) result.
inline std::vector<LONG> Ints(const VARIANT& v) {
    std::vector<LONG> out;
    if (!(v.vt & VT_ARRAY) || !v.parray) return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    for (LONG i = 0; i <= hi - lo; ++i) {
        if ((v.vt & VT_TYPEMASK) == VT_I4) out.push_back(static_cast<LONG*>(data)[i]);
        else {
            VARIANT d;
            VariantInit(&d);
            VariantChangeType(&d, &static_cast<VARIANT*>(data)[i], 0, VT_I4);
            out.push_back(d.lVal);
        }
    }
    SafeArrayUnaccessData(v.parray);
    return out;
}

// A font object of a face and pixel height, as a host makes one (caller releases).
inline IFontDisp* MakeFont(const char16_t* face, int pixels, SHORT weight = FW_NORMAL) {
    FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(face), {}, weight, ANSI_CHARSET, FALSE, FALSE, FALSE};
    d.cySize.int64 = LONGLONG(pixels) * 72 * 10000 / 96;  // points x 10000 at 96 dpi
    IFontDisp* f = nullptr;
    OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void**>(&f));
    return f;
}

// A method's own result code through IDispatch: a failed member arrives as
// DISP_E_EXCEPTION carrying its code.
inline HRESULT MethodCode(Control& c, const char16_t* name, std::vector<VARIANT> args) {
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPPARAMS params{rev.data(), nullptr, UINT(rev.size()), 0};
    EXCEPINFO ex{};
    HRESULT hr = c.disp->Invoke(c.Id(name), IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &ex, nullptr);
    if (hr == DISP_E_EXCEPTION) hr = ex.scode;
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrHelpFile);
    return hr;
}

inline VARIANT Str(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}

}  // namespace imagectrl_test
