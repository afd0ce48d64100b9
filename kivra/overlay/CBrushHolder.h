// The brush of an overlay object: a LOGBRUSH and its use-counted handle.
#pragma once

#include "kivra/overlay/GdiHolder.h"

class CBrushHolder : public GdiHolder<HBRUSH> {
public:
    CBrushHolder();
    ~CBrushHolder() override;

    virtual void ReleaseHandle();
    // Creates the brush when no use holds it, and counts one use.
    virtual HBRUSH GetBrush();
    // Also sets the hatch to HS_BDIAGONAL, whatever the style.
    virtual void SetStyle(int style);
    virtual void SetColor(COLORREF color);
    virtual int GetStyle() const;
    virtual COLORREF GetColor() const;
    virtual bool IsFilled() const;
    virtual void SetFilled(bool filled);
    virtual void SetHollow();

    const LOGBRUSH& GetLogBrush() const { return brush_; }

private:
    LOGBRUSH brush_;
};
