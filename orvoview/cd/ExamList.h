// Reading a folder's exam list: the index is deciphered, the exam files
// whose CRC matches the index are read one by one and each file the reader
// accepts gives one row of 15 columns. What the list shows and asks goes
// through ExamListHost, so the logic runs without a window.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvoview/cd/CdIndex.h"
#include "orvoview/records/clsPatient.h"

namespace orvoview {

constexpr int kExamColumns = 15;
// The format's block lengths and file positions are 32-bit: no exam file is larger.
constexpr int64_t kExamFileMaxBytes = INT32_MAX;
using ExamRow = std::array<String, kExamColumns>;

// One progress window over the loop that adds rows.
class ExamListProgress {
public:
    virtual ~ExamListProgress() = default;
    // Lets pending events run, then moves the bar on with the file's name
    // and folder; false when the user cancelled.
    virtual bool Next(const String& name, const String& folder) = 0;
};

class ExamListHost {
public:
    virtual ~ExamListHost() = default;
    virtual void ShowMessage(int32_t textId) = 0;  // the message box, empty caption
    // The error box for text (a text number as "#id", or a plain text) with Err's error.
    virtual void ShowError(const String& text) = 0;
    // The work folder cannot take the index copy (WorkFolderMessage): told once in a run.
    virtual void ShowWorkFolderProblem(const String& message);
    virtual void Busy(bool on) = 0;
    // The index CRC of a file (0 when missing or empty); nullopt when it cannot be read.
    virtual std::optional<int32_t> FileCrc(const String& path) = 0;
    virtual bool ReadPatient(const String& path, clsPatient& patient) = 0;
    // A progress window with a bar of max (text 1670 as its caption).
    virtual std::unique_ptr<ExamListProgress> OpenProgress(int32_t max) = 0;
    virtual void AddRow(const ExamRow& row) = 0;
};

// The birth date column: empty for no date, the year alone for a date
// stored at 00:01:01, else the date in the user's format.
String BirthDateText(double birthDate);
// The row of a patient record read from folder + name.
ExamRow PatientRow(const clsPatient& patient, const String& folder, const String& name);

class ExamList {
public:
    explicit ExamList(ExamListHost& host) : host_(host) {}

    String mPath;     // the folder of the list, ending in "/"
    String pIniFile;  // the deciphered copy of its index; empty before the first read

    // The index of folder deciphered into a new copy; true on success (the
    // copy in memory when the work folder cannot take it, which the user is
    // told), else text 6030 with the error (the old copy stays).
    bool DecipherIndex(const String& folder);
    // Clears nothing: the caller empties its grid first. Returns the rows added.
    int ReadExamList(const String& folder);
    // One exam file named relative to mPath; true when a row was added.
    bool AddOrvoToGrid(const String& name);
    // The copy goes (when there is one); pIniFile is emptied.
    void DeleteCopy();

private:
    ExamListHost& host_;
};

}  // namespace orvoview
