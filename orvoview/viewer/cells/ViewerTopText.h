// Overlay text of the viewer's cells: items from layouts, fields, orientation letters, mammography labels, the series caption and localizer lines.
#pragma once

namespace orvoview::viewer {

class frmView;

class ViewerTopText {
public:
    explicit ViewerTopText(frmView& view) : view_(view) {}
    ViewerTopText(const ViewerTopText&) = delete;
    ViewerTopText& operator=(const ViewerTopText&) = delete;

private:
    frmView& view_;
};

}  // namespace orvoview::viewer
