#include "orvoview/viewer/form/ExamViewersAdapter.h"

#include <algorithm>

#include "orvoview/core/frmUnvisible.h"
#include "orvoview/exam/ExamWindowViewers.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/fullscreen/frmFullScreen.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/Idle.h"

namespace orvoview::viewer {

namespace {

// A spare is made for an exam window the user sees.
bool ExamWindowOpen() {
    auto& window = orvo::forms::DefaultInstance<frmExam>();
    return window && window->Loaded() && window->Visible();
}

// Quiet this long, the user is looking at the exam window rather than working in it.
constexpr int kQuietMs = 250;

}  // namespace

String ExamWindowCdFolder() {
    // Only an exam window already made has a CD; asking must not make one.
    auto& window = orvo::forms::DefaultInstance<frmExam>();
    if (!window) return {};
    const String& path = window->CurrentPath();
    const size_t slash = path.find_last_of(u"/\\");
    return slash == String::npos ? String() : path.substr(0, slash + 1);
}

ExamViewersAdapter::ExamViewersAdapter(std::function<String()> cdFolder)
    : cdFolder_(std::move(cdFolder)), idle_(std::make_unique<orvo::forms::IdleTask>([this] { Idle(); })) {
    if (!cdFolder_) cdFolder_ = [] { return ExamWindowCdFolder(); };
    idle_->Watch(kQuietMs);
}

ExamViewersAdapter::~ExamViewersAdapter() {
    idle_->Stop();
    CloseViewers();
    spare_.reset();
}

void ExamViewersAdapter::Idle() {
    // A closed window goes now rather than in the next View.
    Prune();
    if (!ExamWindowOpen()) {
        spare_.reset();
        return;
    }
    if (!spareFailed_) PrepareSpare();
}

void ExamViewersAdapter::PrepareSpare() {
    if (spare_ || !ExamWindowOpen()) return;
    auto w = orvo::forms::New<frmViewer>();
    // A window that cannot be made now is made by View, which reports why.
    if (!orvo::forms::Trap([&] { w->PrepareAhead(); })) {
        orvo::forms::Err().Clear();
        spareFailed_ = true;
        return;
    }
    spare_ = std::move(w);
}

void ExamViewersAdapter::Prune() {
    std::erase_if(windows_, [](const std::shared_ptr<frmViewer>& w) { return !w->Loaded(); });
}

std::vector<frmViewer*> ExamViewersAdapter::OpenWindows() {
    Prune();
    std::vector<frmViewer*> out;
    for (auto& w : windows_) out.push_back(w.get());
    return out;
}

void ExamViewersAdapter::OpenViewer(const ViewerArguments& args) {
    Prune();
    if (!args.images || args.images->Count() == 0) return;
    // The viewer keeps its own copy of the exam's header fields.
    clsExam exam;
    exam.PatientName = args.patientName;
    exam.ExamNumber = args.examNumber;
    exam.ExamDate = args.examDate;
    std::shared_ptr<frmViewer> w = std::move(spare_);
    if (!w) w = orvo::forms::New<frmViewer>();
    spareFailed_ = false;
    windows_.push_back(w);
    // Once it closes, the exam window is back: the window goes and the next spare is made then.
    w->Unloaded += [this] { idle_->Soon(); };
    // The album's focus is the image's position (0: none, the first).
    const int32_t n = std::clamp(args.focus, 0, args.images->Count());
    w->ShowMe(*args.images, n, args.editMode, exam, nullptr, &args.layout);
}

void ExamViewersAdapter::CloseViewers() {
    // Each window stores its settings and empties its cells as its Close button does.
    std::vector<std::shared_ptr<frmViewer>> open;
    open.swap(windows_);
    for (auto& w : open) {
        w->Unloaded.Clear();
        if (w->Loaded()) w->Commands().CloseWindow();
    }
}

void ExamViewersAdapter::OpenFullScreen(const ViewerArguments& args, bool showTopText) {
    OpenFullScreenViewer(args, showTopText, cdFolder_());
}

namespace {
std::unique_ptr<ExamViewersAdapter>& Installed() {
    static std::unique_ptr<ExamViewersAdapter> adapter;
    return adapter;
}
}  // namespace

void InstallExamViewers() {
    Installed() = std::make_unique<ExamViewersAdapter>();
    SetExamViewers(Installed().get());
    // The viewer's button strips take the background colours the user set, read afresh at each recolouring.
    SetViewColorsSource([] {
        const clsView settings;
        return ViewColors{settings.vBackColor, settings.vBackColorDown};
    });
}

void RemoveExamViewers() {
    SetViewColorsSource(nullptr);
    SetExamViewers(nullptr);
    Installed().reset();
}

}  // namespace orvoview::viewer
