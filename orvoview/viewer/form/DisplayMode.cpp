/*
 * Switches the viewer's controls between video, multi-frame image and image stack, as the flags
 * mVideo and mMultiFrame say. ConfigureForMode comes first: it fills the zoom list, sets the
 * toolbar state and returns the grid. ApplyStartDisplay then reads that list and state to show the
 * toolbar and set the starting zoom or place the player. Each control is optional, so its pointer
 * is tested before use.
 */
#include "orvoview/viewer/form/DisplayMode.h"

#include <algorithm>

#include "orvoview/viewer/engine/ViewerCine.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {
constexpr int32_t kShowToolbar = 50;
}

// Video wins when both flags are set, because the branches test it first. The current layout in
// viewNumX and viewNumY matters only for video, which hides those cells.
void DisplayMode::ConfigureForMode(int16_t& x, int16_t& y, bool nm, int32_t imageCount, const clsProtocol& protocol,
                                   int16_t viewNumX, int16_t viewNumY) {
    const bool video = s_.mVideo, multi = s_.mMultiFrame, stack = !video && !multi;
    IButtons* b = p_.buttons;
    if (b)
        for (int32_t i : {0, 1, 2, 3, 4, 51, 47}) b->SetEnabled(i, stack);
    // The list is refilled below, so entries of the former mode must go first; stored zoom indexes
    // count positions in this list.
    if (p_.zoom) p_.zoom->Clear();
    if (b)
        for (int32_t i : {30, 36, 37, 38, 6, 7, 48, 50, 40, 63}) b->SetEnabled(i, !video);
    if (p_.controls) {
        p_.controls->ResetPlayer();
        p_.controls->SetOptionsEnabled(!video);
    }
    // The fit entry goes last in either list: index 3 for video, 7 otherwise.
    const String fit = (p_.texts ? p_.texts->Text(5579) : String(u"Fit")) + u" ";
    if (video) {
        if (p_.zoom)
            for (const char16_t* e : {u"50%", u"100%", u"200%"}) p_.zoom->AddItem(e);
        if (p_.zoom) p_.zoom->AddItem(fit);
        if (p_.controls) p_.controls->SetGrayBarRange(0, 255);
        s_.mToolsVisible = false;
    } else {
        if (p_.zoom) {
            for (const char16_t* e : {u"25%", u"50%", u"75%", u"100%", u"150%", u"200%", u"400%"}) p_.zoom->AddItem(e);
            p_.zoom->AddItem(fit);
        }
        if (multi) {
            if (p_.rate && p_.rate->ListCount() > 1) p_.rate->SetListIndex(1);
        } else {
            float fps = protocol.FPS;
            // The cine speed is in milliseconds per frame, so 40 gives 25 frames per second.
            // Testing for more than 0 also keeps the division below valid.
            const int32_t speed = p_.controls ? p_.controls->CineSpeed() : 0;
            if (speed > 0 && nm) {
                if (p_.cineTimer) p_.cineTimer->SetInterval(kTimerFrameTick);
                fps = 1000.0f / float(speed);
            }
            if (p_.controls) p_.controls->SetRateCombo(fps, true);
        }
        // The low three bits are independent: 5 shows the tools without auto-hide at position 2,
        // while 3 shows them with auto-hide at position 4.
        const int16_t bits = protocol.Toolbar;
        s_.mToolsVisible = (bits & 1) != 0;
        s_.mToolAutoHide = (bits & 2) != 0;
        s_.mToolPosition = (bits & 4) != 0 ? 2 : 4;
    }
    if (p_.controls) {
        p_.controls->SetGrayBarEnabled(!video);
        p_.controls->SetPlayerVisible(video);
        p_.controls->SetLayoutPanelEnabled(!multi);
    }
    if (video) {
        if (p_.controls)
            for (int32_t i = 1; i <= int32_t(viewNumX) * viewNumY; ++i) p_.controls->HideCell(i);
        x = y = 1;
    } else if (multi) {
        x = y = 1;
    } else {
        if (p_.slider) {
            if (imageCount == 1) p_.slider->SetEnabled(false);
            else p_.slider->SetMax(imageCount);
        }
        if (p_.controls) p_.controls->AddCacheEntries(imageCount);
        StackGrid(protocol, x, y);
    }
}

void DisplayMode::StackGrid(const clsProtocol& protocol, int16_t& x, int16_t& y) {
    // A view opened on a movie never read a protocol: its empty one holds no layout.
    x = std::max<int16_t>(1, protocol.x);
    y = std::max<int16_t>(1, protocol.Y);
}

// Also marks the player as placed, so that ApplyStartDisplay does not move it again.
void DisplayMode::PlacePlayer() {
    if (!p_.controls) return;
    const Box c = p_.controls->Client();
    p_.controls->MovePlayer(0, 0, c.Width - p_.controls->SideColumnWidth(), c.Height);
    mPlayerPlaced = true;
}

void DisplayMode::ApplyStartDisplay(int16_t zoomIndex, int16_t zoomIndexAVI, const clsProtocol& protocol,
                                    int32_t activeCell, int32_t dibLeft, int32_t dibTop) {
    // Just one way is taken: a raised toolbar button is pressed, and in the other cases the dock
    // is set directly, also when the tools are hidden.
    if (s_.mToolsVisible && p_.buttons && !p_.buttons->Value(kShowToolbar)) p_.buttons->SetValue(kShowToolbar, true);
    else if (p_.dock) p_.dock->SetToolPosition(s_.mToolPosition, s_.mToolsVisible);
    if (s_.mVideo) {
        if (p_.controls) {
            p_.controls->SetPlayerOptions();
            if (!mPlayerPlaced) PlacePlayer();
        }
        s_.mZoomIndex = zoomIndexAVI;
        // A stored index outside the list selects nothing but stays in mZoomIndex.
        if (p_.zoom && s_.mZoomIndex >= 0 && s_.mZoomIndex < p_.zoom->ListCount()) p_.zoom->SetListIndex(s_.mZoomIndex);
        return;
    }
    s_.mZoomIndex = zoomIndex;
    mProtocolZoom = protocol.zoom;
    if (!p_.properties) return;
    // The protocol's zoom, else the stored entry of the zoom list ("200%" reads as 200, the fit entry as 0).
    double zoom = mProtocolZoom;
    // Index 1 reads "50%" and is passed on as 0.5. The fit entry or an index outside the list
    // leaves 0, which stretches the image instead.
    if (zoom == 0 && p_.zoom && zoomIndex >= 0 && zoomIndex < p_.zoom->ListCount())
        zoom = orvo::forms::Val(p_.zoom->List(zoomIndex));
    if (zoom > 0) {
        p_.properties->SetProperty(u"zoom", int16_t(activeCell), dibLeft, dibTop, zoom / 100.0);
        p_.properties->SetProperty(u"showzoom", 0, zoom / 100.0, 0, 0);
    } else {
        p_.properties->SetProperty(u"stretch", int16_t(activeCell), 0, 0, 0);
        p_.properties->SetProperty(u"showzoom", 0, 0, 0, 0);
    }
}

}  // namespace orvoview::viewer
