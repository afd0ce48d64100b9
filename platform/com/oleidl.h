// OLE embedding and persistence interfaces for hosting controls: the object
// and in-place sides, the sites, view objects and advise sinks, streams,
// property bags and the persistence interfaces, with their standard IIDs.
#pragma once

#include "platform/com/ocidl.h"

// Declares the contracts between a control and its container: how the control is activated, drawn,
// sized, told about changes, and saved or loaded. The container hands the object a client site,
// then loads or initialises it through one of the persistence interfaces, activates it with a verb
// and draws it through the view interfaces. Streams, storages and property bags are the places its
// state goes to. Nearly everything here is abstract; the order of the virtual methods fixes their
// vtable slots, so methods must not be reordered or inserted in the middle.
extern const IID IID_IOleObject;
extern const IID IID_IOleClientSite;
extern const IID IID_IOleWindow;
extern const IID IID_IOleInPlaceObject;
extern const IID IID_IOleInPlaceSite;
extern const IID IID_IOleControl;
extern const IID IID_IViewObject;
extern const IID IID_IViewObject2;
extern const IID IID_IAdviseSink;
extern const IID IID_IPersist;
extern const IID IID_IPersistStream;
extern const IID IID_IPersistStreamInit;
extern const IID IID_IPersistPropertyBag;
extern const IID IID_IPropertyBag;
extern const IID IID_IErrorLog;
extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IStorage;
extern const IID IID_IPersistStorage;
// Class ids name creatable objects and not interfaces, so they have no line in the table at the
// end.
extern const CLSID CLSID_StdFont;
extern const CLSID CLSID_StdPicture;

// Signed because it carries seek offsets, which may be negative. Only the 64-bit whole exists
// here; code that wants the halves has to shift.
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};
// Unsigned counterpart for sizes, counts and absolute positions.
struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

// These types appear below only behind pointers, so a forward declaration is enough. Code that
// reads their fields or calls their methods needs the full definition.
struct IMoniker;
struct IDataObject;
struct IEnumOLEVERB;
struct IEnumSTATDATA;
struct IOleContainer;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct FORMATETC;
struct STGMEDIUM;
struct DVTARGETDEVICE;
struct LOGPALETTE;
struct MSG;
struct OLEINPLACEFRAMEINFO;
struct CONTROLINFO;

// ---- streams ----
constexpr DWORD STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2;
// The value is written unsigned and cast so that the top bit makes the HRESULT negative, which is
// how failure is tested. 0x80030070 splits into the failure bit, facility 3 (storage) and code
// 0x70.
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);
constexpr HRESULT STG_E_READFAULT = HRESULT(0x8003001Eu);
constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070u);

// Filled by Stat on streams and storages. By OLE convention a returned pwcsName is allocated for
// the caller, who frees it. The memory stream fills in only type and cbSize and leaves the
// remaining fields zero.
struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime, ctime, atime;
    DWORD grfMode, grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits, reserved;
};

struct ISequentialStream : IUnknown {
    // A short read can still return success, as the memory stream does at its end, so a caller
    // that needs exactly count bytes must compare the read count as well.
    virtual HRESULT STDMETHODCALLTYPE Read(void* data, ULONG count, ULONG* read) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG count, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
    // Moving by 0 from STREAM_SEEK_CUR changes nothing and reports the current position.
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) = 0;
    // Copies from this stream's current position to the target's current position, and both
    // advance. Rewind first to copy a whole stream.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                             ULARGE_INTEGER* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
    // The copy shares the content but has its own position; it is not a snapshot.
    virtual HRESULT STDMETHODCALLTYPE Clone(IStream** copy) = 0;
};

// A growable memory stream. With a global block its bytes are the initial
// content (the block itself is not written back).
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream);

// ---- storages (the parts the control and container use: named streams) ----
constexpr DWORD STGM_READ = 0x0, STGM_WRITE = 0x1, STGM_READWRITE = 0x2, STGM_SHARE_EXCLUSIVE = 0x10,
                STGM_CREATE = 0x1000;
// The usual answer when opening an element whose name does not exist.
constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002u);
// The usual answer when creating over an existing name without STGM_CREATE, which asks for
// replacement.
constexpr HRESULT STG_E_FILEALREADYEXISTS = HRESULT(0x80030050u);

struct IEnumSTATSTG;
// Left incomplete, so an SNB can be passed along or be null but not read through.
struct SNB_;
using SNB = SNB_*;

