// The exam window's custom reports: the entries the CD index lists for an
// exam file ("CReportNo", "CReportCaption" + n, "CReportFileName" + n) and
// the caption of the custom-report button when there is exactly one.
#pragma once

#include <functional>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

struct CustomReportEntry {
    String caption;
    String file;  // as the index names it, under "files\creport\" of the CD
};

// The reports one exam lists at most: a menu longer than a few screens is of
// use to no one, and each entry costs the window's opening a menu item.
constexpr int32_t kMostCustomReports = 200;

// value(key, default): the index's value in the exam file's section; keys:
// the names of the keys that section holds. Only the numbers 1 .. count whose
// caption or file name the section holds are listed, in order, and of those
// the first kMostCustomReports: the count and the keys come from the CD and
// may be anything. A count that is no whole number, or below 1, lists nothing.
std::vector<CustomReportEntry> ReadCustomReports(const std::function<String(const String&, const String&)>& value,
                                                 const std::vector<String>& keys);

// The button caption of a single report: the whole caption when it is at
// most 1500 twips wide, else the longest trimmed head of at most 1485 twips
// followed by "...". width(text): text width in twips in the window's font.
String CustomReportButtonCaption(const String& caption, const std::function<double(const String&)>& width);

}  // namespace orvoview
