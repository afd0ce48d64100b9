// Work for the moments the program waits for the user, such as a window made
// ahead of its use. Soon runs it once the events pending now have run;
// Watch runs it quietMs after the event loop first waits for input, and again
// after each later wait that follows other events (a program waiting with
// nothing to do is not woken again). The work runs as an event handler;
// ending the task or Stop drops what has not run.
#pragma once

#include <functional>
#include <memory>

namespace orvo::forms {

class IdleTask {
public:
    explicit IdleTask(std::function<void()> work);
    ~IdleTask();
    IdleTask(const IdleTask&) = delete;
    IdleTask& operator=(const IdleTask&) = delete;

    void Soon();
    void Watch(int quietMs);
    void Stop();  // neither pending nor watching

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvo::forms
