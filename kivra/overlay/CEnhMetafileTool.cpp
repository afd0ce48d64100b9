/*
 * Makes an overlay object from four rectangle values and a metafile handle, then hands it to the
 * owner.
 */
#include "kivra/overlay/CEnhMetafileTool.h"

#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/wingdi.h"

CDrawObj* CEnhMetafileTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    if (!values || count != 5) return nullptr;
    // Values are 32 bits wide, so the handle is widened without sign extension.
    auto picture = HENHMETAFILE(uint32_t(values[4]));
    if (GetObjectType(picture) != OBJ_ENHMETAFILE) return nullptr;
    auto* o = new CDrawEnhMetafile(picture, RECT{values[0], values[1], values[2], values[3]});
    o->SetTool(this);
    o->SetBeingCreated(false);
    GetOwner()->AddObject(o, notify, -1);
    return o;
}
