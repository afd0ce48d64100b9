// The zoom list: fixed percentages and the fit entry for images, three
// display sizes and fit for video.
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

namespace {

// The media player's display sizes by list position: 50%, 100%, 200%, fit.
int32_t VideoDisplaySize(int32_t index) {
    // The 100% entry and a list with nothing selected, index -1, both end at the default 0.
    switch (index) {
    case 0: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

}  // namespace

// The order of the entries is relied on elsewhere: VideoDisplaySize goes by position, with fit at
// 3 for video, while images are read by their text.
void ViewerGrid::FillZoomList() {
    ViewerState& v = state_;
    ICombo* zoom = Controls() ? Controls()->zoom : nullptr;
    if (!zoom) return;
    const String fit = (v.parts_.texts ? v.parts_.texts->Text(5579) : String(u"Fit")) + u" ";
    // Keeps cmbZoom_Click from acting on clicks the list may raise while it is cleared and filled.
    v.mZoomQuiet = true;
    zoom->Clear();
    if (v.mVideo) {
        for (const char16_t* t : {u"50%", u"100%", u"200%"}) zoom->AddItem(t);
    } else {
        for (const char16_t* t : {u"25%", u"50%", u"75%", u"100%", u"150%", u"200%", u"400%"}) zoom->AddItem(t);
    }
    zoom->AddItem(fit);
    v.mZoomQuiet = false;
}

void ViewerGrid::cmbZoom_Click() {
    ViewerState& v = state_;
    ICombo* zoom = Controls() ? Controls()->zoom : nullptr;
    if (v.mZoomQuiet || !zoom) return;
    const int32_t index = zoom->ListIndex();
    v.mZoomIndex = int16_t(index);
    if (v.mVideo) {
        if (v.parts_.player) v.parts_.player->SetDisplaySize(VideoDisplaySize(index));
        return;
    }
    // "150%" reads as 150; the fit entry as 0.
    const double z = index >= 0 ? orvo::forms::Val(zoom->List(index)) : 0;
    ICell* active = v.Cell(v.mActiveCell);
    // Option 1 changes the active cell alone; any other setting goes out as a broadcast.
    const bool selected = Option() == 1;
    if (active) {
        // 0 stands for fit and is also what an empty selection gives, so both lead to stretching.
        if (z != 0) {
            if (selected) {
                v.mZoomByCode = true;
                try {
                    // Stretching is switched off before the zoom is set. mZoomByCode covers both
                    // calls and is lowered on failure too, or later zooms would still count as
                    // made by code.
                    if (active->Stretch()) active->SetStretch(false);
                    active->SetZoom(float(z / 100));
                } catch (...) {
                    v.mZoomByCode = false;
                    throw;
                }
                v.mZoomByCode = false;
            } else {
                // Sends the active cell's image position along with the factor, so 150% goes out
                // as 1.5.
                Broadcast(u"zoom", v.mActiveCell, active->DibLeft(), active->DibTop(), z / 100);
                Broadcast(u"showzoom", 0, z / 100);
            }
        } else if (selected) {
            v.mZoomByCode = true;
            try {
                active->SetStretch(true);
            } catch (...) {
                v.mZoomByCode = false;
                throw;
            }
            v.mZoomByCode = false;
        } else {
            Broadcast(u"stretch", v.mActiveCell, 0);
            Broadcast(u"showzoom", 0, 0);
        }
        // Returns the focus from the list to the image; a hidden cell is not asked, and a refusal
        // is ignored.
        if (active->Visible()) try {
                active->SetFocus();
            } catch (const orvo::forms::RuntimeError&) {}
    }
}

}  // namespace orvoview::viewer
