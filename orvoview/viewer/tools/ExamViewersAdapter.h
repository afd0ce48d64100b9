// The exam window's View button and album double click, served by real
// viewer windows: each View opens one more frmViewer on the exam's images.
// Full screen stays with the exam window's stand-in until its window is
// hosted here.
#pragma once

#include <memory>
#include <vector>

#include "orvoview/exam/ExamCommands.h"

namespace orvoview::viewer {

class frmViewer;

class ExamViewersAdapter : public ViewerLauncher {
public:
    ~ExamViewersAdapter() override;
    void OpenViewer(const ViewerArguments& args) override;
    void CloseViewers() override;
    void OpenFullScreen(const ViewerArguments& args, bool showTopText) override;

    // The windows this adapter opened that are still loaded, oldest first.
    std::vector<frmViewer*> OpenWindows();

private:
    void Prune();  // drops the windows their own Close button unloaded
    std::vector<std::shared_ptr<frmViewer>> windows_;
};

// Makes the program's adapter and gives it to the exam window.
void InstallExamViewers();
void RemoveExamViewers();

}  // namespace orvoview::viewer
