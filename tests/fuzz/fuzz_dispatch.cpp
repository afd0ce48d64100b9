// What any automation client may do to the imaging and localizer libraries'
// objects: the input is a run of calls through IDispatch::Invoke on one
// control, multi-frame file, video file, CRC object and localizer calculator
// each, every call a member of the object's own table with arguments of any
// type, count and value (the declared type or another, by value or by
// reference, arrays of any element type, missing, huge, negative). Strings
// are names from a small set (images made at start, names inside a scratch
// folder that is the working folder) or short plain words, so no call reaches
// a file outside it. Nothing may crash, and every call must come back. Half
// the inputs site the control in a window first, whose window then also gets
// mouse, key and window messages between the calls; the control is painted
// and drawn at the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/CImageMF.h"
#include "kivra/control/CVAviFile.h"
#include "kivra/control/CVCrc.h"
#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/com/oleauto.h"
#include "platform/forms/ControlSite.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/windows.h"
#include "velkor/ScoutCalc.h"

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool More() const { return p_ < end_; }
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return v;
    }
    // Mostly small numbers, where sizes, indexes and enumerations live; sometimes any.
    int32_t Number() {
        const uint8_t kind = Byte();
        if (kind < 160) return int32_t(kind) - 8;
        if (kind < 230) return int32_t(Byte()) * 4 - 16;
        return int32_t(U32());
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

struct Scratch {
    std::filesystem::path dir;
    std::vector<std::u16string> names;
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The scratch folder becomes the working folder: relative names stay in it.
const Scratch& Prepare() {
    static Scratch out;
    if (!out.dir.empty()) return out;
    {
        const char* tmp = std::getenv("TMPDIR");
        out.dir =
            std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("orvo-fuzz-dispatch-" + std::to_string(getpid()));
        std::filesystem::create_directories(out.dir);
        std::filesystem::current_path(out.dir);
        // Images to load, made by the control itself.
        orvo::com::ComPtr<IImageCtrl> c;
        if (SUCCEEDED(kivra::CImageCtrl::CreateInstance(IID_IImageCtrl, c.PutVoid()))) {
            for (const auto& [w, h, bits, name] : {std::tuple{64, 48, 8, "a.bmp"}, std::tuple{40, 30, 24, "b.dcm"},
                                                   std::tuple{33, 17, 16, "c.dcm"}, std::tuple{20, 20, 24, "d.jpg"}}) {
                if (FAILED(c->NewImage(w, h, bits))) continue;
                const orvo::com::Bstr path((out.dir / name).u16string());
                c->Save(path.Get(), VARIANT_TRUE, VARIANT_FALSE);
            }
        }
        for (const char* n : {"a.bmp", "b.dcm", "c.dcm", "d.jpg", "out.bmp", "out.dcm", "out.avi", "out.jpg", "out.tif",
                              "out.png", "missing.dcm", ""})
            out.names.push_back(U16(n));
        out.names.push_back((out.dir / "b.dcm").u16string());
    }
    return out;
}

// Owns the values of one call's arguments and what by-reference ones point to.
class Args {
public:
    ~Args() {
        for (VARIANT& v : values_) VariantClear(&v);
        for (VARIANT& v : referred_) VariantClear(&v);
    }
    void Add(const orvo::com::DispParam& declared, Input& in, const Scratch& s) {
        VARIANT v;
        VariantInit(&v);
        const uint8_t choice = in.Byte();
        VARTYPE vt = VARTYPE(declared.vt & ~VT_BYREF);
        switch (choice % 12) {
        case 0: vt = VT_I2; break;
        case 1: vt = VT_I4; break;
        case 2: vt = VT_R8; break;
        case 3: vt = VT_BSTR; break;
        case 4: vt = VT_BOOL; break;
        case 5: vt = VT_EMPTY; break;
        case 6: vt = VT_ERROR; break;  // missing
        case 7: vt = VT_ARRAY | VT_UI1; break;
        case 8: {
            static const VARTYPE kElements[] = {VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR, VT_VARIANT};
            vt = VARTYPE(VT_ARRAY | kElements[in.Byte() % 7]);
            break;
        }
        default: break;  // as declared
        }
        if (vt == VT_VARIANT || vt == VT_DISPATCH || vt == VT_UNKNOWN) vt = VT_I4;
        Fill(v, vt, in, s);
        const bool byRef = (declared.vt & VT_BYREF) ? choice < 200 : choice >= 250;
        if (byRef && vt != VT_EMPTY && vt != VT_ERROR) {
            referred_.push_back(v);
            VARIANT& target = referred_.back();
            VARIANT r;
            VariantInit(&r);
            r.vt = VARTYPE(vt | VT_BYREF);
            switch (vt & VT_ARRAY ? VARTYPE(VT_ARRAY) : vt) {
            case VT_ARRAY: r.pparray = &target.parray; break;
            case VT_I2: r.piVal = &target.iVal; break;
            case VT_I4: r.plVal = &target.lVal; break;
            case VT_R4: r.pfltVal = &target.fltVal; break;
            case VT_R8: r.pdblVal = &target.dblVal; break;
            case VT_BSTR: r.pbstrVal = &target.bstrVal; break;
            case VT_BOOL: r.pboolVal = &target.boolVal; break;
            case VT_UI1: r.pbVal = &target.bVal; break;
            default:
                r.vt = VT_VARIANT | VT_BYREF;
                r.pvarVal = &target;
                break;
            }
            v = r;
        }
        values_.push_back(v);
    }
    // Invoke takes them last first.
    std::vector<VARIANT> Reversed() const { return {values_.rbegin(), values_.rend()}; }
    size_t Count() const { return values_.size(); }
    // The long a by-reference argument k holds now (0 when it is not one).
    LONG Held(size_t k) const {
        if (k >= values_.size()) return 0;
        const VARIANT& v = values_[k];
        if (v.vt == (VT_I4 | VT_BYREF)) return *v.plVal;
        if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal->vt == VT_I4) return v.pvarVal->lVal;
        return 0;
    }

private:
    static void Fill(VARIANT& v, VARTYPE vt, Input& in, const Scratch& s) {
        v.vt = vt;
        switch (vt) {
        case VT_I2: v.iVal = int16_t(in.Number()); break;
        case VT_I4: v.lVal = in.Number(); break;
        case VT_R4: v.fltVal = float(in.Number()) / float(1 + in.Byte() % 8); break;
        case VT_R8: v.dblVal = double(in.Number()) / double(1 + in.Byte() % 8); break;
        case VT_BOOL: v.boolVal = (in.Byte() & 1) ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_UI1: v.bVal = in.Byte(); break;
        case VT_ERROR: v.scode = DISP_E_PARAMNOTFOUND; break;
        case VT_BSTR: {
            const uint8_t k = in.Byte();
            std::u16string text;
            if (k < 200) {
                text = s.names[k % s.names.size()];
            } else {
                // A short word: letters, digits and marks a format string or a tag may hold; no path.
                static const char kChars[] = "abcXYZ019 .,;:-_%()[]\\";
                for (int n = in.Byte() % 12; n > 0; --n) text += char16_t(kChars[in.Byte() % (sizeof(kChars) - 1)]);
            }
            v.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
            break;
        }
        default:
            if (vt & VT_ARRAY) {
                // A vector of any element type, each element made as a value of that type.
                const VARTYPE element = VARTYPE(vt & ~VT_ARRAY);
                const ULONG n = element == VT_UI1 ? in.Byte() : in.Byte() % 8;
                SAFEARRAY* a = SafeArrayCreateVector(element, 0, n);
                void* p = nullptr;
                if (a && SUCCEEDED(SafeArrayAccessData(a, &p))) {
                    for (ULONG i = 0; i < n; ++i) {
                        VARIANT e;
                        VariantInit(&e);
                        Fill(e,
                             element != VT_VARIANT ? element
                             : (in.Byte() & 1)     ? VARTYPE(VT_BSTR)
                                                   : VARTYPE(VT_I4),
                             in, s);
                        switch (element) {
                        case VT_UI1: static_cast<uint8_t*>(p)[i] = e.bVal; break;
                        case VT_I2: static_cast<int16_t*>(p)[i] = e.iVal; break;
                        case VT_I4: static_cast<int32_t*>(p)[i] = e.lVal; break;
                        case VT_R4: static_cast<float*>(p)[i] = e.fltVal; break;
                        case VT_R8: static_cast<double*>(p)[i] = e.dblVal; break;
                        case VT_BSTR: static_cast<BSTR*>(p)[i] = e.bstrVal, e.vt = VT_EMPTY; break;
                        case VT_VARIANT: static_cast<VARIANT*>(p)[i] = e, e.vt = VT_EMPTY; break;
                        default: break;
                        }
                        VariantClear(&e);
                    }
                    SafeArrayUnaccessData(a);
                }
                v.parray = a;
                if (!a) v.vt = VT_EMPTY;
                break;
            }
            v.vt = VT_EMPTY;
            break;
        }
    }

    std::vector<VARIANT> values_;
    std::deque<VARIANT> referred_;  // by-reference arguments point into it: addresses stay
};

void Call(IDispatch* object, const orvo::com::DispTable& table, Input& in, const Scratch& s) {
    if (table.members.empty()) return;
    const orvo::com::DispMember& m = table.members[((size_t(in.Byte()) << 8) | in.Byte()) % table.members.size()];
    Args args;
    const size_t declared = m.params.size();
    // Usually what is declared; sometimes fewer (optional ones left out) or one more.
    const uint8_t shape = in.Byte();
    const size_t count = shape < 200 ? declared : shape < 240 ? (declared ? declared - 1 : 0) : declared + 1;
    size_t i = 0;
    for (const orvo::com::DispParam& p : m.params) {
        if (i++ >= count) break;
        if (p.flags & PARAMFLAG_FRETVAL) continue;
        args.Add(p, in, s);
    }
    if (count > declared) args.Add(orvo::com::DispParam{"extra", VT_I4}, in, s);
    std::vector<VARIANT> rev = args.Reversed();
    const bool put = m.kind == DISPATCH_PROPERTYPUT || m.kind == DISPATCH_PROPERTYPUTREF;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{rev.data(), put ? &named : nullptr, UINT(rev.size()), put && !rev.empty() ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;
    static const bool trace = std::getenv("ORVO_FUZZ_TRACE") != nullptr;
    if (trace) {
        // Replaying a finding: what is called, with what.
        std::fprintf(stderr, "%s %s(", m.kind == DISPATCH_METHOD ? "call" : put ? "put" : "get", m.name);
        for (size_t k = 0; k < args.Count(); ++k) {
            VARIANT text;
            VariantInit(&text);
            const VARIANT& a = rev[args.Count() - 1 - k];
            if (SUCCEEDED(VariantChangeType(&text, &a, 0, VT_BSTR)) && text.bstrVal) {
                std::string u;
                for (const char16_t* c = text.bstrVal; *c; ++c) u += char(*c < 128 ? *c : '?');
                std::fprintf(stderr, "%s%s:%d", k ? ", " : "", u.c_str(), int(a.vt));
            } else {
                std::fprintf(stderr, "%s?:%d", k ? ", " : "", int(a.vt));
            }
            VariantClear(&text);
        }
        std::fprintf(stderr, ")\n");
    }
    const LONG before = args.Held(0);
    const HRESULT hr = object->Invoke(m.dispid, IID_NULL, 0, m.kind, &params, &result, &excep, &argErr);
    // A client frees what these hand it; kept, they fill the fuzzer's memory
    // within minutes. Only a handle the call wrote is the client's.
    if (SUCCEEDED(hr) && (std::strcmp(m.name, "GetDib") == 0 || std::strcmp(m.name, "GetPreviewDib") == 0) &&
        result.vt == VT_I4 && result.lVal != 0)
        GlobalFree(HGLOBAL(uintptr_t(uint32_t(result.lVal))));
    if (SUCCEEDED(hr) && std::strcmp(m.name, "Duplicate") == 0 && args.Held(0) != before && args.Held(0) != 0)
        DeleteObject(HGDIOBJ(uintptr_t(uint32_t(args.Held(0)))));
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    VariantClear(&result);
}

// A host window for the control when an input sites it: the calls then go
// through its layout, scroll bars and window paint as well.
HWND Host() {
    static HWND host = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"FuzzDispatchHost";
        RegisterClassW(&wc);
        return CreateWindowExW(0, u"FuzzDispatchHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 120, 90, 0, 0, 0, nullptr);
    }();
    return host;
}

// A site for one input's control, closed at the end of the input.
class Sited {
public:
    Sited(IDispatch* control, bool on) {
        if (!on || !Host()) return;
        site_ = orvo::forms::ControlSite::Create();
        if (FAILED(site_->Site(control, Host(), RECT{0, 0, 120, 90}))) Close();
    }
    ~Sited() { Close(); }
    Sited(const Sited&) = delete;
    Sited& operator=(const Sited&) = delete;
    HWND Window() const { return site_ ? site_->ControlWindow() : 0; }
    // The window paints what the calls left.
    void Paint() {
        if (!site_) return;
        if (HWND w = site_->ControlWindow()) {
            InvalidateRect(w, nullptr, FALSE);
            UpdateWindow(w);
        }
    }

private:
    void Close() {
        if (!site_) return;
        site_->Close();
        site_->Release();
        site_ = nullptr;
    }
    orvo::forms::ControlSite* site_ = nullptr;
};

// What the window system and the user send the sited control's window:
// mouse and keys in any order (with whatever tool a call made active), focus,
// capture, scroll bars, its menu's commands, timers and new sizes. Points lie
// mostly in and around the window, sometimes anywhere.
void Message(HWND w, Input& in) {
    auto point = [&]() -> LPARAM {
        const uint8_t kind = in.Byte();
        int x, y;
        if (kind < 200) x = int(in.Byte()) - 40, y = int(in.Byte()) - 40;
        else x = int16_t(in.U32()), y = int16_t(in.U32());
        return MAKELPARAM(WORD(x), WORD(y));
    };
    // Buttons and modifier keys held, with an X button's number in the high word.
    auto held = [&]() -> WPARAM {
        const uint8_t b = in.Byte();
        return WPARAM(b & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON)) |
               (WPARAM((b >> 5) & 3) << 16);
    };
    static constexpr UINT kMouse[] = {WM_MOUSEMOVE,     WM_MOUSEMOVE,     WM_MOUSEMOVE,    WM_LBUTTONDOWN,
                                      WM_LBUTTONUP,     WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,  WM_RBUTTONUP,
                                      WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,   WM_MBUTTONUP,    WM_MBUTTONDBLCLK,
                                      WM_XBUTTONDOWN,   WM_XBUTTONUP,     WM_XBUTTONDBLCLK};
    static constexpr WPARAM kKeys[] = {VK_LEFT,    VK_RIGHT, VK_UP,     VK_DOWN,     VK_PRIOR,  VK_NEXT,
                                       VK_HOME,    VK_END,   VK_ESCAPE, VK_RETURN,   VK_DELETE, VK_SHIFT,
                                       VK_CONTROL, VK_MENU,  VK_ADD,    VK_SUBTRACT, VK_SPACE,  VK_BACK,
                                       VK_TAB,     'A',      'Z',       '0',         VK_F1};
    const uint8_t kind = in.Byte() % 12;
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3: SendMessageW(w, kMouse[in.Byte() % std::size(kMouse)], held(), point()); break;
    case 4: {
        const uint8_t d = in.Byte();
        const int16_t delta = d < 128 ? int16_t(120 * (int(d % 7) - 3)) : int16_t(in.U32());
        SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(WORD(held()), WORD(delta)), point());
        break;
    }
    case 5: {
        const uint8_t k = in.Byte();
        const WPARAM key = k < 200 ? kKeys[k % std::size(kKeys)] : WPARAM(in.Byte());
        static constexpr UINT kKinds[] = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR};
        SendMessageW(w, kKinds[in.Byte() % std::size(kKinds)], key, 1);
        break;
    }
    case 6: {
        static constexpr UINT kFocus[] = {WM_SETFOCUS, WM_KILLFOCUS, WM_CAPTURECHANGED, WM_CANCELMODE};
        const UINT m = kFocus[in.Byte() % std::size(kFocus)];
        SendMessageW(w, m, 0, m == WM_CAPTURECHANGED ? LPARAM(in.Byte() & 1 ? w : 0) : 0);
        break;
    }
    case 7: SendMessageW(w, WM_SETCURSOR, WPARAM(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)); break;
    case 8: {
        const WORD code = WORD(in.Byte() % 9);
        SendMessageW(w, in.Byte() & 1 ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, WORD(in.Number())), 0);
        break;
    }
    case 9: {
        static constexpr WORD kIds[] = {103, 32769, 32770, 32771, 32772, 32773, 32774, 32775, 32776, 1};
        static constexpr WORD kCodes[] = {EN_KILLFOCUS, EN_UPDATE, EN_MAXTEXT, 0};
        const WORD id = kIds[in.Byte() % std::size(kIds)];
        SendMessageW(w, WM_COMMAND, MAKEWPARAM(id, kCodes[in.Byte() % std::size(kCodes)]), 1);
        break;
    }
    case 10: SendMessageW(w, WM_TIMER, WPARAM(in.Byte()), 0); break;
    default: {
        // A new size, from nothing to larger than the host (kept small: the
        // backing image of a huge window is not what is tested here).
        const int width = in.Byte() * 3, height = in.Byte() * 3;
        MoveWindow(w, int(in.Byte()) - 20, int(in.Byte()) - 20, width, height, TRUE);
        break;
    }
    }
}

