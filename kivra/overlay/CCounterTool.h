// Marks placed by a click, each with a text label: counters ("XX") and
// numbered position marks.
#pragma once

#include "kivra/overlay/CDrawCounter.h"
#include "kivra/overlay/CDrawPosition.h"
#include "kivra/overlay/CShapeTool.h"

template <class T>
class CMarkTool : public CShapeTool<T> {
public:
    explicit CMarkTool(CToolOwner* owner) : CShapeTool<T>(owner) {}

    void OnMouseMove(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p; }
    void ObjectDeleted(CDrawObj* object) override;
    void Cancel() override {}
    HCURSOR GetCursor() override;

protected:
    // The mark's rectangle for a click at p.
    virtual RECT MarkRect(POINT p) = 0;
    virtual std::string LabelText(T* mark) = 0;
    // Hollow, with the owner's pen.
    void StyleMark(T* mark);
};

class CCounterTool : public CMarkTool<CDrawCounter> {
public:
    explicit CCounterTool(CToolOwner* owner) : CMarkTool<CDrawCounter>(owner) {}
    int32_t GetToolId() override { return plkToolCounter; }
    CDrawObj* CreateObject(const RECT* logical, bool notify) override;

protected:
    RECT MarkRect(POINT p) override { return RECT{p.x, p.y, p.x + 1, p.y + 1}; }
    std::string LabelText(CDrawCounter*) override { return "XX"; }
};

class CPositionTool : public CMarkTool<CDrawPosition> {
public:
    explicit CPositionTool(CToolOwner* owner) : CMarkTool<CDrawPosition>(owner) {}
    int32_t GetToolId() override { return plkToolPosition; }
    CDrawObj* CreateObject(const RECT* logical, bool notify) override;
    // A mark centred on (values[0], values[1]), without a label.
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;

protected:
    RECT MarkRect(POINT p) override;
    std::string LabelText(CDrawPosition* mark) override { return std::to_string(mark->GetNumber()); }
};
