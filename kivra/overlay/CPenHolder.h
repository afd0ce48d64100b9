// The pen of an overlay object: a LOGPEN and its use-counted handle.
#pragma once

#include "kivra/overlay/GdiHolder.h"

class CPenHolder : public GdiHolder<HPEN> {
public:
    CPenHolder();
    ~CPenHolder() override;

    virtual void ReleaseHandle();
    // Creates the pen when no use holds it, and counts one use.
    virtual HPEN GetPen();
    virtual void SetStyle(int style);
    virtual void SetColor(COLORREF color);
    virtual void SetWidth(int width);
    virtual int GetStyle() const;
    virtual COLORREF GetColor() const;
    virtual int GetWidth() const;
    virtual int GetPenWidth() const;
    virtual bool IsVisible() const;
    virtual void Hide();
    virtual void SetVisible(bool visible);

    const LOGPEN& GetLogPen() const { return pen_; }

private:
    LOGPEN pen_;
};
