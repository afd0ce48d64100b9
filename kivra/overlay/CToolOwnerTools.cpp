// The tool owner's 30 tools, created in the order of its tool table.
#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolFactory.h"

namespace {

// The table's unused slot (-1) and any id no tool class answers to: idle
// defaults of the tool base, answering to its id.
class CToolStandIn : public CDrawTool {
public:
    CToolStandIn(CToolOwner* owner, int32_t id) : CDrawTool(owner), id_(id) {}
    int32_t GetToolId() override { return id_; }

private:
    int32_t id_;
};

}  // namespace

void CToolOwner::CreateTools() {
    static constexpr int32_t kIds[30] = {
        plkToolSelection,
        plkToolLine,
        plkToolRect,
        plkToolRoundRect,
        plkToolEllipse,
        plkToolPolyline,
        plkToolPolygon,
        plkToolText,
        plkToolPan,
        plkToolZoom,
        plkToolArrow,
        plkToolMarker,
        plkToolAngle,
        plkToolAngle3pt,
        -1,
        plkToolCalibration,
        plkToolRotate,
        plkToolPosition,
        plkToolRoi,
        plkToolWand,
        plkToolProbe,
        plkToolContrast,
        plkToolStack,
        plkToolMagnifyingGlass,
        plkToolSharpen,
        plkToolLabeler,
        plkToolCounter,
        plkToolPolyPolyScaled,
        plkToolEnhMetafile,
        plkToolPolygonFilled,
    };
    for (int32_t id : kIds) {
        CDrawTool* t = NewTool(this, id);
        if (!t) t = new CToolStandIn(this, id);
        tools_.push_back(t);
        toolIds_.emplace_back(t->GetToolId(), t);
        if (id == plkToolSelection) selectTool_ = t;
        else if (id == plkToolText) textTool_ = t;
        else if (id == -1) noneTool_ = t;
        else if (id == plkToolCounter) counterTool_ = t;
    }
}
