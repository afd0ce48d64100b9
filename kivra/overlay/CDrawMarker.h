// The freehand marker: a broad stroke that tints the image like a highlighter
// (R2_MASKPEN). Its nominal width is a third of the GDI pen width.
#pragma once

#include "kivra/overlay/CDrawPoly.h"

class CDrawMarker : public CDrawPoly {
public:
    static CDrawObj* Create();

    CDrawMarker();
    explicit CDrawMarker(const RECT& r);

    int32_t GetType() override { return plkToolMarker; }
    PHCreator GetCreator() override { return &Create; }
    void Draw(HDC dc) override;

    // Stores 3 x width; gives the stored width / 3.
    void SetWidth(int width) override;
    int GetWidth() const override;
};
