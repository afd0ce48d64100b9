// Display state of the viewer's cells: property broadcast between windows, window/level and LUT per image, the gray bar, processed and reloaded images.
#pragma once

namespace orvoview::viewer {

class frmView;

class ViewerDisplay {
public:
    explicit ViewerDisplay(frmView& view) : view_(view) {}
    ViewerDisplay(const ViewerDisplay&) = delete;
    ViewerDisplay& operator=(const ViewerDisplay&) = delete;

private:
    frmView& view_;
};

}  // namespace orvoview::viewer
