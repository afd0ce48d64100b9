// An environment variable set for a scope's length: its earlier value, or
// its absence, comes back after, also when a test ends early on a failed
// assertion.
//
//   orvo_test::EnvScope tmp("TMPDIR", folder);   // set now
//   orvo_test::EnvScope cd("ORVO_CD_DIR");       // only kept: the test sets it
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace orvo_test {

class EnvScope {
public:
    explicit EnvScope(const char* name) : name_(name) {
        if (const char* old = getenv(name)) previous_ = old;
    }
    EnvScope(const char* name, const std::string& value) : EnvScope(name) { setenv(name, value.c_str(), 1); }
    ~EnvScope() {
        if (previous_) setenv(name_.c_str(), previous_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace orvo_test
