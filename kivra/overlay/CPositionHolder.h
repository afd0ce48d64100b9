// The rectangle of an overlay object, in logical (image) coordinates.
#pragma once

#include "kivra/overlay/CObjStatusHolder.h"
#include "kivra/overlay/CToolOwnerHolder.h"
#include "platform/win32/wintypes.h"

class PHOutStream;

class CPositionHolder : public CToolOwnerHolder, public virtual CObjStatusHolder {
public:
    CPositionHolder() : rect_{0, 0, 0, 0} {}
    explicit CPositionHolder(const RECT& r) : rect_(r) {}
    ~CPositionHolder() override = default;

    // The image flipped: size is the image size.
    virtual void MirrorX(POINT size);
    virtual void MirrorY(POINT size);
    virtual bool IsPointList() const { return false; }
    // The notifying move of every editing path (invalidates, marks moving, refreshes the label).
    virtual void ChangeRect(const RECT& r);
    virtual bool Intersects(const RECT& r);
    virtual bool HitTest(POINT p);
    virtual void SetCorner(int x, int y);
    virtual void Offset(int dx, int dy);
    virtual void SetRect(const RECT& r) { rect_ = r; }
    virtual void SetRectCoords(int l, int t, int r, int b) { SetRect(RECT{l, t, r, b}); }
    virtual void GetRect(RECT& out) const { out = rect_; }
    virtual void Normalize();
    // What the object paints; wider than the rectangle for some shapes.
    virtual void GetBounds(RECT& out) const { GetRect(out); }
    virtual int GetCoordCount() const { return 4; }
    virtual void WriteCoords(PHOutStream& out) const;

    const RECT& Rect() const { return rect_; }

protected:
    // Invalidates the object's screen area through the owner, if any.
    void InvalidateThroughOwner();
    // The label's RefreshLabelText (1), when the object has a label.
    void RefreshOwnLabel();

private:
    RECT rect_;
};

// Shared rectangle helpers.
RECT NormalizedRect(const RECT& r);
bool RectsEqual(const RECT& a, const RECT& b);
