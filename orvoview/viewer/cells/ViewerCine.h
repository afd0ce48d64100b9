// Cine and stack stepping in the viewer: stacks, multi-frame images, videos and nuclear-medicine frames.
#pragma once

namespace orvoview::viewer {

class frmView;

class ViewerCine {
public:
    explicit ViewerCine(frmView& view) : view_(view) {}
    ViewerCine(const ViewerCine&) = delete;
    ViewerCine& operator=(const ViewerCine&) = delete;

private:
    frmView& view_;
};

}  // namespace orvoview::viewer
