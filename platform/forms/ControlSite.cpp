// The container side of ActiveX hosting.
#include "platform/forms/ControlSite.h"

#include <map>
#include <new>
#include <string>

#include "platform/com/oleauto.h"
#include "platform/com/unknown_impl.h"
#include "platform/win32/winuser.h"

namespace orvo::forms {

// Gives null when memory runs out, since the allocation does not throw; otherwise the caller owns
// the one reference that refs_ starts with.
ControlSite* ControlSite::Create() { return new (std::nothrow) ControlSite(); }

// A control normally keeps a reference to its client site, so the count reaches zero only after
// Close has broken that cycle. The Close here covers a site whose control holds none.
ControlSite::~ControlSite() {
    Close();
    if (ambientFont_) ambientFont_->Release();
}

HRESULT ControlSite::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    // Four bases each carry their own IUnknown, so identity requests must always be answered
    // through the same one, here IOleClientSite.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
        *object = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(riid, IID_IAdviseSink)) *object = static_cast<IAdviseSink*>(this);
    else if (IsEqualIID(riid, IID_IDispatch)) *object = static_cast<IDispatch*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// The count is a plain integer, so references have to be taken and dropped on one thread.
ULONG ControlSite::AddRef() { return ++refs_; }

ULONG ControlSite::Release() {
    // The count is copied because refs_ is gone once the object deletes itself.
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
}

// Once the control is stored, a failing step returns its error but leaves it in control_; Close
// must run before the site can take another.
HRESULT ControlSite::Site(IUnknown* control, HWND parent, const RECT& rect, IStream* stream, IPropertyBag* bag) {
    if (!control) return E_POINTER;
    if (control_) return E_UNEXPECTED;
    IOleObject* ole = nullptr;
    // Asked before anything is stored, so an object without IOleObject leaves the site unchanged.
    HRESULT hr = control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole));
    if (FAILED(hr)) return hr;
    control_ = control;
    control_->AddRef();
    parent_ = parent;
    rect_ = rect;
    // The client site comes before loading, so the control can already ask Invoke for the ambient
    // font while it reads its properties.
    hr = ole->SetClientSite(this);
    if (SUCCEEDED(hr)) {
        // A stream wins when both are given, and with neither the control starts through InitNew.
        // A control lacking the matching persistence interface fails here; the other form is not
        // tried.
        if (bag && !stream) {
            IPersistPropertyBag* p = nullptr;
            hr = control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&p));
            if (SUCCEEDED(hr)) {
                hr = p->Load(bag, nullptr);
                p->Release();
            }
        } else {
            IPersistStreamInit* p = nullptr;
            hr = control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&p));
            if (SUCCEEDED(hr)) {
                hr = stream ? p->Load(stream) : p->InitNew();
                p->Release();
            }
        }
    }
    if (SUCCEEDED(hr)) {
        IViewObject* view = nullptr;
        // Optional: a control without IViewObject is still sited, but sends no OnViewChange
        // through this connection.
        if (SUCCEEDED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
            view->SetAdvise(DVASPECT_CONTENT, 0, this);
            view->Release();
        }
        // Pixels to HIMETRIC at 96 dpi.
        SIZEL extent{(rect.right - rect.left) * 2540 / 96, (rect.bottom - rect.top) * 2540 / 96};
        // Integer division truncates: 96 pixels give 2540, 100 pixels give 254000 / 96 = 2645. The
        // size is offered before activation and a refusal is ignored.
        ole->SetExtent(DVASPECT_CONTENT, &extent);
        // Without a parent the control is loaded but not activated, and the result is that of the
        // loading step.
        if (parent) hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent, &rect_);
    }
    ole->Release();
    return hr;
}

