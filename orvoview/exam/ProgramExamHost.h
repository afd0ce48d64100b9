// The readers' host in the program: the program's message box and error
// reporter, the work folder as the root of unpacked images, and the imaging
// control wrapper's thumbnails and attributes.
#pragma once

#include "orvoview/exam/ExamHost.h"

namespace orvoview {

class ProgramExamHost : public ExamHost {
public:
    explicit ProgramExamHost(ImageServices& images) : images_(images) {}

    // The exam file being read: the boxes below name it. Empty: none.
    void SetCurrentFile(const String& file) { file_ = file; }

    void ShowMessageBox(int32_t textId) override;
    void ShowError(const String& context, const orvo::forms::RuntimeError& error) override;
    String NewFileNameLarge(int32_t id, int32_t fileType, const String& extension) override;
    // Logged, and when told shown in the one box an exam opening may show.
    void FileSkipped(const String& name, const String& why, bool tell) override;
    String SaveThumbnailFromLarge(const String& file, int32_t fileType, int32_t id) override {
        return images_.SaveThumbnailFromLarge(file, fileType, id);
    }
    ImageAttributes LoadAttributes(const String& file) override { return images_.LoadAttributes(file); }

private:
    ImageServices& images_;
    String file_;
};

}  // namespace orvoview