// The control drawn as a view object, as a container prints or previews it:
// whatever the calls left (zoom, pan, objects, window) goes through the paint.
void Draw(IDispatch* control) {
    orvo::com::ComPtr<IViewObject> view;
    if (FAILED(control->QueryInterface(IID_IViewObject, view.PutVoid()))) return;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 96, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const OwnedDC dc(CreateCompatibleDC(0));
    const GdiObject bmp(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, 0, 0));
    const SelectedObject use(dc.Get(), bmp.Get());
    const RECTL bounds{0, 0, 96, 64};
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, dc.Get(), &bounds, nullptr, nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool gui = orvo::EnsureGuiApplication();
    (void)gui;
    const Scratch& scratch = Prepare();
    if (size > 4096) return 0;
    HRESULT(*const makers[])
    (REFIID, void**) = {&kivra::CImageCtrl::CreateInstance, &kivra::CImageMF::CreateInstance,
                        &kivra::CVAviFile::CreateInstance, &kivra::CVCrc::CreateInstance, &velkor::ScoutCalc::Create};
    constexpr int kObjects = 5;
    orvo::com::ComPtr<IDispatch> objects[kObjects];
    for (int k = 0; k < kObjects; ++k)
        if (FAILED(makers[k](IID_IDispatch, objects[k].PutVoid()))) std::abort();
    Input in(data, size);
    // An odd last byte sites the control in a window (read, not taken from the calls).
    Sited sited(objects[0].Get(), size > 0 && (data[size - 1] & 1) != 0);
    for (int calls = 0; calls < 64 && in.More(); ++calls) {
        // Mostly the control, whose surface is the largest; a sited one also gets window input.
        const uint8_t pick = in.Byte();
        if (pick >= 144 && pick < 176) {
            if (HWND w = sited.Window()) {
                Message(w, in);
                continue;
            }
        }
        const int k = pick < 176 ? 0 : 1 + pick % (kObjects - 1);
        orvo::com::ComPtr<ITypeInfo> info;
        if (FAILED(objects[k]->GetTypeInfo(0, 0, info.Put())) || !info) std::abort();
        if (const orvo::com::DispTable* table = info->DispatchTable()) Call(objects[k].Get(), *table, in, scratch);
    }
    // What the calls and the input posted (timers included) is delivered while the control lives.
    MSG m;
    for (int n = 0; n < 256 && PeekMessageW(&m, 0, 0, 0, PM_REMOVE) && m.message != WM_QUIT; ++n) DispatchMessageW(&m);
    sited.Paint();
    Draw(objects[0].Get());
    return 0;
}
