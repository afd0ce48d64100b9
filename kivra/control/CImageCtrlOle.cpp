// The control as an OLE object: in-place activation creates its child window
// under the site's window, the view object draws it into any device context.
#include <mutex>
#include <unordered_map>

#include "kivra/control/CImageCtrl.h"
#include "platform/com/comptr.h"
#include "platform/com/guard.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

constexpr char16_t kWindowClass[] = u"KivraImageCtrl";

std::unordered_map<HWND, CImageCtrl*>& Controls() {
    static std::unordered_map<HWND, CImageCtrl*> map;
    return map;
}

LRESULT ImageCtrlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& map = Controls();
    if (message == WM_NCCREATE || message == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (cs && cs->lpCreateParams) map[hwnd] = static_cast<CImageCtrl*>(cs->lpCreateParams);
    }
    auto it = map.find(hwnd);
    if (it == map.end()) return DefWindowProcW(hwnd, message, wParam, lParam);
    CImageCtrl* ctrl = it->second;
    // The host may destroy its window before the control: forget the handle.
    if (message == WM_NCDESTROY) map.erase(it);
    // Nothing thrown inside (out of memory at a client's huge zoom) reaches the
    // host's message loop; a paint that failed is not asked for again and again.
    try {
        return ctrl->WindowProc(hwnd, message, wParam, lParam);
    } catch (...) {
        if (message == WM_PAINT) ValidateRect(hwnd, nullptr);
        return 0;
    }
}

bool RegisterControlClass() {
    static const bool ok = [] {
        WNDCLASSW wc{};
        // The layout depends on the size: every size change repaints it all.
        // A paint covers all it is asked to (the background around the image
        // included), so it may go straight to the screen.
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PAINTSWHOLEUPDATE;
        wc.lpfnWndProc = ImageCtrlProc;
        wc.lpszClassName = kWindowClass;
        wc.hCursor = 0;
        return RegisterClassW(&wc) != 0;
    }();
    return ok;
}

}  // namespace

HRESULT CImageCtrl::CreateControlWindow(HWND parent, const RECT& pos) {
    if (hwnd_) {
        SetObjectRects(&pos, &pos);
        return S_OK;
    }
    if (!parent || !RegisterControlClass()) return E_FAIL;
    // Made with the frame its Appearance asks for: no frame change right after creation.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, ex = 0;
    AppearanceStyles(Appearance, style, ex);
    HWND w = CreateWindowExW(ex, kWindowClass, u"", style, pos.left, pos.top, pos.right - pos.left,
                             pos.bottom - pos.top, parent, 0, 0, this);
    if (!w) return E_FAIL;
    hwnd_ = w;
    UpdateLayout();
    UpdateScrollBars();
    return S_OK;
}

void CImageCtrl::DestroyControlWindow() {
    if (!hwnd_) return;
    HWND w = hwnd_;
    hwnd_ = 0;
    Controls().erase(w);
    DestroyWindow(w);
}

HRESULT CImageCtrl::Close(DWORD) { return InPlaceDeactivate(); }

HRESULT CImageCtrl::DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent, LPCRECT pos) {
    return orvo::com::Guard([&]() -> HRESULT {
        switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_UIACTIVATE:
        case OLEIVERB_INPLACEACTIVATE: {
            IOleClientSite* s = site ? site : site_.Get();
            orvo::com::ComPtr<IOleInPlaceSite> ip;
            RECT r = pos ? *pos : RECT{0, 0, 0, 0};
            if (s) s->QueryInterface(IID_IOleInPlaceSite, ip.PutVoid());
            if (ip) {
                if (ip->CanInPlaceActivate() != S_OK) return E_FAIL;
                ip->OnInPlaceActivate();
                if (!parent) ip->GetWindow(&parent);
                if (!pos) {
                    RECT clip;
                    ip->GetWindowContext(nullptr, nullptr, &r, &clip, nullptr);
                }
            }
            return CreateControlWindow(parent, r);
        }
        case OLEIVERB_HIDE:
            if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
            return S_OK;
        default: return E_NOTIMPL;
        }
    });
}

HRESULT CImageCtrl::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }

HRESULT CImageCtrl::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (!size) return E_POINTER;
    extent_ = *size;
    return S_OK;
}

HRESULT CImageCtrl::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
}

HRESULT CImageCtrl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) { return GetExtent(aspect, size); }

HRESULT CImageCtrl::Advise(IAdviseSink* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    adviseSink_ = sink;
    *cookie = 1;
    return S_OK;
}

HRESULT CImageCtrl::Unadvise(DWORD cookie) {
    if (cookie != 1 || !adviseSink_) return OLE_E_NOCONNECTION;
    adviseSink_.Reset();
    return S_OK;
}

HRESULT CImageCtrl::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) return E_POINTER;
    *status = 131473;  // activate when visible, inside out, set client site first, recompose on resize
    return S_OK;
}

HRESULT CImageCtrl::GetWindow(HWND* hwnd) {
    if (!hwnd) return E_POINTER;
    *hwnd = hwnd_;
    return hwnd_ ? S_OK : E_FAIL;
}

HRESULT CImageCtrl::InPlaceDeactivate() {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!hwnd_) return S_OK;
        DestroyControlWindow();
        orvo::com::ComPtr<IOleInPlaceSite> ip;
        if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, ip.PutVoid()))) ip->OnInPlaceDeactivate();
        return S_OK;
    });
}

HRESULT CImageCtrl::SetObjectRects(LPCRECT pos, LPCRECT) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!pos) return E_POINTER;
        if (hwnd_) MoveWindow(hwnd_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
        return S_OK;
    });
}

HRESULT CImageCtrl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw, const RECTL* bounds, const RECTL*,
                         ViewContinue, ULONG_PTR) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;  // DV_E_DVASPECT
        if (!draw || !bounds) return E_INVALIDARG;
        const RECT b{bounds->left, bounds->top, bounds->right, bounds->bottom};
        // Printing or rendering into a picture: no window, so the view maps into the bounds.
        if (!hwnd_) SetRenderBounds(&b);
        DrawSteps(draw, b);
        if (!hwnd_) SetRenderBounds(nullptr);
        return S_OK;
    });
}

HRESULT CImageCtrl::SetAdvise(DWORD, DWORD, IAdviseSink* sink) {
    viewSink_ = sink;
    return S_OK;
}

HRESULT CImageCtrl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = DVASPECT_CONTENT;
    if (flags) *flags = 0;
    if (sink) viewSink_.CopyTo(sink);
    return S_OK;
}

}  // namespace kivra
