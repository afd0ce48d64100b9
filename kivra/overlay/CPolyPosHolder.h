// The points of a point-made object, with its rectangle as their bounds and a
// pair of scale factors that stretch the shown shape without moving the points.
#pragma once

#include <vector>

#include "kivra/overlay/CPositionHolder.h"

class CPolyPosHolder : public virtual CPositionHolder, public virtual CObjStatusHolder {
public:
    virtual void SetScale(float x, float y) { scaleX_ = x, scaleY_ = y; }
    virtual float GetScaleX() const { return scaleX_; }
    virtual float GetScaleY() const { return scaleY_; }
    virtual void AddPoint(POINT p, bool recalculate);
    // Room for n points, so that adding them allocates once.
    void ReservePoints(size_t n) { points_.reserve(n); }
    virtual void RemoveLastPoint();
    virtual int GetPointCount() const { return int(points_.size()); }
    // An index outside 0 ≤ index < count leaves out unchanged (or sets nothing).
    virtual void GetPoint(POINT& out, int index) const {
        if (index >= 0 && size_t(index) < points_.size()) out = points_[size_t(index)];
    }
    virtual void SetPoint(int index, POINT p) {
        if (index >= 0 && size_t(index) < points_.size()) points_[size_t(index)] = p;
    }
    virtual void SetClosed(bool closed) { closed_ = closed; }
    virtual bool IsClosed() const { return closed_; }
    virtual bool RecalcBounds();
    virtual void SetReferenceSize(int width, int height) { refWidth_ = width, refHeight_ = height; }

    // Clearing also takes the rectangle's size as reference size.
    void SetBeingCreated(bool on) override;
    void MirrorX(POINT size) override;
    void MirrorY(POINT size) override;
    bool IsPointList() const override { return true; }
    void ChangeRect(const RECT& r) override;
    bool Intersects(const RECT& q) override;
    void Offset(int dx, int dy) override;
    int GetCoordCount() const override { return 2 * GetPointCount(); }
    void WriteCoords(PHOutStream& out) const override;

    // The stored points as shown under the scale factors.
    std::vector<POINT> GetShownPoints() const;
    const std::vector<POINT>& Points() const { return points_; }
    int GetReferenceWidth() const { return refWidth_; }
    int GetReferenceHeight() const { return refHeight_; }

protected:
    // Base of the point-made shapes' SetBeingCreated overrides.
    void PolyPosSetBeingCreated(bool on);

private:
    std::vector<POINT> points_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    bool closed_ = false;
    int refWidth_ = 0;
    int refHeight_ = 0;
};

// (v + 0.5) truncated toward zero: where a scaled coordinate becomes an integer.
// Kept inside ±2^30 so that a runaway scale cannot overflow the conversion.
inline LONG NearestScaled(float v) {
    constexpr float kMax = 1073741824.0f;
    float r = v + 0.5f;
    if (!(r > -kMax)) return -LONG(kMax);
    if (!(r < kMax)) return LONG(kMax);
    return LONG(r);
}
