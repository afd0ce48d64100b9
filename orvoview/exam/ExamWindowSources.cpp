#include "orvoview/exam/ExamWindowSources.h"

#include <cerrno>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlFunction.h"
#include "orvoview/cd/CdIndex.h"
#include "orvoview/cd/ImageRoot.h"
#include "orvoview/exam/VImageServices.h"
#include "orvoview/exam/clsVImage.h"
#include "orvoview/records/ProgramWindows.h"

namespace orvoview {

using namespace orvo::forms;

ExamWindowSources::ExamWindowSources(std::function<String()> indexFile, std::function<String()> listFolder)
    : indexFile_(std::move(indexFile)),
      listFolder_(std::move(listFolder)),
      images_(std::make_unique<LazyImageServices>()),
      host_(*images_),
      reader_(host_) {}

ExamWindowSources::~ExamWindowSources() = default;

String ExamWindowSources::IndexValue(const String& section, const String& key, const String& def) {
    const String file = indexFile_ ? indexFile_() : String();
    if (file.empty()) return def;
    return IndexString(file, section, key, def);
}

bool ExamWindowSources::ReadExam(const String& file, clsExam& exam, clsImages& images, clsImages& multimedia,
                                 ExamProgress* progress) {
    // This opening's own folder: another exam's records, still open in a
    // viewer, name files of the same ids in theirs. Without one nothing is
    // read: two exams' files would meet in one shared folder.
    const UnpackFolderPtr folder = UnpackFolder::Make();
    if (!folder) {
        host_.ShowError({}, WorkFolderError(errno));
        return false;
    }
    reader_.ProgressNextImage = [progress](const String& name, bool& cancel) {
        if (auto* window = dynamic_cast<ExamWindowProgress*>(progress)) cancel = window->Next(name);
        else if (progress) progress->Step();
    };
    {
        const UnpackingInto into(folder);
        // However many of its files fail, one opening shows one box; each is logged.
        const OneBoxScope oneBox;
        host_.SetCurrentFile(file);
        reader_.ReadExam(file, exam, images, multimedia);
        host_.SetCurrentFile({});
    }
    reader_.ProgressNextImage = nullptr;
    for (const clsImages* list : {&images, &multimedia})
        for (const ImagePtr& record : *list)
            if (!record->Unpacked) record->Unpacked = folder;
    return true;
}

String ExamWindowSources::Modality(const clsImage& image) {
    // A wrapper for this look-up only, as the window's other uses do.
    clsVImage wrapper;
    return wrapper.GetModality2(image);
}

void ExamWindowSources::LoadLayout(const String& modality, TopTextLayout& layout) {
    LoadTopText(TopTextFileName(listFolder_ ? listFolder_() : String()), modality, layout);
}

std::optional<int32_t> ExamWindowSources::FileCrc(const String& path) { return crc_.CalculateLargeFile(path, false); }

std::unique_ptr<ExamSources> ProgramExamSources() {
    return std::make_unique<ExamWindowSources>(
        [] {
            PatientListWindow* list = ProgramPatientList();
            return list ? list->pIniFile() : String();
        },
        [] {
            PatientListWindow* list = ProgramPatientList();
            return list ? list->mPath() : String();
        });
}

}  // namespace orvoview
