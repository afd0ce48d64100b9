// A font with its drawing settings: LOGFONT (ANSI form), transparency, text
// and background colours, and a use-counted HFONT.
#pragma once

#include "kivra/overlay/GdiHolder.h"

struct IFont;

class CFontHolder : public GdiHolder<HFONT> {
public:
    explicit CFontHolder(const LOGFONTA& font);
    explicit CFontHolder(IFont* font);
    // lfHeight scaled (truncated) unless factor is exactly 1.
    CFontHolder(const CFontHolder& other, float factor);
    ~CFontHolder() override;

    virtual void SetScale(float scale);
    virtual void SetFromIFont(IFont* font);
    virtual void ReleaseHandle();
    // Creates the font when no use holds it, and counts one use.
    virtual HFONT GetFont();
    virtual void SetTransparent(bool transparent);
    virtual bool IsTransparent() const;
    virtual void SetTextColor(COLORREF color);
    virtual COLORREF GetTextColor() const;
    virtual void SetBackColor(COLORREF color);
    virtual COLORREF GetBackColor() const;

    void GetLogFont(LOGFONTA& out) const { out = font_; }
    void SetLogFont(const LOGFONTA& in) { font_ = in; }

private:
    LOGFONTA font_{};
    bool transparent_ = true;
    COLORREF textColor_ = 0;
    COLORREF backColor_ = 0xFFFFFF;
    float scale_ = 1.0f;
};
