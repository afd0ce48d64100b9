// What the grid reaches besides the cells: the controls it places and reads
// (focus frame, zoom list, albums, side column, form area). Controls may be
// null where a window or a test has none. The window's other parts it calls
// through frmView's hooks. All geometry is in pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/engine/ICell.h"
#include "orvoview/viewer/engine/ViewerControls.h"

namespace orvoview::viewer {

struct PixelRect {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const PixelRect&) const = default;
};

// A design rectangle of the window's form, in twips.
struct TwipsRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};
// The column's controls as designed; the first layout reads what the form
// loaded and falls back on these, converted through the forms runtime's Screen.
inline constexpr TwipsRect kDesignSidePanel{1056, 1584, 2736, 4608};   // VPanel1(7)
inline constexpr TwipsRect kDesignColumn{3888, 1728, 2640, 4476};      // VPanel1(8)
inline constexpr TwipsRect kDesignSeriesAlbum{5490, 135, 2325, 3345};  // VAlbum2
inline constexpr TwipsRect kDesignImageAlbum{8415, 180, 2640, 4380};   // VAlbum1
inline constexpr TwipsRect kDesignLocalizer{8550, 4095, 2535, 1950};   // Localizer
inline constexpr TwipsRect kDesignTools{0, 6885, 15000, 360};          // tools
PixelRect ToPixels(const TwipsRect& r);                                // rounded half to even, as the runtime converts

// The image album's thumbnails: 72 x 54 in shape, sized for n columns of an
// album W wide (scroll bar SW, margin TB, gap TD); the gap is 4 for a series
// album's one run, else 6; the columns are 2 up to the setting, at most 3.
struct ThumbSize {
    int32_t width = 0, height = 0;
};
ThumbSize ImageAlbumThumb(int32_t W, int32_t SW, int32_t TB, int32_t TD, int32_t n);
inline constexpr int32_t kImageAlbumGapOneRun = 4, kImageAlbumGap = 6, kImageAlbumMaxColumns = 3;

// A control the layout moves as a whole (panel, toolbar, localizer view, album).
class IPlaced {
public:
    virtual ~IPlaced() = default;
    virtual PixelRect Rect() = 0;
    virtual void Move(const PixelRect& r) = 0;
};

// One line of the focus frame (Line1(i)).
class IFrameLine {
public:
    virtual ~IFrameLine() = default;
    virtual void SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
};

// A thumbnail album of the viewer (VAlbum1, VAlbum2) as the grid lays it out;
// MarkShown is the album's SetShowImage.
class IViewerAlbum : public IAlbum, public IPlaced {
public:
    virtual int32_t Focus() = 0;  // 1-based; 0 none
    virtual void GetXY(int32_t& x, int32_t& y, int32_t tw, int32_t th) = 0;
    virtual void SetTSize(int32_t width, int32_t height, bool resize) = 0;  // clamped to 8..512
    virtual int32_t THeight() = 0;
    virtual void SetTDistance(int32_t gap) = 0;
    virtual void SetTAppearance(int32_t appearance) = 0;
    virtual int32_t TBegin() = 0;
    virtual int32_t ScrollWidth() = 0;
    virtual void SetNotShowDifrentSeries(bool on) = 0;
    virtual void SetImagesCollection(clsImages* images) = 0;
    // hold: moves and settings leave the cells where they are until the hold
    // ends; the next SetTSize(.., true) then lays them out once.
    virtual void HoldLayout(bool /*hold*/) {}
};

// The form's client area (ScaleMode pixels).
class IFormArea {
public:
    virtual ~IFormArea() = default;
    virtual int32_t ScaleWidth() = 0;
    virtual int32_t ScaleHeight() = 0;
    virtual void Refresh() = 0;
};

// Measurement settings the actions hand to every cell (clsMeasures).
struct GridMeasures {
    int32_t ProbeTool = 0, ProbeWidth = 0, ProbeHeight = 0, WandPrecision = 60;
};

struct GridControls {
    // Load VImage1(n): the form creates and owns element n.
    std::function<ICell*(int32_t n)> loadCell;
    IFrameLine* frame[4] = {nullptr, nullptr, nullptr, nullptr};
    ICombo* zoom = nullptr;               // cmbZoom
    IViewerAlbum* imageAlbum = nullptr;   // VAlbum1 (also the window's album)
    IViewerAlbum* seriesAlbum = nullptr;  // VAlbum2
    IPlaced* sidePanel = nullptr;         // VPanel1(7)
    IPlaced* column = nullptr;            // VPanel1(8)
    IPlaced* tools = nullptr;             // the toolbar panel
    IPlaced* localizer = nullptr;         // the localizer view
    IFormArea* form = nullptr;
    GridMeasures measures;
    int32_t screenHeightPixels = 0;  // 0: from the forms runtime's Screen
    float screenTwipsPerPixelY = 0;
};

}  // namespace orvoview::viewer
