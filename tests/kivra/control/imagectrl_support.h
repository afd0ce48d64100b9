// A VImage control reached through IDispatch as the program reaches it: by
// dispatch id (looked up once by name), optionally sited in an offscreen host
// window through the platform's control container, with an event sink that
// records every event of _IImageCtrlEvents.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "platform/com/dispatch_client.h"
#include "platform/forms/ControlSite.h"
#include "platform/win32/windows.h"
#include "platform/win32/winnls.h"
#include "support/TempDir.h"

namespace imagectrl_test {

// The trailing slash lets callers append a bare file name, as in kPydicom + "CT_small.dcm".
inline const std::string kPydicom = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

struct Event {
    DISPID id;
    // Values stand in declaration order, so args[0] is the event's first parameter.
    std::vector<double> args;  // each argument as a number (by-reference ones dereferenced)
};

// Records events; optionally clears a by-reference key code (KeyDown/KeyUp).
class EventSink final : public IDispatch {
public:
    // Answers to the event interface's own id as well as IDispatch, since a connection point asks
    // its sink for that interface during Advise.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** o) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID__IImageCtrlEvents)) {
            *o = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *o = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Only counts and never deletes: the sink is a member of Control, which ends its lifetime.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* c) override {
        *c = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        EXPECT_EQ(flags, DISPATCH_METHOD);
        Event e{id, {}};
        // IDispatch passes arguments last first, so walking down from cArgs restores declaration
        // order: with three arguments the indexes are 2, 1, 0. A null p gives no iterations.
        for (UINT i = p ? p->cArgs : 0; i-- > 0;) {
            VARIANT& v = p->rgvarg[i];
            switch (v.vt) {
            case VT_I2: e.args.push_back(v.iVal); break;
            case VT_I4: e.args.push_back(v.lVal); break;
            case VT_R4: e.args.push_back(v.fltVal); break;
            case VT_I2 | VT_BYREF:
                // The value is recorded before clearKey zeroes it, so the test still sees the key
                // that was sent while the sender gets 0 back.
                e.args.push_back(*v.piVal);
                if (clearKey) *v.piVal = 0;
                break;
            case VT_BOOL | VT_BYREF: e.args.push_back(*v.pboolVal); break;
            // A marker for any other type keeps the later arguments at their own positions.
            default: e.args.push_back(-12345); break;
            }
        }
        events.push_back(e);
        return S_OK;
    }
    std::vector<Event> Of(DISPID id) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.id == id) out.push_back(e);
        return out;
    }
    // Grows in order of arrival over the sink's whole life; a test that wants only the events of
    // one step has to clear it first.
    std::vector<Event> events;
    // Applies to every by-reference VT_I2 argument, whatever the event id.
    bool clearKey = false;
    ULONG refs = 0;
};

// Event ids of _IImageCtrlEvents.
enum : DISPID {
    kMouseDown = 1,
    kMouseMove = 2,
    kDblClick = 3,
    kMouseUp = 4,
    kPaint = 5,
    kMouseWheel = 6,
    kZoomChanged = 7,
    kPanChanged = 8,
    kKeyDown = 31,
    kKeyUp = 32
};