void ControlSite::Close() {
    if (!control_) return;
    IUnknown* control = control_;
    // Cleared first, so calls the control makes back into the site while closing find no control,
    // and a second Close does nothing. The local pointer carries the reference until the end.
    control_ = nullptr;
    IViewObject* view = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
        // Disconnects the advise sink, which also drops the reference held for that connection.
        view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
        view->Release();
    }
    IOleObject* ole = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)))) {
        ole->Close(OLECLOSE_NOSAVE);
        // Makes the control let go of the site; without it the two would keep each other alive.
        ole->SetClientSite(nullptr);
        ole->Release();
    }
    control->Release();
}

// The rectangle is remembered even with no control, as GetWindowContext reports it.
// OnPosRectChange also comes through here, so a control's own request and a call from the
// container act alike.
void ControlSite::Move(const RECT& rect) {
    rect_ = rect;
    if (!control_) return;
    IOleInPlaceObject* ip = nullptr;
    if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)))) {
        // Position and clip are the same rectangle, so the control is not clipped within its own
        // area.
        ip->SetObjectRects(&rect_, &rect_);
        ip->Release();
    }
}

// Gives 0 when nothing is sited or the control has no in-place object; the reference is asked for
// anew each time, not cached.
HWND ControlSite::ControlWindow() {
    HWND hwnd = 0;
    if (!control_) return 0;
    IOleInPlaceObject* ip = nullptr;
    if (SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip)))) {
        ip->GetWindow(&hwnd);
        ip->Release();
    }
    return hwnd;
}

void ControlSite::SetAmbientFont(IDispatch* font) {
    // The new font is referenced before the old one is released, so setting the same font again
    // cannot free it in between.
    if (font) font->AddRef();
    if (ambientFont_) ambientFont_->Release();
    ambientFont_ = font;
}

HRESULT ControlSite::GetWindow(HWND* hwnd) {
    if (!hwnd) return E_POINTER;
    *hwnd = parent_;
    return parent_ ? S_OK : E_FAIL;
}

HRESULT ControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                      OLEINPLACEFRAMEINFO*) {
    // Null pointers tell the control that there is no frame or document window to negotiate menus
    // and toolbars with.
    if (frame) *frame = nullptr;
    if (doc) *doc = nullptr;
    if (pos) *pos = rect_;
    if (clip) *clip = rect_;
    return S_OK;
}

HRESULT ControlSite::OnPosRectChange(LPCRECT pos) {
    if (pos) Move(*pos);
    return S_OK;
}

void ControlSite::OnViewChange(DWORD, LONG) {
    ++viewChanges_;
    // Only marks the whole window for repainting; a control without a window is just counted.
    if (HWND w = ControlWindow()) InvalidateRect(w, nullptr, TRUE);
}

HRESULT ControlSite::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT ControlSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    // The result is initialised, not cleared: it is taken as pure output, and anything it held is
    // not released.
    VariantInit(result);
    if (id == DISPID_AMBIENT_FONT && ambientFont_) {
        result->vt = VT_DISPATCH;
        result->pdispVal = ambientFont_;
        // The caller gets its own reference and releases it by clearing the variant.
        ambientFont_->AddRef();
        return S_OK;
    }
    // Also the answer when no font is set, on which a control falls back to its own default.
    return DISP_E_MEMBERNOTFOUND;
}

