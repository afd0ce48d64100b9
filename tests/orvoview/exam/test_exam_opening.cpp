// Opening an exam: read once per exam, the previous exam's list emptied,
// progress for two images or more, the layout by the first DICOM image's
// modality, the report button by CRC; with fakes, then on the demo CD
// through the real reader, imaging control and layout file.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <map>

#include "vimage_support.h"
#include "tests/orvoview/cd/cd_support.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/exam/ExamCommands.h"
#include "orvoview/exam/ExamOpening.h"
#include "orvoview/exam/ProgramExamHost.h"
#include "orvoview/exam/VImageServices.h"
#include "orvoview/exam/clsIO.h"
#include "orvoview/exam/clsVImage.h"

namespace orvoview::test {
namespace {

// Drives ExamOpening and ExamCommands with fakes that record calls, then opens the demo CD's exam
// through the real reader, imaging wrapper and layout loader. The opening takes index values,
// images, modality, layout and file CRCs from an ExamSources and tells an ExamWindowView what to
// show; the commands then work on the images, layout and report it holds. Tests fill the fake's
// index before Open, since the values are looked up during it. CRCs come from one helper that
// reads the whole file and returns the zlib CRC as a signed number, or nullopt if the file does
// not open.
std::optional<int32_t> ZlibCrc(const String& path) {
    std::ifstream in(ToUtf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    return int32_t(crc32_z(0, reinterpret_cast<const Bytef*>(all.data()), all.size()));
}

// Show and busy calls go into one list of texts, so a test can check their order as well as their
// presence. Button states, progress and the closed flag are plain fields that a test reads or sets
// directly.
class RecordingView : public ExamWindowView {
public:
    // Counts into the view's own field through a reference, so the number of steps can still be
    // read after the opening has let go of the progress object. The view must outlive it.
    class Progress : public ExamProgress {
    public:
        explicit Progress(int& steps) : steps_(steps) {}
        void Step() override { ++steps_; }

    private:
        int& steps_;
    };
    void SetBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
    void ShowExam(const clsExam& e) override { events.push_back("exam:" + ToUtf8(e.ExamNumber)); }
    void ShowImages(clsImages& images) override { events.push_back("album:" + std::to_string(images.Count())); }
    void ShowMultimedia(const clsImages& mm) override { events.push_back("mm:" + std::to_string(mm.Count())); }
    void SetReportButton(bool on) override { report = on; }
    void SetViewButton(bool on) override { view = on; }
    std::unique_ptr<ExamProgress> OpenProgress(int32_t maximum) override {
        progressMaximum = maximum;
        return std::make_unique<Progress>(steps);
    }
    // A test can raise this flag in the middle of a reading to play a window that goes away under
    // the opening.
    bool Closed() const override { return closed; }
    std::vector<std::string> events;
    bool closed = false;
    // Both buttons start on, so a false seen later proves that the opening switched them off.
    bool report = true, view = true;
    int32_t progressMaximum = 0;
    int steps = 0;
};

// Stands in for the CD: index values come from a map, images are made up from fileTypes, and the
// calls that matter are recorded. Only FileCrc looks at real files.
class FakeSources : public ExamSources {
public:
    String IndexValue(const String& section, const String& key, const String& def) override {
        // Section and key are joined with a slash, as in "exam1.orv/ImageNo". A pair that was not
        // set gives the caller's default, as a missing index key would.
        auto it = index.find(ToUtf8(section) + "/" + ToUtf8(key));
        return it == index.end() ? def : FromUtf8(it->second);
    }
    bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages&, ExamProgress* progress) override {
        reads.push_back(ToUtf8(file));
        exam.ExamNumber = u"E1";
        for (int32_t ft : fileTypes) {
            clsImage img;
            // IDs follow the number of images already in the list, so they run 1, 2, 3 only if the
            // list was empty when the reading began.
            img.SetID(int32_t(images.Count()) + 1);
            img.SetLargeFT(ft);
            images.Add(img);
            // The pointer is null when no progress window was opened.
            if (progress) progress->Step();
        }
        return true;
    }
    String Modality(const clsImage& image) override {
        modalityOf.push_back(image.ID());
        return u"CT";
    }
    void LoadLayout(const String& modality, TopTextLayout& layout) override {
        layout.Clear();
        // The font name carries the modality, so a test can tell from the layout which modality it
        // was loaded for.
        layout.rsFontName = u"for " + modality;
    }
    std::optional<int32_t> FileCrc(const String& path) override { return ZlibCrc(path); }

    std::map<std::string, std::string> index;
    // A JPEG first and then two DICOM images, which get the IDs 1, 2 and 3. The image asked for
    // its modality must therefore be 2.
    std::vector<int32_t> fileTypes{kFtJpg, kFtDicom, kFtDicom};
    std::vector<std::string> reads;
    std::vector<int32_t> modalityOf;
};

TEST(ExamOpening, ReadsOnceAndKeepsTheExamOnAnEmptyRow) {
    TempDir t;
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // CRC is taken below.
    std::ofstream(t / "r.pdf", std::ios::binary) << "%PDF-1.4";
    RecordingView view;
    FakeSources sources;
    sources.index["exam1.orv/ImageNo"] = "3";
    sources.index["exam1.orv/PdfName"] = "r.pdf";
    // The report button depends on this CRC agreeing with the file, so it is computed from the
    // file just written.
    sources.index["exam1.orv/PdfCrc"] = std::to_string(*ZlibCrc(FromUtf8(t / "r.pdf")));
    ExamOpening opening(view, sources);
    const String exam = FromUtf8(t / "exam1.orv");
    opening.Open(exam);
    opening.Open(exam);
    // The second Open names the exam already shown, so it does not reach the reader.
    ASSERT_EQ(sources.reads.size(), 1u);
    EXPECT_EQ(opening.Images().Count(), 3);
    EXPECT_EQ(view.progressMaximum, 3);
    EXPECT_EQ(view.steps, 3);
    EXPECT_EQ(sources.modalityOf, std::vector<int32_t>{2});  // the first DICOM image, not the JPEG
    EXPECT_EQ(opening.Layout().rsFontName, u"for CT");
    EXPECT_TRUE(view.report);
    // The index holds a bare file name; the opening looks for it in the exam's own folder.
    EXPECT_EQ(ToUtf8(opening.Report().file), t / "r.pdf");

    // A double click on an empty row: nothing read, nothing emptied.
    opening.Open(u"");
    EXPECT_EQ(sources.reads.size(), 1u);
    EXPECT_EQ(opening.Images().Count(), 3);
    EXPECT_EQ(opening.CurrentPath(), exam);
}

// The window closed while the reading waited in an error box (the main
// window closed under it): the opening touches the window no more, and the
// exam is read again when the window opens anew.
TEST(ExamOpening, AWindowClosedDuringTheReadingIsNotTouchedAgain) {
    RecordingView view;
    // The base class fills the exam first and the window closes just before the return, so the
    // opening regains control with a complete reading but no window.
    struct ClosingSources : FakeSources {
        RecordingView* view = nullptr;
        bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& mm,
                      ExamProgress* progress) override {
            FakeSources::ReadExam(file, exam, images, mm, progress);
            view->closed = true;
            return true;
        }
    } closing;
    closing.view = &view;
    ExamOpening opening(view, closing);
    opening.Open(u"cut.orv");
    // The exam is shown once before the reading, still without a number, hence the bare "exam:".
    // Neither the album nor the end of the busy state follows, because both would touch the closed
    // window.
    EXPECT_EQ(view.events, (std::vector<std::string>{"busy", "exam:"}));
    // The path is not kept; otherwise the next Open would take the exam for one already shown and
    // skip the reading.
    EXPECT_EQ(opening.CurrentPath(), u"");
    // The window opens anew, and the same name now has to lead to a second reading.
    view.closed = false;
    closing.view = &view;
    view.events.clear();
    opening.Open(u"cut.orv");
    EXPECT_EQ(closing.reads.size(), 2u);
}

TEST(ExamOpening, BadIndexNumbersAndNoImages) {
    RecordingView view;
    FakeSources sources;
    sources.fileTypes.clear();
    // A count that is no number is treated like a missing one: the reading goes ahead without a
    // progress window.
    sources.index["exam2.orv/ImageNo"] = "many";
    sources.index["exam2.orv/PdfName"] = "r.pdf";
    sources.index["exam2.orv/PdfCrc"] = "x1";
    ExamOpening opening(view, sources);
    opening.Open(u"/cd/exam2.orv");
    EXPECT_EQ(view.progressMaximum, 0);  // no progress window
    EXPECT_FALSE(view.report);
    // With no images there is none to ask for a modality, so no layout is loaded either.
    EXPECT_TRUE(sources.modalityOf.empty());
    EXPECT_EQ(opening.Layout().rsFontName, u"");  // left as it was

    // Nothing shown yet and an empty name: the buttons go off.
    RecordingView view2;
    // Unlike the empty row in the first test, this opening has no exam to keep, so it turns the
    // buttons off without even going busy.
    ExamOpening fresh(view2, sources);
    fresh.Open(u"");
    EXPECT_FALSE(view2.report);
    EXPECT_FALSE(view2.view);
    EXPECT_TRUE(view2.events.empty());
}

// Adds a patient name and three multimedia entries to the fake exam: a video, an executable and
// one without a file. The folder must be the CD's root, as the entries point below its files/mm.
class MultimediaSources : public FakeSources {
public:
    explicit MultimediaSources(std::string folder) : folder_(std::move(folder)) {}
    bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& mm, ExamProgress* p) override {
        FakeSources::ReadExam(file, exam, images, mm, p);
        exam.PatientName = u"DOE^JOHN";
        const struct {
            int32_t id;
            std::string file;
        } entries[] = {{1, folder_ + "/files/mm/mm1.avi"}, {2, folder_ + "/files/mm/mm2.exe"}, {3, ""}};
        for (const auto& e : entries) {
            clsImage m;
            m.SetID(e.id);
            // For a multimedia entry this field carries the path of the file to open.
            m.Thumbnail = FromUtf8(e.file);
            mm.Add(m);
        }
        return true;
    }

private:
    std::string folder_;
};

