// The imaging library registered for one test: a registry store of the
// test's own (RegistryScope), COM initialised on the thread, and Kivra's
// classes registered from the library this build made (KIVRA_LIBRARY, set
// for the test programs that host the real control). Declare it before the
// members that hold controls, so they are gone before the store is.
//
//   orvo_test::KivraScope kivra;
//   if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
#pragma once

#include <dlfcn.h>

#include "platform/com/objbase.h"
#include "support/RegistryScope.h"

namespace orvo_test {

// Loads a built COM server (kept loaded: objects made from it may outlive the
// caller) and registers its classes in the current registry store.
inline bool RegisterComServer(const char* path) {
    void* lib = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    return reg && reg() == S_OK;
}

class KivraScope {
public:
    static constexpr const char* kNotBuilt = "libkivra.so is not built in this build folder";

    KivraScope() {
        CoInitialize(nullptr);
#ifdef KIVRA_LIBRARY
        registered_ = RegisterComServer(KIVRA_LIBRARY);
#endif
    }
    KivraScope(const KivraScope&) = delete;
    KivraScope& operator=(const KivraScope&) = delete;

    bool Registered() const { return registered_; }
    const std::string& RegistryPath() const { return registry_.path(); }

private:
    RegistryScope registry_;
    bool registered_ = false;
};

}  // namespace orvo_test
