// The open viewer windows in opening order, in place of the forms runtime's
// walk of loaded forms named "frmView": the program adds a window when it
// shows it and removes it when it closes. Members are not called by name.
#pragma once

#include <vector>

#include "orvoview/viewer/engine/ViewerServices.h"

namespace orvoview::viewer {

class BroadcastWindows : public IViewerRegistry {
public:
    // tag: the monitor number the window was opened for, as text; empty without one.
    void Add(frmView& window, const String& tag = {});
    void Remove(frmView& window);  // nothing when absent
    void SetTag(frmView& window, const String& tag);

    std::vector<Window> OpenViewers() override { return windows_; }
    // Typed calls only: a member reached by name does not exist (error 438).
    void CallByName(void* window, const String& member, const std::vector<String>& args) override;

private:
    std::vector<Window> windows_;
};

}  // namespace orvoview::viewer
