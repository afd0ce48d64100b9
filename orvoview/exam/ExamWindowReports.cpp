#include "orvoview/exam/ExamWindowReports.h"

#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "orvoview/exam/ExamReportButton.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

// n of "CReportCaption" + n or "CReportFileName" + n (any letter case; n
// without leading zeros, of at most 10 digits), else nothing.
std::optional<int64_t> reportNumber(const String& key) {
    static constexpr std::u16string_view kPrefixes[] = {u"creportcaption", u"creportfilename"};
    for (const std::u16string_view prefix : kPrefixes) {
        if (key.size() <= prefix.size() || key.size() > prefix.size() + 10) continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i) {
            const char16_t c = key[i];
            same = (c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c) == prefix[i];
        }
        if (!same || key[prefix.size()] == u'0') continue;
        int64_t n = 0;
        for (size_t i = prefix.size(); i < key.size(); ++i) {
            if (key[i] < u'0' || key[i] > u'9') return std::nullopt;
            n = n * 10 + (key[i] - u'0');
        }
        return n;
    }
    return std::nullopt;
}

}  // namespace

std::vector<CustomReportEntry> ReadCustomReports(const std::function<String(const String&, const String&)>& value,
                                                 const std::vector<String>& keys) {
    std::vector<CustomReportEntry> reports;
    const int32_t count = IndexNumberOrZero(value(u"CReportNo", u"0"));
    if (count < 1) return reports;
    // The lowest numbers held, no more than the bound: a section may hold millions of keys.
    std::set<int32_t> numbers;
    for (const String& key : keys) {
        const std::optional<int64_t> n = reportNumber(key);
        if (!n || *n > count || numbers.count(int32_t(*n))) continue;
        if (numbers.size() == size_t(kMostCustomReports)) {
            if (*n > *numbers.rbegin()) continue;
            numbers.erase(std::prev(numbers.end()));
        }
        numbers.insert(int32_t(*n));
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
