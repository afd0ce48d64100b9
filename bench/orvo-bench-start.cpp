// orvo-bench-start [FOLDER]: the program's start on a CD of 20 exams of 200
// images each (the images embedded in the exam files, 128 x 128 CT slices),
// timed from the first start-up step to the exam list shown with its 20 rows,
// through the program's own start-up steps and windows (offscreen unless a
// display is set). Beside it, in the same run, the CRC check of the CD's exam
// files as the list does it (VCrc, 1 MiB blocks) against zlib's crc32 over the
// same files in the same blocks, and the built program started and closed on
// the same CD. All on warm files. Prints the times and the ratios.
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvoview/core/clsCRC.h"
#include "orvoview/core/clsFontMetrics.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/main/frmMain.h"
#include "orvoview/main/frmPatient.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winreg.h"
#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/OrvWriter.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

namespace fs = std::filesystem;
namespace fx = orvo::fixtures;
using Clock = std::chrono::steady_clock;

constexpr int kExams = 20;
constexpr int kImages = 200;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

fx::Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return fx::Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string ExamName(int i) { return "exam" + std::to_string(i) + ".orv"; }

// The CD, written once: the same slices embedded in every exam, each exam its own patient.
void MakeCd(const std::string& cd) {
    if (fs::exists(cd + "/view.ini") && fs::exists(cd + "/" + ExamName(kExams))) return;
    fs::create_directories(cd);
    fx::PhantomSpec spec;
    spec.Slices = kImages;
    spec.Rows = spec.Columns = 128;
    const std::vector<fx::PhantomFile> slices = fx::WritePhantomSeries(spec, cd + "/slices", "CT");
    std::vector<fx::Bytes> bytes;
    for (const fx::PhantomFile& s : slices) bytes.push_back(ReadBytes(s.Path));
    std::vector<fx::IndexEntry> entries;
    for (int i = 1; i <= kExams; ++i) {
        fx::OrvPatient p;
        p.Code = "P" + std::to_string(i);
        p.Name = "Bench^Patient" + std::to_string(i);
        p.BirthDate = fx::OleDate(1960 + i, 1, 1);
        fx::OrvExam e;
        e.ExamNumber = "E-" + std::to_string(i);
        e.ExamDate = fx::OleDate(2024, 1, i);
        e.ExamType = "CT";
        fx::OrvWriter w;
        w.Patient(p).Exam(e);
        for (size_t k = 0; k < slices.size(); ++k) {
            fx::OrvImageHeader h;
            h.ImageNumber = slices[k].InstanceNumber;
            h.SeriesNumber = 1;
            h.WindowWidth = slices[k].WindowWidth;
            h.WindowCenter = slices[k].WindowCenter;
            h.Width = h.Height = 128;
            h.BitCount = 16;
            w.ImageHeader(h).SopClass(slices[k].SopClassUID).EmbeddedImage(4, bytes[k]);
        }
        w.End().Save(cd + "/" + ExamName(i));
        fx::IndexEntry entry;
        entry.FileName = ExamName(i);
        entry.Crc = fx::IndexCrcText(cd + "/" + ExamName(i));
        entry.ImageNo = kImages;
        entries.push_back(entry);
    }
    fs::remove_all(cd + "/slices");
    fx::WriteIndex(cd + "/view.ini", fx::IndexText(entries));
}

// The program's check: VCrc over every exam file, as the list computes it.
double OurCrcPass(const std::string& cd, std::vector<int32_t>& values) {
    orvoview::clsCRC crc;
    values.clear();
    const auto start = Clock::now();
    for (int i = 1; i <= kExams; ++i)
        values.push_back(crc.CalculateLargeFile(orvo::forms::FromUtf8(cd + "/" + ExamName(i)), false).value_or(0));
    return Since(start);
}

// The peer: zlib's crc32 over the same files in the same 1 MiB blocks, combined the same way.
double ZlibCrcPass(const std::string& cd, std::vector<int32_t>& values) {
    std::vector<char> block(1 << 20);
    values.clear();
    const auto start = Clock::now();
    for (int i = 1; i <= kExams; ++i) {
        std::ifstream in(cd + "/" + ExamName(i), std::ios::binary);
        uint32_t x = 0;
        while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0)
            x ^= uint32_t(crc32(0, reinterpret_cast<const Bytef*>(block.data()), uInt(in.gcount())));
        values.push_back(int32_t(x));
    }
    return Since(start);
}

