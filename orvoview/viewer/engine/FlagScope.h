// A window flag (by code, quiet, busy) set for the length of a scope and
// cleared on every exit, a failure's too, so a half-done step never leaves
// later events silenced.
#pragma once

namespace orvoview::viewer {

class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace orvoview::viewer
