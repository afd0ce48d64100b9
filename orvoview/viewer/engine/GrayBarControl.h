// The viewer form's window/level bar (a VGrayLevel control) behind IGrayBar;
// Connect sends the bar's drag (NewWindow) and double click to the window's
// display part. The bar and the window live and die together.
#pragma once

#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/viewer/engine/ViewerControls.h"

namespace orvoview::viewer {

class ViewerDisplay;

class GrayBarControl : public IGrayBar {
public:
    explicit GrayBarControl(VGrayLevel& bar) : bar_(bar) {}
    void Connect(ViewerDisplay& display);

    void SetLevelWidth(float width, float center) override { bar_.SetWidthCenter(width, center, false, false); }
    void SetMinMax(int32_t nMin, int32_t nMax) override { bar_.SetMinMax(nMin, nMax); }
    void SetWidthCenter(float width, float center, bool notcountx1x2, bool bSendEvent) override {
        bar_.SetWidthCenter(width, center, notcountx1x2, bSendEvent);
    }

private:
    VGrayLevel& bar_;
};

}  // namespace orvoview::viewer
