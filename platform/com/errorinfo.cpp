// The thread's error object (CreateErrorInfo / SetErrorInfo / GetErrorInfo).
#include <atomic>
#include <new>

#include "platform/com/oaidl.h"
#include "platform/com/unknown_impl.h"

namespace {

// Copies by stored length rather than up to the first null, so embedded nulls survive; a null
// string stays null.
BSTR Copy(BSTR s) { return s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr; }

// The caller owns the copy and frees it. A field that was never set gives a null string with S_OK;
// only a non-null field whose copy came back null counts as out of memory.
HRESULT Give(BSTR s, BSTR* out) {
    if (!out) return E_POINTER;
    *out = Copy(s);
    return (s && !*out) ? E_OUTOFMEMORY : S_OK;
}

class ErrorObject final : public orvo::com::RefCounted<ErrorObject, 1, IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // Both bases derive from IUnknown, so the cast must name one. Answering IUnknown through
        // IErrorInfo every time gives clients one identity pointer to compare.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) *object = static_cast<IErrorInfo*>(this);
        else if (riid == IID_ICreateErrorInfo) *object = static_cast<ICreateErrorInfo*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
        if (!guid) return E_POINTER;
        *guid = guid_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR* s) override { return Give(source_, s); }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* s) override { return Give(description_, s); }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* s) override { return Give(helpFile_, s); }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* c) override {
        if (!c) return E_POINTER;
        *c = helpContext_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR s) override { return Set(&source_, s); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR s) override { return Set(&description_, s); }
    HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR s) override { return Set(&helpFile_, s); }
    HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD c) override {
        helpContext_ = c;
        return S_OK;
    }

private:
    friend orvo::com::RefCounted<ErrorObject, 1, IErrorInfo, ICreateErrorInfo>;
    ~ErrorObject() {
        SysFreeString(source_);
        SysFreeString(description_);
        SysFreeString(helpFile_);
    }
    // Allocates the new string before freeing the old one, so a failed allocation leaves the field
    // unchanged. Null input clears the field and succeeds.
    static HRESULT Set(BSTR* field, LPOLESTR s) {
        BSTR c = SysAllocString(s);
        if (s && !c) return E_OUTOFMEMORY;
        SysFreeString(*field);
        *field = c;
        return S_OK;
    }
    GUID guid_ = GUID_NULL;
    BSTR source_ = nullptr;
    BSTR description_ = nullptr;
    BSTR helpFile_ = nullptr;
    DWORD helpContext_ = 0;
};

// Releases the thread's error object when the thread ends.
struct ThreadSlot {
    IErrorInfo* info = nullptr;
    ~ThreadSlot() {
        if (info) info->Release();
    }
};
thread_local ThreadSlot tSlot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = new (std::nothrow) ErrorObject;
    return *info ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
    // Takes the new reference before dropping the old one: setting the object already in the slot
    // could otherwise destroy it. The slot is also updated before Release, so it never points at
    // an object already given up.
    if (info) info->AddRef();
    IErrorInfo* old = tSlot.info;
    tSlot.info = info;
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = tSlot.info;
    // The slot's reference moves to the caller, hence no AddRef here; a second call in a row finds
    // null and returns S_FALSE.
    tSlot.info = nullptr;
    return *info ? S_OK : S_FALSE;
}

namespace orvo::com {

// Returns result whether or not the error object could be built; if creation fails, the slot keeps
// what it held before.
HRESULT ReportError(HRESULT result, const char16_t* source, const char16_t* description, REFGUID iid) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(iid);
        create->SetSource(const_cast<LPOLESTR>(source));
        create->SetDescription(const_cast<LPOLESTR>(description));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // The slot adds its own reference, so both local ones, from the query and from the
            // creation, are released below.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return result;
}

}  // namespace orvo::com
