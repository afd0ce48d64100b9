// orvo-regsvr [-u] LIBRARY.so: registers an in-process COM server in the
// registry store (or removes it with -u) by calling its DllRegisterServer or
// DllUnregisterServer, as regsvr32 does on Windows.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/wintypes.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: orvo-regsvr [-u] LIBRARY.so\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0) unregister = true;
        else if (!path) path = argv[i];
        else return usage();
    }
    if (!path) return usage();

    // The server writes its own path into the registry: load it by its full
    // path so that what clients later load is the same file from any folder.
    char full[PATH_MAX];
    if (!realpath(path, full)) {
        std::fprintf(stderr, "orvo-regsvr: cannot find %s\n", path);
        return 1;
    }
    void* lib = dlopen(full, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "orvo-regsvr: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(lib, entry));
    if (!fn) {
        std::fprintf(stderr, "orvo-regsvr: %s has no %s\n", path, entry);
        dlclose(lib);
        return 1;
    }
    const HRESULT hr = fn();
    dlclose(lib);
    if (FAILED(hr)) {
        std::fprintf(stderr, "orvo-regsvr: %s failed in %s: HRESULT 0x%08X\n", entry, path, unsigned(hr));
        return 1;
    }
    return 0;
}