inline VARIANT Var(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
inline VARIANT VarF(float v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R4;
    x.fltVal = v;
    return x;
}
// The number is stored unchanged, so a test can pass 1 as well as VARIANT_TRUE, which is -1.
inline VARIANT VarB(SHORT v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    x.boolVal = v;
    return x;
}

// Holds one reference to the control and one to its connection point from construction to
// destruction. Without a size there is no host, site or window, and hwnd stays 0. Calls go through
// Call, which leaves the error details of the latest one in the last... fields.
class Control {
public:
    // With a size, the control is sited and in-place active in an offscreen host window of that size.
    explicit Control(int width = 0, int height = 0) {
        EXPECT_EQ(kivra::CImageCtrl::CreateInstance(IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
        IConnectionPointContainer* cpc = nullptr;
        disp->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
        cpc->FindConnectionPoint(DIID__IImageCtrlEvents, &point);
        cpc->Release();
        // Connected before siting, so events fired while the control is activated are recorded
        // too. The cookie is what Unadvise needs later.
        point->Advise(&sink, &cookie);
        if (width > 0) {
            // A window class name can be registered only once per process, so the static
            // initializer runs for the first sited control and later ones reuse the class.
            static bool registered = [] {
                WNDCLASSW wc{};
                wc.lpfnWndProc = DefWindowProcW;
                wc.lpszClassName = u"ImageCtrlTestHost";
                return RegisterClassW(&wc) != 0;
            }();
            (void)registered;
            host = CreateWindowExW(0, u"ImageCtrlTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0,
                                   0, nullptr);
            site = orvo::forms::ControlSite::Create();
            EXPECT_EQ(site->Site(disp, host, RECT{0, 0, width, height}), S_OK);
            hwnd = site->ControlWindow();
            EXPECT_NE(hwnd, HWND(0));
        }
    }
    ~Control() {
        // Disconnecting comes first, so teardown adds no events to the sink. The site is closed
        // before the last reference held here goes, and the host window outlives both.
        point->Unadvise(cookie);
        point->Release();
        if (site) {
            site->Close();
            site->Release();
        }
        disp->Release();
        if (host) DestroyWindow(host);
    }
    // Returns a borrowed pointer: the extra reference is dropped at once and disp keeps the object
    // alive, so callers must not release it or use it after this Control is gone. The downcast
    // holds because the constructor made the object through CImageCtrl.
    kivra::CImageCtrl* Object() {
        IImageCtrl* i = nullptr;
        disp->QueryInterface(IID_IImageCtrl, reinterpret_cast<void**>(&i));
        i->Release();
        return static_cast<kivra::CImageCtrl*>(i);
    }

    DISPID Id(const char16_t* name) {
        LPOLESTR n = const_cast<LPOLESTR>(name);
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, &n, 1, 0, &id), S_OK) << orvo::Utf8FromUtf16(name);
        return id;
    }
    // Invoke by dispid; args in declaration order. Error text goes to lastError.
    HRESULT Call(const char16_t* name, WORD kind, std::vector<VARIANT> args, VARIANT* result = nullptr) {
        // Reversed for IDispatch: {a, b, c} travels as c, b, a. The copies are shallow, so strings
        // and arrays inside the arguments still belong to the caller.
        std::vector<VARIANT> rev(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        const bool put = kind == DISPATCH_PROPERTYPUT;
        // A property put must name its new value DISPID_PROPERTYPUT. Named arguments come first in
        // the array, and the reversal puts the last of args, the value, there.
        DISPPARAMS params{rev.data(), put ? &named : nullptr, UINT(rev.size()), put ? 1u : 0u};
        EXCEPINFO ex{};
        lastError.clear();
        lastSource.clear();
        HRESULT hr = disp->Invoke(Id(name), IID_NULL, 0, kind, &params, result, &ex, nullptr);
        // A member failing with E_INVALIDARG may return DISP_E_EXCEPTION from Invoke; lastScode
        // then holds E_INVALIDARG, while the caller still gets DISP_E_EXCEPTION.
        lastScode = hr == DISP_E_EXCEPTION ? ex.scode : hr;  // the member's own result
        if (ex.bstrDescription) lastError = orvo::Utf8FromUtf16(ex.bstrDescription);
        if (ex.bstrSource) lastSource = orvo::Utf8FromUtf16(ex.bstrSource);
        // The caller of Invoke owns these strings; ex starts zeroed, and SysFreeString accepts
        // null for those left unset.
        SysFreeString(ex.bstrDescription);
        SysFreeString(ex.bstrSource);
        SysFreeString(ex.bstrHelpFile);
        return hr;
    }
    HRESULT Method(const char16_t* name, std::vector<VARIANT> args) { return Call(name, DISPATCH_METHOD, args); }
    HRESULT Put(const char16_t* name, VARIANT v) { return Call(name, DISPATCH_PROPERTYPUT, {v}); }
    double Get(const char16_t* name, std::vector<VARIANT> args = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(Call(name, DISPATCH_PROPERTYGET, args, &r), S_OK) << orvo::Utf8FromUtf16(name);
        // VARIANT_TRUE therefore reads as -1, not 1.
        if (r.vt == VT_BOOL) return r.boolVal;  // the stored 16-bit value as it is
        VARIANT d;
        VariantInit(&d);
        VariantChangeType(&d, &r, 0, VT_R8);
        VariantClear(&r);
        return d.dblVal;
    }
    HRESULT Load(const std::string& path) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(orvo::ToUtf16(path).c_str());
        HRESULT hr = Method(u"Load", {v});
        // Frees the string allocated above, whether or not the load succeeded.
        VariantClear(&v);
        return hr;
    }
    // Dispatches what is already queued for this thread's windows and returns without waiting for
    // more.
    void Pump() {
        MSG m;
        while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }

    IDispatch* disp = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    EventSink sink;
    HWND host = 0;
    HWND hwnd = 0;
    orvo::forms::ControlSite* site = nullptr;
    std::string lastError, lastSource;
    HRESULT lastScode = S_OK;
};

// A scratch folder for files made at test time, one per object.
class TempDir {
    // Must stay declared before path, which is initialized from it; members are built in
    // declaration order.
    orvo_test::TempDir scratch_{"imagectrl"};

public:
    std::filesystem::path path = scratch_.Path();
};

}  // namespace imagectrl_test
