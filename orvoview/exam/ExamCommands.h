// The exam window's commands apart from the window: the View button (one
// more viewer each press), the album's double click (viewers closed, the
// full-screen view opened), the multimedia list and the report buttons
// (through the CD file opener). Viewers and full screen sit behind an
// interface; a recording stand-in serves until the real ones are hosted.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/cd/CdFileOpener.h"
#include "orvoview/exam/ExamOpening.h"

namespace orvoview {

// What a viewer or the full-screen view receives (each its own layout copy).
struct ViewerArguments {
    clsImages* images = nullptr;
    int32_t focus = 0;
    bool editMode = false;
    String patientName;
    String examNumber;
    String examDate;
    bool multiExam = false;
    TopTextLayout layout;
};

class ViewerLauncher {
public:
    virtual ~ViewerLauncher() = default;
    virtual void OpenViewer(const ViewerArguments& args) = 0;  // a new window each call
    virtual void CloseViewers() = 0;
    virtual void OpenFullScreen(const ViewerArguments& args, bool showTopText) = 0;
};

// Records the calls; what the program uses until its viewer windows are hosted here.
class RecordingViewerLauncher : public ViewerLauncher {
public:
    void OpenViewer(const ViewerArguments& args) override { viewers.push_back(args); }
    void CloseViewers() override { viewers.clear(); }
    void OpenFullScreen(const ViewerArguments& args, bool showTopText) override {
        fullScreen.push_back(args);
        fullScreenTopText.push_back(showTopText);
    }
    std::vector<ViewerArguments> viewers;  // the open viewer windows
    std::vector<ViewerArguments> fullScreen;
    std::vector<bool> fullScreenTopText;
};

class ExamCommands {
public:
    ExamCommands(ExamOpening& exam, ViewerLauncher& viewers, DesktopHandler& desktop)
        : exam_(exam), viewers_(viewers), desktop_(desktop) {}

    // examNumber, examDate: the texts of the exam tab's boxes as shown.
    void View(int32_t focus, const String& examNumber, const String& examDate);
    void AlbumDblClick(int32_t focus, bool showTopText);
    // The multimedia entry with that ID; a refused or unknown file shows text
    // 6036, with the file and why.
    bool OpenMultimedia(int32_t id);
    // The report the opening checked; refused: text 6036 with the file and
    // why (6025 when no program opens PDF files).
    bool OpenPdfReport();
    // A custom report file under "files\creport\" of the exam's folder.
    bool OpenCustomReport(const String& fileName);

private:
    ViewerArguments Arguments(int32_t focus, const String& examNumber, const String& examDate);
    String CdFolder() const;
    bool Open(const String& file, bool report);
    ExamOpening& exam_;
    ViewerLauncher& viewers_;
    DesktopHandler& desktop_;
    bool busy_ = false;  // a click raised while one is handled is dropped
};

}  // namespace orvoview
