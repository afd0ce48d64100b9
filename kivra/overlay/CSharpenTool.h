// Sets the image's sharpening level by a vertical drag; a double click turns it off.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CDrawImage;

class CSharpenTool : public CToolBase {
public:
    explicit CSharpenTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolSharpen; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnTimer() override {}
    HCURSOR GetCursor() override;

private:
    CDrawImage* ImageWithPixels();
    int32_t startLevel_ = 0;
};
