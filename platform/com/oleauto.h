// OLE Automation data: BSTR, VARIANT, SAFEARRAY, dispatch parameters, and the
// functions that own and convert them. Layouts are the natural 64-bit ones
// (VARIANT is 24 bytes); null and empty BSTRs stay distinct.
#pragma once

#include "platform/com/comerror.h"
#include "platform/com/guid.h"

// Forward declarations suffice, as this header holds and passes these interfaces by pointer.
struct IUnknown;
struct IDispatch;

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A BSTR points at the first character; a 4-byte byte length precedes it and a null follows.
using BSTR = OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;  // true is -1
using DATE = double;
using DISPID = LONG;
using MEMBERID = DISPID;
using PVOID = void*;

// True is -1, all 16 bits set, and not the 1 of a BOOL. Test against VARIANT_FALSE, and convert a
// BOOL explicitly when storing it.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The low 12 bits hold the element type and the high bits are flags that combine with it. A
// by-reference array of LONG is 0x4000 | 0x2000 | 3 = 0x6003, and masking that with VT_TYPEMASK
// gives back 3.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_TYPEMASK = 0x0FFF,
};

// Fixed-point number scaled by 10000, so 12.5 is stored as 125000.
struct CY {
    LONGLONG int64;
};

// The upper bound isn't stored: it is lLbound + cElements - 1. Five elements from 1 end at 5, and
// an empty dimension from 0 ends at -1.
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

// Bounds are stored rightmost dimension first, as Automation does.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // Locks nest, so each lock or access needs its matching release; Automation refuses to destroy
    // or resize an array while this is nonzero.
    ULONG cLocks;
    PVOID pvData;
    // Declared with one entry but followed in memory by cDims of them, so sizeof(SAFEARRAY) covers
    // one dimension only. For an array of 2 rows by 3 columns, entry 0 holds 3 and entry 1 holds
    // 2.
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// The low flags tell how the descriptor and data were allocated, and those from FADF_BSTR up tell
// which kind of element must be released when the array is destroyed.
constexpr USHORT FADF_AUTO = 0x1;
constexpr USHORT FADF_STATIC = 0x2;
constexpr USHORT FADF_EMBEDDED = 0x4;
constexpr USHORT FADF_FIXEDSIZE = 0x10;
constexpr USHORT FADF_RECORD = 0x20;
constexpr USHORT FADF_HAVEIID = 0x40;
constexpr USHORT FADF_HAVEVARTYPE = 0x80;
constexpr USHORT FADF_BSTR = 0x100;
constexpr USHORT FADF_UNKNOWN = 0x200;
constexpr USHORT FADF_DISPATCH = 0x400;
constexpr USHORT FADF_VARIANT = 0x800;

// vt decides which union member is valid, so check it before reading and keep it in step when
// writing. It also decides what VariantClear frees: a wrong vt would make it treat a plain number
// as a pointer.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        INT* pintVal;
        UINT* puintVal;
        // Two pointers make this the largest member, which fixes the union at 16 bytes.
        struct {
            PVOID pvRecord;
            PVOID pRecInfo;
        } brecVal;
    };
};
// Four 2-byte fields make 8 bytes and the union adds 16. The check stops a build where pointers
// are 4 bytes or padding changes the layout.
static_assert(sizeof(VARIANT) == 24);
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using VARIANTARG_PTR = VARIANT*;

