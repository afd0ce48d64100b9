// CoInitialize counters, task memory, ProgID lookups, and in-process activation.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_internal.h"
#include "platform/com/objbase.h"
#include "platform/win32/winreg.h"

namespace {

using orvo::com::internal::Utf16ToUtf8;
using orvo::com::internal::Utf8ToUtf16;

// Turns class names and ids into live objects: a ProgID leads through HKEY_CLASSES_ROOT to a
// CLSID, the CLSID to a library path, and the library's DllGetClassObject to the factory that
// makes the object. Registry answers go through a process-wide table that is emptied when the
// registry's generation moves. Opened libraries stay listed in gServers, under one lock, until
// CoFreeUnusedLibraries finds them idle. CoInitialize calls are counted per thread:
// CoGetClassObject refuses a thread whose count is zero, and the last CoUninitialize sweeps the
// idle libraries.
struct ThreadInit {
    ULONG count = 0;
    DWORD model = 0;
};
thread_local ThreadInit tInit;

struct LoadedServer {
    std::string path;
    void* handle = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    // Stays null when the library does not export DllCanUnloadNow; such a library is kept loaded.
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
};

// Recursive: a library's start-up code may itself ask COM for classes.
std::recursive_mutex gServersLock;
std::vector<LoadedServer> gServers;

// The default (or named) string value of HKCR\subKey; false when absent.
bool ReadClassesStringNow(const std::string& subKey, const char16_t* name, std::u16string* value) {
    HKEY key = 0;
    std::u16string wkey = Utf8ToUtf16(subKey);
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, wkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    // Sizes here are in bytes. REG_EXPAND_SZ text is returned as stored, with its variables
    // unexpanded.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size > 65536) {
        RegCloseKey(key);
        return false;
    }
    // One character more than the reported size needs. A CLSID text of 38 characters and its null
    // is 78 bytes: the buffer has 40 characters, the resize leaves 39, and the loop below drops
    // the stored null to give 38.
    std::u16string buffer(size / 2 + 1, u'\0');
    rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    buffer.resize(std::min<size_t>(buffer.size(), size / 2));
    while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
    *value = buffer;
    return true;
}

bool KeyExistsNow(const std::string& subKey) {
    HKEY key = 0;
    std::u16string wkey = Utf8ToUtf16(subKey);
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, wkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The answers of the class look-ups while HKEY_CLASSES_ROOT stays as it was:
// a window of image controls asks the same few keys for every control.
struct ClassAnswers {
    std::mutex lock;
    uint64_t generation = 0;
    std::map<std::string, std::optional<std::u16string>> strings;  // subKey, then '\0' and the value name
    std::map<std::string, bool> keys;
};

constexpr size_t kMaxAnswers = 1024;  // names a caller makes up are not kept without end

ClassAnswers& classAnswers() {
    static ClassAnswers* a = new ClassAnswers;  // outlives static destructors of callers
    return *a;
}

// The callers take the generation before they read the registry: a change
// after that leaves a newer one, and the answer is asked again.
void ForgetIfChanged(ClassAnswers& a, uint64_t generation) {
    // Any difference empties both tables, since the generation belongs to the table as a whole and
    // not to single answers.
    if (a.generation == generation) return;
    a.strings.clear();
    a.keys.clear();
    a.generation = generation;
}

// An answer from the table while the registry is as it was, else read now
// (outside the lock) and kept unless the registry changed meanwhile.
template <class T, class Read>
T Remembered(std::map<std::string, T> ClassAnswers::*table, const std::string& slot, Read read) {
    const uint64_t generation = orvo::RegistryGeneration(HKEY_CLASSES_ROOT);
    ClassAnswers& a = classAnswers();
    {
        std::lock_guard<std::mutex> lock(a.lock);
        ForgetIfChanged(a, generation);
        if (auto it = (a.*table).find(slot); it != (a.*table).end()) return it->second;
    }
    // The lock is free during the read, so two threads may both miss and read the same key; the
    // later one just stores its answer over the first.
    T answer = read();
    std::lock_guard<std::mutex> lock(a.lock);
    // A full table is emptied at once instead of dropping its oldest entry; the cost is that the
    // next look-ups read the registry again.
    if ((a.*table).size() >= kMaxAnswers) (a.*table).clear();
    // If another thread has moved the table to a different generation meanwhile, the answer still
    // goes to this caller but is not kept.
    if (a.generation == generation) (a.*table)[slot] = answer;
    return answer;
}

bool ReadClassesString(const std::string& subKey, const char16_t* name, std::u16string* value) {
    std::string slot = subKey;
    slot += '\0';
    if (name) slot += Utf16ToUtf8(name);
    else slot += '\1';  // the default value, apart from a value named ""
    // An absent value is remembered too, as nullopt, so repeated look-ups of a missing key also
    // skip the registry. value is left untouched when the result is false.
    const std::optional<std::u16string> answer =
        Remembered(&ClassAnswers::strings, slot, [&]() -> std::optional<std::u16string> {
            std::u16string read;
            if (!ReadClassesStringNow(subKey, name, &read)) return std::nullopt;
            return read;
        });
    if (answer) *value = *answer;
    return answer.has_value();
}

bool KeyExists(const std::string& subKey) {
    return Remembered(&ClassAnswers::keys, subKey, [&] { return KeyExistsNow(subKey); });
}

std::string ClsidText(REFCLSID clsid) {
    // 38 characters of braces, digits and dashes, and the null.
    char text[39];
    orvo::com::GuidToText(clsid, text);
    return text;
}

// The copy comes from CoTaskMemAlloc, so the caller frees it with CoTaskMemFree. out is not
// written when memory runs out.
HRESULT DupString(const std::u16string& s, LPOLESTR* out) {
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(OLECHAR));
    *out = p;
    return S_OK;
}

