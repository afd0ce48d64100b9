/*
 * Keeps a font description and builds an HFONT from it on demand. The description comes from a
 * LOGFONTA, another holder or an IFont. GetFont creates the handle only when the use count is 0,
 * so a description changed while a use is outstanding shows at a later creation.
 */
#include "kivra/overlay/CFontHolder.h"

#include "platform/com/ocidl.h"

CFontHolder::CFontHolder(const LOGFONTA& font) : font_(font) {}

CFontHolder::CFontHolder(IFont* font) { SetFromIFont(font); }

CFontHolder::CFontHolder(const CFontHolder& other, float factor)
    : font_(other.font_), transparent_(other.transparent_) {
    // The cast truncates toward zero: a height of -13 with factor 1.5 becomes -19, not -20.
    if (factor != 1.0f) font_.lfHeight = LONG(float(font_.lfHeight) * factor);
}

CFontHolder::~CFontHolder() { Release(); }

void CFontHolder::SetScale(float scale) {
    if (scale != scale_) scale_ = scale;
}

void CFontHolder::SetFromIFont(IFont* font) {
    if (!font) return;
    HFONT h = 0;
    if (font->get_hFont(&h) < 0 || !h) return;
    font->AddRefHfont(h);
    LOGFONTA lf{};
    // Anything but a full LOGFONTA leaves the previous description in place.
    if (GetObjectA(h, sizeof lf, &lf) == int(sizeof lf)) font_ = lf;
    font->ReleaseHfont(h);
}

void CFontHolder::ReleaseHandle() { Release(); }

HFONT CFontHolder::GetFont() {
    if (useCount_ == 0) handle_.Reset(CreateFontIndirectA(&font_));
    AddRef();
    return handle_.Get();
}

void CFontHolder::SetTransparent(bool transparent) { transparent_ = transparent; }
bool CFontHolder::IsTransparent() const { return transparent_; }
void CFontHolder::SetTextColor(COLORREF color) { textColor_ = color; }
COLORREF CFontHolder::GetTextColor() const { return textColor_; }
void CFontHolder::SetBackColor(COLORREF color) { backColor_ = color; }
COLORREF CFontHolder::GetBackColor() const { return backColor_; }