// These macros are plain member access and don't check vt. As they expand to lvalues, they serve
// for writing too.
#define V_VT(X) ((X)->vt)
// Gives the masked bit and not 0 or 1: a by-reference variant yields 0x4000, so test for nonzero.
#define V_ISBYREF(X) (V_VT(X) & VT_BYREF)
#define V_ISARRAY(X) (V_VT(X) & VT_ARRAY)
#define V_UI1(X) ((X)->bVal)
#define V_I2(X) ((X)->iVal)
#define V_I4(X) ((X)->lVal)
#define V_R4(X) ((X)->fltVal)
#define V_R8(X) ((X)->dblVal)
#define V_BOOL(X) ((X)->boolVal)
#define V_ERROR(X) ((X)->scode)
#define V_BSTR(X) ((X)->bstrVal)
#define V_UNKNOWN(X) ((X)->punkVal)
#define V_DISPATCH(X) ((X)->pdispVal)
#define V_ARRAY(X) ((X)->parray)
#define V_BYREF(X) ((X)->byref)
#define V_UI1REF(X) ((X)->pbVal)
#define V_I2REF(X) ((X)->piVal)
#define V_I4REF(X) ((X)->plVal)
#define V_R4REF(X) ((X)->pfltVal)
#define V_R8REF(X) ((X)->pdblVal)
#define V_BOOLREF(X) ((X)->pboolVal)
#define V_BSTRREF(X) ((X)->pbstrVal)
#define V_ARRAYREF(X) ((X)->pparray)
#define V_VARIANTREF(X) ((X)->pvarVal)
#define V_UNKNOWNREF(X) ((X)->ppunkVal)
#define V_DISPATCHREF(X) ((X)->ppdispVal)

// For a call f(a, b, c), rgvarg[0] is c and rgvarg[2] is a. Named arguments come first; in a
// property put the new value is rgvarg[0], named DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANTARG* rgvarg;         // arguments in reverse order
    DISPID* rgdispidNamedArgs;  // ids of the first cNamedArgs entries of rgvarg
    UINT cArgs;
    UINT cNamedArgs;
};

// Filled in when Invoke returns DISP_E_EXCEPTION. The caller then owns the three strings, and must
// call pfnDeferredFillIn, when it isn't null, before reading them.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// IDispatch::Invoke flags.
constexpr WORD DISPATCH_METHOD = 0x1;
// The flags are bits and may be combined: script hosts often pass method and get together, 0x1 |
// 0x2 = 0x3. Test with & and not with ==.
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
// Assigns an object reference itself, where a plain put assigns a value.
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// GetIDsOfNames stores this for a name it can't resolve.
constexpr DISPID DISPID_UNKNOWN = -1;
// The default member, used when an object is read or called without naming a member.
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;
constexpr DISPID DISPID_EVALUATE = -5;
constexpr DISPID DISPID_CONSTRUCTOR = -6;
constexpr DISPID DISPID_DESTRUCTOR = -7;
constexpr DISPID DISPID_COLLECT = -8;
// Stock properties and methods.
constexpr DISPID DISPID_AUTOSIZE = -500;
// Stock ids are negative, which keeps them apart from the positive ids a control gives its own
// members.
constexpr DISPID DISPID_BACKCOLOR = -501;
constexpr DISPID DISPID_BACKSTYLE = -502;
constexpr DISPID DISPID_BORDERCOLOR = -503;
constexpr DISPID DISPID_BORDERSTYLE = -504;
constexpr DISPID DISPID_BORDERWIDTH = -505;
constexpr DISPID DISPID_DRAWMODE = -507;
constexpr DISPID DISPID_DRAWSTYLE = -508;
constexpr DISPID DISPID_DRAWWIDTH = -509;
constexpr DISPID DISPID_FILLCOLOR = -510;
constexpr DISPID DISPID_FILLSTYLE = -511;
constexpr DISPID DISPID_FONT = -512;
constexpr DISPID DISPID_FORECOLOR = -513;
constexpr DISPID DISPID_ENABLED = -514;
constexpr DISPID DISPID_HWND = -515;
constexpr DISPID DISPID_TABSTOP = -516;
constexpr DISPID DISPID_TEXT = -517;
constexpr DISPID DISPID_CAPTION = -518;
constexpr DISPID DISPID_BORDERVISIBLE = -519;
constexpr DISPID DISPID_APPEARANCE = -520;
constexpr DISPID DISPID_MOUSEPOINTER = -521;
constexpr DISPID DISPID_MOUSEICON = -522;
constexpr DISPID DISPID_PICTURE = -523;
constexpr DISPID DISPID_VALID = -524;
constexpr DISPID DISPID_READYSTATE = -525;
constexpr DISPID DISPID_REFRESH = -550;
constexpr DISPID DISPID_DOCLICK = -551;
constexpr DISPID DISPID_ABOUTBOX = -552;
// Ambient properties.
constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
// Ambient ids are read by a control from its container, so the container implements them and not
// the control.
constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
constexpr DISPID DISPID_AMBIENT_FONT = -703;
constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
constexpr DISPID DISPID_AMBIENT_LOCALEID = -705;
constexpr DISPID DISPID_AMBIENT_MESSAGEREFLECT = -706;
constexpr DISPID DISPID_AMBIENT_SCALEUNITS = -707;
constexpr DISPID DISPID_AMBIENT_TEXTALIGN = -708;
constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
constexpr DISPID DISPID_AMBIENT_UIDEAD = -710;
constexpr DISPID DISPID_AMBIENT_SHOWGRABHANDLES = -711;
constexpr DISPID DISPID_AMBIENT_SHOWHATCHING = -712;
constexpr DISPID DISPID_AMBIENT_DISPLAYASDEFAULT = -713;
constexpr DISPID DISPID_AMBIENT_SUPPORTSMNEMONICS = -714;
constexpr DISPID DISPID_AMBIENT_AUTOCLIP = -715;
constexpr DISPID DISPID_AMBIENT_APPEARANCE = -716;

