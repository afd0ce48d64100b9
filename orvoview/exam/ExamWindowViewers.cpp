#include "orvoview/exam/ExamWindowViewers.h"

namespace orvoview {

namespace {

ViewerLauncher*& Installed() {
    static ViewerLauncher* launcher = nullptr;
    return launcher;
}

}  // namespace

RecordingViewerLauncher& StandInViewers() {
    static RecordingViewerLauncher standIn;
    return standIn;
}

ViewerLauncher& ExamViewers() { return Installed() ? *Installed() : StandInViewers(); }

void SetExamViewers(ViewerLauncher* launcher) { Installed() = launcher; }

}  // namespace orvoview
