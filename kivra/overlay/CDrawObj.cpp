/*
 * Gives drawing objects their common services: selecting pen and brush, placing labels and linking
 * an object with its label. A Draw method calls PrepareDC, strokes its shape and then calls
 * RestoreDC; what was selected before is held in members, so these pairs must not nest on one
 * object. The position part leads to the owner, which supplies fallback pens and brushes, the font
 * and the window.
 */
#include "kivra/overlay/CDrawObj.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/FinishedPart.h"
#include "kivra/overlay/CPositionHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

// The parts are virtual bases: a cast walks the whole class graph, and an
// added object is asked for its position part over and over.
CPositionHolder* CDrawObj::GetPosition() {
    return position_.known ? position_.part : dynamic_cast<CPositionHolder*>(this);
}

CToolOwner* CDrawObj::GetToolOwner() const {
    const CPositionHolder* pos = position_.known ? position_.part : dynamic_cast<const CPositionHolder*>(this);
    return pos ? pos->GetOwner() : nullptr;
}

void CDrawObj::KnowPosition() {
    position_.part = FinishedPart<CPositionHolder>(this);
    // The flag tells a part that was looked up and found null from one not looked up yet.
    position_.known = true;
}

void CDrawObj::Invalidate() {
    CPositionHolder* pos = GetPosition();
    if (pos && pos->GetOwner()) pos->GetOwner()->InvalidateObject(pos);
}

bool CDrawObj::UpdateLabel() {
    if (!label_) return false;
    return label_->RefreshLabelText(1) != 0;
}

void CDrawObj::PrepareDC(HDC dc) {
    CToolOwner* owner = GetToolOwner();
    // The handle from GetBrush counts as a use, which RestoreDC gives back; the pen below works
    // the same way.
    HBRUSH brush = CBrushHolder::IsFilled() ? CBrushHolder::GetBrush() : 0;
    if (brush) {
        savedBrush_ = ::SelectObject(dc, brush);
        brushFromOwner_ = false;
    } else {
        // A brush that could not be made still holds a use; give it back.
        if (CBrushHolder::IsFilled()) CBrushHolder::ReleaseHandle();
        // GDI fills closed shapes with whatever brush is selected, so a hollow object needs a null
        // brush to leave the image visible.
        HGDIOBJ nb = owner ? owner->GetNullBrush() : GetStockObject(NULL_BRUSH);
        savedBrush_ = ::SelectObject(dc, nb);
        brushFromOwner_ = true;
        savedBkMode_ = SetBkMode(dc, TRANSPARENT);
        bkModeChanged_ = true;
    }
    HPEN pen = CPenHolder::IsVisible() ? CPenHolder::GetPen() : 0;
    if (pen) {
        savedPen_ = ::SelectObject(dc, pen);
        penFromOwner_ = false;
    } else {
        if (CPenHolder::IsVisible()) CPenHolder::ReleaseHandle();
        HGDIOBJ wp = owner ? owner->GetWhitePen() : GetStockObject(WHITE_PEN);
        savedPen_ = ::SelectObject(dc, wp);
        penFromOwner_ = true;
    }
}

int CDrawObj::RestoreDC(HDC dc) {
    // The object's own pen is swapped out before its use is given back, since a GDI object must
    // not be deleted while selected. A pen from the owner or stock stays selected. Visibility must
    // not change between PrepareDC and here, or the release would not match.
    if (!penFromOwner_ && CPenHolder::IsVisible()) {
        ::SelectObject(dc, savedPen_);
        CPenHolder::ReleaseHandle();
    }
    if (!brushFromOwner_ && CBrushHolder::IsFilled()) {
        ::SelectObject(dc, savedBrush_);
        CBrushHolder::ReleaseHandle();
    }
    // The mode goes back only where PrepareDC changed it (hollow objects).
    if (!bkModeChanged_) return GetBkMode(dc);
    bkModeChanged_ = false;
    return SetBkMode(dc, savedBkMode_);
}

namespace {

// The extent of "M" in a font on the screen, which places an empty label
// (reference lines come by the hundred, each with one): kept for the last font.
struct EmptyLabelExtent {
    bool known = false, withFont = false;
    LOGFONTA font{};
    SIZE ext{0, 0};
};
// One entry per thread, so no lock is needed.
thread_local EmptyLabelExtent tEmptyLabel;

bool SameFont(const EmptyLabelExtent& e, const CFontHolder* font) {
    if (!e.known || e.withFont != (font != nullptr)) return false;
    if (!font) return true;
    LOGFONTA lf{};
    font->GetLogFont(lf);
    return std::memcmp(&lf, &e.font, sizeof lf) == 0;
}

}  // namespace