// Parameter flags of the dispatch tables (the values type libraries use).
constexpr USHORT PARAMFLAG_NONE = 0;
// Flags combine: an optional input with a default is 0x1 | 0x10 | 0x20 = 0x31, and a return value
// is 0x2 | 0x8 = 0xA.
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;
constexpr USHORT PARAMFLAG_FLCID = 0x4;
constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

// BSTR.
BSTR SysAllocString(LPCOLESTR text);                 // null for null text
// chars leaves out the terminator, and embedded nulls are kept. Three characters take 4 + 6 + 2 =
// 12 bytes with the prefix and terminator.
BSTR SysAllocStringLen(LPCOLESTR text, UINT chars);  // text may be null: zero-filled
// Copies raw bytes without converting them to UTF-16, so the length may be odd.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteCount);
// Replaces *target, so other copies of the old pointer must not be used afterwards.
INT SysReAllocString(BSTR* target, LPCOLESTR text);
INT SysReAllocStringLen(BSTR* target, LPCOLESTR text, UINT chars);
void SysFreeString(BSTR text);
// The length comes from the prefix in front of the text, so passing a plain char16_t literal would
// read memory that isn't part of it.
UINT SysStringLen(BSTR text);      // 0 for null
UINT SysStringByteLen(BSTR text);  // 0 for null

// VARIANT.
void VariantInit(VARIANTARG* v);
// Frees what vt says is owned and leaves VT_EMPTY. The variant must have been initialised, and
// data behind VT_BYREF stays with its owner.
HRESULT VariantClear(VARIANTARG* v);
// Clears dest first, so dest must be a valid variant too.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// Like VariantCopy, but follows VT_BYREF so that dest holds a value of its own.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x4;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;
// Conversions follow Automation's rules in the invariant (en-US) locale.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, USHORT flags, VARTYPE vt);

// SAFEARRAY.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// Locks the array as well, so each success needs a SafeArrayUnaccessData, and data must not be
// used after that.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lower);  // dim counts from 1
// The bound is inclusive: loop with i <= upper.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* upper);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// indices holds one entry for each dimension, leftmost first, the reverse of the order in
// rgsabound.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* indices, void** element);
// Get copies out (BSTR, VARIANT and interfaces are duplicated); Put copies in.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* value);
// For BSTR and interface elements value is the pointer itself, whereas SafeArrayGetElement takes
// the address of a variable.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound);  // last (rightmost) dimension
