// The contract of the test server's class OrvoTest.Calc (shared by server and tests).
#pragma once

#include "platform/com/com.h"

// {5B2C9E10-6A31-4F0B-9C55-0D7E2A11C001} and neighbours: identifiers of our own test class.
inline constexpr CLSID CLSID_OrvoTestCalc = {
    0x5B2C9E10, 0x6A31, 0x4F0B, {0x9C, 0x55, 0x0D, 0x7E, 0x2A, 0x11, 0xC0, 0x01}};
inline constexpr IID IID_ICalc = {0x5B2C9E10, 0x6A31, 0x4F0B, {0x9C, 0x55, 0x0D, 0x7E, 0x2A, 0x11, 0xC0, 0x02}};
inline constexpr IID DIID__ICalcEvents = {0x5B2C9E10, 0x6A31, 0x4F0B, {0x9C, 0x55, 0x0D, 0x7E, 0x2A, 0x11, 0xC0, 0x03}};
inline constexpr GUID LIBID_OrvoTestLib = {
    0x5B2C9E10, 0x6A31, 0x4F0B, {0x9C, 0x55, 0x0D, 0x7E, 0x2A, 0x11, 0xC0, 0x04}};

// Dispatch ids of ICalc.
enum : DISPID {
    kCalcValue = 1,     // Value get/put I4
    kCalcAdd = 2,       // Add(a I4, b I4 [optional, default 10], retval I4)
    kCalcDescribe = 3,  // Describe(text BSTR, Times I2 [optional, default 1], Extra VARIANT [optional], retval BSTR)
    kCalcSwap = 4,      // Swap(a I4* [in, out], b I4* [in, out])
    kCalcFail = 5,      // Fail(why BSTR): error info "Bad: <why>", DISP_E_EXCEPTION
    kCalcNotify = 6,    // Notify(retval BOOL): fires Changed(Value, Cancel) and returns Cancel
    kCalcRange = 7,     // Range(count I4, values SAFEARRAY(I4)* [out]): 0..count-1
    kCalcTitle = 8,     // Title(Index I4) get/put BSTR
};
enum : DISPID { kCalcEventChanged = 1 };  // Changed(Value I4, Cancel BOOL* [in, out])

struct ICalc : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Value(LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Value(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) = 0;
    virtual HRESULT STDMETHODCALLTYPE Describe(BSTR text, SHORT times, VARIANT extra, BSTR* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Swap(LONG* a, LONG* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Fail(BSTR why) = 0;
    virtual HRESULT STDMETHODCALLTYPE Notify(VARIANT_BOOL* cancelled) = 0;
    virtual HRESULT STDMETHODCALLTYPE Range(LONG count, SAFEARRAY** values) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Title(LONG index, BSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Title(LONG index, BSTR title) = 0;
};
ORVO_INTERFACE_IID(ICalc, IID_ICalc);
