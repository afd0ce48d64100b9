// The exam window's PDF report button: enabled only when the report the
// index names ("PdfName", under the exam file's folder) exists and its CRC
// equals "PdfCrc"; it then opens that same file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// A whole number of the CD index ("ImageNo", "PdfCrc"); 0 when the text is not one.
int32_t IndexNumberOrZero(const String& text);

struct ReportButtonState {
    bool enabled = false;
    String file;  // the report the button opens; empty when disabled
};

// fileCrc: the index's CRC of a file (1 MiB block rule); nullopt when unreadable.
ReportButtonState PdfReportButton(const String& examFile, const String& pdfName, const String& pdfCrc,
                                  const std::function<std::optional<int32_t>(const String&)>& fileCrc);

}  // namespace orvoview
