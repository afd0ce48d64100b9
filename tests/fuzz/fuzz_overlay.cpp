// Overlay object records: the input loaded as an object set (16-bit records or
// the variant form, picked by the first byte) into an imaging control with an
// image, written back, the written set loaded into a second control and
// written again (the same number of objects and the same bytes must come
// back), and both controls drawn as view objects.
#include <cstdlib>
#include <cstring>
#include "kivra/control/CImageCtrl.h"
#include "platform/com/oleauto.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/windows.h"

namespace {

IDispatch* NewControl() {
    IDispatch* d = nullptr;
    if (FAILED(kivra::CImageCtrl::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&d)))) return nullptr;
    return d;
}

kivra::CImageCtrl* Ctrl(IDispatch* d) {
    IImageCtrl* i = nullptr;
    d->QueryInterface(IID_IImageCtrl, reinterpret_cast<void**>(&i));
    i->Release();
    return static_cast<kivra::CImageCtrl*>(i);
}

VARIANT Bytes(const uint8_t* data, size_t size) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
    void* p = nullptr;
    if (a && SUCCEEDED(SafeArrayAccessData(a, &p))) {
        if (size) std::memcpy(p, data, size);
        SafeArrayUnaccessData(a);
    }
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = a;
    return v;
}

bool SameBytes(const VARIANT& x, const VARIANT& y) {
    if (x.vt != y.vt) return false;
    if (x.vt != (VT_ARRAY | VT_UI1)) return true;
    void* px = nullptr;
    void* py = nullptr;
    const ULONG nx = x.parray->rgsabound[0].cElements, ny = y.parray->rgsabound[0].cElements;
    if (nx != ny || FAILED(SafeArrayAccessData(x.parray, &px))) return false;
    const bool same = SUCCEEDED(SafeArrayAccessData(y.parray, &py)) && std::memcmp(px, py, nx) == 0;
    if (py) SafeArrayUnaccessData(y.parray);
    SafeArrayUnaccessData(x.parray);
    return same;
}

void Draw(IDispatch* d) {
    IViewObject* view = nullptr;
    if (FAILED(d->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 96;
    info.bmiHeader.biHeight = 64;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, 0, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    const RECTL bounds{0, 0, 96, 64};
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, dc, &bounds, nullptr, nullptr, 0);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    view->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool gui = orvo::EnsureGuiApplication();
    (void)gui;
    if (size < 1 || size > (1u << 20)) return 0;
    const IoFormatConstants format = (data[0] & 1) ? plkVariant : plkPhVar16;
    IDispatch* a = NewControl();
    IDispatch* b = NewControl();
    if (!a || !b) std::abort();
    Ctrl(a)->NewImage(256, 256, 24);
    Ctrl(b)->NewImage(256, 256, 24);
    VARIANT in = Bytes(data + 1, size - 1);
    if (SUCCEEDED(Ctrl(a)->LoadObjects(format, in, 0, 0))) {
        VARIANT once;
        VariantInit(&once);
        if (SUCCEEDED(Ctrl(a)->SaveObjects(format, &once)) && once.vt == (VT_ARRAY | VT_UI1)) {
            if (FAILED(Ctrl(b)->LoadObjects(format, once, 0, 0))) std::abort();
            if (Ctrl(a)->GetObjectCount() != Ctrl(b)->GetObjectCount()) std::abort();
            // A saved set read and written again is the same to the byte.
            VARIANT twice;
            VariantInit(&twice);
            if (FAILED(Ctrl(b)->SaveObjects(format, &twice)) || !SameBytes(once, twice)) std::abort();
            VariantClear(&twice);
        }
        VariantClear(&once);
        Draw(a);
        Draw(b);
    }
    VariantClear(&in);
    a->Release();
    b->Release();
    return 0;
}
