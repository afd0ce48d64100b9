// Reading data sets of a few hundred DICOM files, pixel data left in the file:
// Kivra's ReadDicomFile side by side with DCMTK's DcmFileFormat::loadFile with
// the same 4096-byte limit for values read into memory.
//
// The files are made at run time from pydicom's CT_small and MR_small (each copy
// with its own SOP Instance and Series UIDs) in a temporary folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3Writer.h"

namespace {
const char* kSources[] = {
    "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm",
    "/usr/lib/python3/dist-packages/pydicom/data/test_files/MR_small.dcm",
};
constexpr int kCopies = 200;  // per source
constexpr int kRounds = 5;

std::vector<std::string> MakeFiles(const std::filesystem::path& dir) {
    std::vector<std::string> files;
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < kCopies; ++i) {
            DC3ListofAttributes ds;
            ReadDicomFile(kSources[s], &ds);
            // Process id, source and copy number make the suffix unique within the run. For
            // process 4711, source 1 and copy 7 the UIDs are 2.25.1.4711.1.7 for the instance and
            // 2.25.2.4711.1.7 for the series, so every copy is a series of its own.
            const std::string suffix =
                "." + std::to_string(getpid()) + "." + std::to_string(s) + "." + std::to_string(i);
            ds.ReplaceAttribute(new DC3UniqueIdentifier(DC3Tag(0x0008, 0x0018), ("2.25.1" + suffix).c_str()));
            ds.ReplaceAttribute(new DC3UniqueIdentifier(DC3Tag(0x0020, 0x000E), ("2.25.2" + suffix).c_str()));
            const std::string out = (dir / ("f" + std::to_string(s) + "_" + std::to_string(i) + ".dcm")).string();
            if (!SaveDataSet(out.c_str(), nullptr, &ds, kSources[s])) {
                std::fprintf(stderr, "cannot write %s\n", out.c_str());
                // An empty list is the failure signal; main turns it into exit status 1. Files
                // already written stay in the folder.
                return {};
            }
            files.push_back(out);
        }
    }
    return files;
}

template <typename F>
double Seconds(F&& f) {
    // A steady clock does not jump when the system time is adjusted.
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main() {
    // Both sources are checked before the folder is made, so a missing one leaves nothing behind.
    for (const char* s : kSources)
        if (!std::filesystem::exists(s)) {
            std::fprintf(stderr, "missing %s (python3-pydicom)\n", s);
            return 1;
        }
    // The process id keeps runs that go on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvo-bench-dicom-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::string> files = MakeFiles(dir);
    if (files.empty()) return 1;

    // The counts add up over the rounds and are divided by kRounds when printed. With 400 files of
    // 250 elements they reach 500000 after five rounds and print as 100000. Similar counts on both
    // sides show that both parsed comparable content.
    size_t oursCount = 0, dcmtkCount = 0;
    double ours = 1e30, dcmtk = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        // The fastest round is kept, as it is the one least disturbed by other work. Both readers
        // run in every round, so a slow spell of the machine does not hit just one of them. The
        // data set lives inside the loop, so freeing it is timed too, as it is for DCMTK.
        ours = std::min(ours, Seconds([&] {
                            for (const std::string& f : files) {
                                DC3ListofAttributes ds;
                                ReadDicomFile(f.c_str(), &ds);
                                oursCount += ds.Count();
                            }
                        }));
        dcmtk = std::min(dcmtk, Seconds([&] {
                             for (const std::string& f : files) {
                                 DcmFileFormat ff;
                                 // EXS_Unknown lets DCMTK detect the transfer syntax. Values
                                 // longer than 4096 bytes stay in the file until they are asked
                                 // for, which keeps pixel data out of the timing.
                                 ff.loadFile(f.c_str(), EXS_Unknown, EGL_noChange, 4096);
                                 // DCMTK keeps the meta header apart from the data set, so the two
                                 // counts are added. card() counts top-level elements and does not
                                 // go into sequences.
                                 dcmtkCount += ff.getDataset()->card() + ff.getMetaInfo()->card();
                             }
                         }));
    }
    std::filesystem::remove_all(dir);
    std::printf("files: %zu, best of %d rounds\n", files.size(), kRounds);
    std::printf("kivra ReadDicomFile:       %8.2f ms (%zu elements)\n", ours * 1e3, oursCount / kRounds);
    std::printf("DCMTK DcmFileFormat::load: %8.2f ms (%zu elements)\n", dcmtk * 1e3, dcmtkCount / kRounds);
    std::printf("ratio kivra / DCMTK: %.2f\n", ours / dcmtk);
    return 0;
}
