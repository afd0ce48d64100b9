#include "support/RegistryScope.h"

#include "platform/win32/winreg.h"

namespace orvo_test {

RegistryScope::RegistryScope() {
    env_.emplace("ORVO_REGISTRY_DIR", dir_.path());
    orvo::ReloadRegistry();
}

RegistryScope::~RegistryScope() {
    env_.reset();  // before the reload, which reads it
    orvo::ReloadRegistry();
}

}  // namespace orvo_test
