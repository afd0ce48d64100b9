// The control object: identity, connection points, the tool-owner operations
// it implements, the stock properties and the font it takes from its site.
#include "kivra/control/CImageCtrl.h"

#include <cstring>

#include "kivra/KIVRALibEvents.h"
#include "kivra/control/KivraModule.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/ImageAhead.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CPositionHolder.h"
#include "kivra/overlay/CTopText.h"
#include "platform/com/comptr.h"
#include "platform/com/olectl.h"
#include "platform/com/olefont.h"
#include "platform/com/unknown_impl.h"
#include "platform/win32/windows.h"

namespace kivra {

using orvo::com::ComPtr;

// Receives the font's change notifications and passes them to the control.
class CFontNotifyImpl final : public orvo::com::RefCounted<CFontNotifyImpl, 1, IPropertyNotifySink> {
public:
    // The control is held as a plain pointer without a reference: the control owns this sink, and
    // a counted pointer back would keep both alive for good.
    explicit CFontNotifyImpl(CImageCtrl* ctrl) : ctrl_(ctrl) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return orvo::com::QuerySingle<IPropertyNotifySink>(this, riid, IID_IPropertyNotifySink, object);
    }
    // Which font property changed is ignored; the control reads the whole font again.
    HRESULT STDMETHODCALLTYPE OnChanged(DISPID) override {
        if (ctrl_) ctrl_->OnFontChanged();
        return S_OK;
    }
    // S_OK lets every edit of the font go ahead; S_FALSE would veto it.
    HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return S_OK; }
    // A font may hold its reference to the sink longer than the control lives. After this call a
    // late notification finds a null pointer and does nothing.
    void Detach() { ctrl_ = nullptr; }

    // Set only after a successful Advise, so a non-null point doubles as the sign that the sink is
    // connected.
    ComPtr<IConnectionPoint> point;  // where it is connected
    // Has a meaning only while point is set.
    DWORD cookie = 0;

private:
    CImageCtrl* ctrl_;
};

CImageCtrl::CImageCtrl() {
    fontSink.Attach(new CFontNotifyImpl(this));  // born with its one reference
    // Owned through a plain pointer and deleted in the destructor.
    topTextList = new CTopTextList(this);
    SetProbeType(plkToolEllipse);
}

CImageCtrl::~CImageCtrl() {
    ahead_.reset();  // a decode under way ends first
    delete image;
    // The pointers are cleared as well as deleted because GetImage() and GetFont() answer straight
    // from these members, and the teardown steps below still run on a live object.
    image = nullptr;
    delete fontHolder;
    fontHolder = nullptr;
    delete topTextList;
    topTextList = nullptr;
    cachedBitmap.Reset();
    spareOffscreen_.Reset();
    DropUnderlay();
    backgroundBrush_.Reset();
    picture.Reset();
    // Must come before the sink and Font are let go: it reads the connection and its cookie out of
    // fontSink.
    DisconnectFontSink();
    // Cuts the way back to the control for anyone who still holds a reference to the sink.
    fontSink->Detach();
    fontSink.Reset();
    measureLabels.clear();
    Font.Reset();
    DeleteAllObjects(-1);
    events_.UnadviseAll();
    propertyNotify_.UnadviseAll();
    // Destroying a window sends it messages at once, so this runs while the object's members still
    // exist.
    DestroyControlWindow();
}

// Each cast picks the base subobject whose vtable fits the interface asked for; a pointer to
// another base would call the wrong functions. IOleWindow, IViewObject and IPersist are answered
// by an interface derived from them, and since IPersist is a base of three persistence interfaces,
// one of them has to be named. What is not listed goes to ComObject.
HRESULT CImageCtrl::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    void* p = nullptr;
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) p = static_cast<IConnectionPointContainer*>(this);
    else if (IsEqualIID(riid, IID_IOleObject)) p = static_cast<IOleObject*>(this);
    else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
        p = static_cast<IOleInPlaceObject*>(this);
    else if (IsEqualIID(riid, IID_IOleControl)) p = static_cast<IOleControl*>(this);
    else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2))
        p = static_cast<IViewObject2*>(this);
    else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStreamInit))
        p = static_cast<IPersistStreamInit*>(this);
    else if (IsEqualIID(riid, IID_IPersistPropertyBag)) p = static_cast<IPersistPropertyBag*>(this);
    else if (IsEqualIID(riid, IID_IPersistStorage)) p = static_cast<IPersistStorage*>(this);
    else if (IsEqualIID(riid, IID_IImageReadAhead)) p = static_cast<IImageReadAhead*>(this);
    if (p) {
        *object = p;
        // COM rule: the pointer handed out carries a reference that the caller releases.
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(riid, object);
}

