// Where the exam window's exams come from in the program: the CD index copy
// of the exam list, the exam file readers (advancing the window's progress),
// the imaging control wrapper for the modality, the CD's overlay-text layout
// file and the report CRC.
#pragma once

#include <functional>
#include <memory>

#include "orvoview/core/clsCRC.h"
#include "orvoview/exam/ExamOpening.h"
#include "orvoview/exam/ProgramExamHost.h"
#include "orvoview/exam/clsIO.h"

namespace orvoview {

class LazyImageServices;

// A progress display that also hears the name of each image read and can
// ask the reading to stop.
class ExamWindowProgress : public ExamProgress {
public:
    // True when the user asked to cancel.
    virtual bool Next(const String& fileName) = 0;
    void Step() override { Next({}); }
};

class ExamWindowSources final : public ExamSources {
public:
    // indexFile: the deciphered CD index copy; listFolder: the exam list's
    // folder (where "toptext.xml" lies). Both asked at each use.
    ExamWindowSources(std::function<String()> indexFile, std::function<String()> listFolder);
    ~ExamWindowSources() override;

    String IndexValue(const String& section, const String& key, const String& def) override;
    bool ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& multimedia,
                  ExamProgress* progress) override;
    String Modality(const clsImage& image) override;
    void LoadLayout(const String& modality, TopTextLayout& layout) override;
    std::optional<int32_t> FileCrc(const String& path) override;

private:
    std::function<String()> indexFile_, listFolder_;
    std::unique_ptr<LazyImageServices> images_;
    ProgramExamHost host_;
    clsIO reader_;
    clsCRC crc_;
};

// The program's sources: the exam list window's index copy and folder.
std::unique_ptr<ExamSources> ProgramExamSources();

}  // namespace orvoview
