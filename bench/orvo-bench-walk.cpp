// orvo-bench-walk [path of libkivra.so]: the user's walk through a CT exam on
// the program's own windows (offscreen), each step against DCMTK in the same run:
//  1. the exam list's double click to the exam window with its album painted,
//     against DCMTK's load + window (setWindow + getOutputData) of the slices
//     whose thumbnails the album shows (target <= 2);
//  2. the exam window's View to the viewer's cells painted (2 x 2: the click
//     and its first paint, which must paint the four cells), against
//     DCMTK's load + window of the images the window shows: the four slices
//     of its cells and, counted as in 1, the slices whose thumbnails its album
//     shows (target <= 2); against the four cells alone (target <= 3);
//  3. wheel steps through a 300-slice 512 x 512 stack in one cell, paint
//     included, per step against DCMTK's load + window of the same slice
//     (target <= 1.0; DCMTK timed in phases of its own, one after each 30
//     steps on those steps' slices, once our threads have gone quiet; each
//     side's block begins on the block's files read through and after the
//     same short sleep), the tails (p90, p99) beside the medians, the medians
//     of the steps each side ran through without being taken off its
//     processor, and our background threads' processor time per step, with
//     the steps that scrolled the viewer's album apart, and resident memory
//     after 300 steps against after 10 (target < 2: the frame cache keeps its
//     limit).
// The exams are opened eight times (two exams alternating, so each open reads
// its file); the median is printed. Not a test: run by hand.
// WALK_SLOWEST=1 also prints the slowest wheel steps with their processor time,
// page faults and start on the monotonic clock, to be found in a trace taken
// with `perf record -k CLOCK_MONOTONIC`; WALK_STEPS=FILE writes every step
// (start, wall and processor time, whether it scrolled the album) and each of
// DCMTK's, to tell a step taken off its processor from a slow one.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "BenchViewerSetup.h"
#include "e2e/E2eWindows.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VAlbumThumbCache.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/viewer/form/CellMouse.h"
#include "orvoview/viewer/form/ViewerAlbums.h"
#include "orvoview/viewer/form/ExamViewersAdapter.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/win32/winbase.h"
#include "tools/fixtures/CdIndexWriter.h"
#include "tools/fixtures/OrvWriter.h"
#include "tools/fixtures/SmallFiles.h"

namespace {

namespace fs = std::filesystem;
namespace fx = orvo::fixtures;
using Clock = BenchClock;
constexpr int kSlices = 300;
constexpr int kRounds = 8;       // the machine's hiccups stay out of the median
constexpr int kPeerEvery = 30;   // wheel steps between the peer's phases
constexpr double kKeptMs = 0.3;  // a step whose wall time is within this of its processor time kept its processor

// Two exams over the same 300 slices, with their thumbnails on the CD.
void MakeCd(const fs::path& cd) {
    const std::vector<fx::PhantomFile> slices = BenchCtStack(cd / "CT", kSlices);
    std::vector<fx::IndexEntry> entries;
    for (int e = 1; e <= 2; ++e) {
        fx::OrvPatient p;
        p.Code = "P" + std::to_string(e);
        p.Name = "Bench^Walk" + std::to_string(e);
        fx::OrvExam x;
        x.PatientName = p.Name;
        x.ExamNumber = "E-" + std::to_string(e);
        x.ExamType = "CT";
        fx::OrvWriter w(3, "OrvoCD", "2.25.99" + std::to_string(e));
        w.Patient(p).Exam(x).FileType(4);
        for (const fx::PhantomFile& f : slices) {
            const std::string base = fs::path(f.Path).stem().string();
            fx::OrvImageHeader h;
            h.ImageNumber = f.InstanceNumber;
            h.SeriesNumber = 1;
            h.WindowWidth = f.WindowWidth;
            h.WindowCenter = f.WindowCenter;
            h.Width = h.Height = 512;
            h.BitCount = 16;
            w.ImageHeader(h).SopClass(f.SopClassUID).ReferencedImage("CT\\" + base + ".dcm");
            if (e == 1)
                fx::WriteFile((cd / "CT/THUMB" / ("M" + base + ".JPG")).string(),
                              fx::GreyJpeg(84, 84, f.InstanceNumber));
        }
        const std::string name = "exam" + std::to_string(e) + ".orv";
        w.End().Save((cd / name).string());
        fx::IndexEntry entry;
        entry.FileName = name;
        entry.Crc = fx::IndexCrcText((cd / name).string());
        entry.ImageNo = kSlices;
        entries.push_back(entry);
    }
    fx::WriteIndex((cd / "view.ini").string(), fx::IndexText(entries));
    // A CD's files were written long before they are read (no picture of a
    // thumbnail written moments ago is kept for the next album).
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(cd))
        if (e.is_regular_file()) fs::last_write_time(e.path(), e.last_write_time() - std::chrono::hours(24));
}