// A directory-like container: each named element is either a stream or a nested storage. Reserved
// parameters are passed as zero or null.
struct IStorage : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                                   IStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                                                 IStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateStorage(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                                    IStorage** storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, SNB exclude,
                                                  DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludeCount, const IID* exclude, SNB excludeNames,
                                             IStorage* to) = 0;
    // The flags choose between moving and copying; newName lets the element arrive under another
    // name.
    virtual HRESULT STDMETHODCALLTYPE MoveElementTo(LPCOLESTR name, IStorage* to, LPCOLESTR newName, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                                   IEnumSTATSTG** elements) = 0;
    virtual HRESULT STDMETHODCALLTYPE DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    // A null time pointer leaves that time as it was.
    virtual HRESULT STDMETHODCALLTYPE SetElementTimes(LPCOLESTR name, const FILETIME* created, const FILETIME* accessed,
                                                      const FILETIME* modified) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
    // Only the bits selected by mask change: state 0x5 with bits 0x2 and mask 0x3 becomes 0x6.
    virtual HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;
};

// ---- persistence ----
struct IPersist : IUnknown {
    // A container stores this id beside the saved data so that it can later create the right class
    // before calling Load.
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
};

struct IPersistStream : IPersist {
    // Answers S_OK for changed and S_FALSE for unchanged. Both are success codes, so compare with
    // S_OK and do not use SUCCEEDED.
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
    // Writes from the stream's current position. The class id is not part of this data; the caller
    // writes it separately. Pass FALSE for clearDirty when saving a copy, so the object still
    // counts as changed.
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
    // An upper bound for reserving space, which may exceed what Save writes.
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
};

// Repeats the methods of IPersistStream but does not derive from it, so the two have separate ids
// and a pointer to one cannot be cast to the other.
struct IPersistStreamInit : IPersist {
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) = 0;
    // Sets default state for a new object. It is called instead of Load, not in addition to it.
    virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
};

// For objects that keep their storage open between calls. Saving is therefore a sequence: Save,
// then SaveCompleted, with HandsOffStorage in between if the container needs the storage released.
struct IPersistStorage : IPersist {
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IStorage* storage) = 0;
    // sameAsLoad is TRUE when the target is the storage the object was loaded from or initialised
    // with, which permits an incremental save.
    virtual HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL sameAsLoad) = 0;
    // Until this call the object must not write to its storage. A non-null argument is the new
    // storage to hold on to; null means carry on with the present one.
    virtual HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT STDMETHODCALLTYPE HandsOffStorage() = 0;
};

struct IErrorLog : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddError(LPCOLESTR property, EXCEPINFO* info) = 0;
};

struct IPropertyBag : IUnknown {
    // On entry the type in value tells the bag which type is wanted, so set it before the call.
    // The log may be null.
    virtual HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) = 0;
};

struct IPersistPropertyBag : IPersist {
    virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) = 0;
    // With saveAll FALSE the object may leave out properties that still have their default values;
    // Load must then supply those defaults itself.
    virtual HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;
};

// ---- embedding ----
constexpr LONG OLEIVERB_PRIMARY = 0, OLEIVERB_SHOW = -1, OLEIVERB_HIDE = -3, OLEIVERB_UIACTIVATE = -4,
               OLEIVERB_INPLACEACTIVATE = -5;
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1;
constexpr DWORD DVASPECT_CONTENT = 1;
// Bits to be combined, returned by GetMiscStatus. OLEMISC_SETCLIENTSITEFIRST asks the container to
// call SetClientSite before loading or initialising, so that the object can read ambient
// properties while it loads.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1, OLEMISC_CANTLINKINSIDE = 0x10, OLEMISC_INSIDEOUT = 0x80,
                OLEMISC_ACTIVATEWHENVISIBLE = 0x100, OLEMISC_SETCLIENTSITEFIRST = 0x20000;
constexpr HRESULT OLE_E_NOCONNECTION = HRESULT(0x80040004u);

// Notifications from object to container. The methods return void, so a sink cannot refuse or
// report failure.
struct IAdviseSink : IUnknown {
    virtual void STDMETHODCALLTYPE OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual void STDMETHODCALLTYPE OnViewChange(DWORD aspect, LONG index) = 0;
    virtual void STDMETHODCALLTYPE OnRename(IMoniker* moniker) = 0;
    virtual void STDMETHODCALLTYPE OnSave() = 0;
    virtual void STDMETHODCALLTYPE OnClose() = 0;
};

struct IOleClientSite : IUnknown {
    // Called by the object to have its container save it, typically while closing with unsaved
    // changes.
    virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;
};

