// Module handles: the program and the shared libraries it has loaded, found by
// an address inside them (dladdr) and named by their file's path.
#include <dlfcn.h>
#include <sys/auxv.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"

namespace {

struct Module {
    std::string path;  // UTF-8, absolute
};

struct ModuleTable {
    std::mutex mutex;
    orvo::HandleTable<Module> handles{orvo::HandleKind::Module};
    std::map<const void*, HMODULE> byBase;  // load address -> handle
};

ModuleTable& modules() {
    static auto* t = new ModuleTable;
    return *t;
}

std::string programPath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

const void* programBase() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(getauxval(AT_PHDR)), &info)) return info.dli_fbase;
    return nullptr;
}

HMODULE moduleFor(const void* base, const char* file) {
    ModuleTable& t = modules();
    std::lock_guard lock(t.mutex);
    auto it = t.byBase.find(base);
    if (it != t.byBase.end()) return it->second;
    auto m = std::make_unique<Module>();
    // The program's own entry may carry argv[0] or nothing: /proc names it exactly.
    // A library opened by a relative name is named by its full path, which is
    // what registration writes for it.
    char real[PATH_MAX];
    if (!file || !*file || base == programBase()) m->path = programPath();
    else m->path = realpath(file, real) ? real : file;
    HMODULE h = t.handles.add(std::move(m));
    if (h) t.byBase[base] = h;
    return h;
}

std::string modulePath(HMODULE module) {
    if (!module) return programPath();
    ModuleTable& t = modules();
    std::lock_guard lock(t.mutex);
    Module* m = t.handles.get(module);
    return m ? m->path : std::string();
}

template <class Ch>
DWORD copyName(const std::basic_string<Ch>& s, Ch* buffer, DWORD size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (s.size() + 1 > size) {  // truncated and terminated, as Windows since Vista
        std::char_traits<Ch>::copy(buffer, s.c_str(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::char_traits<Ch>::copy(buffer, s.c_str(), s.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return DWORD(s.size());
}

int firstObject(struct dl_phdr_info* info, size_t, void* out) {
    *static_cast<const void**>(out) = reinterpret_cast<const void*>(info->dlpi_addr);
    return 1;  // the first entry is the program
}

}  // namespace

HMODULE ModuleFromAddress(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fbase) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return moduleFor(info.dli_fbase, info.dli_fname);
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) {
        const void* base = nullptr;
        dl_iterate_phdr(firstObject, &base);
        return moduleFor(base, nullptr);
    }
    // "kivra.dll" is libkivra.so here; only libraries already loaded count.
    std::string n = orvo::FileNameFromAnsi(name);
    std::string candidates[3] = {n, n, n};
    if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".dll") == 0) {
        std::string stem = n.substr(0, n.size() - 4);
        candidates[1] = stem + ".so";
        candidates[2] = "lib" + stem + ".so";
    }
    for (const std::string& c : candidates) {
        void* h = dlopen(c.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!h) continue;
        struct link_map* map = nullptr;
        HMODULE result = 0;
        if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map) {
            Dl_info info{};
            if (map->l_ld && dladdr(map->l_ld, &info) && info.dli_fbase)
                result = moduleFor(info.dli_fbase, info.dli_fname);
        }
        dlclose(h);
        if (result) return result;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    std::string p = modulePath(module);
    if (p.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return copyName(orvo::FromUtf16(orvo::Utf16FromUtf8(p), CP_ACP), buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    std::string p = modulePath(module);
    if (p.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return copyName(orvo::Utf16FromUtf8(p), buffer, size);
}
