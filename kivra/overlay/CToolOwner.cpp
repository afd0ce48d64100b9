/*
 * Sets up the tools and the button table, finds tools by id and keeps settings for the tools to
 * read. The constructor gives button 0 the select tool and the other buttons none before
 * CreateTools runs. Look-ups go through FindTool, which falls back to noneTool_ for an unknown id,
 * so a caller that needs one particular tool has to rule that fallback out.
 */
#include "kivra/overlay/CToolOwner.h"

#include <algorithm>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawTool.h"
#include "platform/win32/wingdi.h"

namespace {

// The most recently assigned tool id, one value for the whole process (the select tool reads it).
int32_t g_lastAssignedToolId = 0;

}  // namespace

CToolOwner::CToolOwner() : nullBrush_(GetStockObject(NULL_BRUSH)), whitePen_(GetStockObject(WHITE_PEN)) {
    buttons_[0] = plkToolSelection;
    for (int i = 1; i < kButtonCount; ++i) buttons_[i] = plkToolNone;
    CreateTools();
}

CToolOwner::~CToolOwner() {
    // Objects go before the tools: the destructor of CTextTool still asks the owner whether its
    // current text is held, so the layers must be settled by then.
    DeleteAllObjects(-1);
    for (CDrawTool* t : tools_) delete t;
    tools_.clear();
    toolIds_.clear();
}

int32_t CToolOwner::GetLastAssignedToolId() { return g_lastAssignedToolId; }

void CToolOwner::SetButtonTool(int index, int32_t toolId) {
    // The table has 16 entries; an index beyond it would write into the fields after it.
    if (index < 0 || index >= kButtonCount) return;
    g_lastAssignedToolId = toolId;
    // The outgoing tool ends its edit before the entry is overwritten, because the entry is what
    // tells which tool that was.
    FindTool(buttons_[index])->EndEdit(false);
    buttons_[index] = toolId;
}

int32_t CToolOwner::GetButtonTool(int index) const {
    return index >= 0 && index < kButtonCount ? buttons_[index] : plkToolNone;
}

CDrawTool* CToolOwner::FindTool(int32_t toolId) {
    for (const auto& [id, t] : toolIds_)
        if (id == toolId) return t;
    return noneTool_;
}

CDrawObj* CToolOwner::CreateObjectWithTool(int32_t toolId, const RECT& logical) {
    CDrawTool* t = FindTool(toolId);
    return t ? t->CreateObject(&logical, false) : nullptr;
}

void CToolOwner::SetObjectLayer(int32_t layer) {
    if (layer == 0 || layer == 1) objectLayer_ = layer;
}

void CToolOwner::SetActiveCounter(const char* name, int32_t style, COLORREF color, int32_t thickness) {
    counterName_ = name ? name : "";
    counterStyle_ = style;
    counterColor_ = color;
    counterThickness_ = thickness;
    counterSet_ = true;
}

void CToolOwner::SetGridData(float offsetX, float offsetY, float cellW, float cellH, float gapW, float gapH,
                             bool calibrated) {
    gridOffsetX_ = offsetX, gridOffsetY_ = offsetY;
    gridCellW_ = cellW, gridCellH_ = cellH;
    gridGapW_ = gapW, gridGapH_ = gapH;
    gridCalibrated_ = calibrated;
}

// Counts layer 0 only, less the objects the ROI tool reports as listed: 5 objects with 2 listed
// give 3. Layer 1 never adds to the result.
int32_t CToolOwner::GetObjectCount() {
    int32_t n = int32_t(layer0_.size());
    CDrawTool* roi = FindTool(plkToolRoi);
    int32_t listed = roi && roi != noneTool_ ? roi->GetListedObjectCount() : 0;
    if (listed > 0) n -= listed;
    return n;
}
