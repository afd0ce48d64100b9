// The body both poly-polygon objects share: their vertex lists, the user scale
// they stream, and the point-list members of a drawing object over the lists
// (points counted through the polygons in order).
#pragma once

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CPenHolder.h"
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

    // The record both objects stream: the head, their own fields, the polygon
    // count and vertex blocks, the link word.
    struct RecordHead {
        int32_t id = 0, width = 0;
        uint32_t color = 0;
        float scaleX = 1, scaleY = 1;
    };
    // Version, id, pen colour and width, list scale; false for another version.
    static bool ReadRecordHead(PHInStream& in, uint16_t version, RecordHead& head) {
        uint16_t v = 0;
        if (!in.ReadU16(v) || v != version) return false;
        in.ReadI32(head.id);
        in.ReadU32(head.color);
        in.ReadI32(head.width);
        in.ReadF32(head.scaleX);
        in.ReadF32(head.scaleY);
        head.scaleX = SaneScale(head.scaleX), head.scaleY = SaneScale(head.scaleY);
        return true;
    }
    // The count and vertex blocks; the record has remaining bytes, fixedBytes of
    // them up to and with the count. Counts come from the file: all must lie
    // inside the record. Polygons up to i + ahead exist before polygon i's
    // vertices go to add(v, i, last); recomputed tells whether a last one went.
    // The count, or -1 when the stream failed.
    template <class Add>
    int32_t ReadVertexBlock(PHInStream& in, int32_t remaining, int64_t fixedBytes, int32_t id, size_t ahead, Add&& add,
                            bool& recomputed) {
        int32_t count = 0;
        if (!in.ReadI32(count)) return -1;
        int64_t left = int64_t(remaining) - fixedBytes;
        if (!RecordCountFits(count, 4, left, 4)) {
            in.SetFailBad();
            return -1;
        }
        left -= 4 * int64_t(count);
        this->SetId(id);
        const bool read = polypoly::ReadVertices(
            in, count, left,
            [&](int32_t i) {
                while (polygons_.size() < size_t(i) + ahead) polygons_.emplace_back();
            },
            [&](POINT v, int32_t i, bool last) {
                add(v, i, last);
                recomputed |= last;
            });
        return read ? count : -1;
    }
    // The link word, and the reference size of the rectangle it leaves; false on a short read.
    bool ReadRecordLink(PHInStream& in) {
        uint32_t link = 0;
        if (!in.ReadU32(link)) return false;
        this->TakeLinkWord(link);
        RECT r;
        this->GetRect(r);
        this->SetReferenceSize(ClampedSpan(r.left, r.right), ClampedSpan(r.top, r.bottom));
        return true;
    }
    // The head's pen, then the bounds; the record counts as read.
    void EndRecordRead(const RecordHead& head, int32_t& remaining) {
        this->CPenHolder::SetColor(head.color);
        this->CPenHolder::SetWidth(ClampPenWidth(head.width));
        this->RecalcBounds();
        remaining -= this->GetStreamSize();
    }
    void WriteRecordHead(PHOutStream& out, uint16_t version) {
        out.WriteU16(version);
        out.WriteI32(this->GetId());
        out.WriteU32(this->CPenHolder::GetColor());
        out.WriteI32(this->CPenHolder::GetWidth());
        out.WriteF32(this->GetScaleX());
        out.WriteF32(this->GetScaleY());
    }
    void WriteRecordTail(PHOutStream& out) {
        polypoly::WriteVertices(out, polygons_);
        out.WriteU32(this->MakeLinkWord());
    }

    Polygons polygons_;
    float userX_ = 1.0f, userY_ = 1.0f;
    bool rectSet_ = false;
    int32_t current_ = 0;  // the polygon being drawn
};
