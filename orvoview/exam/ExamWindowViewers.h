// Where the exam window's View button and album double click go. Until the
// viewer and full-screen windows are hosted here, a stand-in takes the
// requests: it records them and shows nothing.
#pragma once

#include "orvoview/exam/ExamCommands.h"

namespace orvoview {

// The launcher in use: the one set, else the stand-in.
ViewerLauncher& ExamViewers();
// nullptr goes back to the stand-in. The caller keeps the launcher alive.
void SetExamViewers(ViewerLauncher* launcher);
// The stand-in (what it was asked, for tests and diagnostics).
RecordingViewerLauncher& StandInViewers();

}  // namespace orvoview
