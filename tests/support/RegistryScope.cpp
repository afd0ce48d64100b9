#include "support/RegistryScope.h"

#include <stdlib.h>

#include "platform/win32/winreg.h"

namespace orvo_test {

RegistryScope::RegistryScope() {
    if (const char* old = getenv("ORVO_REGISTRY_DIR")) previous_ = old;
    setenv("ORVO_REGISTRY_DIR", dir_.path().c_str(), 1);
    orvo::ReloadRegistry();
}

RegistryScope::~RegistryScope() {
    if (previous_) setenv("ORVO_REGISTRY_DIR", previous_->c_str(), 1);
    else unsetenv("ORVO_REGISTRY_DIR");
    orvo::ReloadRegistry();
}

}  // namespace orvo_test
