#include "platform/forms/Event.h"

#include <cstdio>

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

ErrorReporter& reporter() {
    static ErrorReporter r;
    return r;
}

}  // namespace

void SetUnhandledErrorReporter(ErrorReporter r) { reporter() = std::move(r); }

void ReportUnhandledError(const RuntimeError& error) {
    Err().Set(error);
    if (reporter()) {
        reporter()(error);
        return;
    }
    std::fprintf(stderr, "Run-time error '%ld': %s%s%s\n", error.Number(), ToUtf8(error.Description()).c_str(),
                 error.Source().empty() ? "" : " in ", ToUtf8(error.Source()).c_str());
}

void RunHandler(const std::function<void()>& body) {
    try {
        body();
    } catch (const RuntimeError& e) {
        ReportUnhandledError(e);
    } catch (const std::exception& e) {
        ReportUnhandledError(RuntimeError(errInvalidCall, FromUtf8(e.what()), {}));
    }
}

}  // namespace orvo::forms