// Every interface base declares AddRef and Release; these overrides send them all to the one count
// in ComObject.
ULONG CImageCtrl::AddRef() { return ComObject::AddRef(); }
ULONG CImageCtrl::Release() { return ComObject::Release(); }

HRESULT CImageCtrl::EnumConnectionPoints(IEnumConnectionPoints** points) {
    // The two outgoing interfaces: the control's events and the property notifications.
    // FindConnectionPoint keeps the same list, and a new connection point has to go into both.
    orvo::com::ConnectionPoint* all[] = {&events_, &propertyNotify_};
    return orvo::com::EnumConnectionPoints(all, points);
}

HRESULT CImageCtrl::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    orvo::com::ConnectionPoint* all[] = {&events_, &propertyNotify_};
    return orvo::com::FindConnectionPoint(all, riid, point);
}

// ---- Tool-owner operations ----

void CImageCtrl::SetCacheOffscreen(bool on) {
    // The cached bitmap is dropped whether caching goes on or off, so nothing drawn before the
    // switch is used again.
    CToolOwner::SetCacheOffscreen(on);
    cachedBitmap.Reset();
}

void CImageCtrl::SetButtonTool(int index, int32_t toolId) {
    // Choosing a tool writes MousePointer back to 0, so a pointer set earlier does not outlast the
    // change of tool, and the cursor is brought up to date at once.
    CToolOwner::SetButtonTool(index, toolId);
    MousePointer = 0;
    SetCursorNow();
}

void CImageCtrl::Invalidate(bool updateNow) {
    // Does nothing without a window; ViewChange() is the one that also tells a container that
    // draws the control itself.
    if (!hwnd_) return;
    InvalidateRect(hwnd_, nullptr, TRUE);
    // UpdateWindow has the paint done before it returns instead of leaving it to the message
    // queue.
    if (updateNow) UpdateWindow(hwnd_);
}

// Without an image that has a handle the size reads 128 by 96, so callers never divide by or lay
// out a zero size on that account.
int32_t CImageCtrl::GetImageWidth() { return image && image->GetHandle() ? image->Width() : 128; }
int32_t CImageCtrl::GetImageHeight() { return image && image->GetHandle() ? image->Height() : 96; }

void CImageCtrl::FirePanChanged() {
    // The event carries the logical point that lies at the window's top left corner.
    POINT p{0, 0};
    DeviceToLogicalPoint(p);
    Fire(IImageCtrlEventsId::PanChanged, LONG(p.x), LONG(p.y));
}

void CImageCtrl::FireZoomChanged() { Fire(IImageCtrlEventsId::ZoomChanged, GetZoom()); }

// An OLE_COLOR can name a system colour instead of an RGB value; this resolves it to RGB. A colour
// that cannot be translated becomes black.
static COLORREF Rgb(OLE_COLOR c) {
    COLORREF out = 0;
    return SUCCEEDED(OleTranslateColor(c, 0, &out)) ? out : 0;
}

COLORREF CImageCtrl::GetForeColor() { return Rgb(ForeColor); }
COLORREF CImageCtrl::GetFillColor() { return Rgb(FillColor); }
COLORREF CImageCtrl::GetBackColor() { return Rgb(BackColor); }

void CImageCtrl::FireDeleteSelection() { Fire(IImageCtrlEventsId::DeleteSelection); }
void CImageCtrl::FireDeleteSelectionEnd() { Fire(IImageCtrlEventsId::DeleteSelectionEnd); }
void CImageCtrl::FireChangeSelection() { Fire(IImageCtrlEventsId::ChangeSelection); }
void CImageCtrl::FireMoveSelection() { Fire(IImageCtrlEventsId::MoveSelection); }
void CImageCtrl::FireScaleSelection() { Fire(IImageCtrlEventsId::ScaleSelection); }

