// The toolbar's probe, wand and ROI dialogs over the shared measurement
// settings: what the toolbar opens with the right button on those tools.
#pragma once

#include "orvoview/viewer/form/ViewerToolbarSeams.h"

namespace orvo::forms {
class Form;
}

namespace orvoview::viewer {

class clsMeasures;

class clsMeasureToolDialogs : public IToolDialogs {
public:
    // owner: the viewer window the dialogs are centred on (null: the main window).
    explicit clsMeasureToolDialogs(orvo::forms::Form* owner = nullptr, clsMeasures* measures = nullptr)
        : owner_(owner), measures_(measures) {}

    bool ShowProbe() override;
    bool ShowWandPrecision() override;
    bool ShowRoi() override;
    int32_t ProbeTool() override;
    int32_t ProbeWidth() override;
    int32_t ProbeHeight() override;
    int32_t WandPrecision() override;
    Box Roi() override;  // Left, Top, Right, Bottom

private:
    clsMeasures& M();
    orvo::forms::Form* owner_;
    clsMeasures* measures_;
};

}  // namespace orvoview::viewer