// Waits until the process's other threads (decoding ahead, faulting memory in)
// have gone quiet, less than 0.5 ms of processor time in 20 ms (an idle
// thread's wakes still cost a little), or 2 s have gone.
void WaitBackgroundQuiet() {
    const auto start = Clock::now();
    double used = BenchCpu::Now().others;
    while (Ms(start, Clock::now()) < 2000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double now = BenchCpu::Now().others;
        if (now - used < 0.5) return;
        used = now;
    }
}

// DCMTK's load and window of one slice, to 8-bit output.
bool DcmtkShow(const std::string& file) {
    DicomImage image(file.c_str());
    if (image.getStatus() != EIS_Normal) return false;
    image.setWindow(40, 400);
    return image.getOutputData(8) != nullptr;
}
double DcmtkMs(const std::vector<std::string>& files) {
    const auto t = Clock::now();
    for (const std::string& f : files) DcmtkShow(f);
    return Ms(t, Clock::now());
}

// The files of the images whose thumbnails an album shows.
std::vector<std::string> AlbumFiles(orvoview::VAlbum& album, const orvoview::clsImages& images) {
    std::vector<std::string> files;
    for (int n = 1; n <= album.CellsMade(); ++n) {
        orvo::forms::OleControl* c = album.vImg(n);
        if (!c || !c->Visible()) continue;
        const int32_t i = album.Model().TagOf(n);
        if (i >= 1 && i <= images.Count()) files.push_back(orvo::forms::ToUtf8(images.Item(i)->FileName));
    }
    return files;
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, e);
    }
};

// w and the widgets inside it (a control paints in a window of its own).
template <class F>
void ForEachPainter(QWidget* w, F&& f) {
    f(w);
    for (QWidget* c : w->findChildren<QWidget*>()) f(c);
}

