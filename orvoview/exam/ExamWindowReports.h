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

// value(key, default): the index's value in the exam file's section. The
// numbers 1 .. count, at most kMostCustomReports of them, are looked up, and
// those with a caption or a file name are listed, in order: the count comes
// from the CD and may be anything. A count that is no whole number, or below
// 1, lists nothing.
std::vector<CustomReportEntry> ReadCustomReports(const std::function<String(const String&, const String&)>& value);

// The button caption of a single report: the whole caption when it is at
// most 1500 twips wide, else the longest trimmed head of at most 1485 twips
// followed by "...". width(text): text width in twips in the window's font.
String CustomReportButtonCaption(const String& caption, const std::function<double(const String&)>& width);

}  // namespace orvoview
