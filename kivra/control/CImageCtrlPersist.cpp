// Persisted properties: 31 entries in a fixed order, through a stream (version
// word, raw extent, tagged values) and a property bag. Each value is read
// through its property get and set through its property put.
#include <cstring>
#include <iterator>

#include "kivra/control/CImageCtrl.h"
#include "platform/com/comptr.h"
#include "platform/com/guard.h"
#include "platform/com/variant.h"
#include "platform/com/olefont.h"

namespace kivra {

namespace {

// Saves and restores the control's extent and a list of named properties through a stream, a
// property bag or a storage. The storage members only open a stream called Contents and pass it to
// the stream members. Values travel through GetProperty and PutProperty, which look the name up in
// the dispatch table and call Invoke, so the ordinary property accessors run. The stream
// identifies values by position and the bag by name. needsSave_ ties the paths together: IsDirty
// reports it, a load clears it, and a save clears it only on success and when asked.
constexpr DWORD kStreamVersion = 0x0300;

// The order is part of the stream format, since names are not stored there. Adding, removing or
// moving an entry makes Load give older streams' values to the wrong properties, or run out of
// data, unless the version is handled too. The bag is not affected by order.
const char16_t* const kPersisted[] = {
    u"Appearance",       u"BackColor",      u"FillColor",          u"ForeColor",        u"Font",
    u"TabStop",          u"ActiveTool",     u"MousePointer",       u"LineWidth",        u"ImageWidth",
    u"ImageHeight",      u"GridColor",      u"ShowGrid",           u"Stretch",          u"ScrollBars",
    u"Filled",           u"ThumbnailMode",  u"FontTransparency",   u"WandPrecision",    u"ProbeType",
    u"SelectionVisible", u"ProbeWidth",     u"ProbeHeight",        u"TopTextForeColor", u"TopTextBackColor",
    u"ShowTopText",      u"ObjectsVisible", u"ScoutLineForeColor", u"ScoutLinesVisible"};

HRESULT Read(IStream* s, void* p, ULONG n) {
    ULONG got = 0;
    HRESULT hr = s->Read(p, n, &got);
    // A stream may report success and still deliver fewer bytes at its end. If 4 are asked for and
    // 2 arrive, this gives E_FAIL instead of a half-filled value.
    return FAILED(hr) ? hr : got == n ? S_OK : E_FAIL;
}

HRESULT Write(IStream* s, const void* p, ULONG n) { return s->Write(p, n, nullptr); }

}  // namespace

// Property get or put by name through the control's own dispatch table.
static HRESULT GetProperty(IDispatch* self, const char16_t* name, VARIANT* out) {
    const orvo::com::DispMember* m = orvo::com::FindMember(kIImageCtrlTable, name, DISPATCH_PROPERTYGET);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return self->Invoke(m->dispid, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
}

static HRESULT PutProperty(IDispatch* self, const char16_t* name, VARIANT* value) {
    const orvo::com::DispMember* m = orvo::com::FindMember(kIImageCtrlTable, name, DISPATCH_PROPERTYPUT);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    // IDispatch requires the new value of a property put to be a named argument with this id. The
    // params only borrow the value, so the caller still clears it.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{value, &named, 1, 1};
    return self->Invoke(m->dispid, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

HRESULT CImageCtrl::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_VImage;
    return S_OK;
}

// S_FALSE is also a success code, so callers must compare with S_OK; SUCCEEDED() is true for both
// answers.
HRESULT CImageCtrl::IsDirty() { return needsSave_ ? S_OK : S_FALSE; }

HRESULT CImageCtrl::InitNew() { return S_OK; }

HRESULT CImageCtrl::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) return E_POINTER;
    // A fixed bound, not a computed size. The header takes 12 bytes and a plain value at most 6
    // with its tag, so object entries are what can vary in length. Check the bound when the list
    // grows.
    size->QuadPart = 4096;
    return S_OK;
}

HRESULT CImageCtrl::Save(IStream* s, BOOL clearDirty) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!s) return E_POINTER;
        IDispatch* self = static_cast<IImageCtrl*>(this);
        HRESULT hr = Write(s, &kStreamVersion, 4);
        if (SUCCEEDED(hr)) hr = Write(s, &extent_.cx, 4);
        if (SUCCEEDED(hr)) hr = Write(s, &extent_.cy, 4);
        for (const char16_t* name : kPersisted) {
            // Catches a failed write from the header or the previous round. Returning here also
            // leaves needsSave_ set, so the control still counts as unsaved.
            if (FAILED(hr)) return hr;
            orvo::com::Variant v;
            hr = GetProperty(self, name, v.Put());
            if (FAILED(hr)) return hr;
            const USHORT vt = v.vt;
            hr = Write(s, &vt, 2);
            if (SUCCEEDED(hr)) {
                switch (vt) {
                // Both types hold 16 bits in the same place of the VARIANT union, so iVal serves
                // for a VT_BOOL too.
                case VT_BOOL:
                case VT_I2: hr = Write(s, &v.iVal, 2); break;
                case VT_DISPATCH:
                case VT_UNKNOWN: {
                    orvo::com::ComPtr<IPersistStream> ps;
                    CLSID clsid = CLSID_NULL;
                    // A missing object, or one without IPersistStream, is stored as CLSID_NULL
                    // with no body. Load takes that id as the end of the entry.
                    if (v.punkVal && SUCCEEDED(v.punkVal->QueryInterface(IID_IPersistStream, ps.PutVoid())))
                        ps->GetClassID(&clsid);
                    hr = Write(s, &clsid, sizeof clsid);
                    // FALSE leaves the object's own dirty flag alone; only the control's flag is
                    // governed by clearDirty.
                    if (SUCCEEDED(hr) && ps) hr = ps->Save(s, FALSE);
                    break;
                }
                // Load accepts just VT_I4, VT_UI4 and VT_R4 at this size. A newly listed property
                // of another type needs its own case in both members, or the saved stream is
                // refused on reading.
                default: hr = Write(s, &v.lVal, 4); break;  // 32-bit integers, colours and floats
                }
            }
        }
        if (SUCCEEDED(hr) && clearDirty) needsSave_ = false;
        return hr;
    });
}

