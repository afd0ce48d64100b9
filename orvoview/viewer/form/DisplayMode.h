// The viewer's three display modes (a stack of images, one multi-frame
// image, one video) as the window's controls show them: which buttons and
// boxes act, the zoom and frame-rate lists, the toolbar bits of the
// protocol, the media player's options and first placement, and the
// starting zoom. Runs at load and again when a series of another kind opens.
#pragma once

#include "orvoview/viewer/engine/clsProtocol.h"
#include "orvoview/viewer/form/ToolbarDock.h"

namespace orvoview::viewer {

// The mode's other controls.
class IModeControls {
public:
    virtual ~IModeControls() = default;
    virtual void SetGrayBarRange(int32_t low, int32_t high) = 0;
    virtual void SetGrayBarEnabled(bool on) = 0;
    virtual void SetOptionsEnabled(bool on) = 0;  // OptAll(0..2)
    virtual void ResetPlayer() = 0;               // Stop, FileName ""
    virtual void SetPlayerVisible(bool on) = 0;
    virtual void SetPlayerOptions() = 0;  // the display options, as far as the player has them
    virtual void MovePlayer(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual void SetLayoutPanelEnabled(bool on) = 0;  // VPanel1(0)
    virtual void HideCell(int32_t cell) = 0;
    virtual void AddCacheEntries(int32_t n) = 0;
    virtual int32_t CineSpeed() = 0;  // ms per frame of the nuclear-medicine cine, 0 none
    virtual void SetRateCombo(float fps, bool apply) = 0;
    virtual Box Client() = 0;               // inner size, pixels
    virtual int32_t SideColumnWidth() = 0;  // VPanel1(8), pixels
};

struct ModeParts {
    IButtons* buttons = nullptr;
    ICombo* zoom = nullptr;  // cmbZoom
    ICombo* rate = nullptr;  // cmbRate
    ISlider* slider = nullptr;
    ITimer* cineTimer = nullptr;
    IModeControls* controls = nullptr;
    IViewProperties* properties = nullptr;  // "zoom", "stretch", "showzoom"
    ToolbarDock* dock = nullptr;
    ITexts* texts = nullptr;
};

class DisplayMode {
public:
    DisplayMode(ViewerToolState state, ModeParts parts) : s_(state), p_(parts) {}

    // The grid a stack of images opens on: the protocol's, one cell at least each way.
    static void StackGrid(const clsProtocol& protocol, int16_t& x, int16_t& y);
    // Returns the layout: x columns by y rows. viewNumX/Y: the current layout.
    void ConfigureForMode(int16_t& x, int16_t& y, bool nm, int32_t imageCount, const clsProtocol& protocol,
                          int16_t viewNumX, int16_t viewNumY);
    // zoomIndex, zoomIndexAVI: the settings' zoom box entries.
    void ApplyStartDisplay(int16_t zoomIndex, int16_t zoomIndexAVI, const clsProtocol& protocol, int32_t activeCell,
                           int32_t dibLeft, int32_t dibTop);

    // The video player over the area the side column leaves (at the start and
    // whenever the window's cells are arranged again).
    void PlacePlayer();

    float mProtocolZoom = 0;
    bool mPlayerPlaced = false;

private:
    ViewerToolState s_;
    ModeParts p_;
};

}  // namespace orvoview::viewer