// A desktop with no program for the file's kind (QDesktopServices finds no
// launcher).
class NoProgramDesktop : public DesktopHandler {
public:
    // False is how a desktop handler reports that nothing could open the file.
    bool OpenLocalFile(const String&) override { return false; }
};

TEST_F(VImageTest, ViewerFullScreenAndFilesFromTheExamWindow) {
    const std::string cd = path("cd");
    std::filesystem::create_directories(cd + "/files/mm");
    std::filesystem::create_directories(cd + "/files/creport");
    // The length is given because the header contains zero bytes: four letters, four size bytes
    // and eight more letters make 16. The contents must fit the extension, since a file whose
    // contents do not match its name is refused.
    std::ofstream(cd + "/files/mm/mm1.avi", std::ios::binary) << std::string("RIFF\x10\0\0\0AVI LIST", 16);
    std::ofstream(cd + "/files/mm/mm2.exe", std::ios::binary) << "MZ";
    std::ofstream(cd + "/files/creport/cr1.pdf", std::ios::binary) << "%PDF-1.4";
    std::ofstream(cd + "/files/creport/cr2.sh", std::ios::binary) << "#!/bin/sh";
    std::ofstream(cd + "/report.pdf", std::ios::binary) << "%PDF-1.5";
    RecordingView view;
    MultimediaSources sources(cd);
    sources.index["exam1.orv/PdfName"] = "report.pdf";
    // Without a matching CRC the opening would offer no report, and OpenPdfReport below would have
    // nothing to open.
    sources.index["exam1.orv/PdfCrc"] = std::to_string(*ZlibCrc(FromUtf8(cd + "/report.pdf")));
    ExamOpening opening(view, sources);
    opening.Open(FromUtf8(cd + "/exam1.orv"));
    RecordingViewerLauncher viewers;
    RecordingDesktop desktop;
    ExamCommands commands(opening, viewers, desktop);

    // Each View press: one more viewer, with its own copy of the layout.
    commands.View(2, u"E1", u"1.2.2024");
    commands.View(3, u"E1", u"1.2.2024");
    ASSERT_EQ(viewers.viewers.size(), 2u);
    EXPECT_EQ(viewers.viewers[0].focus, 2);
    EXPECT_EQ(viewers.viewers[1].focus, 3);
    EXPECT_EQ(viewers.viewers[1].patientName, u"DOE^JOHN");
    EXPECT_EQ(viewers.viewers[1].layout.rsFontName, u"for CT");
    // The viewers get a pointer to the opening's own image list, not a copy, so the opening must
    // outlive them.
    EXPECT_EQ(viewers.viewers[1].images, &opening.Images());
    // A double click closes them and opens the full screen at that image.
    commands.AlbumDblClick(1, true);
    // The full screen replaces the viewers: both that were open are gone before it is checked.
    EXPECT_TRUE(viewers.viewers.empty());
    ASSERT_EQ(viewers.fullScreen.size(), 1u);
    EXPECT_EQ(viewers.fullScreen[0].focus, 1);
    EXPECT_TRUE(viewers.fullScreenTopText[0]);

    EXPECT_TRUE(commands.OpenMultimedia(1));
    EXPECT_FALSE(commands.OpenMultimedia(2));  // an executable is never handed on
    EXPECT_FALSE(commands.OpenMultimedia(3));  // no file: nothing, no message
    EXPECT_FALSE(commands.OpenMultimedia(9));  // no such entry
    EXPECT_TRUE(commands.OpenPdfReport());
    EXPECT_TRUE(commands.OpenCustomReport(u"cr1.pdf"));
    EXPECT_FALSE(commands.OpenCustomReport(u"cr2.sh"));
    // Backslashes count as folder separators here. From files/creport the name leads to report.pdf
    // in the CD's root, a sound PDF that was opened above, so it is refused for leaving its
    // folder.
    EXPECT_FALSE(commands.OpenCustomReport(u"..\\..\\report.pdf"));
    // Of the eight calls, three reach the desktop, four show a message and one, the entry without
    // a file, does neither.
    ASSERT_EQ(desktop.opened.size(), 3u);
    // The desktop receives resolved paths, so the expected ones are made canonical too; the
    // temporary folder may itself lie behind a symbolic link.
    EXPECT_EQ(desktop.opened[0], std::filesystem::canonical(cd + "/files/mm/mm1.avi").string());
    EXPECT_EQ(desktop.opened[1], std::filesystem::canonical(cd + "/report.pdf").string());
    EXPECT_EQ(desktop.opened[2], std::filesystem::canonical(cd + "/files/creport/cr1.pdf").string());
    EXPECT_EQ(messages.shown.size(), 4u);  // mm2, entry 9, cr2, the escape

    // Where the desktop has no program for a file, the box says which file,
    // why and what the user can do; the report keeps its own text, which
    // names the reader.
    messages.shown.clear();
    NoProgramDesktop none;
    ExamCommands bare(opening, viewers, none);
    // The checks below compare whole message texts, so the English texts are loaded and a resolver
    // is set. The resolver is global and is taken away again after the three calls.
    LoadTexts(kLanguageEnglish);
    SetTextResolver(&ResolveText);
    EXPECT_FALSE(bare.OpenPdfReport());
    EXPECT_FALSE(bare.OpenMultimedia(1));
    // This file is refused for its kind before any program is looked for, so its message differs
    // from the one for the video.
    EXPECT_FALSE(bare.OpenMultimedia(2));
    SetTextResolver(nullptr);
    const std::string report = std::filesystem::canonical(cd + "/report.pdf").string();
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{
                  "|Viewing reports requires Acrobat Reader.\r\n" + report +
                      "\r\nNo program to open PDF files was found. Install a PDF reader, then try again.",
                  "|Open File Error.\r\n" + desktop.opened[0] +
                      "\r\nNo program to open video files was found. Install a video player, then try again.",
                  "|Open File Error.\r\n" + cd + "/files/mm/mm2.exe" +
                      "\r\nThe file is no PDF, video, sound or picture file, or its contents do not match its name."}));
    // The log keeps the reason too.
    EXPECT_NE(log().find(report + ": No program to open PDF files"), std::string::npos) << log();
}

