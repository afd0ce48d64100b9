// Makes enhanced metafile objects from values; the mouse does what the tool base does.
#pragma once

#include "kivra/overlay/CDrawEnhMetafile.h"
#include "kivra/overlay/CToolBase.h"
#include "kivra/overlay/ToolOf.h"

class CEnhMetafileTool : public CToolBase, public ToolOf<CDrawEnhMetafile> {
public:
    explicit CEnhMetafileTool(CToolOwner* owner) : CToolBase(owner), ToolOf<CDrawEnhMetafile>(owner) {}
    int32_t GetToolId() override { return plkToolEnhMetafile; }
    // Exactly left, top, right, bottom and an enhanced metafile handle, which
    // the object copies (the caller keeps it).
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;
};
