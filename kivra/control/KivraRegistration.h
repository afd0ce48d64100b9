// Registration steps of the module, over the COM runtime's registrar,
// component categories and type-library entries.
#pragma once

#include <cstddef>
#include <string>

#include "platform/com/guid.h"

namespace kivra {

// The full path of the file this code was loaded from (libkivra.so, or the
// program that links the library statically).
std::string ModulePath();

// Runs REGISTRY script id with %MODULE% = module, registering or removing its keys.
HRESULT RunScript(int id, const std::string& module, bool install);

HRESULT RegisterImplementedCategories(REFCLSID clsid, const CATID* ids, size_t count);
HRESULT UnregisterImplementedCategories(REFCLSID clsid, const CATID* ids, size_t count);

// The type library's entries: its LIBID, version and module, and its interfaces.
HRESULT RegisterTypeLibrary(const std::string& module);
HRESULT UnregisterTypeLibrary();

}  // namespace kivra
