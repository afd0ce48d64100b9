// orvo-bench-cdlist [FOLDER]: lists a CD of 50 exam files, 600 MB in all, as
// the exam list does (index deciphered, every file's CRC through VCrc in
// 1 MiB blocks, each accepted file's header read), against zlib's crc32 over
// the same files in the same blocks. Both run on warm files; prints the ratio.
#include <dlfcn.h>
#include <stdlib.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "orvoview/core/clsCRC.h"
#include "orvoview/cd/ExamList.h"
#include "orvoview/exam/clsIO.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winreg.h"
#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/OrvWriter.h"

namespace {

namespace fs = std::filesystem;
namespace fx = orvo::fixtures;
using orvoview::String;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 50;
constexpr size_t kFileBytes = 12u << 20;  // 50 x 12 MiB = 600 MiB

// Stands in for the exam host that clsIO needs to be constructed. Its methods do nothing or return
// empty values, except LoadAttributes, which raises an error instead of making attributes up.
class NoImages final : public orvoview::ExamHost {
public:
    void ShowMessageBox(int32_t) override {}
    void ShowError(const String&, const orvo::forms::RuntimeError&) override {}
    String NewFileNameLarge(int32_t, int32_t, const String&) override { return {}; }
    String SaveThumbnailFromLarge(const String&, int32_t, int32_t) override { return {}; }
    orvoview::ImageAttributes LoadAttributes(const String&) override { orvo::forms::Raise(5); }
};

// The exam list's host without a window: CRCs and patient headers go through the real clsCRC and
// clsIO, so their cost is in the timing, while the busy state, progress and rows cost next to
// nothing. Messages go to stderr, away from the result line.
class BenchHost final : public orvoview::ExamListHost {
public:
    void ShowMessage(int32_t id) override { std::fprintf(stderr, "message %d\n", id); }
    void ShowError(const String& text) override {
        std::fprintf(stderr, "error %s\n", orvo::forms::ToUtf8(text).c_str());
    }
    void Busy(bool) override {}
    std::optional<int32_t> FileCrc(const String& path) override { return crc.CalculateLargeFile(path, false); }
    bool ReadPatient(const String& path, orvoview::clsPatient& p) override { return reader.ReadPatient(path, p); }
    std::unique_ptr<orvoview::ExamListProgress> OpenProgress(int32_t) override { return nullptr; }
    void AddRow(const orvoview::ExamRow&) override { ++rows; }

    orvoview::clsCRC crc;
    NoImages images;
    // Built with a reference to images, so it must stay declared after it: members are constructed
    // in declaration order.
    orvoview::clsIO reader{images};
    int rows = 0;
};

// Makes the exam files and the index that lists them with their CRCs. Files left by an earlier run
// are kept if their size is right, but the index is written anew each time from the files as they
// are.
void MakeCd(const std::string& cd) {
    fs::create_directories(cd);
    std::vector<fx::IndexEntry> entries;
    for (int i = 1; i <= kFiles; ++i) {
        const std::string name = "exam" + std::to_string(i) + ".orv";
        const std::string path = cd + "/" + name;
        if (!fs::exists(path) || fs::file_size(path) != kFileBytes) {
            fx::OrvPatient p;
            p.Code = "P" + std::to_string(i);
            fx::OrvExam e;
            e.ExamNumber = std::to_string(i);
            fx::OrvWriter w;
            w.Patient(p).Exam(e);
            // Sized from what the writer already holds, to bring the file to kFileBytes, the size
            // the check above compares on the next run.
            fx::Bytes filler(kFileBytes - w.Data().size() - 12);
            // A fixed pattern, so each run makes the same bytes. The product is shifted first and
            // then cut to its low 8 bits: k = 1 gives 158 and k = 2 gives 60.
            for (size_t k = 0; k < filler.size(); ++k) filler[k] = uint8_t(k * 2654435761u >> 24);
            w.BlockTag(10003, filler).End();
            w.Save(path);
        }
        fx::IndexEntry entry;
        entry.FileName = name;
        entry.Crc = fx::IndexCrcText(path);
        entries.push_back(entry);
    }
    fx::WriteIndex(cd + "/view.ini", fx::IndexText(entries));
}

// The zlib peer: every file in 1 MiB blocks, the block CRCs combined by XOR.
double ZlibPass(const std::string& cd) {
    std::vector<char> block(1 << 20);
    uint32_t all = 0;
    const auto start = Clock::now();
    for (int i = 1; i <= kFiles; ++i) {
        std::ifstream in(cd + "/exam" + std::to_string(i) + ".orv", std::ios::binary);
        uint32_t x = 0;
        // A short last block makes read fail but leaves gcount above zero, so it is still summed.
        // A 12 MiB file gives twelve full blocks, and the thirteenth read, with nothing in it,
        // ends the loop.
        while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0)
            x ^= uint32_t(crc32(0, reinterpret_cast<const Bytef*>(block.data()), uInt(in.gcount())));
        all ^= x;
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    // Makes the output depend on the CRCs, so the compiler cannot drop the work being timed.
    if (all == 0x12345678) std::puts("");
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // The folder is not removed at the end, so a later run finds its 600 MiB of files ready.
    const std::string cd = argc > 1 ? argv[1] : (fs::temp_directory_path() / "orvo-bench-cdlist").string();
    const std::string registry = cd + "-registry";
    fs::create_directories(registry);
    ::setenv("ORVO_REGISTRY_DIR", registry.c_str(), 1);
    // The store's folder must be in the environment before the reload, and both before Kivra
    // registers itself.
    orvo::ReloadRegistry();
    CoInitialize(nullptr);
    void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "orvo-bench-cdlist: Kivra cannot be registered\n");
        return 1;
    }
    MakeCd(cd);
    ZlibPass(cd);  // warm the page cache
    double ours = 1e9, peer = 1e9;
    int rows = 0;
    // The two sides take turns and the fastest of three passes counts for each, which keeps a
    // passing load on the machine out of the ratio. A new host and list each round carry nothing
    // over from the last.
    for (int round = 0; round < 3; ++round) {
        BenchHost host;
        orvoview::ExamList list(host);
        const auto start = Clock::now();
        rows = list.ReadExamList(orvo::forms::FromUtf8(cd + "/"));
        ours = std::min(ours, std::chrono::duration<double>(Clock::now() - start).count());
        // Runs after the clock has been read, so it is not part of the list's time.
        list.DeleteCopy();
        peer = std::min(peer, ZlibPass(cd));
    }
    std::printf("exam list of %d files, %zu MiB: %.3f s (%d rows); zlib crc32: %.3f s; ratio %.2f\n", kFiles,
                size_t(kFiles) * kFileBytes >> 20, ours, rows, peer, ours / peer);
    CoUninitialize();
    // A run whose last round did not list all 50 files fails, since its time would cover less work
    // than the peer's.
    return rows == kFiles ? 0 : 1;
}
