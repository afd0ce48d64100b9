// A recorder of event sequences for form tests, and a form that writes its
// own events into one.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/core/Strings.h"

namespace forms_test {

// Collects event names in the order they are raised, so a test can compare a whole sequence at
// once. A form built on it writes each of its own events into the recorder it was given, prefixed
// with its name, so several forms can share one log. Take() hands over the log and starts afresh.
struct Recorder {
    std::vector<std::string> log;
    void operator()(const std::string& s) { log.push_back(s); }
    std::vector<std::string> Take() {
        auto out = std::move(log);
        // A moved-from vector has no promised content, so it is emptied explicitly.
        log.clear();
        return out;
    }
};

class RecordingForm : public orvo::forms::Form {
public:
    // The recorder is not owned and must outlive every event of the form.
    RecordingForm(Recorder* rec, orvo::forms::FormDesign design) : Form(std::move(design)), rec_(rec) {}
    int16_t cancelQuery = 0;
    int16_t cancelUnload = 0;
    int16_t discardKey = 0;  // a KeyCode the form swallows in its preview

protected:
    void Form_Initialize() override { Log("Initialize"); }
    void Form_Load() override { Log("Load"); }
    void Form_Activate() override { Log("Activate"); }
    void Form_Deactivate() override { Log("Deactivate"); }
    void Form_QueryUnload(int16_t& cancel, int16_t mode) override {
        Log("QueryUnload(" + std::to_string(mode) + ")");
        cancel = cancelQuery;
    }
    void Form_Unload(int16_t& cancel) override {
        Log("Unload");
        cancel = cancelUnload;
    }
    void Form_Terminate() override { Log("Terminate"); }
    void Form_KeyDown(int16_t& code, int16_t) override {
        Log("Form.KeyDown(" + std::to_string(code) + ")");
        // The code is passed by reference, so setting it to 0 hands the change back to the caller.
        // The key is logged first and so appears even when swallowed.
        if (code == discardKey) code = 0;
    }
    void Form_KeyPress(int16_t& ascii) override {
        Log("Form.KeyPress(" + std::to_string(ascii) + ")");
        if (ascii == 'v' || ascii == 'V') ascii = 0;
    }
    void Log(const std::string& s) { (*rec_)(orvo::forms::ToUtf8(Name()) + "." + s); }
    Recorder* rec_;
};

}  // namespace forms_test
