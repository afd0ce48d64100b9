/*
 * Keeps one record for the whole program, holding the opener, the last file name and a count, and
 * hands requests on to the opener.
 */
#include "orvoview/exam/ExamWindowRequest.h"

namespace orvoview {

namespace {

struct Requests {
    ExamWindowOpener opener;
    String last;
    int count = 0;
};

Requests& requests() {
    static Requests r;
    return r;
}

}  // namespace

void SetExamWindowOpener(ExamWindowOpener opener) { requests().opener = std::move(opener); }

void OpenExamWindow(const String& fileName, int32_t examId) {
    Requests& r = requests();
    r.last = fileName;
    ++r.count;
    // Called last, so the opener already finds its own request recorded.
    if (r.opener) r.opener(fileName, examId);
}

String LastExamWindowRequest() { return requests().last; }
int ExamWindowRequests() { return requests().count; }

}  // namespace orvoview
