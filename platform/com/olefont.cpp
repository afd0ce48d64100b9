// The standard font object.
#include "platform/com/olefont.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/com/connection_point.h"
#include "platform/com/oleauto.h"
#include "platform/com/unknown_impl.h"
#include "platform/win32/wingdi.h"

namespace {

// One set of fields backs both the IFont methods and the IDispatch properties, so the two views
// can't drift apart. hfont_ is a cache built from those fields: anything that changes them must
// call DropHandle, which the setters do through Change and Load does itself.
class StdFont final
    : public orvo::com::RefCounted<StdFont, 0, IFont, IFontDisp, IPersistStream, IConnectionPointContainer> {
public:
    explicit StdFont(const FONTDESC& d) {
        // The text is copied, so the descriptor needn't outlive the constructor; a null name
        // leaves name_ empty.
        if (d.lpstrName) name_ = d.lpstrName;
        size_ = d.cySize;
        weight_ = d.sWeight;
        charset_ = d.sCharset;
        italic_ = d.fItalic != 0;
        underline_ = d.fUnderline != 0;
        strike_ = d.fStrikethrough != 0;
    }
    // A handle got from get_hFont dies with the object, so callers must hold a reference while
    // they use it.
    ~StdFont() { DropHandle(); }

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // Each base has its own method table, so the cast picks the pointer the caller expects.
        // IUnknown is reached through IFont each time, because COM compares IUnknown pointers to
        // tell whether two interfaces belong to the same object.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFont)) *object = static_cast<IFont*>(this);
        else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IFontDisp))
            *object = static_cast<IFontDisp*>(this);
        else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStream))
            *object = static_cast<IPersistStream*>(this);
        else if (IsEqualIID(riid, IID_IConnectionPointContainer))
            *object = static_cast<IConnectionPointContainer*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Counted on success alone; the caller releases this reference.
        AddRef();
        return S_OK;
    }

    // ---- IFont ----
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* v) override {
        // The caller owns the new string and frees it with SysFreeString.
        if (!v) return E_POINTER;
        *v = SysAllocStringLen(name_.data(), UINT(name_.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Name(BSTR v) override {
        // A null name is refused before sinks are asked. An empty, non-null one is accepted.
        if (!v) return E_INVALIDARG;
        return Change(DISPID_FONT_NAME, [&] { name_ = v; });
    }
    HRESULT STDMETHODCALLTYPE get_Size(CY* v) override { return Get(v, size_); }
    HRESULT STDMETHODCALLTYPE put_Size(CY v) override {
        return Change(DISPID_FONT_SIZE, [&] { size_ = v; });
    }
    // Bold has no field of its own but is read from the weight: 600 and above count as bold.
    HRESULT STDMETHODCALLTYPE get_Bold(BOOL* v) override { return Get(v, BOOL(weight_ >= 600)); }
    HRESULT STDMETHODCALLTYPE put_Bold(BOOL v) override {
        // Overwrites the exact weight: setting bold on a font of weight 900 leaves 700, and
        // clearing it on one of 300 leaves 400.
        return Change(DISPID_FONT_BOLD, [&] { weight_ = v ? 700 : 400; });
    }
    HRESULT STDMETHODCALLTYPE get_Italic(BOOL* v) override { return Get(v, BOOL(italic_)); }
    HRESULT STDMETHODCALLTYPE put_Italic(BOOL v) override {
        return Change(DISPID_FONT_ITALIC, [&] { italic_ = v; });
    }
    HRESULT STDMETHODCALLTYPE get_Underline(BOOL* v) override { return Get(v, BOOL(underline_)); }
    HRESULT STDMETHODCALLTYPE put_Underline(BOOL v) override {
        return Change(DISPID_FONT_UNDER, [&] { underline_ = v; });
    }
    HRESULT STDMETHODCALLTYPE get_Strikethrough(BOOL* v) override { return Get(v, BOOL(strike_)); }
    HRESULT STDMETHODCALLTYPE put_Strikethrough(BOOL v) override {
        return Change(DISPID_FONT_STRIKE, [&] { strike_ = v; });
    }
    HRESULT STDMETHODCALLTYPE get_Weight(SHORT* v) override { return Get(v, weight_); }
    HRESULT STDMETHODCALLTYPE put_Weight(SHORT v) override {
        return Change(DISPID_FONT_WEIGHT, [&] { weight_ = v; });
    }
    HRESULT STDMETHODCALLTYPE get_Charset(SHORT* v) override { return Get(v, charset_); }
    HRESULT STDMETHODCALLTYPE put_Charset(SHORT v) override {
        return Change(DISPID_FONT_CHARSET, [&] { charset_ = v; });
    }
    // Creates the GDI font on first use and returns the same handle until a successful setter,
    // Load or the destructor drops it. Callers should ask again after a change and not keep the
    // old handle.
    HRESULT STDMETHODCALLTYPE get_hFont(HFONT* v) override {
        if (!v) return E_POINTER;
        if (!hfont_) {
            LOGFONTW lf{};
            // Converts points to pixels at a fixed 96 dpi. For 12 points, 120000 / 10000 * 96 / 72
            // = 16, stored as -16; the negative sign asks GDI for character height instead of cell
            // height.
            lf.lfHeight = -LONG(std::lround(double(size_.int64) / 10000.0 * 96.0 / 72.0));
            lf.lfWeight = weight_;
            lf.lfItalic = italic_;
            lf.lfUnderline = underline_;
            lf.lfStrikeOut = strike_;
            lf.lfCharSet = BYTE(charset_);
            // The face name array has 32 characters. Copying at most 31 leaves the last one zero
            // from the initialiser, so the name stays terminated.
            size_t n = std::min<size_t>(name_.size(), 31);
            std::memcpy(lf.lfFaceName, name_.data(), n * sizeof(char16_t));
            hfont_ = CreateFontIndirectW(&lf);
        }
        *v = hfont_;
        // After a failure hfont_ is still 0, so the next call tries again.
        return hfont_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Clone(IFont** copy) override {
        if (!copy) return E_POINTER;
        // The clone copies the current values through a descriptor, but starts with no sinks and
        // no cached handle. name_.data() is null-terminated and stays valid for this call.
        FONTDESC d{sizeof(FONTDESC), name_.data(), size_, weight_, charset_, italic_, underline_, strike_};
        return OleCreateFontIndirect(&d, IID_IFont, reinterpret_cast<void**>(copy));
    }
    // Reads the other font through its public interface, so it may be some other implementation of
    // IFont.
    HRESULT STDMETHODCALLTYPE IsEqual(IFont* other) override {
        if (!other) return E_POINTER;
        BSTR n = nullptr;
        CY s{};
        SHORT w = 0, c = 0;
        BOOL i = 0, u = 0, k = 0;
        other->get_Name(&n);
        other->get_Size(&s);
        other->get_Weight(&w);
        other->get_Charset(&c);
        other->get_Italic(&i);
        other->get_Underline(&u);
        other->get_Strikethrough(&k);
        // The null check must come first, as building a string from a null pointer is undefined; a
        // failed get_Name thus counts as different. Converting BOOL to bool makes 1 and -1 compare
        // equal.
        bool same = n && name_ == std::u16string(n) && s.int64 == size_.int64 && w == weight_ && c == charset_ &&
                    bool(i) == italic_ && bool(u) == underline_ && bool(k) == strike_;
        // Runs for equal and different fonts alike, since get_Name handed over ownership.
        SysFreeString(n);
        return same ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetRatio(LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE QueryTextMetrics(TEXTMETRICOLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddRefHfont(HFONT f) override { return f && f == hfont_ ? S_OK : E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE ReleaseHfont(HFONT f) override { return f && f == hfont_ ? S_OK : E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE SetHdc(HDC) override { return S_OK; }

    // ---- IDispatch (IFontDisp): the properties by their ids ----
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Resolves names[0] as the property name, ignoring ASCII case. Further names would be argument
    // names, which these properties don't have, so a count above 1 gives DISP_E_UNKNOWNNAME even
    // when ids[0] was found.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // These ids must stay equal to the DISPID_FONT_ constants that Invoke switches on.
        static const struct {
            const char16_t* name;
            DISPID id;
        } kNames[] = {{u"Name", 0},      {u"Size", 2},          {u"Bold", 3},   {u"Italic", 4},
                      {u"Underline", 5}, {u"Strikethrough", 6}, {u"Weight", 7}, {u"Charset", 8}};
        if (!names || !ids || count == 0) return E_INVALIDARG;
        // Fills every slot first, so the caller finds defined ids after a failure too.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        for (const auto& k : kNames) {
            std::u16string a = k.name, b = names[0];
            auto lower = [](std::u16string s) {
                for (auto& c : s)
                    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
                return s;
            };
            if (lower(a) == lower(b)) {
                ids[0] = k.id;
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // Tested before the put flags, so a call that combines get with others is treated as a
        // read.
        if (flags & DISPATCH_PROPERTYGET) {
            if (!result) return E_POINTER;
            // Initialises without clearing, so whatever result held is overwritten and not freed.
            // An unknown id leaves it VT_EMPTY.
            VariantInit(result);
            switch (id) {
            case DISPID_FONT_NAME: result->vt = VT_BSTR; return get_Name(&result->bstrVal);
            case DISPID_FONT_SIZE:
                result->vt = VT_CY;
                result->cyVal = size_;
                return S_OK;
            case DISPID_FONT_BOLD:
                result->vt = VT_BOOL;
                // Applies the same threshold of 600 as get_Bold, so the two must change together.
                result->boolVal = weight_ >= 600 ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case DISPID_FONT_ITALIC:
                result->vt = VT_BOOL;
                result->boolVal = italic_ ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case DISPID_FONT_UNDER:
                result->vt = VT_BOOL;
                result->boolVal = underline_ ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case DISPID_FONT_STRIKE:
                result->vt = VT_BOOL;
                result->boolVal = strike_ ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case DISPID_FONT_WEIGHT:
                result->vt = VT_I2;
                result->iVal = weight_;
                return S_OK;
            case DISPID_FONT_CHARSET:
                result->vt = VT_I2;
                result->iVal = charset_;
                return S_OK;
            default: return DISP_E_MEMBERNOTFOUND;
            }
        }
        // A font has no callable methods, so a call with neither a get nor a put flag ends here.
        if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))) return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VariantInit(&v);
        // Picks the type each setter needs. Ids not named here get VT_BOOL, unknown ones included;
        // the switch below turns those away once the conversion succeeds.
        VARTYPE want = id == DISPID_FONT_NAME                                    ? VT_BSTR
                       : id == DISPID_FONT_SIZE                                  ? VT_CY
                       : (id == DISPID_FONT_WEIGHT || id == DISPID_FONT_CHARSET) ? VT_I2
                                                                                 : VT_BOOL;
        // Converts into a local variant, leaving the caller's argument as it was. An integer 12
        // given for the size becomes a CY holding 120000, which is 12 points.
        if (FAILED(VariantChangeType(&v, &params->rgvarg[0], 0, want))) return DISP_E_TYPEMISMATCH;
        HRESULT hr;
        switch (id) {
        case DISPID_FONT_NAME: hr = put_Name(v.bstrVal); break;
        case DISPID_FONT_SIZE: hr = put_Size(v.cyVal); break;
        case DISPID_FONT_BOLD: hr = put_Bold(v.boolVal != 0); break;
        case DISPID_FONT_ITALIC: hr = put_Italic(v.boolVal != 0); break;
        case DISPID_FONT_UNDER: hr = put_Underline(v.boolVal != 0); break;
        case DISPID_FONT_STRIKE: hr = put_Strikethrough(v.boolVal != 0); break;
        case DISPID_FONT_WEIGHT: hr = put_Weight(v.iVal); break;
        case DISPID_FONT_CHARSET: hr = put_Charset(v.iVal); break;
        default: hr = DISP_E_MEMBERNOTFOUND; break;
        }
        // Frees the string made by the conversion; put_Name has already copied it. hr is kept
        // apart so that a sink's refusal, S_FALSE, still reaches the caller.
        VariantClear(&v);
        return hr;
    }

    // ---- IPersistStream: version 1, charset, flags, weight, size, name ----
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_StdFont;
        return S_OK;
    }
    // S_OK means changed since the last save, so a container that asks will save the font each
    // time.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    // Reads an 11-byte header and then the name, whose length is the last header byte. No field
    // changes until both reads have succeeded, so a bad stream leaves the font as it was.
    HRESULT STDMETHODCALLTYPE Load(IStream* s) override {
        if (!s) return E_POINTER;
        BYTE head[11];
        ULONG got = 0;
        // A stream may report success for a short read, hence the check of got as well.
        if (FAILED(s->Read(head, sizeof head, &got)) || got != sizeof head || head[0] != 1) return E_FAIL;
        char name[256];
        // A one-byte length is at most 255, so it fits the 256-byte buffer.
        BYTE len = head[10];
        if (FAILED(s->Read(name, len, &got)) || got != len) return E_FAIL;
        // The cached handle was built from the old fields and must not outlive them.
        DropHandle();
        charset_ = SHORT(head[1] | head[2] << 8);
        // One bit for each style: a flags byte of 6 means italic and underlined.
        italic_ = head[3] & 2, underline_ = head[3] & 4, strike_ = head[3] & 8;
        // Low byte first: BC 02 gives 0x02BC, a weight of 700.
        weight_ = SHORT(head[4] | head[5] << 8);
        // The cast on the top byte keeps its shift out of the sign bit, and going through DWORD
        // widens the result without a sign. Bytes C0 D4 01 00 give 120000, or 12 points.
        size_.int64 = LONGLONG(DWORD(head[6] | head[7] << 8 | head[8] << 16 | DWORD(head[9]) << 24));
        name_.clear();
        // The BYTE cast keeps characters above 0x7F from being sign-extended: 0xE9 must become
        // U+00E9 and not U+FFE9.
        for (BYTE i = 0; i < len; ++i) name_.push_back(char16_t(BYTE(name[i])));  // Latin-1 face names
        return S_OK;
    }
    // Writes the layout Load reads, so the two must change together. The record is built in memory
    // and sent in one Write, whose result is returned as is.
    HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL) override {
        if (!s) return E_POINTER;
        BYTE out[11 + 255];
        // The stream has four bytes for the size, so the low 32 bits are kept.
        DWORD size = DWORD(size_.int64);
        // The name length must fit in one byte, so longer names are cut to 255 characters.
        size_t len = std::min<size_t>(name_.size(), 255);
        out[0] = 1;
        out[1] = BYTE(charset_), out[2] = BYTE(charset_ >> 8);
        out[3] = BYTE((italic_ ? 2 : 0) | (underline_ ? 4 : 0) | (strike_ ? 8 : 0));
        out[4] = BYTE(weight_), out[5] = BYTE(weight_ >> 8);
        for (int i = 0; i < 4; ++i) out[6 + i] = BYTE(size >> (8 * i));
        out[10] = BYTE(len);
        // The format stores one byte per character; those above U+00FF become a question mark and
        // don't come back on Load.
        for (size_t i = 0; i < len; ++i) out[11 + i] = name_[i] < 256 ? BYTE(name_[i]) : BYTE('?');
        return s->Write(out, ULONG(11 + len), nullptr);
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (!size) return E_POINTER;
        // The largest record Save can write: header plus longest name, 266 bytes.
        size->QuadPart = 11 + 255;
        return S_OK;
    }

    // ---- IConnectionPointContainer ----
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
        // Property notification is the one event interface offered. Another connection point must
        // be added to this array and to the one in FindConnectionPoint.
        orvo::com::ConnectionPoint* all[] = {&notify_};
        return orvo::com::EnumConnectionPoints(all, points);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        orvo::com::ConnectionPoint* all[] = {&notify_};
        return orvo::com::FindConnectionPoint(all, riid, point);
    }

private:
    // T is deduced from both arguments and must agree, which is why the getters for bool fields
    // cast to BOOL first.
    template <class T>
    static HRESULT Get(T* out, T value) {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }
    // Asks the sinks, applies, drops the cached HFONT and tells the sinks.
    template <class F>
    HRESULT Change(DISPID id, F apply) {
        bool refused = false;
        // One S_FALSE is enough to refuse, but the remaining sinks are still asked.
        notify_.ForEachSink<IPropertyNotifySink>([&](IPropertyNotifySink* s) {
            if (s->OnRequestEdit(id) == S_FALSE) refused = true;
        });
        // Nothing has changed yet, so OnChanged isn't sent. S_FALSE is a success code, so callers
        // must compare with S_OK to notice the refusal.
        if (refused) return S_FALSE;
        apply();
        // Comes before the notification, so that a sink calling get_hFont from OnChanged gets a
        // font built from the new values.
        DropHandle();
        notify_.ForEachSink<IPropertyNotifySink>([&](IPropertyNotifySink* s) { s->OnChanged(id); });
        return S_OK;
    }
    // Resetting to 0 makes get_hFont build a new handle and keeps a later call from deleting the
    // same one twice.
    void DropHandle() {
        if (hfont_) DeleteObject(hfont_);
        hfont_ = 0;
    }

    std::u16string name_;
    CY size_{};
    SHORT weight_ = 400, charset_ = 0;
    bool italic_ = false, underline_ = false, strike_ = false;
    HFONT hfont_ = 0;
    // Belongs to the font and refers back to it as its container, so it has the font's lifetime.
    orvo::com::ConnectionPoint notify_{static_cast<IConnectionPointContainer*>(this), IID_IPropertyNotifySink};
};

}  // namespace

// Clears *object before checking desc, so a caller that passed a valid object finds null there
// when desc is missing. The descriptor is read during construction and isn't kept.
HRESULT OleCreateFontIndirect(const FONTDESC* desc, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!desc) return E_POINTER;
    return orvo::com::CreateQueried<StdFont>(riid, object, *desc);
}
