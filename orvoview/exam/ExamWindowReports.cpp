#include "orvoview/exam/ExamWindowReports.h"

#include <set>
#include <string>

#include "orvoview/exam/ExamReportButton.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

std::vector<CustomReportEntry> ReadCustomReports(const std::function<String(const String&, const String&)>& value,
                                                 const std::vector<String>& keys) {
    std::vector<CustomReportEntry> reports;
    const int32_t count = IndexNumberOrZero(value(u"CReportNo", u"0"));
    if (count < 1) return reports;
    std::set<int32_t> numbers;
    for (const String& key : keys) {
        const String k = LCase(key);
        String digits;
        for (const String& prefix : {String(u"creportcaption"), String(u"creportfilename")})
            if (k.size() > prefix.size() && k.compare(0, prefix.size(), prefix) == 0) digits = k.substr(prefix.size());
        if (digits.empty() || digits.size() > 10 || digits[0] == u'0' ||
            digits.find_first_not_of(u"0123456789") != String::npos)
            continue;
        const int64_t n = std::stoll(ToUtf8(digits));
        if (n <= count) numbers.insert(int32_t(n));
    }
    for (int32_t i : numbers) {
        const String n = CStr(long(i));
        reports.push_back({value(u"CReportCaption" + n, {}), value(u"CReportFileName" + n, {})});
    }
    return reports;
}

String CustomReportButtonCaption(const String& caption, const std::function<double(const String&)>& width) {
    if (width(caption) <= 1500) return caption;
    String head;
    for (size_t k = 1; k <= caption.size(); ++k) {
        head = Trim(caption.substr(0, caption.size() - k));
        if (width(head) <= 1485) break;
    }
    return head + u"...";
}

}  // namespace orvoview
