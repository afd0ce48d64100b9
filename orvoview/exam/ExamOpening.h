// Opening an exam in the exam window, apart from the window itself: the
// same exam is not read twice, the previous exam's unpacked files go, a
// progress window shows for two images or more, the overlay layout follows
// the first DICOM image's modality, and the report button follows the CRC
// of the report the index names. The window and the readers are interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvoview/exam/ExamReportButton.h"
#include "orvoview/exam/TopTextFile.h"
#include "orvoview/records/clsExam.h"
#include "orvoview/records/clsImages.h"

namespace orvoview {

// A progress window the reading advances; closed when it goes.
class ExamProgress {
public:
    virtual ~ExamProgress() = default;
    virtual void Step() = 0;
};

// What the exam window shows.
class ExamWindowView {
public:
    virtual ~ExamWindowView() = default;
    virtual void SetBusy(bool busy) = 0;
    virtual void ShowExam(const clsExam& exam) = 0;
    virtual void ShowImages(clsImages& images) = 0;                // the album
    virtual void ShowMultimedia(const clsImages& multimedia) = 0;  // items keyed "k" + ID
    virtual void SetReportButton(bool enabled) = 0;
    virtual void SetViewButton(bool enabled) = 0;
    virtual std::unique_ptr<ExamProgress> OpenProgress(int32_t maximum) = 0;  // null: none
    // The window was closed while the reading waited (in an error box, say):
    // nothing may touch it any more.
    virtual bool Closed() const { return false; }
};

// Where the exam comes from.
class ExamSources {
public:
    virtual ~ExamSources() = default;
    // The index's value in the exam file's section.
    virtual String IndexValue(const String& section, const String& key, const String& def) = 0;
    // False when nothing could be read for a reason of this machine's (the
    // reason shown): the exam is read again at its next opening.
    virtual bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& multimedia,
                          ExamProgress* progress) = 0;
    virtual String Modality(const clsImage& image) = 0;
    virtual void LoadLayout(const String& modality, TopTextLayout& layout) = 0;
    virtual std::optional<int32_t> FileCrc(const String& path) = 0;
};

class ExamOpening {
public:
    ExamOpening(ExamWindowView& view, ExamSources& sources) : view_(view), sources_(sources) {}

    // Opens FileName (already shown: nothing is read again). An empty name
    // while an exam is shown changes nothing.
    void Open(const String& FileName);

    const String& CurrentPath() const { return path_; }
    clsExam& Exam() { return exam_; }
    clsImages& Images() { return images_; }
    clsImages& Multimedia() { return multimedia_; }
    const TopTextLayout& Layout() const { return layout_; }
    const ReportButtonState& Report() const { return report_; }
    int32_t Reads() const { return reads_; }

private:
    ExamWindowView& view_;
    ExamSources& sources_;
    String path_;
    clsExam exam_;
    clsImages images_;
    clsImages multimedia_;
    TopTextLayout layout_;
    ReportButtonState report_;
    int32_t reads_ = 0;
};

}  // namespace orvoview