HRESULT CImageCtrl::Load(IStream* s) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!s) return E_POINTER;
        IDispatch* self = static_cast<IImageCtrl*>(this);
        DWORD version = 0;
        HRESULT hr = Read(s, &version, 4);
        if (FAILED(hr)) return hr;
        // Streams up to 0x0300 are read with this one layout, while 0x0301 is refused because its
        // layout is unknown here.
        if (version > kStreamVersion) return E_FAIL;
        SIZEL extent{};
        if (FAILED(hr = Read(s, &extent.cx, 4)) || FAILED(hr = Read(s, &extent.cy, 4))) return hr;
        // Every entry is read before any is applied: a broken stream changes nothing.
        struct Entries {
            VARIANT v[std::size(kPersisted)];
            Entries() {
                // The destructor clears the whole array on any way out, including a return
                // halfway, so entries not yet reached must already be valid empty variants.
                for (VARIANT& x : v) VariantInit(&x);
            }
            ~Entries() {
                for (VARIANT& x : v) VariantClear(&x);
            }
        } entries;
        for (size_t i = 0; i < std::size(kPersisted); ++i) {
            USHORT vt = 0;
            if (FAILED(hr = Read(s, &vt, 2))) return hr;
            VARIANT& v = entries.v[i];
            switch (vt) {
            case VT_BOOL:
            case VT_I2:
                v.vt = vt;
                hr = Read(s, &v.iVal, 2);
                break;
            case VT_I4:
            case VT_UI4:
            case VT_R4:
                v.vt = vt;
                hr = Read(s, &v.lVal, 4);
                break;
            case VT_DISPATCH:
            case VT_UNKNOWN: {
                CLSID clsid{};
                if (FAILED(hr = Read(s, &clsid, sizeof clsid))) break;
                // Set to VT_DISPATCH even for a stored VT_UNKNOWN, because the pointer obtained
                // below is an IDispatch and the check before PutProperty looks for this type.
                v.vt = VT_DISPATCH;
                if (IsEqualGUID(clsid, CLSID_NULL)) break;
                // Only the standard font is made from a stream: a stored class id
                // never chooses which code runs.
                if (!IsEqualGUID(clsid, CLSID_StdFont)) {
                    hr = E_FAIL;
                    break;
                }
                // These values only serve to get a font object created; ps->Load then fills it
                // from the stream.
                FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(u""), CY{0}, 400, 0, FALSE, FALSE, FALSE};
                orvo::com::ComPtr<IPersistStream> ps;
                hr = OleCreateFontIndirect(&d, IID_IPersistStream, ps.PutVoid());
                if (SUCCEEDED(hr)) {
                    hr = ps->Load(s);
                    // The query gives the variant its own reference, released by the Entries
                    // destructor, while ps drops the one it holds.
                    if (SUCCEEDED(hr)) hr = ps->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&v.pdispVal));
                }
                break;
            }
            // An unknown tag says nothing about the length of its value, so the entries after it
            // could not be located.
            default: hr = E_FAIL; break;
            }
            if (FAILED(hr)) return hr;
        }
        extent_ = extent;
        for (size_t i = 0; i < std::size(kPersisted); ++i) {
            VARIANT& v = entries.v[i];
            // An entry without an object is passed over and the property keeps what it has.
            // Results of the puts are ignored, so one refused value does not hold back the rest.
            if (!(v.vt == VT_DISPATCH && !v.pdispVal)) PutProperty(self, kPersisted[i], &v);
        }
        // Cleared after the puts, so a change mark set by an accessor during loading does not
        // survive.
        needsSave_ = false;
        return S_OK;
    });
}