void CImageCtrl::FireNewObject(int32_t id) {
    // Looks the object up first with no layer named, then in layer 1. The event goes out even if
    // neither has it, with 0 for the label id, as for an object without a label.
    CDrawObj* o = FindObject(id, nullptr);
    if (!o) o = FindObject(id, &GetLayer(1));
    CDrawObj* label = o ? o->GetLabel() : nullptr;
    Fire(IImageCtrlEventsId::NewObject, LONG(id), LONG(label ? label->GetId() : 0));
}

void CImageCtrl::FireChangeObject(int32_t id) { Fire(IImageCtrlEventsId::ChangeObject, LONG(id)); }
void CImageCtrl::FireDeleteObject(int32_t id) { Fire(IImageCtrlEventsId::DeleteObject, LONG(id)); }
void CImageCtrl::FireMoveObject(int32_t id) { Fire(IImageCtrlEventsId::MoveObject, LONG(id)); }
void CImageCtrl::FireScaleObject(int32_t id) { Fire(IImageCtrlEventsId::ScaleObject, LONG(id)); }
void CImageCtrl::FireContrastChanged(float width, float centre) {
    Fire(IImageCtrlEventsId::ContrastChanged, width, centre);
}
void CImageCtrl::FireVOIChanged() { Fire(IImageCtrlEventsId::VOIChanged); }
void CImageCtrl::FireProbeCreated(int32_t id) { Fire(IImageCtrlEventsId::ProbeCreated, LONG(id)); }

void CImageCtrl::FireObjectIsChanging(int32_t id) {
    // Unlike FireNewObject, an id found in neither layer sends no event.
    CDrawObj* o = FindObject(id, &GetLayer(0));
    if (!o) o = FindObject(id, &GetLayer(1));
    if (!o) return;
    RECT r{0, 0, 0, 0};
    // An object that is no CPositionHolder is reported with an all-zero rectangle.
    if (auto* pos = dynamic_cast<CPositionHolder*>(o)) pos->GetRect(r);
    Fire(IImageCtrlEventsId::ObjectIsChanging, LONG(id), LONG(r.left), LONG(r.top), LONG(r.right - r.left),
         LONG(r.bottom - r.top));
}

// Gives 0 without an image and the stored value itself when no rescale applies. With slope 1 and
// intercept -1024, a stored 1000 becomes -24.
float CImageCtrl::StoredToModality(int32_t stored) {
    if (!image) return 0.0f;
    if (image->ApplyRescale()) return float(stored) * image->RescaleSlope() + image->RescaleIntercept();
    return float(stored);
}

// Hands out the image's own header and bits, not copies, so they must not be used after the image
// changes or goes. Each out pointer may be null if the caller does not need it, and nothing is
// written when the result is false.
bool CImageCtrl::GetImagePixels(BITMAPINFOHEADER** header, void** bits, bool* isSigned, bool* isGray) {
    if (!image || !image->GetHandle()) return false;
    const BITMAPINFO* info = nullptr;
    const void* b = nullptr;
    HPALETTE pal = 0;
    if (!image->GetStoredDib(&info, &b, &pal) || !info) return false;
    if (header) *header = const_cast<BITMAPINFOHEADER*>(&info->bmiHeader);
    if (bits) *bits = const_cast<void*>(b);
    if (isSigned) *isSigned = image->IsSigned();
    if (isGray) *isGray = image->IsGray();
    return true;
}

void CImageCtrl::SetImageRoi(RECT& logical, bool notify) {
    // The cast selects the const overload; without it this function would call itself without end.
    SetImageRoi(static_cast<const RECT&>(logical), notify);
    if (image) logical = image->GetRoi();
}

void CImageCtrl::SetImageRoi(const RECT& logical, bool notify) {
    if (!image) return;
    // The comparison uses the region the image holds before and after, not the one requested, so a
    // request that leaves it where it was sends no event. RECT is four LONGs without padding,
    // which makes memcmp valid.
    RECT before = image->GetRoi();
    image->SetRoi(logical, false);
    RECT after = image->GetRoi();
    if (notify && !roiQuiet_ && std::memcmp(&before, &after, sizeof(RECT)) != 0)
        Fire(IImageCtrlEventsId::RoiChanged, LONG(after.left), LONG(after.top), LONG(after.right - after.left),
             LONG(after.bottom - after.top));
}

// ---- Stock properties ----

