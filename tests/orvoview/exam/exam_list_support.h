// Shared by the exam list tests: a list host that records what the list
// shows and reads exam files with the real reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orvoview/cd/ExamList.h"
#include "orvoview/exam/clsIO.h"
#include "platform/forms/core/Err.h"
#include "tests/orvoview/cd/cd_support.h"
#include "tests/orvoview/exam/exam_support.h"

namespace orvoview::test {

class RecordingProgress;

// Reads exam files with clsIO, CRCs with clsCRC over zlib; records the rest.
class ListHost : public ExamListHost {
public:
    explicit ListHost(std::string root) : readerHost(std::move(root)), reader(readerHost) {}

    void ShowMessage(int32_t textId) override { messages.push_back(textId); }
    void ShowError(const String& text) override { errors.push_back({ToUtf8(text), orvo::forms::Err().Number}); }
    void Busy(bool on) override { busy.push_back(on); }
    std::optional<int32_t> FileCrc(const String& path) override {
        ++crcs;
        return crc.CalculateLargeFile(path, false);
    }
    bool ReadPatient(const String& path, clsPatient& patient) override {
        read.push_back(ToUtf8(path));
        return reader.ReadPatient(path, patient);
    }
    std::unique_ptr<ExamListProgress> OpenProgress(int32_t max) override;
    void AddRow(const ExamRow& row) override { rows.push_back(row); }
    void ShowWorkFolderProblem(const String& message) override { workFolderProblems.push_back(ToUtf8(message)); }

    struct Error {
        std::string text;
        long number;
    };
    FakeHost readerHost;
    clsIO reader;
    clsCRC crc{std::make_unique<ZlibCrcEngine>()};
    std::vector<int32_t> messages;
    std::vector<Error> errors;
    std::vector<bool> busy;
    std::vector<std::string> read;
    std::vector<ExamRow> rows;
    std::vector<std::string> workFolderProblems;
    int crcs = 0;
    std::vector<int32_t> progressMax;  // one entry per window opened
    int progressSteps = 0, progressClosed = 0;
    int cancelAfter = -1;  // steps after which the user presses Cancel
};

class RecordingProgress : public ExamListProgress {
public:
    explicit RecordingProgress(ListHost& host) : host_(host) {}
    ~RecordingProgress() override { ++host_.progressClosed; }
    bool Next(const String&, const String&) override {
        if (host_.cancelAfter >= 0 && host_.progressSteps >= host_.cancelAfter) return false;
        ++host_.progressSteps;
        return true;
    }

private:
    ListHost& host_;
};

inline std::unique_ptr<ExamListProgress> ListHost::OpenProgress(int32_t max) {
    progressMax.push_back(max);
    return std::make_unique<RecordingProgress>(*this);
}

}  // namespace orvoview::test
