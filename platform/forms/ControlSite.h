// The container side of ActiveX hosting: one site per control, giving it a
// client site, in-place activation under a parent window (the control makes
// its own child window there), ambient properties (the font), the view-change
// advise sink, and loading or saving its persisted properties.
#pragma once

#include "platform/com/oleidl.h"

namespace orvo::forms {

class ControlSite final : public IOleClientSite, public IOleInPlaceSite, public IAdviseSink, public IDispatch {
public:
    // A new site holding one reference (Release it after Close).
    static ControlSite* Create();

    // Sites the control: client site, then its persisted properties (from the
    // stream, else the bag, else new ones), then in-place activation under parent
    // at rect (client pixels of parent). Any step's failure is returned.
    HRESULT Site(IUnknown* control, HWND parent, const RECT& rect, IStream* stream = nullptr,
                 IPropertyBag* bag = nullptr);
    // Deactivates and closes the control and lets go of it.
    void Close();
    // New position and size of the control's window in the parent.
    void Move(const RECT& rect);
    HWND ControlWindow();
    IUnknown* Control() const { return control_; }
    // The font the site gives as its ambient font (-703); null gives none.
    void SetAmbientFont(IDispatch* font);
    // How often the control told its advise sink that its view changed.
    int ViewChanges() const { return viewChanges_; }

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ---- IOleClientSite ----
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    // ---- IOleInPlaceSite ----
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                               LPRECT clip, OLEINPLACEFRAMEINFO* info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT pos) override;
    // ---- IAdviseSink ----
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override;
    void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
    void STDMETHODCALLTYPE OnSave() override {}
    void STDMETHODCALLTYPE OnClose() override {}
    // ---- IDispatch: ambient properties ----
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override;

private:
    ControlSite() = default;
    ~ControlSite();

    ULONG refs_ = 1;
    IUnknown* control_ = nullptr;
    HWND parent_ = 0;
    RECT rect_{0, 0, 0, 0};
    IDispatch* ambientFont_ = nullptr;
    int viewChanges_ = 0;
};

// A storage in memory holding named streams (no sub-storages), for the
// storage form of a control's persistence.
HRESULT CreateMemoryStorage(IStorage** storage);

// A property bag in memory (names compared exactly), for saving and loading controls.
HRESULT CreateMemoryPropertyBag(IPropertyBag** bag);

}  // namespace orvo::forms
