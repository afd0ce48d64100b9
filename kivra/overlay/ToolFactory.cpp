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

CDrawTool* NewTool(CToolOwner* owner, int32_t toolId) {
    switch (toolId) {
    case -1: return new CNoneTool(owner);
    case 0: return new CSelectTool(owner);
    case 4: return new CWandTool(owner);
    case 6: return new CPositionTool(owner);
    case 7: return new CProbeTool(owner);
    case 8: return new CRoiTool(owner);
    case 1001: return new CRectTool(owner);
    case 1002: return new CEllipseTool(owner);
    case 1003: return new CLineTool(owner);
    case 1004: return new CAng3Tool(owner);
    case 1005: return new CPolyTool(owner);
    case 1006: return new CPlygTool(owner);
    case 1007: return new CArrowTool(owner);
    case 1008: return new CTextTool(owner);
    case 1009: return new CMarkerTool(owner);
    case 1011: return new CRRectTool(owner);
    case 1012: return new CAngleTool(owner);
    case 1014: return new CCalibrationTool(owner);
    case 1: return new CPanTool(owner);
    case 2: return new CZoomTool(owner);
    case 1015: return new CRotateTool(owner);
    case 1020: return new CContrastTool(owner);
    case 1022: return new CStackTool(owner);
    case 1023: return new CMagnifyingGlassTool(owner);
    case 1024: return new CSharpenTool(owner);
    case 1025: return new CLabelerTool(owner);
    case 1026: return new CCounterTool(owner);
    case 1027: return new CPolyPolyScaledTool(owner);
    case 1028: return new CEnhMetafileTool(owner);
    case 1029: return new CPlygFillModTool(owner);
    default: return nullptr;
    }
}
