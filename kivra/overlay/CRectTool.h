// Shapes given by one rectangle: rectangle, ellipse and rounded rectangle,
// drawn by press-drag-release or by two clicks. The rectangle and ellipse
// tools also draw the probes.
#pragma once

#include "kivra/overlay/CDrawEllipse.h"
#include "kivra/overlay/CDrawRRect.h"
#include "kivra/overlay/CDrawRect.h"
#include "kivra/overlay/CShapeTool.h"

// What the probe tool needs of the tool that draws its shapes.
class CProbeShapeTool {
public:
    virtual ~CProbeShapeTool() = default;
    // Creates the shape over r without notification and takes it as the
    // object being created; null when nothing was made.
    virtual CDrawObj* StartProbe(const RECT& r) = 0;
};

template <class T>
class CBoxShapeTool : public CShapeTool<T>, public CProbeShapeTool {
public:
    explicit CBoxShapeTool(CToolOwner* owner) : CShapeTool<T>(owner) {}

    void OnMouseMove(UINT flags, POINT p) override {
        if (this->IsCreating()) this->PassMoveToSelectTool(flags, p);
    }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p, this->Cancel(); }
    void OnButtonDown(int button, UINT flags, POINT p) override { this->ProtocolButtonDown(button, flags, p); }
    void OnButtonUp(int button, UINT flags, POINT p) override { this->ProtocolButtonUp(button, flags, p); }
    HCURSOR GetCursor() override;
    CDrawObj* CreateObject(const RECT* logical, bool notify) override {
        T* shape = NewShape(logical ? *logical : RECT{0, 0, 0, 0});
        this->StyleNew(shape, true);
        this->GetOwner()->AddObject(shape, notify, -1);
        return shape;
    }
    CDrawObj* StartProbe(const RECT& r) override {
        auto* shape = static_cast<T*>(CreateObject(&r, false));
        if (shape) this->BeginCreation(shape);
        return shape;
    }

protected:
    virtual T* NewShape(const RECT& r) = 0;
    // Whether a small click may finish the shape (probes of the rectangle tools).
    virtual bool SmallClickFinishes(T* shape) = 0;
};

class CRectTool : public CBoxShapeTool<CDrawRect> {
public:
    explicit CRectTool(CToolOwner* owner) : CBoxShapeTool<CDrawRect>(owner) {}
    int32_t GetToolId() override { return plkToolRect; }
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;

protected:
    CDrawRect* NewShape(const RECT& r) override { return new CDrawRect(r); }
    bool SmallClickFinishes(CDrawRect* shape) override { return shape && shape->IsProbe(); }
};

class CEllipseTool : public CRectTool {
public:
    explicit CEllipseTool(CToolOwner* owner) : CRectTool(owner) {}
    int32_t GetToolId() override { return plkToolEllipse; }

protected:
    CDrawRect* NewShape(const RECT& r) override { return new CDrawEllipse(r); }
};

class CRRectTool : public CBoxShapeTool<CDrawRRect> {
public:
    explicit CRRectTool(CToolOwner* owner) : CBoxShapeTool<CDrawRRect>(owner) {}
    int32_t GetToolId() override { return plkToolRoundRect; }
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;

protected:
    CDrawRRect* NewShape(const RECT& r) override { return new CDrawRRect(r); }
    bool SmallClickFinishes(CDrawRRect*) override { return false; }
};
