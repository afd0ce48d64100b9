/*
 * Maps a tool id to a newly made tool object through one switch. The tool gets the owner pointer
 * and nothing else, so whatever else it needs has to come through that owner or later calls.
 * Several tool classes have no header of their own name in the list above and come in through a
 * related tool's header.
 */
#include "kivra/overlay/ToolFactory.h"

#include "kivra/overlay/CAngleTool.h"
#include "kivra/overlay/CCounterTool.h"
#include "kivra/overlay/CEnhMetafileTool.h"
#include "kivra/overlay/CLabelerTool.h"
#include "kivra/overlay/CLineTool.h"
#include "kivra/overlay/CMagnifyingGlassTool.h"
#include "kivra/overlay/CNoneTool.h"
#include "kivra/overlay/CPanTool.h"
#include "kivra/overlay/CPolyPolyScaledTool.h"
#include "kivra/overlay/CPolyTool.h"
#include "kivra/overlay/CProbeTool.h"
#include "kivra/overlay/CRectTool.h"
#include "kivra/overlay/CRoiTool.h"
#include "kivra/overlay/CRotateTool.h"
#include "kivra/overlay/CSelectTool.h"
#include "kivra/overlay/CSharpenTool.h"
#include "kivra/overlay/CStackTool.h"
#include "kivra/overlay/CTextTool.h"
#include "kivra/overlay/CWandTool.h"
#include "kivra/overlay/CZoomTool.h"

// Each call with a known id allocates another tool, and no pointer to it is kept here, so the
// receiver is responsible for deleting it. The owner is passed on unchecked. Asking twice for the
// same id gives two separate objects with separate state.
CDrawTool* NewTool(CToolOwner* owner, int32_t toolId) {
    switch (toolId) {
    // The id -1 has a real tool object as well, so a caller can tell it from an unknown id, which
    // gives null.
    case -1: return new CNoneTool(owner);
    case plkToolSelection: return new CSelectTool(owner);
    case plkToolWand: return new CWandTool(owner);
    case plkToolPosition: return new CPositionTool(owner);
    case plkToolProbe: return new CProbeTool(owner);
    case plkToolRoi: return new CRoiTool(owner);
    case plkToolRect: return new CRectTool(owner);
    case plkToolEllipse: return new CEllipseTool(owner);
    case plkToolLine: return new CLineTool(owner);
    case plkToolAngle3pt: return new CAng3Tool(owner);
    case plkToolPolyline: return new CPolyTool(owner);
    case plkToolPolygon: return new CPlygTool(owner);
    case plkToolArrow: return new CArrowTool(owner);
    case plkToolText: return new CTextTool(owner);
    case plkToolMarker: return new CMarkerTool(owner);
    case plkToolRoundRect: return new CRRectTool(owner);
    case plkToolAngle: return new CAngleTool(owner);
    case plkToolCalibration: return new CCalibrationTool(owner);
    case plkToolPan: return new CPanTool(owner);
    case plkToolZoom: return new CZoomTool(owner);
    case plkToolRotate: return new CRotateTool(owner);
    case plkToolContrast: return new CContrastTool(owner);
    case plkToolStack: return new CStackTool(owner);
    case plkToolMagnifyingGlass: return new CMagnifyingGlassTool(owner);
    case plkToolSharpen: return new CSharpenTool(owner);
    case plkToolLabeler: return new CLabelerTool(owner);
    case plkToolCounter: return new CCounterTool(owner);
    case plkToolPolyPolyScaled: return new CPolyPolyScaledTool(owner);
    case plkToolEnhMetafile: return new CEnhMetafileTool(owner);
    case plkToolPolygonFilled: return new CPlygFillModTool(owner);
    // A new tool id ends here until it has a case above, so callers that accept arbitrary ids must
    // test for null.
    default: return nullptr;
    }
}
