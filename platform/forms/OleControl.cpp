#include "platform/forms/OleControl.h"

#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "platform/com/dispatch_client.h"
#include "platform/com/objbase.h"
#include "platform/com/olefont.h"
#include "platform/com/ocidl.h"
#include "platform/forms/ControlSite.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/window_internal.h"

namespace orvo::forms {

// The event sink: answers to the control's default source interface and hands
// each call to ObjectEvent.
class OleControl::Sink final : public IDispatch {
public:
    Sink(OleControl* owner, const IID& iid) : owner_(owner), iid_(iid) {}
    void Detach() { owner_ = nullptr; }
    bool Attached() const { return owner_ != nullptr; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** o) override {
        if (!o) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, iid_)) {
            *o = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *o = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG r = --refs_;
        if (r == 0) delete this;
        return r;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* c) override {
        if (c) *c = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        // No exception leaves here: Event reports a handler's error itself.
        // An event marks no change of its own: the control fires one only
        // inside a call or a message (a paint's, or the user's), which does.
        // (an unloaded form's control hears nothing more: its handlers belong to that form)
        if (owner_ && !owner_->Retired()) {
            DISPPARAMS empty{nullptr, nullptr, 0, 0};
            owner_->ObjectEvent(id, params ? *params : empty);
        }
        return S_OK;
    }

private:
    ULONG refs_ = 1;
    OleControl* owner_;
    IID iid_;
};

OleControl::OleControl(String progId, String typeName)
    : progId_(std::move(progId)), typeName_(std::move(typeName)), changed_(NextChangeSerial()) {}

uint64_t OleControl::ChangeSerial() const { return std::max(changed_, siteChanged_); }

OleControl::~OleControl() {
    StopWatchingWindowChanges(siteWindow_, &siteChanged_);
    if (point_) point_->Unadvise(cookie_);
    point_.Reset();
    if (sink_) {
        sink_->Detach();
        sink_->Release();
    }
    if (site_) {
        site_->Close();
        site_->Release();
    }
}

String OleControl::TypeName() const {
    if (!typeName_.empty()) return typeName_;
    size_t dot = progId_.rfind(u'.');
    return dot == String::npos ? progId_ : progId_.substr(dot + 1);
}

QWidget* OleControl::CreateWidget(QWidget* parent) {
    auto* host = new QWidget(parent);
    return host;
}

void OleControl::ProgID(const String& progId) {
    if (object_ && progId == progId_) return;
    if (object_) Raise(errSetNotAtRunTime, Name(), u"'ProgID' property can't be set at run time");
    progId_ = progId;
    Create();
}

void OleControl::Create() {
    if (object_ || progId_.empty()) return;
    CLSID clsid{};
    com::ComPtr<IUnknown> unknown;
    HRESULT hr = CLSIDFromProgID(progId_.c_str(), &clsid);
    if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, unknown.PutVoid());
    changed_ = NextChangeSerial();
    if (FAILED(hr) || !unknown) Raise(errCantCreateObject, progId_, u"ActiveX component can't create object");
    if (FAILED(unknown->QueryInterface(IID_IDispatch, object_.PutVoid()))) Raise(errCantCreateObject, progId_);

    // Events: the default source interface, from the class information or the first connection point.
    IID source = IID_NULL;
    com::ComPtr<IProvideClassInfo2> info;
    if (SUCCEEDED(unknown->QueryInterface(IID_IProvideClassInfo2, info.PutVoid())) && info)
        info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source);
    com::ComPtr<IConnectionPointContainer> container;
    if (SUCCEEDED(unknown->QueryInterface(IID_IConnectionPointContainer, container.PutVoid())) && container) {
        if (!IsEqualIID(source, IID_NULL)) container->FindConnectionPoint(source, point_.Put());
        if (!point_) {
            com::ComPtr<IEnumConnectionPoints> points;
            if (SUCCEEDED(container->EnumConnectionPoints(points.Put())) && points) {
                IConnectionPoint* first = nullptr;
                ULONG got = 0;
                if (points->Next(1, &first, &got) == S_OK && first) {
                    point_.Attach(first);
                    point_->GetConnectionInterface(&source);
                }
            }
        }
        if (point_) {
            sink_ = new Sink(this, source);
            if (FAILED(point_->Advise(sink_, &cookie_))) point_.Reset();
        }
    }
    SiteIt();
}