long ResidentKb() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::temp_directory_path() / ("orvo-bench-walk-" + std::to_string(getpid()));
    const char* kivra = argc > 1 ? argv[1] : "lib/libkivra.so";
    if (!BenchRegisterKivra(dir, kivra, "orvo-bench-walk [path of libkivra.so]")) return 2;
    QApplication app(argc, argv);
    const fs::path cd = dir / "cd";
    MakeCd(cd);
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "cwd");
    BenchFirstLayout(2, 2);
    ::setenv("ORVO_MESSAGEBOX_AUTOANSWER", "OK", 1);
    std::vector<double> album, albumPeer, view, viewPeer, viewCellsPeer, viewClick, viewEvents, viewGrab;
    size_t viewThumbs = 0;
    int status = 0;
    {
        e2e::Windows w(cd, dir / "tmp", dir / "cwd");
        orvoview::viewer::InstallExamViewers();
        auto* viewers = dynamic_cast<orvoview::viewer::ExamViewersAdapter*>(&orvoview::ExamViewers());
        orvoview::Unvisible().ResizeImage(true);
        e2e::Settle();
        auto& grid = *w.List().Grid1;
        for (int round = 0; round < kRounds; ++round) {
            // 1. The exam opened from the list to its album painted.
            const long row = 1 + round % 2;
            const auto t0 = Clock::now();
            grid.Row(row);
            w.List().ShowSelectedExam();
            grid.DblClick();
            orvoview::frmExam& exam = orvo::forms::Default<orvoview::frmExam>();
            QApplication::processEvents();
            exam.VAlbum1->Widget()->grab();
            album.push_back(Ms(t0, Clock::now()));
            const std::vector<std::string> shown = AlbumFiles(*exam.VAlbum1, exam.mImages());
            albumPeer.push_back(DcmtkMs(shown));

            // 2. View to the viewer's four cells painted.
            const auto t1 = Clock::now();
            exam.pbMainTool2(5).Value(true);
            orvoview::viewer::frmViewer* v = viewers->OpenWindows().empty() ? nullptr : viewers->OpenWindows()[0];
            if (!v) {
                std::fprintf(stderr, "orvo-bench-walk: no viewer opened\n");
                return 1;
            }
            // The window's first paint is what the user waits for: the cells
            // must have painted in it. A grab paints every control once more
            // into a picture of its own; timed apart, not counted.
            std::vector<PaintCounter> cellPaints(4);
            for (int i = 1; i <= 4; ++i) {
                ForEachPainter(v->CellControl(i).Widget(),
                               [&](QWidget* w) { w->installEventFilter(&cellPaints[size_t(i - 1)]); });
            }
            const auto t2 = Clock::now();
            QApplication::processEvents();
            const auto t3 = Clock::now();
            int painted = 0;
            for (int i = 1; i <= 4; ++i) {
                ForEachPainter(v->CellControl(i).Widget(),
                               [&](QWidget* w) { w->removeEventFilter(&cellPaints[size_t(i - 1)]); });
                painted += cellPaints[size_t(i - 1)].paints > 0;
            }
            if (painted < 4) {
                std::fprintf(stderr, "orvo-bench-walk: the first paint after View painted %d of 4 cells\n", painted);
                status = 1;
            }
            v->Window()->grab();
            const auto t4 = Clock::now();
            view.push_back(Ms(t1, t3));
            viewClick.push_back(Ms(t1, t2));
            viewEvents.push_back(Ms(t2, t3));
            viewGrab.push_back(Ms(t3, t4));
            std::vector<std::string> cells;
            for (int i = 1; i <= 4; ++i) {
                const int32_t p = int32_t(orvo::forms::Val(v->CellControl(i).Tag()));
                if (p >= 1) cells.push_back(orvo::forms::ToUtf8(exam.mImages().Item(p)->FileName));
            }
            const orvoview::clsImages* listed = v->ImageAlbum() ? v->ImageAlbum()->Shown() : nullptr;
            const std::vector<std::string> thumbs =
                listed ? AlbumFiles(v->Get<orvoview::VAlbum>(u"VAlbum1"), *listed) : std::vector<std::string>();
            viewThumbs = thumbs.size();
            const double cellsMs = DcmtkMs(cells);
            viewCellsPeer.push_back(cellsMs);
            viewPeer.push_back(cellsMs + DcmtkMs(thumbs));
            if (shown.empty() || cells.size() != 4 || thumbs.empty()) status = 1;

            if (round == kRounds - 1) {
                // 3. One cell, the stack tool, the wheel through every slice (last:
                // the 1 x 1 layout it sets is kept for the modality).
                v->PressButton(0);  // 1 x 1
                v->PressButton(40);
                v->Commands().SetActiveCell(1);
                std::vector<double> step, wheel, peer, scrolled, still;
                std::vector<double> scrolledWheel, stillWheel, scrolledPaint, stillPaint;
                std::vector<long> stepFaults, peerFaults;
                std::vector<double> stepCpu, peerCpu;  // the timed thread's processor time
                std::vector<double> stepAt;            // monotonic clock, ms
                std::vector<bool> stepMoved;           // the step scrolled the album
                std::vector<std::string> stepped;
                orvoview::VAlbum& strip = v->Get<orvoview::VAlbum>(u"VAlbum1");
                long after10 = 0;
                int32_t last = int32_t(orvo::forms::Val(v->CellControl(1).Tag()));
                // The peer in phases of its own, our threads quiet: timed between our
                // steps it shared the processors with them, and timed once after
                // them all it met the host at another speed (this host's cores
                // changed speed by half within one run).
                // Each side finds a block's slices in memory (see BenchWarmFiles).
                const int32_t count = int32_t(exam.mImages().Count());
                auto warmNext = [&](int32_t from) {
                    std::vector<std::string> files;
                    for (int32_t i = std::max(from, 1); i <= std::min(from + kPeerEvery + 1, count); ++i)
                        files.push_back(orvo::forms::ToUtf8(exam.mImages().Item(i)->FileName));
                    BenchWarmFiles(files);
                };
                // Both sides' blocks begin after the same short sleep: a thread
                // woken from one meets the scheduler otherwise than one that has
                // run for long (on busy cores it kept its core longer).
                warmNext(last);
                WaitBackgroundQuiet();
                const double fresh = BenchFreshMemoryMsPerMb();
                BenchCpu cpu;
                BenchCpu cpu0 = BenchCpu::Now();
                size_t peerFrom = 0;
                auto peerPhase = [&] {
                    // Ours: the timed thread's time up to the wait, the others' until quiet.
                    const double own = BenchCpu::Now().own;
                    WaitBackgroundQuiet();
                    const BenchCpu quiet = BenchCpu::Now();
                    cpu.own += own - cpu0.own;
                    cpu.others += quiet.others - cpu0.others;
                    BenchWarmFiles({stepped.begin() + std::ptrdiff_t(peerFrom), stepped.end()});
                    WaitBackgroundQuiet();
                    for (; peerFrom < stepped.size(); ++peerFrom) {
                        const long f0 = BenchThreadFaults();
                        const double c0 = BenchCpu::Clock(CLOCK_THREAD_CPUTIME_ID);
                        peer.push_back(DcmtkMs({stepped[peerFrom]}));
                        peerCpu.push_back(BenchCpu::Clock(CLOCK_THREAD_CPUTIME_ID) - c0);
                        peerFaults.push_back(BenchThreadFaults() - f0);
                    }
                    warmNext(last);
                    WaitBackgroundQuiet();
                    cpu0 = BenchCpu::Now();
                };
                for (int s = 1; s < kSlices; ++s) {
                    const int32_t first = strip.Model().TagOf(1);
                    const long f0 = BenchThreadFaults();
                    const double c0 = BenchCpu::Clock(CLOCK_THREAD_CPUTIME_ID);
                    stepAt.push_back(BenchCpu::Clock(CLOCK_MONOTONIC));
                    const auto t = Clock::now();
                    v->Mouse().MouseWheel(1, 0, -120, 20, 20);
                    wheel.push_back(Ms(t, Clock::now()));
                    v->CellControl(1).Widget()->repaint();
                    step.push_back(Ms(t, Clock::now()));
                    stepCpu.push_back(BenchCpu::Clock(CLOCK_THREAD_CPUTIME_ID) - c0);
                    stepFaults.push_back(BenchThreadFaults() - f0);
                    const bool moved = strip.Model().TagOf(1) != first;
                    stepMoved.push_back(moved);
                    (moved ? scrolled : still).push_back(step.back());
                    (moved ? scrolledWheel : stillWheel).push_back(wheel.back());
                    (moved ? scrolledPaint : stillPaint).push_back(step.back() - wheel.back());
                    const int32_t now = int32_t(orvo::forms::Val(v->CellControl(1).Tag()));
                    if (now == last) status = 1;
                    last = now;
                    stepped.push_back(orvo::forms::ToUtf8(exam.mImages().Item(now)->FileName));
                    if (s == 10) after10 = ResidentKb();
                    if (s % kPeerEvery == 0) peerPhase();
                }
                const long after300 = ResidentKb();
                peerPhase();
                std::printf(
                    "3. wheel steps through %d slices of 512x512, one cell: median %.3f ms per step, DCMTK %.3f ms; "
                    "ratio ours/DCMTK %.2f (target <= 1.0)\n",
                    kSlices, Median(step), Median(peer), Median(step) / Median(peer));
                std::printf("   of which the wheel's step without the paint %.3f ms; the cell is %dx%d\n",
                            Median(wheel), v->CellControl(1).Widget()->width(), v->CellControl(1).Widget()->height());
                std::printf("   %zu steps scrolled the viewer's album (median %.3f ms), %zu did not (median %.3f ms)\n",
                            scrolled.size(), scrolled.empty() ? 0.0 : Median(scrolled), still.size(),
                            still.empty() ? 0.0 : Median(still));
                if (!scrolled.empty() && !still.empty())
                    std::printf(
                        "   of which the wheel's step without the paint: scrolled %.3f ms (p90 %.3f), not %.3f ms; "
                        "the paint: scrolled %.3f ms, not %.3f ms\n",
                        Median(scrolledWheel), Percentile(scrolledWheel, 0.9), Median(stillWheel),
                        Median(scrolledPaint), Median(stillPaint));
                std::printf(
                    "   resident memory after 10 steps %ld KiB, after %d steps %ld KiB; ratio %.2f (target < 2)\n",
                    after10, kSlices, after300, double(after300) / double(after10));
                PrintTails("wheel step", step, peer);
                // On busy cores a step taken off its processor waits for other
                // programs' turns (milliseconds): the median then rests on how many
                // steps were, and the steps that scrolled the album (longer, so more
                // often taken off) all lie above it. The steps each side ran
                // through, and ours that did not scroll, against the peer's.
                std::vector<double> keptOurs, keptStill, keptPeer;
                for (size_t i = 0; i < step.size(); ++i)
                    if (step[i] - stepCpu[i] < kKeptMs) {
                        keptOurs.push_back(step[i]);
                        if (!stepMoved[i]) keptStill.push_back(step[i]);
                    }
                for (size_t i = 0; i < peer.size(); ++i)
                    if (peer[i] - peerCpu[i] < kKeptMs) keptPeer.push_back(peer[i]);
                if (!keptStill.empty() && !keptPeer.empty()) {  // keptStill is part of keptOurs
                    std::printf(
                        "  wheel step, the steps not taken off their processor: ours %zu of %zu, DCMTK %zu of %zu; "
                        "medians ours %.3f ms (%.3f without the album's scrolls), DCMTK %.3f ms\n",
                        keptOurs.size(), step.size(), keptPeer.size(), peer.size(), Median(keptOurs), Median(keptStill),
                        Median(keptPeer));
                    std::printf("  wheel step, the steps not taken off their processor: ratio ours/DCMTK %.2f\n",
                                Median(keptOurs) / Median(keptPeer));
                    std::printf(
                        "  wheel step, the steps not taken off their processor, without the album's scrolls: ratio "
                        "ours/DCMTK %.2f\n",
                        Median(keptStill) / Median(keptPeer));
                }
                PrintCpu("wheel step", cpu, step.size());
                PrintFreshMemory("wheel step", fresh);
                // Wall time against processor time: the gap is the time the timed
                // thread did not run (preempted, or waiting for another thread).
                std::printf(
                    "  wheel step, the timed thread's processor time: median/p90/p99 ours %.3f/%.3f/%.3f ms, "
                    "DCMTK %.3f/%.3f/%.3f ms\n",
                    Median(stepCpu), Percentile(stepCpu, 0.9), Percentile(stepCpu, 0.99), Median(peerCpu),
                    Percentile(peerCpu, 0.9), Percentile(peerCpu, 0.99));
                if (const char* file = std::getenv("WALK_STEPS")) {
                    if (FILE* f = std::fopen(file, "w")) {
                        std::fprintf(f,
                                     "# began (s, monotonic) wall wheel processor (ms) scrolled; then DCMTK's: wall "
                                     "processor\n");
                        for (size_t i = 0; i < step.size(); ++i)
                            std::fprintf(f, "%.4f %.3f %.3f %.3f %d\n", stepAt[i] / 1e3, step[i], wheel[i], stepCpu[i],
                                         int(stepMoved[i]));
                        for (size_t i = 0; i < peer.size(); ++i) std::fprintf(f, "P %.3f %.3f\n", peer[i], peerCpu[i]);
                        std::fclose(f);
                    }
                }
                if (std::getenv("WALK_SLOWEST")) {
                    const std::vector<size_t> order = SlowestFirst(step);
                    for (size_t k = 0; k < 12 && k < order.size(); ++k) {
                        const size_t i = order[k];
                        std::printf(
                            "   slow step %zu: %.3f ms (wheel %.3f), processor %.3f ms, faults %ld, began at %.4f s\n",
                            i + 1, step[i], wheel[i], stepCpu[i], stepFaults[i], stepAt[i] / 1e3);
                    }
                }
                PrintFaults("wheel step", step, stepFaults, "DCMTK", peerFaults);
                // The album's scrolls over thumbnails not made yet: steps straight
                // after one another, then as a user's wheel makes them, the loop
                // idle for a while before each (not timed), with what the album
                // made meanwhile dropped again before each step, and kept.
                const orvoview::clsImages* strips = v->ImageAlbum() ? v->ImageAlbum()->Shown() : nullptr;
                auto dropBelow = [&] {  // the pictures below the shown rows, and the shared ones
                    int32_t last = 0;
                    for (int u = 1; u <= strip.Model().CellCount(); ++u) last = std::max(last, strip.Model().TagOf(u));
                    for (int32_t i = last + 1; strips && i <= strips->Count(); ++i) {
                        orvoview::clsImage& r = strips->Record(i);
                        if (r.Dib) GlobalFree(HGLOBAL(r.Dib));
                        r.Dib = 0;
                    }
                    orvoview::AlbumThumbClear();
                };
                auto unmadeCount = [&] {
                    int n = 0;
                    for (int32_t i = 1; strips && i <= strips->Count(); ++i) n += strips->Record(i).Dib == 0;
                    return n;
                };
                struct Pass {
                    std::vector<double> scrolled, still;
                    int made = 0;  // pictures made in the timed steps
                };
                auto pass = [&](bool idle, bool drop) {
                    Pass p;
                    for (int s = 0; s < 130; ++s) v->Mouse().MouseWheel(1, 0, 120, 20, 20);
                    dropBelow();
                    for (int s = 0; s < 120; ++s) {
                        if (idle) {
                            QEventLoop wait;
                            QTimer::singleShot(60, &wait, &QEventLoop::quit);
                            wait.exec();
                        }
                        if (drop) dropBelow();
                        const int32_t first = strip.Model().TagOf(1);
                        const int before = unmadeCount();
                        const auto t = Clock::now();
                        v->Mouse().MouseWheel(1, 0, -120, 20, 20);
                        v->CellControl(1).Widget()->repaint();
                        (strip.Model().TagOf(1) != first ? p.scrolled : p.still).push_back(Ms(t, Clock::now()));
                        p.made += before - unmadeCount();
                    }
                    return p;
                };
                const Pass passes[] = {pass(false, false), pass(true, true), pass(true, false)};
                const char* names[] = {"back to back", "the loop idle before each, its work dropped",
                                       "the loop idle before each"};
                for (size_t k = 0; k < 3; ++k) {
                    const Pass& p = passes[k];
                    if (p.scrolled.empty() || p.still.empty()) continue;
                    std::printf(
                        "   album scrolls to thumbnails not yet made, %s: median %.3f ms, p90 %.3f ms (%zu, %d "
                        "pictures made in them), other steps %.3f ms; extra per scroll %.3f ms\n",
                        names[k], Median(p.scrolled), Percentile(p.scrolled, 0.9), p.scrolled.size(), p.made,
                        Median(p.still), Median(p.scrolled) - Median(p.still));
                }
            }
            v->Get<orvo::forms::SSCommand>(u"cmdClose").Click();
            e2e::Settle();
        }
        orvoview::viewer::RemoveExamViewers();
        orvo::forms::Default<orvoview::frmExam>().Unload();
    }
    std::printf(
        "1. exam opened to its album painted: median %.1f ms, DCMTK load + window of the %s shown %.1f ms; "
        "ratio ours/DCMTK %.2f (target <= 2)\n",
        Median(album), "slices", Median(albumPeer), Median(album) / Median(albumPeer));
    std::printf(
        "2. View to the viewer's 2x2 cells painted: median %.1f ms, DCMTK load + window of the %zu slices shown "
        "(4 cells, %zu album thumbnails) %.1f ms; ratio ours/DCMTK %.2f (target <= 2)\n",
        Median(view), 4 + viewThumbs, viewThumbs, Median(viewPeer), Median(view) / Median(viewPeer));
    std::printf("   against the 4 cells' slices alone (%.1f ms): ratio %.2f (target <= 3)\n", Median(viewCellsPeer),
                Median(view) / Median(viewCellsPeer));
    std::printf(
        "   of which the click %.1f ms, its first paint %.1f ms; a grab's second paint of the window %.1f ms "
        "(not counted)\n",
        Median(viewClick), Median(viewEvents), Median(viewGrab));
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return status;
}
