// Connection points, class information, property notification, and the
// standard font and picture interfaces (implemented by the control).
#pragma once

#include "platform/com/oaidl.h"

// These are declarations: each constant needs one definition in some source file, or code that
// uses it fails to link.
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IEnumConnections;
extern const IID IID_IEnumConnectionPoints;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IProvideClassInfo2;
extern const IID IID_IPropertyNotifySink;
extern const IID IID_IFont;
extern const IID IID_IFontDisp;
extern const IID IID_IPicture;
extern const IID IID_IPictureDisp;

// Forward declarations are enough because the methods below use these types through pointers
// alone. The first two name each other, so one of them must be declared before either is defined.
struct IConnectionPoint;
struct IConnectionPointContainer;
struct IStream;
struct TEXTMETRICW;
using TEXTMETRICOLE = TEXTMETRICW;

// One live connection as an enumerator reports it: the sink, and the cookie that Unadvise needs to
// end it. By COM rules pUnk comes with a reference that the receiver must release.
struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};
using LPCONNECTDATA = CONNECTDATA*;

// Follows the usual COM enumerator contract: Next gives S_OK when it delivers count items and
// S_FALSE when it delivers fewer. Asking for 4 with 3 left gives S_FALSE and a fetched value of 3,
// so loops must read fetched and not test SUCCEEDED alone.
struct IEnumConnections : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnections** copy) = 0;
};

// Same contract as IEnumConnections, but the items are interface pointers, each of which the
// caller must release.
struct IEnumConnectionPoints : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** copy) = 0;
};

// One outgoing interface of an object. Advise connects a sink and hands back a cookie, and the
// same cookie must go to Unadvise on this same connection point, since a cookie means nothing to
// another one.
struct IConnectionPoint : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) = 0;
};

// Entry point for a client that wants events: it asks for a connection point by the IID of the
// sink interface, then calls Advise on what it gets.
struct IConnectionPointContainer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};

struct IProvideClassInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) = 0;
};

// Asks GetGUID for the IID of the object's default event dispinterface, which a client can then
// pass to FindConnectionPoint.
constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
// Derives from IProvideClassInfo, so GetGUID comes after GetClassInfo in the method table and one
// pointer can serve callers of either interface.
struct IProvideClassInfo2 : IProvideClassInfo {
    virtual HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) = 0;
};

// OnRequestEdit is asked before a property changes and OnChanged is told afterwards;
// StdFont::Change in olefont.cpp keeps that order.
struct IPropertyNotifySink : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID id) = 0;  // S_FALSE refuses
};

using OLE_HANDLE = UINT;
using OLE_COLOR = DWORD;
using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

// The declaration order of these methods is the binary method table, so adding, removing or moving
// one breaks callers built against the old order.
struct IFont : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(CY* size) = 0;  // points × 10000
    virtual HRESULT STDMETHODCALLTYPE put_Size(CY size) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bold(BOOL* bold) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bold(BOOL bold) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Italic(BOOL* italic) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Italic(BOOL italic) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Underline(BOOL* underline) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Underline(BOOL underline) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Strikethrough(BOOL* strike) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Strikethrough(BOOL strike) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Weight(SHORT* weight) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Weight(SHORT weight) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Charset(SHORT* charset) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Charset(SHORT charset) = 0;
    // The font object keeps ownership of the handle, so the caller must not delete it.
    virtual HRESULT STDMETHODCALLTYPE get_hFont(HFONT* font) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IFont** copy) = 0;
    // S_OK means equal and S_FALSE means different. Both are success codes, so compare with S_OK
    // instead of using SUCCEEDED.
    virtual HRESULT STDMETHODCALLTYPE IsEqual(IFont* other) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRatio(LONG logical, LONG himetric) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryTextMetrics(TEXTMETRICOLE* metrics) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddRefHfont(HFONT font) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseHfont(HFONT font) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHdc(HDC dc) = 0;
};

// Adds no methods: the font properties are reached through IDispatch by id. The separate type
// gives the dispatch view an IID of its own.
struct IFontDisp : IDispatch {};

// Uninitialized (-1) and none (0) are different states, so a plain test for nonzero doesn't tell
// whether there is a picture.
constexpr SHORT PICTYPE_UNINITIALIZED = -1;
constexpr SHORT PICTYPE_NONE = 0;
constexpr SHORT PICTYPE_BITMAP = 1;
constexpr SHORT PICTYPE_METAFILE = 2;
constexpr SHORT PICTYPE_ICON = 3;
constexpr SHORT PICTYPE_ENHMETAFILE = 4;

// Sizes are in HIMETRIC units of 0.01 mm, so one inch is 2540, and a picture 96 pixels wide at 96
// dpi reports a width of 2540.
struct IPicture : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* handle) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* palette) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Type(SHORT* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    // The destination rectangle is in the units of dc, while the source rectangle is in HIMETRIC,
    // so the two must not be mixed.
    virtual HRESULT STDMETHODCALLTYPE Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                                             OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                                             LPCRECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_hPal(OLE_HANDLE palette) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurDC(HDC* dc) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectPicture(HDC dcIn, HDC* dcOut, OLE_HANDLE* bitmapOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_KeepOriginalFormat(BOOL* keep) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_KeepOriginalFormat(BOOL keep) = 0;
    virtual HRESULT STDMETHODCALLTYPE PictureChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveAsFile(IStream* stream, BOOL saveMemCopy, LONG* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* attributes) = 0;
};

struct IPictureDisp : IDispatch {};

// Each line pairs an interface type with its own IID constant, so the two names on a line must
// belong together.
ORVO_INTERFACE_IID(IConnectionPointContainer, IID_IConnectionPointContainer);
ORVO_INTERFACE_IID(IConnectionPoint, IID_IConnectionPoint);
ORVO_INTERFACE_IID(IEnumConnections, IID_IEnumConnections);
ORVO_INTERFACE_IID(IEnumConnectionPoints, IID_IEnumConnectionPoints);
ORVO_INTERFACE_IID(IProvideClassInfo, IID_IProvideClassInfo);
ORVO_INTERFACE_IID(IProvideClassInfo2, IID_IProvideClassInfo2);
ORVO_INTERFACE_IID(IPropertyNotifySink, IID_IPropertyNotifySink);
ORVO_INTERFACE_IID(IFont, IID_IFont);
ORVO_INTERFACE_IID(IFontDisp, IID_IFontDisp);
ORVO_INTERFACE_IID(IPicture, IID_IPicture);
ORVO_INTERFACE_IID(IPictureDisp, IID_IPictureDisp);