// The real pieces on the demo CD.
class DemoSources : public ExamSources {
public:
    DemoSources(std::string cd, ExamHost& host) : cd_(std::move(cd)), reader_(host) {}
    // The CRC is computed from the PDF itself, so the report check passes for whichever demo CD
    // was built. Other keys, the image count among them, get the caller's default.
    String IndexValue(const String& section, const String& key, const String& def) override {
        if (section == u"exam1.orv" && key == u"PdfName") return u"exam1.pdf";
        if (section == u"exam1.orv" && key == u"PdfCrc")
            return FromUtf8(std::to_string(*ZlibCrc(FromUtf8(cd_ + "/exam1.pdf"))));
        return def;
    }
    // The progress object is not passed on to the reader, and its outcome is not looked at: the
    // answer is true in any case.
    bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& mm, ExamProgress*) override {
        reader_.ReadExam(file, exam, images, mm);
        return true;
    }
    String Modality(const clsImage& image) override { return wrapper_.GetModality2(image); }
    void LoadLayout(const String& modality, TopTextLayout& layout) override {
        LoadTopText(TopTextFileName(FromUtf8(cd_)), modality, layout);
    }
    std::optional<int32_t> FileCrc(const String& path) override { return ZlibCrc(path); }

private:
    std::string cd_;
    clsIO reader_;
    clsVImage wrapper_;
};

TEST_F(VImageTest, DemoCdExamOpensWithItsLayoutAndReport) {
    const std::string cd = std::string(ORVO_BINARY_DIR) + "/demo-cd";
    // The demo CD is a separate build product, so its absence skips the test and does not fail it.
    if (!std::filesystem::exists(cd + "/exam1.orv")) GTEST_SKIP() << "the demo CD is not built";
    // The order of these declarations matters: each object is passed to a later one, and
    // destruction runs in reverse, so none is gone while another may still use it.
    VImageServices images;
    ProgramExamHost host(images);
    DemoSources sources(cd, host);
    RecordingView view;
    ExamOpening opening(view, sources);
    opening.Open(FromUtf8(cd + "/exam1.orv"));
    EXPECT_GT(opening.Images().Count(), 1);
    EXPECT_EQ(opening.Layout().rsFontName, u"DejaVu Sans");  // the CD's CT layout
    EXPECT_EQ(opening.Layout().Lines.size(), 6u);
    EXPECT_TRUE(view.report);
    EXPECT_EQ(ToUtf8(opening.Report().file), cd + "/exam1.pdf");
    // Element 0 is read only when the check fails, and then the list has at least one entry.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];
}

}  // namespace
}  // namespace orvoview::test