RECT& CDrawObj::GetLabelRect(RECT& out, const char* text, bool keepInside) {
    CToolOwner* owner = GetToolOwner();
    SIZE ext{0, 0};
    const bool empty = !(text && *text);
    const char* t = empty ? "M" : text;
    CFontHolder* ownerFont = owner ? owner->GetFont() : nullptr;
    // Only the empty label uses the kept extent; real text is measured on each call.
    const bool known = empty && SameFont(tEmptyLabel, ownerFont);
    if (known) ext = tEmptyLabel.ext;
    HDC screen = known ? 0 : GetDC(0);
    if (screen) {
        std::optional<CFontHolder> font;
        if (ownerFont) font.emplace(*ownerFont, 1.0f);
        HGDIOBJ oldFont = font ? ::SelectObject(screen, font->GetFont()) : 0;
        const BOOL measured = GetTextExtentPoint32A(screen, t, int(std::strlen(t)), &ext);
        if (font) {
            ::SelectObject(screen, oldFont);
            font->ReleaseHandle();
        }
        ReleaseDC(0, screen);
        // A failed measurement is not kept, or its zero extent would serve later empty labels too.
        if (empty && measured) {
            tEmptyLabel.known = true;
            tEmptyLabel.withFont = ownerFont != nullptr;
            if (ownerFont) ownerFont->GetLogFont(tEmptyLabel.font);
            tEmptyLabel.ext = ext;
        }
    }
    RECT r{0, 0, 0, 0};
    if (auto* pos = GetPosition()) pos->GetRect(r);
    // In 64 bits: a client may place a line at the ends of the coordinate range.
    int64_t left = r.left, top = int64_t(r.top) - ext.cy - 2;
    if (keepInside && owner && owner->GetHwnd()) {
        RECT c;
        GetClientRect(owner->GetHwnd(), &c);
        // The client area comes in device units, while the object's rectangle is in logical ones.
        owner->DeviceToLogicalRect(c);
        // With the window's right edge at 200 and text 50 wide, a label at 180 moves to 148.
        if (left + ext.cx > int64_t(c.right) - 1) left = int64_t(c.right) - ext.cx - 2;
        // Checked after the right edge, so text wider than the window starts at its left side. The
        // top is likewise checked after the bottom.
        if (left < c.left) left = int64_t(c.left) + 2;
        if (top + ext.cy > c.bottom) top = std::min<int64_t>(int64_t(r.top) - 2, c.bottom) - ext.cy - 1;
        if (top < c.top) top = int64_t(c.top) + 1;
    }
    // For an object at (40, 100) and text of 30 by 12, the top is 100 - 12 - 2 = 86 and the result
    // is 40, 86, 75, 103.
    out = RECT{ToLong(double(left)), ToLong(double(top)), ToLong(double(left + ext.cx + 5)),
               ToLong(double(top + ext.cy + 5))};
    return out;
}

CDrawObj* CDrawObj::SetOwnerObject(CDrawObj* object) {
    ownerObject_ = object;
    // Both directions are set together, so one call to either this or SetLabel links the pair.
    if (object) object->label_ = this;
    return object;
}

CDrawObj* CDrawObj::SetLabel(CDrawObj* label) {
    label_ = label;
    if (label) label->ownerObject_ = this;
    return label;
}

uint32_t CDrawObj::MakeLinkWord() {
    // The label's id shares the word with the probe flag, so an id that uses the flag's bit would
    // lose it.
    uint32_t word = label_ ? (uint32_t(label_->GetId()) & ~kProbeLinkBit) : 0;
    auto* status = dynamic_cast<CObjStatusHolder*>(this);
    if (status && status->IsProbe()) word |= kProbeLinkBit;
    return word;
}

void CDrawObj::TakeLinkWord(uint32_t word) {
    if (auto* status = dynamic_cast<CObjStatusHolder*>(this)) status->SetProbe((word & kProbeLinkBit) != 0);
    // Only the id is kept here; label_ is not set by this call.
    linkedLabelId_ = int32_t(word & ~kProbeLinkBit);
}
