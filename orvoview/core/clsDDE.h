// The command link of the reporting program: a queue of command texts that
// the main window's timer works off one at a time, and their parser. This
// system has no DDE transport: nothing fills the queue, and nothing is sent
// out; the queue and the parser are here for the commands' sake.
#pragma once

#include <deque>
#include <functional>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// One command as parsed: VERB("argument") or VERB(argument), optionally with
// a second argument after a comma. Verb and argument in upper case.
struct DdeCommand {
    enum class Action { Ignore, Query, OpenExamFile, GotoExam };
    Action action = Action::Ignore;
    String verb;
    String argument;
    String originalArgument;  // the argument as written (file names keep their case)
    // An "ORVO:" query: which key was found (PATIENTCODE, EXAMID, BILLINGNO), its value and the action.
    String queryKey;
    String queryValue;
    String queryAction;
};
DdeCommand ParseDdeCommand(const String& command);
// "%26" stands for "&" in received commands.
String DecodeDdeCommand(const String& received);

class clsDDE {
public:
    // The exam list's adding of one exam file (its AddOrvoFile).
    std::function<void(const String& path)> OpenExamFile;

    // Decodes and queues a command, with a log line of both forms.
    void Add(const String& command);
    // Runs the first queued command unless one is running; the timer's tick.
    void Execute();
    int StartExecute(const String& command);
    int GotoExam(long examId, const String& focusOnField, long imageId, const String& messageIfNotFound);
    size_t Pending() const { return queue_.size(); }

private:
    std::deque<String> queue_;
    bool busy_ = false;
};
clsDDE& DDE();

}  // namespace orvoview
