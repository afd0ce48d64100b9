// Shared by the CD tests: a private temporary folder, registry and log for
// each test, a zlib CRC engine, a CD written with its index and a desktop
// that records the files handed to it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvoview/cd/CdFileOpener.h"
#include "orvoview/core/clsCRC.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/win32/winreg.h"
#include "support/EnvScope.h"
#include "tests/orvoview/records/records_support.h"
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
        std::filesystem::create_directories(dir / "tmp");
        std::filesystem::create_directories(dir / "registry");
        tmp_.emplace("TMPDIR", dir / "tmp");
        registry_.emplace("ORVO_REGISTRY_DIR", dir / "registry");
        orvo::ReloadRegistry();
        SetLogFolder(dir / "tmp");
    }
    void TearDown() override {
        tmp_.reset();
        registry_.reset();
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
    std::optional<orvo_test::EnvScope> tmp_, registry_;
};

// Records the files handed to the desktop instead of opening them.
class RecordingDesktop : public DesktopHandler {
public:
    bool OpenLocalFile(const String& path) override {
        opened.push_back(ToUtf8(path));
        return true;
    }
    std::vector<std::string> opened;
};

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
