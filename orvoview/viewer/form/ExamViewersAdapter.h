// The exam window's View button and album double click, served by real
// viewer windows: each View opens one more frmViewer on the exam's images;
// the album's double click opens the full-screen form.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "orvoview/exam/ExamCommands.h"

namespace orvo::forms {
class IdleTask;
}

namespace orvoview::viewer {

class frmViewer;

class ExamViewersAdapter : public ViewerLauncher {
public:
    // cdFolder: the CD's folder, where full screen's media files must lie
    // (empty: the folder of the exam file the exam window opened).
    explicit ExamViewersAdapter(std::function<String()> cdFolder = {});
    ~ExamViewersAdapter() override;
    void OpenViewer(const ViewerArguments& args) override;
    void CloseViewers() override;
    void OpenFullScreen(const ViewerArguments& args, bool showTopText) override;

    // The windows this adapter opened that are still loaded, oldest first.
    std::vector<frmViewer*> OpenWindows();

    // The next View's window with its controls made (a fresh, never shown
    // frmViewer), so that View runs only the window's own load. Made while
    // the open exam window waits for the user (after a quiet moment, or once
    // a viewer closed); dropped when the exam window is gone and with the adapter.
    bool HasSpare() const { return spare_ != nullptr; }
    void PrepareSpare();  // now, when the exam window is open and there is none

private:
    void Prune();  // drops the windows their own Close button unloaded
    void Idle();
    std::vector<std::shared_ptr<frmViewer>> windows_;
    std::function<String()> cdFolder_;
    std::shared_ptr<frmViewer> spare_;
    bool spareFailed_ = false;  // not again before the next View reports why
    std::unique_ptr<orvo::forms::IdleTask> idle_;
};

// The folder of the exam file the exam window has open ("" when none).
String ExamWindowCdFolder();

// Makes the program's adapter and gives it to the exam window.
void InstallExamViewers();
void RemoveExamViewers();

}  // namespace orvoview::viewer
