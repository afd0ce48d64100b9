// Straight segments: the measuring line, the arrow and the calibration line,
// drawn by press-drag-release or by two clicks.
#pragma once

#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CShapeTool.h"

class CLineTool : public CShapeTool<CDrawLine> {
public:
    explicit CLineTool(CToolOwner* owner);

    int32_t GetToolId() override { return plkToolLine; }
    void OnMouseMove(UINT flags, POINT p) override;
    void OnLButtonDown(UINT flags, POINT p) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonUp(UINT flags, POINT p) override;
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p, Cancel(); }
    void OnButtonDown(int button, UINT flags, POINT p) override { ProtocolButtonDown(button, flags, p); }
    void OnButtonUp(int button, UINT flags, POINT p) override { ProtocolButtonUp(button, flags, p); }
    CDrawObj* CreateObject(const RECT* logical, bool notify) override;
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;
    HCURSOR GetCursor() override { return toolCursor_; }
    // Shown at once while the tool has the capture.
    void SetToolCursor(HCURSOR cursor);

protected:
    // The object the mouse draws, and the one made from points.
    virtual CDrawLine* NewLine(const RECT& r) { return new CDrawLine(r); }
    virtual CDrawLine* NewLineFromPoints(const RECT& r) { return new CDrawLine(r); }
    virtual void StyleLine(CDrawLine* line) { StyleNew(line, false); }

private:
    HCURSOR toolCursor_;
};

class CArrowTool : public CLineTool {
public:
    explicit CArrowTool(CToolOwner* owner) : CLineTool(owner) {}
    int32_t GetToolId() override { return plkToolArrow; }

protected:
    CDrawLine* NewLine(const RECT& r) override;
    CDrawLine* NewLineFromPoints(const RECT& r) override;
};

// Dotted one-pixel line over a known distance; made from points it is a
// calibration line too, with the owner's pen as every line from points.
class CCalibrationTool : public CLineTool {
public:
    explicit CCalibrationTool(CToolOwner* owner) : CLineTool(owner) {}
    int32_t GetToolId() override { return plkToolCalibration; }
    HCURSOR GetCursor() override;

protected:
    CDrawLine* NewLine(const RECT& r) override;
    CDrawLine* NewLineFromPoints(const RECT& r) override { return NewLine(r); }
    void StyleLine(CDrawLine* line) override;
};