// Gives the entry for path, opening the library on first use. The lock is held from the search to
// the push_back, so two threads asking for one path do not both open it. Paths are compared as
// exact text.
HRESULT LoadServer(const std::string& path, LoadedServer* out) {
    std::lock_guard<std::recursive_mutex> lock(gServersLock);
    for (const LoadedServer& s : gServers) {
        if (s.path == path) {
            *out = s;
            return S_OK;
        }
    }
    // RTLD_NOW makes a library with unresolved symbols fail here and not at a later call;
    // RTLD_LOCAL keeps its symbols out of the look-ups of libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    LoadedServer server;
    server.path = path;
    server.handle = handle;
    server.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
    server.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(handle, "DllCanUnloadNow"));
    if (!server.getClassObject) {
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    gServers.push_back(server);
    *out = server;
    return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
    // Only the apartment bit counts; other flags are ignored.
    DWORD model = coInit & COINIT_APARTMENTTHREADED;
    // A refused call does not raise the count, so it must not be paired with a CoUninitialize.
    // Once the count is back to zero the thread may choose the other model.
    if (tInit.count > 0 && tInit.model != model) return RPC_E_CHANGED_MODE;
    tInit.model = model;
    return tInit.count++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    if (tInit.count == 0) return;
    if (--tInit.count == 0) CoFreeUnusedLibraries();
}

// Zero bytes still gets a real block, so null always means that memory ran out.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }
// Zero bytes shrinks the block to one byte instead of freeing it; the caller still owns the
// result.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes) { return std::realloc(block, bytes ? bytes : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    std::string name = Utf16ToUtf8(progId);
    // A ProgID is one key name; refusing separators keeps the lookup inside HKCR\<name>.
    if (name.empty() || name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    // Follows CurVer from a version-independent name to the current one: if App.Doc has no CLSID
    // key but its CurVer says App.Doc.2, the next round reads App.Doc.2\CLSID. Eight rounds bound
    // the walk, so names that point at each other end in CO_E_CLASSSTRING.
    for (int depth = 0; depth < 8; ++depth) {
        std::u16string text;
        if (ReadClassesString(name + "\\CLSID", nullptr, &text)) {
            // A CLSID value that is present but malformed ends the search; CurVer is not tried
            // after it.
            return orvo::com::GuidFromText16(text.c_str(), clsid) ? S_OK : CO_E_CLASSSTRING;
        }
        if (!ReadClassesString(name + "\\CurVer", nullptr, &text)) break;
        name = Utf16ToUtf8(text.c_str());
        if (name.empty() || name.find('\\') != std::string::npos) break;
    }
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid) return E_INVALIDARG;
    // Null text is a valid request for the null CLSID, not an error.
    if (!text) {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    if (text[0] == u'{') return orvo::com::GuidFromText16(text, clsid) ? S_OK : CO_E_CLASSSTRING;
    return CLSIDFromProgID(text, clsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (!progId) return E_INVALIDARG;
    *progId = nullptr;
    std::u16string text;
    if (!ReadClassesString("CLSID\\" + ClsidText(clsid) + "\\ProgID", nullptr, &text) || text.empty())
        return REGDB_E_CLASSNOTREG;
    return DupString(text, progId);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    std::string s = ClsidText(clsid);
    // The text is plain ASCII, so widening it char by char is exact.
    return DupString(std::u16string(s.begin(), s.end()), text);
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromCLSID(iid, text); }

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    // The output is cleared before this check, so a caller that ignores the error finds null and
    // not an old pointer.
    if (tInit.count == 0) return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    std::string key = "CLSID\\" + ClsidText(clsid);
    if (!KeyExists(key)) return REGDB_E_CLASSNOTREG;
    std::u16string path;
    if (!ReadClassesString(key + "\\InprocServer32", nullptr, &path) || path.empty()) return REGDB_E_CLASSNOTREG;
    LoadedServer server;
    HRESULT hr = LoadServer(Utf16ToUtf8(path.c_str()), &server);
    if (FAILED(hr)) return hr;
    // An exception from the library becomes an HRESULT here, as callers of a COM function expect
    // no C++ exception.
    try {
        hr = server.getClassObject(clsid, riid, object);
    } catch (...) {
        hr = CO_E_ERRORINDLL;
    }
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    if (!factory) return E_UNEXPECTED;
    hr = factory->CreateInstance(outer, riid, object);
    // The factory is released whether or not the creation succeeded; a created object holds its
    // own reference.
    factory->Release();
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

void CoFreeUnusedLibraries() {
    std::vector<void*> unload;
    {
        std::lock_guard<std::recursive_mutex> lock(gServersLock);
        for (auto it = gServers.begin(); it != gServers.end();) {
            // DllCanUnloadNow is asked with the lock held, so the list does not change under the
            // iterator through another thread.
            if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
                unload.push_back(it->handle);
                it = gServers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Closed after the lock is released, so the libraries' exit code does not run while gServers
    // is locked.
    for (void* handle : unload) dlclose(handle);
}

namespace orvo::com {

size_t LoadedServerCount() {
    std::lock_guard<std::recursive_mutex> lock(gServersLock);
    return gServers.size();
}

// Compares the exact path text the library was loaded with; a null path gives false.
bool IsServerLoaded(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(gServersLock);
    for (const LoadedServer& s : gServers)
        if (path && s.path == path) return true;
    return false;
}

}  // namespace orvo::com
