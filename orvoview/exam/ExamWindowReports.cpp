/*
 * Turns the numbered custom-report values of the index into a list, and shortens a caption to fit
 * its button. The index and the text measuring come in as functions, so neither step needs the
 * window.
 */
#include "orvoview/exam/ExamWindowReports.h"

#include <algorithm>

#include "orvoview/exam/ExamReportButton.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

std::vector<CustomReportEntry> ReadCustomReports(const std::function<String(const String&, const String&)>& value) {
    std::vector<CustomReportEntry> reports;
    const int32_t count = std::min(IndexNumberOrZero(value(u"CReportNo", u"0")), kMostCustomReports);
    for (int32_t i = 1; i <= count; ++i) {
        const String n = CStr(long(i));
        CustomReportEntry entry{value(u"CReportCaption" + n, {}), value(u"CReportFileName" + n, {})};
        // Gaps are left out, so a position in the list may differ from n.
        if (!entry.caption.empty() || !entry.file.empty()) reports.push_back(std::move(entry));
    }
    return reports;
}

String CustomReportButtonCaption(const String& caption, const std::function<double(const String&)>& width) {
    if (width(caption) <= 1500) return caption;
    String head;
    // Each pass cuts one more character from the end; the last leaves an empty head, giving "..."
    // alone.
    for (size_t k = 1; k <= caption.size(); ++k) {
        head = Trim(caption.substr(0, caption.size() - k));
        if (width(head) <= 1485) break;
    }
    return head + u"...";
}

}  // namespace orvoview
