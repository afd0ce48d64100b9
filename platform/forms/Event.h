// Events of forms and controls as plain callback lists: form code connects
// lambdas, no moc and no Qt header needed. Raising calls the handlers in
// connection order; a run-time error escaping a handler is reported (as the
// runtime reports an unhandled error) and does not reach the raiser.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvo::forms {

// Where unhandled run-time errors of event handlers go. The default writes
// them to stderr; the program installs its message box and log.
using ErrorReporter = std::function<void(const RuntimeError&)>;
void SetUnhandledErrorReporter(ErrorReporter reporter);
void ReportUnhandledError(const RuntimeError& error);
// Runs body as an event handler: errors are reported, never thrown.
void RunHandler(const std::function<void()>& body);
// True while an event handler runs (one waiting in a modal box included).
bool InEventHandler();
// Runs work once no event handler is on the stack: at once when none is,
// else from the event loop after the outermost handler has returned. A form
// unloaded under a running handler is torn down this way, so the handler
// never runs on in freed controls.
void AfterEventHandlers(std::function<void()> work);

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void Connect(Handler handler) { handlers_->push_back(std::move(handler)); }
    Event& operator+=(Handler handler) {
        Connect(std::move(handler));
        return *this;
    }
    void Clear() { handlers_ = std::make_shared<std::vector<Handler>>(); }
    bool Connected() const { return !handlers_->empty(); }

    // Handlers may connect, clear or raise again while running (re-entrant).
    void operator()(Args... args) const {
        auto list = handlers_;  // keeps the list alive if a handler clears it
        for (size_t i = 0; i < list->size(); ++i) {
            Handler h = (*list)[i];
            RunHandler([&] { h(args...); });
        }
    }

private:
    std::shared_ptr<std::vector<Handler>> handlers_ = std::make_shared<std::vector<Handler>>();
};

}  // namespace orvo::forms
