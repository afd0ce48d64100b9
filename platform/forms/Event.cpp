#include "platform/forms/Event.h"

#include <QCoreApplication>

#include <cstdio>
#include <utility>

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

ErrorReporter& reporter() {
    static ErrorReporter r;
    return r;
}

int gHandlerDepth = 0;
// Never destroyed: work still queued when the process ends would tear forms
// down after the application and its widgets are gone.
std::vector<std::function<void()>>& gAfterHandlers = *new std::vector<std::function<void()>>;
bool gAfterPosted = false;

void RunAfterHandlers() {
    gAfterPosted = false;
    // Still inside a handler (a modal box's loop ran this): the outermost
    // handler's return posts it again.
    if (gHandlerDepth > 0) return;
    while (!gAfterHandlers.empty()) {
        auto work = std::exchange(gAfterHandlers, {});
        for (auto& w : work) w();
    }
}

void PostAfterHandlers() {
    if (gAfterPosted || gAfterHandlers.empty()) return;
    auto* app = QCoreApplication::instance();
    if (!app) return RunAfterHandlers();
    gAfterPosted = true;
    // From the event loop: the code that raised the event may still hold the control.
    QMetaObject::invokeMethod(app, &RunAfterHandlers, Qt::QueuedConnection);
}

struct HandlerScope {
    HandlerScope() { ++gHandlerDepth; }
    ~HandlerScope() {
        if (--gHandlerDepth == 0) PostAfterHandlers();
    }
};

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

bool InEventHandler() { return gHandlerDepth > 0; }

void AfterEventHandlers(std::function<void()> work) {
    if (gHandlerDepth == 0 && gAfterHandlers.empty()) return work();
    gAfterHandlers.push_back(std::move(work));
    if (gHandlerDepth == 0) PostAfterHandlers();
}

void RunHandler(const std::function<void()>& body) {
    HandlerScope scope;
    try {
        body();
    } catch (const RuntimeError& e) {
        ReportUnhandledError(e);
    } catch (const std::exception& e) {
        ReportUnhandledError(RuntimeError(errInvalidCall, FromUtf8(e.what()), {}));
    }
}

}  // namespace orvo::forms
