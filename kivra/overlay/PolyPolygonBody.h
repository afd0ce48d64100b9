// The body both poly-polygon objects share: their vertex lists, the user scale
// they stream, and the point-list members of a drawing object over the lists
// (points counted through the polygons in order).
#pragma once

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CPolyPosHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/PolyPolygons.h"

// The hit test both poly-polygons share: per polygon, a single vertex inside
// q; else edges (without the closing one) near q.
bool PolyPolygonIntersects(const polypoly::Polygons& drawn, const RECT& objectRect, const RECT& q);

template <class... Holders>
class PolyPolygonBody : public CDrawObj, public Holders... {
public:
    using Polygons = polypoly::Polygons;

    int GetPointCount() const override { return polypoly::PointCount(polygons_); }
    void GetPoint(POINT& out, int index) const override {
        const POINT* v = polypoly::FlatVertex(polygons_, index);
        out = v ? *v : POINT{0, 0};
    }
    void SetPoint(int index, POINT p) override {
        if (POINT* v = polypoly::FlatVertex(polygons_, index)) *v = p;
    }
    void RemoveLastPoint() override { polypoly::RemoveLastVertex(polygons_, current_); }

    // The hit test and frame of the polygons as drawn.
    virtual Polygons GetDrawnPolygons() const = 0;
    bool Intersects(const RECT& q) override { return PolyPolygonIntersects(GetDrawnPolygons(), this->Rect(), q); }
    void GetBounds(RECT& out) const override {
        out = this->Rect();
        InflateRect(&out, 5, 5);
    }
    // While drawn, a handle per vertex; then the frame's eight.
    int GetHandleCount() override {
        if (polygons_.empty()) return 0;
        return this->IsBeingCreated() ? this->GetPointCount() : 8;
    }
    void GetHandlePoint(POINT& out, int handle) override {
        if (this->IsBeingCreated()) {
            this->GetPoint(out, handle - 1);
            return;
        }
        this->RectHandlePoint(out, handle);
    }

    // The drawn extent follows the scale; a rectangle set marks the bounds as known.
    void SetScale(float x, float y) override {
        this->CPolyPosHolder::SetScale(x, y);
        this->RecalcBounds();
        this->SetScaling(true);
    }
    void SetRect(const RECT& r) override {
        this->CPositionHolder::SetRect(r);
        rectSet_ = true;
    }

    const Polygons& GetPolygons() const { return polygons_; }
    float GetUserScaleX() const { return userX_; }
    float GetUserScaleY() const { return userY_; }

protected:
    // A vertex handle moved while the object is being drawn.
    void MoveVertexHandle(int handle, int x, int y) {
        POINT* v = polypoly::FlatVertex(polygons_, handle - 1);
        if (!v || (v->x == x && v->y == y)) return;
        this->SetScaling(true);
        if (this->IsProbe() && this->GetOwner()) this->GetOwner()->FireObjectIsChanging(this->GetId());
        *v = POINT{x, y};
        this->RecalcBounds();
        this->InvalidateThroughOwner();
    }

    Polygons polygons_;
    float userX_ = 1.0f, userY_ = 1.0f;
    bool rectSet_ = false;
    int32_t current_ = 0;  // the polygon being drawn
};
