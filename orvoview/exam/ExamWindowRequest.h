// How the exam list and the main window open an exam in the exam window.
// Until the exam window is part of the program, a request is only recorded.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

using ExamWindowOpener = std::function<void(const String& fileName, int32_t examId)>;
// The exam window's ShowMe; nullptr goes back to recording.
void SetExamWindowOpener(ExamWindowOpener opener);
void OpenExamWindow(const String& fileName, int32_t examId);

// The last request (file name) and how many were made.
String LastExamWindowRequest();
int ExamWindowRequests();

}  // namespace orvoview