void OleControl::SiteIt() {
    QWidget* host = Widget();
    if (!host || !object_ || site_) return;
    site_ = ControlSite::Create();
    if (!site_) return;
    // The form's font is the control's ambient font, as a host gives it.
    if (form_) {
        StdFont font = form_->Font();
        FONTDESC desc{sizeof(FONTDESC),
                      const_cast<LPOLESTR>(font.Name.c_str()),
                      CY{LONGLONG(double(font.Size) * 10000)},
                      SHORT(font.Bold ? 700 : font.Weight),
                      font.Charset,
                      font.Italic,
                      font.Underline,
                      font.Strikethrough};
        com::ComPtr<IDispatch> ambient;
        if (SUCCEEDED(OleCreateFontIndirect(&desc, IID_IFontDisp, ambient.PutVoid())))
            site_->SetAmbientFont(ambient.Get());
    }
    HWND parent = orvo::WindowFromWidget(host);
    sitedWidth_ = host->width();
    sitedHeight_ = host->height();
    RECT rc{0, 0, host->width(), host->height()};
    StopWatchingWindowChanges(siteWindow_, &siteChanged_);
    siteWindow_ = parent;
    WatchWindowChanges(siteWindow_, &siteChanged_);
    changed_ = NextChangeSerial();
    HRESULT hr = site_->Site(object_.Get(), parent, rc);
    if (FAILED(hr)) {
        site_->Close();
        site_->Release();
        site_ = nullptr;
        Raise(errCantCreateObject, progId_, u"The control could not be sited");
    }
}

// The first placement makes and sites the control; later ones size its window.
// The control fills its host at the host's origin, so moving the host alone
// leaves the control's rectangle as it was and tells it nothing.
void OleControl::Resized() {
    QWidget* host = Widget();
    if (!object_) Create();
    else if (!site_) SiteIt();
    else if (host && (host->width() != sitedWidth_ || host->height() != sitedHeight_)) {
        sitedWidth_ = host->width();
        sitedHeight_ = host->height();
        site_->Move(RECT{0, 0, host->width(), host->height()});
    }
}

HWND OleControl::ControlWindow() const { return site_ ? site_->ControlWindow() : 0; }

namespace {

[[noreturn]] void raiseFrom(HRESULT hr, const EXCEPINFO& ex, const String& source) {
    String description = ex.bstrDescription ? String(ex.bstrDescription) : String();
    String from = ex.bstrSource ? String(ex.bstrSource) : source;
    HRESULT code = hr == DISP_E_EXCEPTION && ex.scode ? ex.scode : hr;
    if (ex.bstrDescription) SysFreeString(ex.bstrDescription);
    if (ex.bstrSource) SysFreeString(ex.bstrSource);
    if (ex.bstrHelpFile) SysFreeString(ex.bstrHelpFile);
    if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) Raise(errNoSuchMember, from);
    if (hr == DISP_E_TYPEMISMATCH) Raise(errTypeMismatch, from);
    Raise(long(code), from, description.empty() ? u"Automation error" : description);
}

}  // namespace

com::Variant OleControl::Invoke(DISPID id, WORD flags, const com::Variant* args, size_t count) {
    Create();
    if (!object_) Raise(errObjectNotSet, Name());
    // The call's own copies of the arguments (the caller keeps them): a few on
    // the stack, as nearly every call passes, so a call allocates nothing.
    VARIANT few[8];
    std::vector<VARIANT> many;
    VARIANT* raw = few;
    if (count > std::size(few)) {
        many.resize(count);
        raw = many.data();
    }
    for (size_t i = 0; i < count; ++i) raw[i] = args[i];
    // Changes are marked as a call starts and once it is done (what was read
    // meanwhile may be stale), unless the call closed the control.
    const bool change = flags != DISPATCH_PROPERTYGET;
    if (change) changed_ = NextChangeSerial();
    com::Variant result;
    EXCEPINFO ex{};
    Sink* sink = change ? sink_ : nullptr;
    if (sink) sink->AddRef();
    HRESULT hr = com::InvokeById(object_.Get(), id, flags, std::span<VARIANT>(raw, count), &result, &ex);
    if (change && (!sink || sink->Attached())) changed_ = NextChangeSerial();
    if (sink) sink->Release();
    if (FAILED(hr)) raiseFrom(hr, ex, progId_);
    return result;
}

com::Variant OleControl::CallById(DISPID id, WORD flags, std::initializer_list<com::Variant> args) {
    return Invoke(id, flags, args.begin(), args.size());
}

com::Variant OleControl::CallById(DISPID id, WORD flags, const std::vector<com::Variant>& args) {
    return Invoke(id, flags, args.data(), args.size());
}

namespace {

// The whole of a kept name against a caller's NUL-terminated one.
bool SameName(const String& kept, const char16_t* name) {
    for (size_t i = 0; i < kept.size(); ++i)
        if (name[i] != kept[i]) return false;  // a shorter name stops here at its NUL
    return name[kept.size()] == u'\0';
}

// DISPID_UNKNOWN when the object has no such member.
DISPID lookupId(IDispatch* object, const char16_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    return SUCCEEDED(object->GetIDsOfNames(IID_NULL, &n, 1, 0, &id)) ? id : DISPID_UNKNOWN;
}

}  // namespace

