// A registry store of its own for a test: a fresh folder named by
// ORVO_REGISTRY_DIR while the scope lives; the previous store comes back after.
//
//   orvo_test::RegistryScope registry;   // in a fixture, or SetUpTestSuite
#pragma once

#include <optional>
#include <string>

#include "support/EnvScope.h"
#include "support/TempDir.h"

namespace orvo_test {

class RegistryScope {
public:
    RegistryScope();
    ~RegistryScope();
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;

    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_{"orvo-registry"};
    std::optional<EnvScope> env_;
};

}  // namespace orvo_test
