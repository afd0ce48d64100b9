// Shared by the CD listing tests: a private temporary folder, registry and
// log for each test, a zlib CRC engine, and a list host that records what
// the list shows and reads exam files with the real reader.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvoview/core/clsCRC.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/cd/ExamList.h"
#include "orvoview/exam/clsIO.h"
#include "platform/forms/core/Err.h"
#include "platform/win32/winreg.h"
#include "tests/orvoview/exam/ExamTestSupport.h"
#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/OrvWriter.h"

namespace orvoview::test {

// The register arithmetic VCrc does, by zlib (which complements in and out).
class ZlibCrcEngine : public CrcEngine {
public:
    bool BufferCrc(std::span<const uint8_t> bytes, int32_t& reg) override {
        reg = int32_t(~uint32_t(crc32_z(~uint32_t(reg), bytes.data(), bytes.size())));
        return true;
    }
    bool FileCrc(const String& path, int32_t& crc) override {
        std::ifstream in(ToUtf8(path), std::ios::binary);
        if (!in) return false;
        const std::string all((std::istreambuf_iterator<char>(in)), {});
        crc = int32_t(crc32_z(0, reinterpret_cast<const Bytef*>(all.data()), all.size()));
        return true;
    }
};

// A temporary folder that is also $TMPDIR (so the work folder is inside it),
// the registry and the log folder for the test's length.
class CdTest : public ::testing::Test {
protected:
    void SetUp() override {
        saveEnv("TMPDIR", oldTmp_);
        saveEnv("ORVO_REGISTRY_DIR", oldRegistry_);
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::create_directories(dir / "registry");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        ::setenv("ORVO_REGISTRY_DIR", (dir / "registry").c_str(), 1);
        orvo::ReloadRegistry();
        SetLogFolder(dir / "tmp");
    }
    void TearDown() override {
        restoreEnv("TMPDIR", oldTmp_);
        restoreEnv("ORVO_REGISTRY_DIR", oldRegistry_);
        orvo::ReloadRegistry();
        SetLogFolder("");
    }
    std::string log() const { return ReadAll(dir / "tmp/orvo.log"); }
    // The files in the work folder, without the log.
    std::vector<std::string> workFiles() const {
        std::vector<std::string> files;
        std::error_code ignored;
        for (const auto& e : std::filesystem::directory_iterator(dir / "tmp/OrvoCD", ignored))
            if (e.is_regular_file() && e.path().filename() != "orvo.log") files.push_back(e.path().string());
        return files;
    }

    TempDir dir;

private:
    static void saveEnv(const char* name, std::optional<std::string>& slot) {
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& slot) {
        if (slot) ::setenv(name, slot->c_str(), 1);
        else ::unsetenv(name);
    }
    std::optional<std::string> oldTmp_, oldRegistry_;
};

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

// A CD folder with one exam file per patient code ("<code>.orv") and its index.
inline void WriteCd(const std::string& folder, const std::vector<std::string>& codes) {
    namespace fx = orvo::fixtures;
    std::vector<fx::IndexEntry> entries;
    for (const std::string& code : codes) {
        fx::OrvPatient p;
        p.Code = code;
        p.Name = "Patient " + code;
        p.BirthDate = fx::OleDate(1960, 1, 1, 0, 1, 1);
        fx::OrvExam e;
        e.ExamNumber = "N" + code;
        e.ExamDate = fx::OleDate(2024, 1, 2);
        const std::string path = folder + "/" + code + ".orv";
        fx::OrvWriter().Patient(p).Exam(e).End().Save(path);
        fx::IndexEntry entry;
        entry.FileName = code + ".orv";
        entry.Crc = fx::IndexCrcText(path);
        entries.push_back(entry);
    }
    fx::WriteIndex(folder + "/view.ini", fx::IndexText(entries));
}

}  // namespace orvoview::test
