// Corner text: lines of text in the corners and edge centres of the view,
// drawn in device pixels over everything else.
#pragma once

#include <list>
#include <string>

#include "platform/win32/gdi_owner.h"
#include "platform/win32/wingdi.h"

class CToolOwner;

class CTopText {
public:
    CTopText() = default;
    CTopText(std::u16string text, int32_t quadrant, int32_t line)
        : text(std::move(text)), quadrant(quadrant), line(line) {}
    virtual ~CTopText() = default;

    // Same entry: quadrant and line equal, the text does not count.
    bool SameSlot(const CTopText& o) const { return quadrant == o.quadrant && line == o.line; }

    std::u16string text;
    int32_t quadrant = 0;  // QuadrantConstants
    int32_t line = 1;      // 1 is the first line (the lowest in the bottom quadrants)
};

// Top-left corner of a line of w×th pixels in quadrant q of area a, with line height h.
// Quadrants outside 0 to 7 have no position: false.
bool TopTextPosition(int32_t quadrant, int32_t line, const RECT& area, int h, int w, int th, POINT& out);

class CTopTextList {
public:
    explicit CTopTextList(CToolOwner* owner);
    virtual ~CTopTextList();
    CTopTextList(const CTopTextList&) = delete;
    CTopTextList& operator=(const CTopTextList&) = delete;

    virtual void Draw(HDC dc, bool useLayoutSize);
    virtual void RemoveAll() { entries_.clear(); }

    // Replaces the entry of the same slot (moved to the end); returns the entry count.
    int32_t AddTopText(const CTopText& entry);
    void RemoveTopText(const CTopText& entry);
    void SetFont(const LOGFONTA& font);
    // The current font, made from the shared default when there is none.
    HFONT GetFont();

    const std::list<CTopText>& Entries() const { return entries_; }
    void SetShown(bool on) { shown_ = on; }
    bool IsShown() const { return shown_; }
    void SetForeColor(DWORD c) { foreColor_ = c; }
    void SetBackColor(DWORD c) { backColor_ = c; }
    void SetBackMode(int32_t m) { backMode_ = m; }
    DWORD GetForeColor() const { return foreColor_; }
    DWORD GetBackColor() const { return backColor_; }
    int32_t GetBackMode() const { return backMode_; }

private:
    std::list<CTopText> entries_;
    GdiObject font_;
    bool shown_ = true;
    CToolOwner* owner_;
    DWORD foreColor_ = 0x0000FFFF;  // OLE colours, translated when drawn
    DWORD backColor_ = 0;
    int32_t backMode_ = 1;  // plkBackModeShadow
};
