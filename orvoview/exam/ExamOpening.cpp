/*
 * Switches the window from one exam to another. When the name differs from path_, the old exam and
 * its images are dropped, the new one is read, and multimedia, exam data, layout and images are
 * shown in turn. path_ decides whether to read: it is emptied when the reading fails, so the same
 * name is read again next time. The report button is worked out even when nothing was read.
 */
#include "orvoview/exam/ExamOpening.h"

#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

void ExamOpening::Open(const String& FileName) {
    // A double click on an empty list row: the exam on show stays.
    if (FileName.empty() && !path_.empty()) return;
    const size_t slash = FileName.find_last_of(u"/\\");
    const String section = slash == String::npos ? FileName : FileName.substr(slash + 1);
    if (FileName != path_) {
        view_.SetBusy(true);
        exam_ = clsExam();
        view_.ShowExam(exam_);
        path_ = FileName;
        if (images_.Count() > 0) {
            // Comes before Clear, while the list still holds the images to delete.
            images_.DeleteImage(3, true, 0);
            images_.Clear();
        }
        const int32_t count = IndexNumberOrZero(sources_.IndexValue(section, u"ImageNo", u"0"));
        std::unique_ptr<ExamProgress> progress = count > 1 ? view_.OpenProgress(count) : nullptr;
        multimedia_.Clear();
        ++reads_;
        const bool read = sources_.ReadExam(FileName, exam_, images_, multimedia_, progress.get());
        if (view_.Closed()) {
            // Read again when the window opens anew.
            path_.clear();
            return;
        }
        view_.ShowMultimedia(multimedia_);
        progress.reset();
        view_.ShowExam(exam_);
        if (images_.Count() > 0) {
            String modality;
            // Items count from 1. Without a DICOM image the layout is loaded for an empty
            // modality.
            for (int32_t i = 1; i <= images_.Count(); ++i)
                if (images_.Item(i)->LargeFT() == kFtDicom) {
                    modality = sources_.Modality(*images_.Item(i));
                    break;
                }
            sources_.LoadLayout(modality, layout_);
        }
        view_.ShowImages(images_);
        view_.SetBusy(false);
        if (!read) path_.clear();
    }
    // Reached with no path after a failed reading, or when an empty name comes before any exam.
    if (path_.empty()) {
        report_ = {};
        view_.SetReportButton(false);
        view_.SetViewButton(false);
        return;
    }
    report_ = PdfReportButton(path_, sources_.IndexValue(section, u"PdfName", u""),
                              sources_.IndexValue(section, u"PdfCrc", u"0"),
                              [this](const String& p) { return sources_.FileCrc(p); });
    view_.SetReportButton(report_.enabled);
}

}  // namespace orvoview