struct IOleObject : IUnknown {
    // Object and site usually hold references to each other; the container breaks that cycle by
    // passing null here before its final release.
    virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR object) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
    virtual HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) = 0;
    // Zero and negative verbs are the predefined ones above; positive numbers belong to the
    // object. The rectangle is in client coordinates of parent, in pixels, unlike the extents
    // below.
    virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                                             LPCRECT pos) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) = 0;
    virtual HRESULT STDMETHODCALLTYPE Update() = 0;
    // S_OK means up to date and S_FALSE means not, so SUCCEEDED does not tell them apart.
    virtual HRESULT STDMETHODCALLTYPE IsUpToDate() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) = 0;  // HIMETRIC
    virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) = 0;
    // The cookie identifies this connection and is what Unadvise needs to end it.
    virtual HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) = 0;
};

struct IOleWindow : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) = 0;
};

// This and IOleInPlaceSite both derive from IOleWindow, so a class implementing both has two
// IOleWindow bases and must name one when casting.
struct IOleInPlaceObject : IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
    // pos is the full area of the object and clip the visible limit; the window shows only where
    // they overlap.
    virtual HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReactivateAndUndo() = 0;
};

// Activation runs CanInPlaceActivate, OnInPlaceActivate, OnUIActivate; deactivation runs in
// reverse, with OnUIDeactivate before OnInPlaceDeactivate.
struct IOleInPlaceSite : IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                                       LPRECT clip, OLEINPLACEFRAMEINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo() = 0;
    // The object asks for a new position here and the site answers with SetObjectRects; the object
    // does not move itself first.
    virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT pos) = 0;
};

struct IOleControl : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* msg) = 0;
    // DISPID_UNKNOWN means several ambient properties may have changed, so reread all that are
    // used.
    virtual HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) = 0;
    // Calls nest: events resume only after as many FALSE calls as TRUE calls.
    virtual HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) = 0;
};

using ViewContinue = BOOL (*)(ULONG_PTR);
struct IViewObject : IUnknown {
    // cont, when given, is called with contArg during long drawing and returns FALSE to cancel it.
    virtual HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                           HDC targetDev, HDC draw, const RECTL* bounds, const RECTL* wBounds,
                                           ViewContinue cont, ULONG_PTR contArg) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                                  HDC targetDev, LOGPALETTE** colors) = 0;
    // The value returned through freeze is the token that Unfreeze takes.
    virtual HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unfreeze(DWORD freeze) = 0;
    // Holds one sink at a time: a new one replaces the old, and null ends the notifications.
    virtual HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
};

struct IViewObject2 : IViewObject {
    // Reports the size used for drawing, so a container can lay out a view without going through
    // IOleObject.
    virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, SIZEL* size) = 0;
};

// Each line pairs an interface with its id by hand, so the two names must match. A new interface
// needs its extern above, its definition in oleidl.cpp and a line here.
ORVO_INTERFACE_IID(IOleObject, IID_IOleObject);
ORVO_INTERFACE_IID(IOleClientSite, IID_IOleClientSite);
ORVO_INTERFACE_IID(IOleWindow, IID_IOleWindow);
ORVO_INTERFACE_IID(IOleInPlaceObject, IID_IOleInPlaceObject);
ORVO_INTERFACE_IID(IOleInPlaceSite, IID_IOleInPlaceSite);
ORVO_INTERFACE_IID(IOleControl, IID_IOleControl);
ORVO_INTERFACE_IID(IViewObject, IID_IViewObject);
ORVO_INTERFACE_IID(IViewObject2, IID_IViewObject2);
ORVO_INTERFACE_IID(IAdviseSink, IID_IAdviseSink);
ORVO_INTERFACE_IID(IPersist, IID_IPersist);
ORVO_INTERFACE_IID(IPersistStream, IID_IPersistStream);
ORVO_INTERFACE_IID(IPersistStreamInit, IID_IPersistStreamInit);
ORVO_INTERFACE_IID(IPersistPropertyBag, IID_IPersistPropertyBag);
ORVO_INTERFACE_IID(IPropertyBag, IID_IPropertyBag);
ORVO_INTERFACE_IID(IErrorLog, IID_IErrorLog);
ORVO_INTERFACE_IID(ISequentialStream, IID_ISequentialStream);
ORVO_INTERFACE_IID(IStream, IID_IStream);
ORVO_INTERFACE_IID(IStorage, IID_IStorage);
ORVO_INTERFACE_IID(IPersistStorage, IID_IPersistStorage);