// The built program started on the CD and closed by itself right after start-up.
double ProgramRun(const std::string& cd, const std::string& scratch) {
    const pid_t pid = fork();
    if (pid == 0) {
        ::setenv("ORVO_CD_DIR", cd.c_str(), 1);
        ::setenv("TMPDIR", scratch.c_str(), 1);
        ::setenv("ORVO_CLOSE_AFTER_START", "1", 1);
        ::setenv("ORVO_MESSAGEBOX_AUTOANSWER", "OK", 1);
        execl(ORVOVIEW_PROGRAM, ORVOVIEW_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto start = Clock::now();
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = Since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cd = argc > 1 ? argv[1] : (fs::temp_directory_path() / "orvo-bench-start").string();
    const std::string scratch = cd + "-work";
    fs::create_directories(scratch + "/registry");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("ORVO_REGISTRY_DIR", (scratch + "/registry").c_str(), 1);
    ::setenv("TMPDIR", scratch.c_str(), 1);
    ::setenv("ORVO_CD_DIR", cd.c_str(), 1);
    ::setenv("ORVO_MESSAGEBOX_AUTOANSWER", "OK", 1);
    orvo::ReloadRegistry();
    CoInitialize(nullptr);
    void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
        std::fprintf(stderr, "orvo-bench-start: Kivra cannot be registered\n");
        return 1;
    }
    MakeCd(cd);
    uint64_t bytes = 0;
    for (int i = 1; i <= kExams; ++i) bytes += fs::file_size(cd + "/" + ExamName(i));

    // The CRC checks, interleaved so that both see the same cache; the best of five.
    std::vector<int32_t> ours, peer;
    ZlibCrcPass(cd, peer);  // warms the page cache
    double oursCrc = 1e9, zlibCrc = 1e9;
    for (int round = 0; round < 5; ++round) {
        oursCrc = std::min(oursCrc, OurCrcPass(cd, ours));
        zlibCrc = std::min(zlibCrc, ZlibCrcPass(cd, peer));
    }
    if (ours != peer) {
        std::fprintf(stderr, "orvo-bench-start: the program's CRC values differ from zlib's\n");
        return 1;
    }

    // The whole program once, start to close, as a user starts it.
    const double program = ProgramRun(cd, scratch);

    // Start-up in this process, step by step as the program's Main runs them.
    orvo::UseQtEventLoop();
    auto* app = new QApplication(argc, argv);  // never destroyed, as in the program
    app->setQuitOnLastWindowClosed(false);
    orvo::forms::App().Title = u"Orvo Viewer";
    const auto start = Clock::now();
    orvoview::FontMetrics().GetMetrics();
    orvoview::User().RunClassInitialize();
    orvoview::LoadTexts(orvoview::User().Language);
    orvoview::frmUnvisible& hidden = orvoview::Unvisible();
    hidden.Load();
    hidden.LoadResString();
    hidden.ResizeImage(false);
    const double prepared = Since(start);
    orvoview::InstallExamWindow();
    std::shared_ptr<orvo::forms::Form> main = orvoview::ShowMainWindow();
    orvoview::frmPatient& list = orvo::forms::Default<orvoview::frmPatient>();
    QApplication::processEvents();
    const double shown = Since(start);
    const long rows = list.Grid1->Rows() - 1;
    const bool visible = list.Visible() && !orvo::forms::ToUtf8(list.Grid1->TextMatrix(kExams, 0)).empty();

    const double mb = double(bytes) / (1 << 20);
    std::printf("CD: %d exams of %d images, %.1f MiB of exam files\n", kExams, kImages, mb);
    std::printf("start to the exam list shown:  %.3f s (%ld rows%s); start-up steps %.3f s; target 1 s: ratio %.2f\n",
                shown, rows, visible ? "" : ", NOT SHOWN", prepared, shown / 1.0);
    std::printf(
        "CRC of the exam files:          ours %.3f s (%.0f MiB/s), zlib crc32 %.3f s (%.0f MiB/s); ratio "
        "ours/zlib %.2f\n",
        oursCrc, mb / oursCrc, zlibCrc, mb / zlibCrc, oursCrc / zlibCrc);
    if (program >= 0) std::printf("the program, start to close:    %.3f s\n", program);
    else std::printf("the program, start to close:    failed\n");

    if (main) main->Unload();
    orvoview::RemoveExamWindow();
    CoUninitialize();
    return rows == kExams && visible ? 0 : 1;
}