bool CImageCtrl::RequestEdit(DISPID id) {
    // Every sink is asked, even after one has refused. Only S_FALSE counts as a refusal: an error
    // code does not block the edit, and with no sinks it is allowed.
    bool allowed = true;
    propertyNotify_.ForEachSink<IPropertyNotifySink>([&](IPropertyNotifySink* s) {
        if (s->OnRequestEdit(id) == S_FALSE) allowed = false;
    });
    return allowed;
}

void CImageCtrl::Changed(DISPID id, bool repaint) {
    // Runs after the new value is stored, so a sink that reads the property back from OnChanged
    // gets the new value.
    needsSave_ = true;
    propertyNotify_.ForEachSink<IPropertyNotifySink>([&](IPropertyNotifySink* s) { s->OnChanged(id); });
    if (repaint) ViewChange();
}

void CImageCtrl::ViewChange() {
    // With a window the repaint is enough. Without one, the sink given to the view object comes
    // before the one given to the OLE object, and only one of them is told. The index -1 stands
    // for the whole view.
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
    else if (viewSink_) viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
    else if (adviseSink_) adviseSink_->OnViewChange(DVASPECT_CONTENT, -1);
}

// Shared by the plain getters: a null out pointer gives E_POINTER.
template <class T>
static HRESULT Out(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

HRESULT CImageCtrl::get_BackColor(OLE_COLOR* v) { return Out(v, BackColor); }
HRESULT CImageCtrl::put_BackColor(OLE_COLOR v) {
    return StockPut(DISPID_BACKCOLOR, [&] { BackColor = v; });
}
HRESULT CImageCtrl::get_FillColor(OLE_COLOR* v) { return Out(v, FillColor); }
HRESULT CImageCtrl::get_ForeColor(OLE_COLOR* v) { return Out(v, ForeColor); }

// Pen or brush colour of the selected objects, before the stock put (a
// refused edit still recolours them).
HRESULT CImageCtrl::put_ForeColor(OLE_COLOR v) {
    // A hidden selection keeps its colour; then only the property changes.
    if (GetSelectionCount() > 0 && SelectionVisible) {
        for (CDrawObj* o : GetSelection()) static_cast<CPenHolder*>(o)->SetColor(Rgb(v));
        ViewChange();
        SetDirty(true);
    }
    // The colour of objects still to be made: the view shows nothing in it (the
    // selection's new colour repaints above), so nothing is repainted.
    if (!RequestEdit(DISPID_FORECOLOR)) return S_FALSE;
    // Follows the steps of StockPut by hand because StockPut always repaints.
    ForeColor = v;
    Changed(DISPID_FORECOLOR, false);
    return S_OK;
}

HRESULT CImageCtrl::put_FillColor(OLE_COLOR v) {
    // The selection takes the colour before the sinks are asked, so here too a refused edit leaves
    // it recoloured. The property itself goes through StockPut and repaints once more.
    if (GetSelectionCount() > 0 && SelectionVisible) {
        for (CDrawObj* o : GetSelection()) static_cast<CBrushHolder*>(o)->SetColor(Rgb(v));
        ViewChange();
        SetDirty(true);
    }
    return StockPut(DISPID_FILLCOLOR, [&] { FillColor = v; });
}

HRESULT CImageCtrl::get_TabStop(VARIANT_BOOL* v) { return Out(v, TabStop); }
HRESULT CImageCtrl::put_TabStop(VARIANT_BOOL v) {
    return StockPut(DISPID_TABSTOP, [&] { TabStop = v; });
}

HRESULT CImageCtrl::get_Font(IFontDisp** v) { return Font.CopyTo(v); }

HRESULT CImageCtrl::put_Font(IFontDisp* v) {
    if (!RequestEdit(DISPID_FONT)) return S_FALSE;
    // Takes a clone, so later changes to the caller's font do not reach the control; putref_Font
    // keeps the caller's object itself.
    SetFontFrom(v, true);
    Changed(DISPID_FONT);
    return S_OK;
}

HRESULT CImageCtrl::putref_Font(IFontDisp* v) {
    if (!RequestEdit(DISPID_FONT)) return S_FALSE;
    SetFontFrom(v, false);
    Changed(DISPID_FONT);
    return S_OK;
}

// Replaces Font and brings fontHolder in line with it. A null font, or one that cannot be cloned,
// leaves Font empty and fontHolder as it was.
void CImageCtrl::SetFontFrom(IFontDisp* v, bool clone) {
    Font.Reset();
    if (v) {
        if (clone) {
            ComPtr<IFont> f, copy;
            if (SUCCEEDED(v->QueryInterface(IID_IFont, f.PutVoid())) && SUCCEEDED(f->Clone(copy.Put())) && copy)
                copy->QueryInterface(IID_IFontDisp, Font.PutVoid());
        } else {
            Font = v;
        }
    }
    ComPtr<IFont> f;
    if (Font && SUCCEEDED(Font->QueryInterface(IID_IFont, f.PutVoid()))) {
        // The holder is updated in place, so a pointer obtained from GetFont() stays good across
        // the change.
        if (fontHolder) fontHolder->SetFromIFont(f.Get());
        else fontHolder = new CFontHolder(f.Get());
    }
}

void CImageCtrl::ConnectFontSink() {
    // Ends an earlier connection first, so the sink is connected to one font at most. A font
    // without connection points is simply left unconnected.
    DisconnectFontSink();
    ComPtr<IConnectionPointContainer> c;
    if (!Font || FAILED(Font->QueryInterface(IID_IConnectionPointContainer, c.PutVoid()))) return;
    ComPtr<IConnectionPoint> p;
    if (SUCCEEDED(c->FindConnectionPoint(IID_IPropertyNotifySink, p.Put())) && p &&
        SUCCEEDED(p->Advise(fontSink.Get(), &fontSink->cookie)))
        fontSink->point = std::move(p);
}

void CImageCtrl::DisconnectFontSink() {
    if (!fontSink || !fontSink->point) return;
    // The point is moved out before Unadvise, so a second call, even one made from inside
    // Unadvise, finds nothing to do.
    const ComPtr<IConnectionPoint> p = std::move(fontSink->point);
    p->Unadvise(fontSink->cookie);
}

// The Font object is still the same one, but its contents have changed, so the holder has to read
// it again.
void CImageCtrl::OnFontChanged() {
    ComPtr<IFont> f;
    if (Font && SUCCEEDED(Font->QueryInterface(IID_IFont, f.PutVoid()))) {
        if (fontHolder) fontHolder->SetFromIFont(f.Get());
        else fontHolder = new CFontHolder(f.Get());
    }
    ViewChange();
}

// Font at site time: a clone of the ambient font, else the built-in one.
HRESULT CImageCtrl::SetClientSite(IOleClientSite* site) {
    site_ = site;
    // A font that is already set is kept; a null site only lets go of the old one.
    if (!site || Font) return S_OK;
    ComPtr<IDispatch> ambient;
    if (SUCCEEDED(site->QueryInterface(IID_IDispatch, ambient.PutVoid()))) {
        VARIANT v;
        VariantInit(&v);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // The ambient font is read as a property through the site's IDispatch. Both accepted
        // variant types keep their pointer in the same union slot, so punkVal serves for either.
        if (SUCCEEDED(
                ambient->Invoke(DISPID_AMBIENT_FONT, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr)) &&
            (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && v.punkVal) {
            ComPtr<IFontDisp> fd;
            if (SUCCEEDED(v.punkVal->QueryInterface(IID_IFontDisp, fd.PutVoid()))) SetFontFrom(fd.Get(), true);
        }
        // Releases the font the site returned; the control keeps only its clone.
        VariantClear(&v);
    }
    if (!Font) {
        // CY counts in ten-thousandths, so 140000 is 14 points; weight 700 is bold, and the TRUE
        // that follows asks for italic.
        FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(u"times new roman"), CY{140000}, 700, 0, TRUE, FALSE, FALSE};
        ComPtr<IFontDisp> fd;
        if (SUCCEEDED(OleCreateFontIndirect(&d, IID_IFontDisp, fd.PutVoid()))) Font = std::move(fd);
    }
    if (Font) {
        // SetFontFrom may have made a holder a moment ago, while the built-in font has none yet;
        // building it anew covers both cases.
        delete fontHolder;
        fontHolder = nullptr;
        ComPtr<IFont> f;
        if (SUCCEEDED(Font->QueryInterface(IID_IFont, f.PutVoid()))) fontHolder = new CFontHolder(f.Get());
        ConnectFontSink();
    }
    return S_OK;
}

HRESULT CImageCtrl::GetClientSite(IOleClientSite** site) { return site_.CopyTo(site); }

}  // namespace kivra
