// The viewer's cell grid: layouts, paging, the zoom selector, the albums and view actions across cells.
#pragma once

namespace orvoview::viewer {

class frmView;

class ViewerGrid {
public:
    explicit ViewerGrid(frmView& view) : view_(view) {}
    ViewerGrid(const ViewerGrid&) = delete;
    ViewerGrid& operator=(const ViewerGrid&) = delete;

private:
    frmView& view_;
};

}  // namespace orvoview::viewer
