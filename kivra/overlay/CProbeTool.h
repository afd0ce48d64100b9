// Drops a probe: a hollow dotted shape of the probe size, drawn by the
// rectangle-family tool that ProbeType names and reported with ProbeCreated.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CProbeShapeTool;

class CProbeTool : public CToolBase {
public:
    explicit CProbeTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolProbe; }
    void OnMouseMove(UINT flags, POINT p) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT p) override;
    void OnLButtonUp(UINT flags, POINT p) override;
    void OnRButtonDown(UINT flags, POINT p) override;
    void OnRButtonUp(UINT flags, POINT p) override;
    void OnRButtonDblClk(UINT flags, POINT p) override;
    void OnButtonDown(int button, UINT flags, POINT p) override;
    void OnButtonUp(int button, UINT flags, POINT p) override;
    void OnButtonDblClk(int button, UINT flags, POINT p) override;
    void OnMouseWheel(UINT keys, int delta, POINT p) override;
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;
    void Cancel() override;
    HCURSOR GetCursor() override;

    // The tool that draws probes: the rectangle-family tool ProbeType names,
    // else the ellipse tool (the default); null without either.
    CDrawTool* GetShapeTool();

private:
    CProbeShapeTool* ShapeOf(CDrawTool* tool);
    static void ApplyProbeSettings(CDrawObj* probe);
};
