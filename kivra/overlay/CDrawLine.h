// The measuring line: a segment between points 0 and 1 of its vertex list.
#pragma once

#include "kivra/overlay/CPointShape.h"

class CDrawLine : public CLineShape {
public:
    static CDrawObj* Create();

    CDrawLine();
    explicit CDrawLine(const RECT& r);

    int32_t GetType() override { return plkToolLine; }
    PHCreator GetCreator() override { return &Create; }
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    float GetLength() override;

    bool RecalcBounds() override;
    bool Intersects(const RECT& q) override;
    bool HitTest(POINT p) override;
    // Two handles, the points themselves.
    void MoveHandle(int handle, int x, int y) override;
    void GetHandlePoint(POINT& out, int handle) override;
    HCURSOR GetHandleCursor(int handle) override;
    int GetHandleCount() override;
    void DrawCreationHandles(HDC dc, int mode) override { DrawHandles(dc, mode); }
    bool CanInvert() override { return true; }
    // The segment Draw strokes (false: it strokes none).
    bool GetSegment(POINT& a, POINT& b) const;

protected:
    // Point i, or (0, 0) when the list is shorter.
    POINT PointOr0(int i) const;
    // Reads the two points and the 16-bit body's fields (with or without the count).
    PHInStream& ReadBody16(PHInStream& in, bool withCount);
    PHOutStream& WriteBody16(PHOutStream& out, bool withCount);
};
