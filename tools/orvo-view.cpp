// orvo-view: a small viewer of the imaging control. Each file given opens in
// a window of its own holding a VImage control created through COM by its
// ProgID, with the pan tool active: the wheel zooms, the left button pans, the
// right button sets the grey-level window and the middle button zooms. Runs
// until every window is closed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/dispatch_client.h"
#include "platform/com/olefont.h"
#include "platform/forms/ControlSite.h"
#include "platform/win32/windows.h"

namespace {

// Members of IImageCtrl by name.
constexpr const char16_t* kActiveTool = u"ActiveTool";
constexpr const char16_t* kLoad = u"Load";
constexpr LONG kPanTool = 1;

const char16_t kHostClass[] = u"OrvoViewHost";
int g_windows = 0;

VARIANT Long(LONG l) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = l;
    return v;
}

void Put(IDispatch* d, const char16_t* id, VARIANT v) {
    orvo::com::InvokeByName(d, id, DISPATCH_PROPERTYPUT, {&v, 1}, nullptr);
}

// One window with its site and control.
struct Viewer {
    HWND hwnd = 0;
    orvo::forms::ControlSite* site = nullptr;
    IDispatch* ctrl = nullptr;
};

std::vector<Viewer*> g_viewers;

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    for (Viewer* v : g_viewers) {
        if (v->hwnd != hwnd) continue;
        if (message == WM_SIZE && v->site) v->site->Move(RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
        if (message == WM_DESTROY) {
            if (v->site) v->site->Close(), v->site->Release(), v->site = nullptr;
            if (v->ctrl) v->ctrl->Release(), v->ctrl = nullptr;
            if (--g_windows == 0) PostQuitMessage(0);
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Open(const std::string& file, REFCLSID clsid) {
    auto* v = new Viewer;
    std::u16string title = orvo::ToUtf16(file, CP_UTF8);
    v->hwnd = CreateWindowExW(0, kHostClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, 640, 640, 0, 0, 0, nullptr);
    if (!v->hwnd) return false;
    g_viewers.push_back(v);
    ++g_windows;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&v->ctrl)))) {
        std::fprintf(stderr, "orvo-view: the imaging control is not registered (run orvo-regsvr on libkivra.so)\n");
        DestroyWindow(v->hwnd);
        return false;
    }
    RECT client{};
    GetClientRect(v->hwnd, &client);
    v->site = orvo::forms::ControlSite::Create();
    FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Tahoma"), CY{80000}, 400, 0, FALSE, FALSE, FALSE};
    IDispatch* font = nullptr;
    if (SUCCEEDED(OleCreateFontIndirect(&fd, IID_IDispatch, reinterpret_cast<void**>(&font)))) {
        v->site->SetAmbientFont(font);
        font->Release();
    }
    v->site->Site(v->ctrl, v->hwnd, client);
    Put(v->ctrl, kActiveTool, Long(kPanTool));
    // The control's text for file names is the ANSI code page; pass the name as it is on disk.
    std::u16string wide = orvo::ToUtf16(file, CP_UTF8);
    BSTR name = SysAllocString(wide.c_str());
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = name;
    EXCEPINFO ex{};
    HRESULT hr = orvo::com::InvokeByName(v->ctrl, kLoad, DISPATCH_METHOD, {&arg, 1}, nullptr, &ex);
    SysFreeString(name);
    if (FAILED(hr)) {
        std::string why = ex.bstrDescription ? orvo::Utf8FromUtf16(ex.bstrDescription) : "error";
        std::fprintf(stderr, "orvo-view: %s: %s\n", file.c_str(), why.c_str());
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrDescription);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty()) files.push_back("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm");
    CoInitialize(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = kHostClass;
    wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    RegisterClassW(&wc);
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"Kivra.ImageCtrl", &clsid))) {
        std::fprintf(stderr, "orvo-view: Kivra.ImageCtrl is not registered (run orvo-regsvr on libkivra.so)\n");
        return 1;
    }
    for (const std::string& f : files) Open(f, clsid);
    if (g_windows == 0) return 1;
    MSG msg;
    while (GetMessageW(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    for (Viewer* v : g_viewers) delete v;
    CoUninitialize();
    return 0;
}
