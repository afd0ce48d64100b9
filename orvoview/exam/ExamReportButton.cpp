/*
 * Reads whole numbers from index text and decides whether the report button may be enabled.
 * PdfReportButton starts from a disabled state and returns it unchanged at the first check that
 * fails, so enabled and file are set together or not at all.
 */
#include "orvoview/exam/ExamReportButton.h"

#include "orvoview/core/mdlClassTools.h"
#include "orvoview/cd/CdIndex.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

int32_t IndexNumberOrZero(const String& text) {
    int32_t value = 0;
    if (!Trap([&] { value = IndexWholeNumber(text); })) {
        // Err is cleared because a bad number is an expected answer here, not an error to report
        // later.
        Err().Clear();
        return 0;
    }
    return value;
}

ReportButtonState PdfReportButton(const String& examFile, const String& pdfName, const String& pdfCrc,
                                  const std::function<std::optional<int32_t>(const String&)>& fileCrc) {
    ReportButtonState state;
    // Without a name or a number to compare there is nothing to trust.
    int32_t expected = 0;
    if (Trim(pdfName).empty() || !Trap([&] { expected = IndexWholeNumber(pdfCrc); })) {
        Err().Clear();
        return state;
    }
    const size_t slash = examFile.find_last_of(u"/\\");
    // The slash stays on the folder: "D:/a/x" gives "D:/a/", and a bare name gives an empty
    // folder.
    const String folder = slash == String::npos ? String() : examFile.substr(0, slash + 1);
    const String report = ExamFilePath(folder, pdfName);
    // A missing report counts as unreadable, never as CRC 0.
    if (report.empty() || !FileExist(report)) return state;
    const std::optional<int32_t> crc = fileCrc(report);
    if (!crc || *crc != expected) return state;
    state.enabled = true;
    state.file = report;
    return state;
}

}  // namespace orvoview
