// Reading an exam of 2000 referenced images whose thumbnails are on the CD:
// clsIO::ReadExam side by side with stat-ing the same image and thumbnail
// files (what any reader of the exam must do at least). Prints the ratio.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvoview/cd/ImageRoot.h"
#include "orvoview/exam/clsIO.h"
#include "platform/forms/core/Strings.h"
#include "tools/fixtures/OrvWriter.h"

namespace {

constexpr int kImages = 2000;
constexpr int kDefaultRounds = 15;

// Stands in for the application during ReadExam: messages and errors go to stderr instead of a
// dialog, file names are worked out from a root folder, and image attributes come back empty. This
// keeps the host's share of the measured time small.
class QuietHost : public orvoview::ExamHost {
public:
    explicit QuietHost(std::string root) : root_(orvo::forms::FromUtf8(root + "/")) {}
    void ShowMessageBox(int32_t id) override { std::fprintf(stderr, "message %d\n", id); }
    void ShowError(const orvoview::String&, const orvo::forms::RuntimeError& e) override {
        std::fprintf(stderr, "error %ld\n", e.Number());
    }
    orvoview::String NewFileNameLarge(int32_t id, int32_t ft, const orvoview::String& ext) override {
        return orvoview::UnpackedFileName(root_, id, ft, ext);
    }
    orvoview::String SaveThumbnailFromLarge(const orvoview::String&, int32_t, int32_t id) override {
        return orvoview::UnpackedThumbnailName(root_, id);
    }
    orvoview::ImageAttributes LoadAttributes(const orvoview::String&) override { return {}; }

private:
    orvoview::String root_;
};

template <typename F>
double Seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number counts as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    namespace fs = std::filesystem;
    using namespace orvo::fixtures;
    const fs::path cd = fs::temp_directory_path() / ("orvo-bench-exam-" + std::to_string(getpid()));
    fs::create_directories(cd / "IMAGES" / "THUMB");
    OrvWriter w(3, "bench", "uid", "");
    OrvPatient p;
    p.Name = "Bench^Patient";
    w.Patient(p).Exam(OrvExam{}).FileType(4);
    std::vector<std::string> paths;
    for (int i = 1; i <= kImages; ++i) {
        char name[32];
        // Five digits with leading zeros: image 7 becomes IMAGES/00007.DCM with the thumbnail
        // IMAGES/THUMB/M00007.JPG. The M prefix and the number are what tie the two files
        // together.
        std::snprintf(name, sizeof name, "%05d", i);
        const std::string image = (cd / "IMAGES" / (std::string(name) + ".DCM")).string();
        const std::string thumb = (cd / "IMAGES" / "THUMB" / ("M" + std::string(name) + ".JPG")).string();
        // Both files hold filler bytes rather than real DICOM or JPEG data, so this benchmark
        // cannot be used to time decoding.
        WriteFile(image, std::string(256, 'd'));
        WriteFile(thumb, std::string(64, 't'));
        paths.push_back(image);
        paths.push_back(thumb);
        OrvImageHeader h;
        h.ImageNumber = i;
        // Integer division starts a new series at each multiple of 100: images 1 to 99 are series
        // 1, 100 to 199 are series 2, and image 2000 is alone in series 21.
        h.SeriesNumber = 1 + i / 100;
        h.Code = "image";
        w.ImageHeader(h).SopClass("1.2.840.10008.5.1.4.1.1.2");
        // The reference for image 7 is Images\00007.dcm while the disk has IMAGES/00007.DCM. On a
        // case-sensitive file system the reader therefore has to match names without regard to
        // case, and that search is part of what is timed.
        w.ReferencedImage("Images\\" + std::string(name) + ".dcm");  // mixed case, as CDs name them
        OrvLocalizer l;
        // The slices share one frame of reference and orientation and lie one unit apart along the
        // third axis, like a plain axial stack.
        l.FrameOfReferenceUID = "1.2.3";
        l.ImageOrientation = "1\\0\\0\\0\\1\\0";
        l.ImagePosition = "0\\0\\" + std::to_string(i);
        l.PixelSpacing = "0.5\\0.5";
        w.Localizer(l);
    }
    w.End();
    const std::string exam = (cd / "exam.orv").string();
    w.Save(exam);

    // The root lies inside the temporary folder, so whatever ends up there goes with it at the
    // end.
    QuietHost host((cd / "root").string());
    double best = 1e9, bestStat = 1e9;
    int count = 0;
    for (int r = 0; r < rounds; ++r) {
        // stat runs first in each round, so the names are already in the system's cache when
        // ReadExam looks for them. The comparison adds 1 for each file found: 4000 paths give
        // 60000 after the default 15 rounds.
        bestStat = std::min(bestStat, Seconds([&] {
                                struct stat st {};
                                for (const std::string& path : paths) count += stat(path.c_str(), &st) == 0;
                            }));
        // Reader, exam and image lists are new in every round, so no round profits from an earlier
        // one's objects; building and freeing them is timed as well.
        best = std::min(best, Seconds([&] {
                            orvoview::clsIO io(host);
                            orvoview::clsExam e;
                            orvoview::clsImages images, mm;
                            io.ReadExam(orvo::forms::FromUtf8(exam), e, images, mm);
                            // A wrong image count gives a warning and does not stop the run, so
                            // check stderr before trusting the ratio.
                            if (images.Count() != kImages) std::fprintf(stderr, "read %d images\n", images.Count());
                        }));
    }
    std::printf("ReadExam of %d images: %.2f ms; stat of their %zu files: %.2f ms; ratio %.2f\n", kImages, best * 1e3,
                paths.size(), bestStat * 1e3, best / bestStat);
    fs::remove_all(cd);
    // Using the count here also keeps the results of the stat calls from being unused.
    return count > 0 ? 0 : 1;
}
