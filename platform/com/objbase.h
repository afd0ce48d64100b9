// COM library: initialisation, task memory, ProgIDs, and in-process
// activation from HKEY_CLASSES_ROOT of the registry store (the server's
// InprocServer32 path is loaded with dlopen and asked DllGetClassObject).
#pragma once

#include "platform/com/oaidl.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);

extern const CATID CATID_SafeForScripting;
extern const CATID CATID_SafeForInitializing;

// Per-thread counters: the first call on a thread gives S_OK, later ones S_FALSE;
// another threading model than the first gives RPC_E_CHANGED_MODE.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();  // the thread's last one also frees libraries that may unload

LPVOID CoTaskMemAlloc(SIZE_T bytes);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
void CoTaskMemFree(LPVOID block);

// "{clsid}" text, or else a ProgID. Null text gives CLSID_NULL.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// HKCR\ProgID\CLSID, else the ProgID its CurVer names. CO_E_CLASSSTRING when unknown.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
// HKCR\CLSID\{clsid}\ProgID; the text is CoTaskMem memory. REGDB_E_CLASSNOTREG when none.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);  // CoTaskMem memory
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);

// In-process servers only (CLSCTX_INPROC_SERVER); other contexts give REGDB_E_CLASSNOTREG.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID riid, LPVOID* object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object);
// Unloads each loaded server whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

namespace orvo::com {
// Libraries the runtime holds loaded (for tests and diagnostics).
size_t LoadedServerCount();
bool IsServerLoaded(const char* path);
}  // namespace orvo::com
