/*
 * Keeps text entries, at most one per quadrant and line, and paints them in device pixels. Draw
 * resets the mapping of the device context, finds the area to write in, measures each text in the
 * font from GetFont, and has TopTextPosition turn quadrant, line and measured size into a corner.
 * Entries are painted in list order, so a later one covers an earlier one where they overlap.
 */
#include <algorithm>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CTopText.h"
#include "platform/com/olectl.h"
#include "platform/win32/winuser.h"

namespace {

// The default font, shared by every list; its character set is taken from
// DEFAULT_GUI_FONT the first time any list needs it.
LOGFONTA& DefaultTopTextFont() {
    // Filled in by the first call and kept from then on, so a later change of the system's GUI
    // font does not reach it.
    static LOGFONTA lf = [] {
        LOGFONTA f{};
        // A positive height asks GDI for a character cell of 14 units; a negative one would
        // measure the characters without their internal leading.
        f.lfHeight = 14;
        const char face[] = "tahoma";
        std::copy(face, face + sizeof face, f.lfFaceName);
        LOGFONTA gui{};
        // GetObjectA returns the number of bytes it stored, so the character set is taken only
        // from a completely filled record; otherwise it stays 0 from the initializer.
        if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui) == int(sizeof gui))
            f.lfCharSet = gui.lfCharSet;
        return f;
    }();
    return lf;
}

}  // namespace

bool TopTextPosition(int32_t q, int32_t line, const RECT& a, int h, int w, int th, POINT& out) {
    // A client may give any line number: worked in 64 bits (exact in a double),
    // kept far beyond any screen with room left for the text's extent.
    const auto at = [](long long v) { return ClampFarOffScreen(double(v)); };
    const long long lines = (long long)line - 1;
    const LONG topY = at(lines * h);
    const LONG bottomY = at(a.bottom - (lines + 1) * h - 3);
    const LONG leftX = 2;
    const LONG rightX = at((long long)a.right - w - 3);
    const LONG centreX = at(((long long)a.left + a.right) / 2 - w / 2);
    const LONG middleY = at(((long long)a.top + a.bottom) / 2 + lines * h - th / 2);
    switch (q) {
    case qcTopLeft: out = {leftX, topY}; return true;
    case qcTopRight: out = {rightX, topY}; return true;
    case qcBottomLeft: out = {leftX, bottomY}; return true;
    case qcBottomRight: out = {rightX, bottomY}; return true;
    case qcTopCenter: out = {centreX, topY}; return true;
    case qcBottomCenter: out = {centreX, bottomY}; return true;
    case qcLeftCenter: out = {leftX, middleY}; return true;
    case qcRightCenter: out = {rightX, middleY}; return true;
    default: return false;
    }
}

CTopTextList::CTopTextList(CToolOwner* owner) : owner_(owner) {}

CTopTextList::~CTopTextList() = default;

int32_t CTopTextList::AddTopText(const CTopText& entry) {
    // One match is the most there can be, since each add removes the old holder of the slot first.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const CTopText& e) { return e.SameSlot(entry); });
    if (it != entries_.end()) entries_.erase(it);
    entries_.push_back(entry);
    return int32_t(entries_.size());
}

void CTopTextList::RemoveTopText(const CTopText& entry) {
    entries_.remove_if([&](const CTopText& e) { return e.SameSlot(entry); });
}

void CTopTextList::SetFont(const LOGFONTA& font) { font_.Reset(CreateFontIndirectA(&font)); }

HFONT CTopTextList::GetFont() {
    if (!font_) font_.Reset(CreateFontIndirectA(&DefaultTopTextFont()));
    return font_.Get();
}

void CTopTextList::Draw(HDC dc, bool useLayoutSize) {
    if (entries_.empty() || !shown_) return;
    // The saved state brings back the caller's mapping, text colours and background mode at the
    // end.
    int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    RECT area{0, 0, 0, 0};
    HWND w = owner_ ? owner_->GetHwnd() : 0;
    // The image size also stands in when there is no window to ask; without an owner the area
    // stays empty.
    if (useLayoutSize || !w) {
        if (owner_) {
            SIZE s = owner_->GetImageSize();
            area = RECT{0, 0, s.cx, s.cy};
        }
    } else {
        GetClientRect(w, &area);
    }
    HGDIOBJ oldFont = SelectObject(dc, GetFont());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int h = tm.tmHeight;
    COLORREF back = 0, fore = 0x00FFFF;
    OleTranslateColor(backColor_, 0, &back);
    OleTranslateColor(foreColor_, 0, &fore);
    for (const CTopText& e : entries_) {
        const int n = int(e.text.size());
        SIZE ext{0, 0};
        GetTextExtentPoint32W(dc, e.text.c_str(), n, &ext);
        POINT p;
        // An entry with an unknown quadrant stays in the list and is only passed over.
        if (!TopTextPosition(e.quadrant, e.line, area, h, ext.cx, ext.cy, p)) continue;
        auto drawAt = [&](int dx, int dy) {
            RECT r{p.x + dx, p.y + dy, p.x + ext.cx + dx, p.y + ext.cy + dy};
            DrawTextW(dc, e.text.c_str(), n, &r, 0);
        };
        SetBkMode(dc, backMode_ == plkBackModeOpaque ? OPAQUE : TRANSPARENT);
        ::SetTextColor(dc, back);
        // Shadow and outline are copies in the back colour, shifted by one pixel, so they must
        // come before the text in the fore colour. Opaque draws nothing extra: the background is
        // filled by the final drawAt.
        switch (backMode_) {
        case plkBackModeShadow: drawAt(1, 1); break;
        case plkBackModeOutline:
            drawAt(0, -1);
            drawAt(-1, 0);
            drawAt(0, 1);
            drawAt(1, 0);
            break;
        case plkBackModeOpaque: SetBkColor(dc, back); break;
        default: break;
        }
        ::SetTextColor(dc, fore);
        drawAt(0, 0);
    }
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
}
