// Angles by clicks: the three-point angle (vertex, then the two ray ends) and
// the angle between two lines (four points). The point after the last click
// follows the mouse; a release does nothing.
#pragma once

#include "kivra/overlay/CDrawAng3.h"
#include "kivra/overlay/CDrawAngle.h"
#include "kivra/overlay/CShapeTool.h"

// N: points of a finished object.
template <class T, int N>
class CClickAngleTool : public CShapeTool<T> {
public:
    explicit CClickAngleTool(CToolOwner* owner) : CShapeTool<T>(owner) {}

    // Outside a creation, moves are ignored. During one, the select tool moves the handle that the
    // last click stored in Drag().
    void OnMouseMove(UINT flags, POINT p) override {
        if (this->IsCreating()) this->PassMoveToSelectTool(flags, p);
    }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonUp(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p, this->Cancel(); }
    void OnButtonDown(int button, UINT flags, POINT p) override { this->ProtocolButtonDown(button, flags, p); }
    void OnButtonUp(int button, UINT flags, POINT p) override { this->ProtocolButtonUp(button, flags, p); }
    // A null rectangle gives an empty one at the origin. The object reaches the owner without
    // points; OnLButtonDown adds the first one after this returns.
    CDrawObj* CreateObject(const RECT* logical, bool notify) override {
        T* o = new T(logical ? *logical : RECT{0, 0, 0, 0});
        this->StyleNew(o, false);
        this->GetOwner()->AddObject(o, notify, -1);
        return o;
    }
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override {
        // Each point takes two values, so the three-point angle needs 6 and the two-line angle 8.
        // Fewer create nothing, and extra values are ignored.
        if (!values || count < 2 * N) return nullptr;
        T* o = new T(this->GetRect());
        this->StyleNew(o, false);
        // Unlike in CreateObject, the points go in before AddObject, so the owner receives a
        // complete object and any notification comes after its geometry is set.
        for (int i = 0; i < N; ++i) o->AddPoint(POINT{values[2 * i], values[2 * i + 1]}, true);
        this->GetOwner()->AddObject(o, notify, -1);
        // No further click will finish this object, so its creation state is ended here.
        o->SetBeingCreated(false);
        return o;
    }
};

class CAng3Tool : public CClickAngleTool<CDrawAng3, 3> {
public:
    explicit CAng3Tool(CToolOwner* owner) : CClickAngleTool<CDrawAng3, 3>(owner) {}
    int32_t GetToolId() override { return plkToolAngle3pt; }
    HCURSOR GetCursor() override;
};

class CAngleTool : public CClickAngleTool<CDrawAngle, 4> {
public:
    explicit CAngleTool(CToolOwner* owner) : CClickAngleTool<CDrawAngle, 4>(owner) {}
    int32_t GetToolId() override { return plkToolAngle; }
    HCURSOR GetCursor() override;
};