// The unnamed last flag asks whether to save all properties or only changed ones. It is ignored,
// and the full list is written.
HRESULT CImageCtrl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!bag) return E_POINTER;
        IDispatch* self = static_cast<IImageCtrl*>(this);
        orvo::com::Variant v;
        v.vt = VT_UI4;
        // The cast keeps the bits and Load casts back: -1 is written as 4294967295 and returns as
        // -1.
        v.ulVal = ULONG(extent_.cx);
        HRESULT hr = bag->Write(u"_cx", &v);
        v.ulVal = ULONG(extent_.cy);
        if (SUCCEEDED(hr)) hr = bag->Write(u"_cy", &v);
        for (const char16_t* name : kPersisted) {
            if (FAILED(hr)) return hr;
            hr = GetProperty(self, name, v.Put());
            if (SUCCEEDED(hr)) hr = bag->Write(name, &v);
        }
        if (SUCCEEDED(hr) && clearDirty) needsSave_ = false;
        return hr;
    });
}

// Unlike the stream version, values are applied as they are read. A name missing from the bag
// leaves that property or extent as it was, and the load still succeeds.
HRESULT CImageCtrl::Load(IPropertyBag* bag, IErrorLog* log) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!bag) return E_POINTER;
        IDispatch* self = static_cast<IImageCtrl*>(this);
        orvo::com::Variant v;
        v.vt = VT_UI4;
        if (SUCCEEDED(bag->Read(u"_cx", &v, log))) extent_.cx = LONG(v.ulVal);
        v.Put()->vt = VT_UI4;
        if (SUCCEEDED(bag->Read(u"_cy", &v, log))) extent_.cy = LONG(v.ulVal);
        for (const char16_t* name : kPersisted) {
            orvo::com::Variant current;
            if (FAILED(GetProperty(self, name, current.Put()))) continue;
            v.Put()->vt = current.vt;  // read in the property's own type
            if (SUCCEEDED(bag->Read(name, &v, log))) {
                if (!(v.vt == VT_DISPATCH && !v.pdispVal)) PutProperty(self, name, &v);
            }
        }
        needsSave_ = false;
        return S_OK;
    });
}

HRESULT CImageCtrl::InitNew(IStorage*) { return S_OK; }

HRESULT CImageCtrl::Load(IStorage* storage) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!storage) return E_POINTER;
        orvo::com::ComPtr<IStream> s;
        // Storage streams have to be opened with exclusive sharing. The name must match the one
        // used in Save.
        HRESULT hr = storage->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.Put());
        if (FAILED(hr)) return hr;
        return Load(s.Get());
    });
}

HRESULT CImageCtrl::Save(IStorage* storage, BOOL) {
    return orvo::com::Guard([&]() -> HRESULT {
        if (!storage) return E_POINTER;
        orvo::com::ComPtr<IStream> s;
        // STGM_CREATE replaces an existing Contents stream, so a shorter save leaves no old bytes
        // behind the new ones.
        HRESULT hr =
            storage->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.Put());
        if (FAILED(hr)) return hr;
        return Save(s.Get(), TRUE);
    });
}

}  // namespace kivra
