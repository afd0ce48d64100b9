/*
 * Carries out the exam window's commands: viewer requests gather the exam's state into a
 * ViewerArguments for the launcher, and file requests go through Open to the CD file opener. Exam,
 * launcher and desktop are held by reference and must outlive this object. Open shows the refusal
 * itself, so its callers just pass its false on.
 */
#include "orvoview/exam/ExamCommands.h"

#include "orvoview/core/mdlDatabaseClassInterface.h"

namespace orvoview {

using namespace orvo::forms;

ViewerArguments ExamCommands::Arguments(int32_t focus, const String& examNumber, const String& examDate) {
    ViewerArguments a;
    // This points at the exam's own image list, so a viewer may use it only as long as that list
    // lives.
    a.images = &exam_.Images();
    a.focus = focus;
    a.editMode = exam_.Exam().Enabled;
    a.patientName = exam_.Exam().PatientName;
    a.examNumber = examNumber;
    a.examDate = examDate;
    a.multiExam = exam_.Images().CountExam() > 1;
    a.layout = exam_.Layout();
    return a;
}

void ExamCommands::View(int32_t focus, const String& examNumber, const String& examDate) {
    if (busy_) return;
    busy_ = true;
    // Trap gives false when the opening raised an error, so busy_ is still cleared below; left
    // set, it would drop every later View.
    if (!Trap([&] { viewers_.OpenViewer(Arguments(focus, examNumber, examDate)); })) {
        ShowError(String());
        Err().Clear();
    }
    busy_ = false;
}

void ExamCommands::AlbumDblClick(int32_t focus, bool showTopText) {
    ViewerArguments a = Arguments(focus, exam_.Exam().ExamNumber, exam_.Exam().ExamDate);
    viewers_.CloseViewers();
    viewers_.OpenFullScreen(a, showTopText);
}

String ExamCommands::CdFolder() const {
    const String& path = exam_.CurrentPath();
    const size_t slash = path.find_last_of(u"/\\");
    // The slash stays on the folder: "/cd/exam.dat" gives "/cd/". A path without a slash gives an
    // empty text.
    return slash == String::npos ? String() : path.substr(0, slash + 1);
}

bool ExamCommands::Open(const String& file, bool report) {
    OpenRefusal refusal;
    if (OpenCdFile(CdFolder(), file, desktop_, &refusal)) return true;
    // A report with no program for it: the report's own text, which names the reader.
    ShowOpenRefusal(report && refusal.noProgram ? u"#6025" : u"#6036", refusal);
    return false;
}

bool ExamCommands::OpenMultimedia(int32_t id) {
    clsImages& mm = exam_.Multimedia();
    for (int32_t i = 1; i <= mm.Count(); ++i)
        if (mm.Item(i)->ID() == id) {
            // An entry without a file ends the search with no message; text 6036 below is for an
            // ID that is not in the list.
            if (mm.Item(i)->Thumbnail.empty()) return false;
            return Open(mm.Item(i)->Thumbnail, false);
        }
    ShowError(u"#6036");
    return false;
}

bool ExamCommands::OpenPdfReport() {
    const ReportButtonState& r = exam_.Report();
    if (!r.enabled) return false;
    return Open(r.file, true);
}

bool ExamCommands::OpenCustomReport(const String& fileName) {
    if (fileName.empty()) return false;
    return Open(u"files\\creport\\" + fileName, true);
}

}  // namespace orvoview
