/*
 * Keeps the list of open viewer windows, one entry per window, found by its address. A window must
 * be removed before it is destroyed, as the entries hold its pointer.
 */
#include "orvoview/viewer/engine/BroadcastWindows.h"

#include <algorithm>

namespace orvoview::viewer {

void BroadcastWindows::Add(frmView& window, const String& tag) {
    // A window added again moves to the end with its new tag.
    Remove(window);
    windows_.push_back({&window, tag, &window});
}

void BroadcastWindows::Remove(frmView& window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.view == &window; }),
                   windows_.end());
}

void BroadcastWindows::SetTag(frmView& window, const String& tag) {
    for (Window& w : windows_)
        if (w.view == &window) w.tag = tag;
}

void BroadcastWindows::CallByName(void*, const String& member, const std::vector<String>&) {
    orvo::forms::Raise(orvo::forms::errNoSuchMember, u"frmView",
                       u"Object doesn't support this property or method: " + member);
}

}  // namespace orvoview::viewer
