#include "orvoview/exam/ProgramExamHost.h"

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/cd/ImageRoot.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview {

void ProgramExamHost::ShowMessageBox(int32_t textId) {
    String text = ResolveReference(u"#" + orvo::forms::CStr(long(textId)));
    // Before the text table is loaded the readers' one message still reads as itself.
    if (!text.empty() && text[0] == u'#' && textId == 2072) text = u"Unrecognized file format.";
    if (!file_.empty()) text = file_ + u"\r\n" + text;
    orvoview::ShowMessageBox(text, {});
}

void ProgramExamHost::ShowError(const String& context, const orvo::forms::RuntimeError& error) {
    // The work folder's fault names the work folder, not the exam file.
    if (IsWorkFolderError(error)) return ShowWorkFolderProblem(error.Description());
    orvo::forms::Err().Set(error);
    orvoview::ShowError(context.empty() ? file_ : file_.empty() ? context : context + u" " + file_);
    orvo::forms::Err().Clear();
}

void ProgramExamHost::FileSkipped(const String& name, const String& why, bool tell) {
    orvo::forms::Err().Set(orvo::forms::RuntimeError(orvo::forms::errFileNotFound, why, {}));
    if (tell) orvoview::ShowError(name);
    else LogError(name);
    orvo::forms::Err().Clear();
}

String ProgramExamHost::NewFileNameLarge(int32_t id, int32_t fileType, const String& extension) {
    return UnpackedFileName(UnpackRoot(), id, fileType, extension);
}

}  // namespace orvoview
