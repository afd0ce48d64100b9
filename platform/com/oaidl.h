// IDispatch, the table-backed ITypeInfo, and error information.
#pragma once

#include "platform/com/oleauto.h"
#include "platform/com/unknwn.h"

namespace orvo::com {
struct DispTable;
}

extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ISupportErrorInfo;

struct ITypeInfo;

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                                    DISPID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
};
using LPDISPATCH = IDispatch*;

// Type information of one interface, served from its dispatch table. Only the
// members our clients use; DispatchTable() gives the table itself.
struct ITypeInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetGuid(GUID* guid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;
    // MEMBERID_NIL (-1) asks for the interface itself.
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                                       BSTR* helpFile) = 0;
    virtual const orvo::com::DispTable* STDMETHODCALLTYPE DispatchTable() = 0;
};
constexpr MEMBERID MEMBERID_NIL = -1;

struct IErrorInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* helpContext) = 0;
};

struct ICreateErrorInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR source) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR description) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

ORVO_INTERFACE_IID(IDispatch, IID_IDispatch);
ORVO_INTERFACE_IID(ITypeInfo, IID_ITypeInfo);
ORVO_INTERFACE_IID(IErrorInfo, IID_IErrorInfo);
ORVO_INTERFACE_IID(ICreateErrorInfo, IID_ICreateErrorInfo);
ORVO_INTERFACE_IID(ISupportErrorInfo, IID_ISupportErrorInfo);

// The error object of the calling thread. SetErrorInfo takes a reference (null
// clears); GetErrorInfo hands it over and clears it (S_FALSE when none).
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
HRESULT CreateErrorInfo(ICreateErrorInfo** info);

namespace orvo::com {
// Sets the thread's error info (source, description, GUID) and returns result;
// the usual ending of a member that fails with a description.
HRESULT ReportError(HRESULT result, const char16_t* source, const char16_t* description, REFGUID iid = GUID_NULL);
}  // namespace orvo::com
