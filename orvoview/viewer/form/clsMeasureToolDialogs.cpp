/*
 * Passes each toolbar request on to a dialog or a settings field, with M() picking the settings
 * object. The getters keep no copy, so a changed setting shows at the next call.
 */
#include "orvoview/viewer/form/clsMeasureToolDialogs.h"

#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/frmProbe.h"
#include "orvoview/viewer/form/frmRoi.h"
#include "orvoview/viewer/form/frmWand.h"

namespace orvoview::viewer {

// Looked up afresh on each call, so no reference to the shared instance outlives a ResetMeasures()
// here.
clsMeasures& clsMeasureToolDialogs::M() { return measures_ ? *measures_ : Measures(); }

bool clsMeasureToolDialogs::ShowProbe() { return frmProbe::ShowMe(M(), owner_); }
bool clsMeasureToolDialogs::ShowWandPrecision() { return frmWandPrecision::ShowMe(M(), owner_); }
bool clsMeasureToolDialogs::ShowRoi() { return frmRoi::ShowMe(M(), owner_); }
int32_t clsMeasureToolDialogs::ProbeTool() { return M().ProbeTool; }
int32_t clsMeasureToolDialogs::ProbeWidth() { return M().ProbeWidth; }
int32_t clsMeasureToolDialogs::ProbeHeight() { return M().ProbeHeight; }
int32_t clsMeasureToolDialogs::WandPrecision() { return M().WandPrecision; }

Box clsMeasureToolDialogs::Roi() {
    const clsRect& r = M().Roi;
    return {r.Left, r.Top, r.Right, r.Bottom};
}

}  // namespace orvoview::viewer