namespace {

// The map owns its variants: values go in and come out as copies, so callers clear their own.
class MemoryPropertyBag final : public orvo::com::RefCounted<MemoryPropertyBag, 1, IPropertyBag> {
public:
    ~MemoryPropertyBag() {
        for (auto& [_, v] : values_) VariantClear(&v);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return orvo::com::QuerySingle<IPropertyBag>(this, riid, IID_IPropertyBag, object);
    }
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        if (!name || !value) return E_POINTER;
        auto it = values_.find(name);
        // This is how a bag says that a property is absent, and a control then usually keeps its
        // default.
        if (it == values_.end()) return E_INVALIDARG;
        VARTYPE want = value->vt;
        // The type in value on entry is the type wanted; VT_EMPTY takes the stored one. A stored
        // VT_I4 of 5 read with VT_BSTR comes back as the string "5".
        if (want == VT_EMPTY) return VariantCopy(value, &it->second);
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantChangeType(&copy, &it->second, 0, want);
        if (FAILED(hr)) return hr;
        // Cleared only after the conversion worked, so a failure leaves the caller's value alone.
        // The assignment then hands over the contents of copy, which must not be cleared as well.
        VariantClear(value);
        *value = copy;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override {
        if (!name || !value) return E_POINTER;
        VARIANT copy;
        VariantInit(&copy);
        // Copied before the slot is touched, so a failed copy keeps the earlier value.
        HRESULT hr = VariantCopy(&copy, value);
        if (FAILED(hr)) return hr;
        VARIANT& slot = values_[name];
        // A new slot is zeroed, which is VT_EMPTY, so clearing it does nothing; an existing one
        // frees its old value.
        VariantClear(&slot);
        slot = copy;
        return S_OK;
    }

private:
    std::map<std::u16string, VARIANT> values_;
};

// The map holds one reference to each stream, given up on replacement, in DestroyElement or in the
// destructor. Callers only receive clones.
class MemoryStorage final : public orvo::com::RefCounted<MemoryStorage, 1, IStorage> {
public:
    ~MemoryStorage() {
        for (auto& [_, s] : streams_) s->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return orvo::com::QuerySingle<IStorage>(this, riid, IID_IStorage, object);
    }
    // Each open gives a clone positioned at the start; the bytes are shared.
    HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (!name || !stream) return E_POINTER;
        *stream = nullptr;
        auto it = streams_.find(name);
        if (it != streams_.end()) {
            // An existing stream is replaced only when STGM_CREATE asks for it.
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            it->second->Release();
            streams_.erase(it);
        }
        IStream* s = nullptr;
        // A zero handle makes the stream allocate its own memory, and TRUE frees that memory with
        // the last reference.
        HRESULT hr = CreateStreamOnHGlobal(0, TRUE, &s);
        if (FAILED(hr)) return hr;
        streams_[name] = s;
        return Open(s, stream);
    }
    HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void*, DWORD, DWORD, IStream** stream) override {
        if (!name || !stream) return E_POINTER;
        *stream = nullptr;
        auto it = streams_.find(name);
        return it == streams_.end() ? STG_E_FILENOTFOUND : Open(it->second, stream);
    }
    HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR, IStorage*, DWORD, SNB, DWORD, IStorage**) override {
        return STG_E_FILENOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    // Writes through a clone reach the shared bytes directly, so there is nothing to commit.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) override {
        // A null name is treated like one that is not found.
        auto it = name ? streams_.find(name) : streams_.end();
        if (it == streams_.end()) return STG_E_FILENOTFOUND;
        it->second->Release();
        streams_.erase(it);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR, const FILETIME*, const FILETIME*, const FILETIME*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override {
        clsid_ = clsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return E_POINTER;
        *stat = STATSTG{};
        stat->type = 1;  // STGTY_STORAGE
        stat->clsid = clsid_;
        return S_OK;
    }

private:
    static HRESULT Open(IStream* s, IStream** out) {
        // A clone has its own position but starts at the source's, hence the seek to the start.
        HRESULT hr = s->Clone(out);
        if (SUCCEEDED(hr)) {
            LARGE_INTEGER zero{0};
            (*out)->Seek(zero, STREAM_SEEK_SET, nullptr);
        }
        return hr;
    }

    CLSID clsid_{};
    std::map<std::u16string, IStream*> streams_;
};

}  // namespace

HRESULT CreateMemoryStorage(IStorage** storage) {
    if (!storage) return E_POINTER;
    *storage = new (std::nothrow) MemoryStorage();
    // The out pointer is null exactly when E_OUTOFMEMORY is returned.
    return *storage ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateMemoryPropertyBag(IPropertyBag** bag) {
    if (!bag) return E_POINTER;
    *bag = new (std::nothrow) MemoryPropertyBag();
    return *bag ? S_OK : E_OUTOFMEMORY;
}

}  // namespace orvo::forms
