// Overlay text of the viewer's cells: items from layouts, fields, orientation letters, mammography labels, the series caption and localizer lines.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/viewer/engine/ViewerTopTextColl.h"

namespace orvoview::viewer {

class frmView;
struct ViewerState;
class IScout;

class ViewerTopText {
public:
    ViewerTopText(frmView& view, ViewerState& state) : view_(view), state_(state) {}
    ViewerTopText(const ViewerTopText&) = delete;
    ViewerTopText& operator=(const ViewerTopText&) = delete;

    // The "Show Text Data" switch (toolbar button 48 and the overlay-text action).
    bool ShowTopText() const;
    void SetShowTopText(bool on);

    // Builds (once per image) and shows the overlay texts of the cell's image;
    // withWindow: its window items take the cell's window first, as UpdateCellWindowText writes them.
    void ShowCellTopText(int32_t cell, bool withWindow = false);
    // Rewrites the window items of the cell's overlay texts.
    void UpdateCellWindowText(int32_t cell);
    // Frame-dependent items of the cell after a frame change (lFrame from 1).
    void UpdateFrameNumber(int32_t cell, int32_t lFrame);
    // Orientation letters after a transform of the cell's image (32 to 35; 0 resets).
    void UpdateDCMOrientation(int32_t cell, int16_t code);
    // The overlay texts of the image the cell shows; null for an empty cell.
    clsTopTextColl* CellTopText(int32_t cell);

    // Series caption, album focus and localizer display for the active cell's image.
    void ShowSeriesCaption(int32_t cell);
    void ShowLocalizerLines(int32_t cell);
    void ShowScoutLine();  // toggles all lines / current line
    void Localizer_DblClick() { ShowScoutLine(); }
    void Localizer_MouseDown(int16_t button, int16_t shift, int32_t x, int32_t y);
    // The localizer menu's items 20, 30 and 100 and up (10 opens the floating window elsewhere).
    void mnuLocalizer_Click(int32_t index, const String& tag);

private:
    clsImage* RecordOf(int32_t cell);
    int32_t LocalizerIndexOf(int32_t cell);
    int32_t& CellTopTextID(int32_t cell);
    bool HasMammoLabel(clsImage& record) const;            // one to draw on a cell that shows the record
    void RedrawMammoLabel(ICell& cell, clsImage& record);  // a cell that holds an image

    frmView& view_;
    ViewerState& state_;
    std::vector<int32_t> mCellTopTextID;  // per cell: the layout ID whose font it has
    int32_t mLocalizerItems = 0;          // localizer items (from 100) now loaded

    // Localizer menu: the items from 100 on as the last call loaded them, by
    // what their texts are made of (texts are made only for items loaded).
    struct LocalizerItem {
        int32_t index = 0;              // the localizer's index: the tag
        bool listed = false;            // its record is in the list: the caption has its numbers
        int32_t series = 0, image = 0;  // the record's series and image numbers
        bool checked = false;
        bool operator==(const LocalizerItem&) const = default;
    };
    void LocalizerItems(IScout& scout, int32_t count, std::vector<LocalizerItem>& items);
    std::vector<LocalizerItem> mLocalizerMenu, mLocalizerWanted;
};

}  // namespace orvoview::viewer