com::Variant OleControl::Get(const char16_t* name) {
    Create();
    if (!object_) Raise(errObjectNotSet, Name());
    return Invoke(IdOf(name), DISPATCH_PROPERTYGET, nullptr, 0);
}

void OleControl::Put(const char16_t* name, com::Variant value) {
    Create();
    if (!object_) Raise(errObjectNotSet, Name());
    Invoke(IdOf(name), DISPATCH_PROPERTYPUT, &value, 1);
}

// A call marks two changes of its own, as it starts and as it ends.
bool OleControl::CallAlone(const char16_t* name, std::initializer_list<com::Variant> args) {
    const uint64_t before = LatestChangeSerial();
    Call(name, args);
    return LatestChangeSerial() == before + 2;
}

bool OleControl::PutAlone(const char16_t* name, com::Variant value) {
    const uint64_t before = LatestChangeSerial();
    Put(name, std::move(value));
    return LatestChangeSerial() == before + 2;
}

com::Variant OleControl::Call(const char16_t* name, std::initializer_list<com::Variant> args) {
    Create();
    if (!object_) Raise(errObjectNotSet, Name());
    return Invoke(IdOf(name), DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.begin(), args.size());
}

com::Variant OleControl::Call(const char16_t* name, const std::vector<com::Variant>& args) {
    Create();
    if (!object_) Raise(errObjectNotSet, Name());
    return Invoke(IdOf(name), DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.data(), args.size());
}

namespace {

// Colours belong to the control, not its extender: a design BackColor must
// reach the object (the host widget follows as well).
bool ControlOwnsColour(const String& upper) { return upper == u"BACKCOLOR" || upper == u"FORECOLOR"; }

}  // namespace

DISPID OleControl::MemberId(const char16_t* name) {
    Create();
    if (!object_) return DISPID_UNKNOWN;
    // Fibonacci hashing of the address: literals sit close together.
    const uint64_t mixed = uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull;
    RecentId& recent = recent_[(mixed >> 59) % std::size(recent_)];
    if (recent.at == name && recent.name && SameName(*recent.name, name)) return recent.id;
    auto it = ids_.find(std::u16string_view(name));
    if (it == ids_.end()) {
        const DISPID id = lookupId(object_.Get(), name);
        if (id == DISPID_UNKNOWN) return id;
        it = ids_.emplace(name, id).first;
    }
    recent = RecentId{name, &it->first, it->second};
    return it->second;
}

DISPID OleControl::IdOf(const char16_t* name) {
    const DISPID id = MemberId(name);
    if (id == DISPID_UNKNOWN) Raise(errNoSuchMember, name);
    return id;
}

void OleControl::SetProperty(const String& name, const forms::Value& v) {
    const String upper = UCase(name);
    if (upper == u"PROGID") return ProgID(v.AsString());
    if (ControlOwnsColour(upper))
        if (const DISPID id = MemberId(name.c_str()); id != DISPID_UNKNOWN)
            CallById(id, DISPATCH_PROPERTYPUT, {com::Variant(LONG(v.AsLong()))});
    try {
        Control::SetProperty(name, v);
        return;
    } catch (const RuntimeError& e) {
        if (e.Number() != errNoSuchMember) throw;
    }
    Create();
    com::Variant value;
    if (v.IsText()) value = com::Variant(std::u16string_view(v.AsString()));
    else if (v.IsNumber()) value = com::Variant(v.AsDouble());
    else value = com::Variant(v.AsBool());
    Put(name.c_str(), std::move(value));
}

forms::Value OleControl::GetProperty(const String& name) const {
    auto* self = const_cast<OleControl*>(this);
    const DISPID id = ControlOwnsColour(UCase(name)) && object_ ? self->MemberId(name.c_str()) : DISPID_UNKNOWN;
    if (id != DISPID_UNKNOWN) {
        com::Variant v = self->CallById(id, DISPATCH_PROPERTYGET);
        com::Variant number;
        if (v.vt == VT_I4) return long(v.lVal);  // system colours are negative here
        if (SUCCEEDED(VariantChangeType(&number, &v, 0, VT_UI4))) return long(int32_t(number.ulVal));
    }
    try {
        return Control::GetProperty(name);
    } catch (const RuntimeError& e) {
        if (e.Number() != errNoSuchMember || !object_) throw;
    }
    com::Variant v = const_cast<OleControl*>(this)->Get(name.c_str());
    com::Variant text;
    if (v.vt == VT_BOOL) return v.boolVal != 0;
    if (v.vt == VT_BSTR) return String(v.bstrVal ? v.bstrVal : u"");
    if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_R8))) return text.dblVal;
    Raise(errTypeMismatch, name);
}

}  // namespace orvo::forms
