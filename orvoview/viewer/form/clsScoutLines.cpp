#include "orvoview/viewer/form/clsScoutLines.h"

namespace orvoview::viewer {

clsView& GlobalViewSettings() {
    static clsView global;
    return global;
}

clsScoutLines::clsScoutLines(std::function<clsImages*(bool)> lists, IScoutView* localizer,
                             const clsScout::Factory& factory, clsView* cache)
    : lists_(std::move(lists)), localizer_(localizer), scout_(cache ? *cache : GlobalViewSettings(), factory) {}

bool clsScoutLines::Fill(bool wholeExamList) {
    clsImages* list = lists_ ? lists_(wholeExamList) : nullptr;
    if (!list || !scout_.RunOK) return false;
    // A calculator error here leaves the window without lines, as a failed creation does.
    bool any = false;
    if (!orvo::forms::Trap([&] { any = scout_.Fill(*list, false); })) return false;
    return any;
}

}  // namespace orvoview::viewer
