/*
 * Draws, measures, sizes and streams a text that may also be the label of another object. The text
 * is kept as bytes; GetShownText widens it for both drawing and measuring, so both see the same
 * characters. BuildLabelText composes a measurement label from the owner object and then fits the
 * rectangle to it, and Draw fits it again to what it paints. The object owns its font holder.
 * Per-thread caches spare empty texts most of the GDI work.
 */
#include "kivra/overlay/CDrawText.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/MeasureLabel.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/winnls.h"
#include "platform/win32/winuser.h"

namespace {

const PHStreamRegistration kTextRecord(plkToolText, &CDrawText::Create);

// Version 2, id 4, colour 4, font 60, transparency 4, length 4, rectangle 16, owner id 4 and label
// type 4 make 102 bytes.
constexpr int32_t kFixedBody = 102;
// Five 16-bit font values 10, font bytes 8, face name 32, colour 4, rectangle 8 and length 2 make
// 64 bytes.
constexpr int32_t kFixedBody16 = 64;

void WriteLogFont(PHOutStream& out, const LOGFONTA& lf) {
    out.WriteI32(lf.lfHeight);
    out.WriteI32(lf.lfWidth);
    out.WriteI32(lf.lfEscapement);
    out.WriteI32(lf.lfOrientation);
    out.WriteI32(lf.lfWeight);
    const BYTE b[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                       lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
    out.WriteBytes(b, 8);
    out.WriteBytes(lf.lfFaceName, 32);
}

// Reads the part of the font that both record forms share. The five leading numbers are left to
// the caller, because they are 32 bits wide in Read and 16 in Read16.
void ReadLogFontBytes(PHInStream& in, LOGFONTA& lf) {
    BYTE b[8] = {};
    in.ReadBytes(b, 8);
    lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
    lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
    in.ReadBytes(lf.lfFaceName, 32);
    // A name that fills its 32 bytes would otherwise have no end.
    lf.lfFaceName[31] = 0;
}

// Text as people see it: through the wide functions, from the ANSI page.
std::u16string Wide(const std::string& s) { return orvo::ToUtf16(s, CP_ACP); }

// A measurement label ends in the symbol its composition appended (the
// Windows-1252 byte of the superscript two or the degree sign); it shows as
// that character whatever the ANSI page (0xB2 is an ogonek in Windows-1250).
std::u16string LabelWide(const std::string& s, int32_t labelType) {
    const char symbol = labelType == plkLabelMeasureArea ? '\xB2' : labelType == plkLabelMeasureAngle ? '\xB0' : 0;
    if (symbol == 0 || s.empty() || s.back() != symbol) return Wide(s);
    // The step through uint8_t matters where char is signed: 0xB2 would widen to 0xFFB2 instead of
    // 0x00B2.
    return Wide(s.substr(0, s.size() - 1)) + char16_t(uint8_t(symbol));
}

}  // namespace

CDrawObj* CDrawText::Create() { return new CDrawText(); }

std::u16string CDrawText::GetShownText() const { return LabelWide(text_, labelType_); }

CDrawText::CDrawText() = default;
CDrawText::CDrawText(const RECT& r) : CPositionHolder(r) {}
CDrawText::~CDrawText() { delete font_; }

int32_t CDrawText::GetStreamSize() {
    int32_t n = int32_t(text_.size());
    // The extra byte is the zero between text and prefix: 5 bytes of text and 2 of prefix give 102
    // + 5 + 2 + 1 = 110.
    if (!prefix_.empty()) n += int32_t(prefix_.size()) + 1;
    return kFixedBody + n;
}

int32_t CDrawText::GetStreamSize16() { return kFixedBody16 + int32_t(std::min<size_t>(text_.size(), 0xFFFF)); }

void CDrawText::SetTextColor(COLORREF color) {
    if (font_) font_->SetTextColor(color);
    // The pen keeps the colour too, since GetTextColor falls back on it when there is no font.
    CPenHolder::SetColor(color);
}

void CDrawText::SetBackColor(COLORREF color) {
    if (font_) font_->SetBackColor(color);
}

COLORREF CDrawText::GetTextColor() const { return font_ ? font_->GetTextColor() : CPenHolder::GetColor(); }
COLORREF CDrawText::GetBackColor() const { return font_ ? font_->GetBackColor() : CBrushHolder::GetColor(); }
bool CDrawText::IsTransparent() const { return font_ ? font_->IsTransparent() : true; }

void CDrawText::SetTransparent(bool transparent) {
    if (font_) font_->SetTransparent(transparent);
}

void CDrawText::SetFontHolder(CFontHolder* font) {
    // Takes ownership of the new holder. Setting the same one again must do nothing, or it would
    // be deleted and then kept.
    if (font == font_) return;
    delete font_;
    font_ = font;
}

namespace {

// What an empty text measures on a DC (one blank line): the same for the same
// font, mapping and resolution. Reference lines come by the hundred, each
// with an empty label drawn at every paint of its control.
struct BlankLine {
    LOGFONTA font;
    int mapMode, dpiY;
    SIZE windowExt, viewportExt;
    bool operator==(const BlankLine& o) const {
        // The font is compared byte by byte, including what follows the end of the face name. A
        // difference there costs only a fresh measurement.
        return std::memcmp(&font, &o.font, sizeof font) == 0 && mapMode == o.mapMode && dpiY == o.dpiY &&
               windowExt.cx == o.windowExt.cx && windowExt.cy == o.windowExt.cy && viewportExt.cx == o.viewportExt.cx &&
               viewportExt.cy == o.viewportExt.cy;
    }
};

// False where the DC's own answer is needed: a metafile records, any other
// DC answers the same for the same key.
bool BlankLineKey(HDC dc, const CFontHolder& font, BlankLine& key) {
    const DWORD type = GetObjectType(dc);
    if (type != OBJ_DC && type != OBJ_MEMDC) return false;
    // Zeroed first because operator== compares the raw bytes of the font.
    std::memset(&key, 0, sizeof key);
    font.GetLogFont(key.font);
    key.mapMode = GetMapMode(dc);
    key.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    return key.mapMode != 0 && GetWindowExtEx(dc, &key.windowExt) && GetViewportExtEx(dc, &key.viewportExt);
}

// Holds just the last blank line measured on this thread, so a change of font or scale replaces
// it.
thread_local std::optional<std::pair<BlankLine, SIZE>> tBlankLine;

}  // namespace

void CDrawText::Draw(HDC dc) {
    if (!font_) return;
    const std::u16string w = GetShownText();
    BlankLine key;
    const bool blank = w.empty() && BlankLineKey(dc, *font_, key);
    // Nothing is painted for an empty text, so a hit needs only the new rectangle and leaves the
    // DC alone.
    if (blank && tBlankLine && tBlankLine->first == key) {
        RECT r = Rect();
        r.right = ToLong(double(r.left) + tBlankLine->second.cx);
        r.bottom = ToLong(double(r.top) + tBlankLine->second.cy);
        SetRect(r);
        return;
    }
    HGDIOBJ oldFont = ::SelectObject(dc, font_->GetFont());
    COLORREF oldText = ::SetTextColor(dc, font_->GetTextColor());
    COLORREF oldBack = ::SetBkColor(dc, font_->GetBackColor());
    SetBkMode(dc, font_->IsTransparent() ? TRANSPARENT : OPAQUE);
    RECT r = Rect();
    RECT calc = r;
    // DT_CALCRECT draws nothing and only sets the extent; DT_NOPREFIX keeps an ampersand as a
    // character instead of an underline mark.
    DrawTextW(dc, w.c_str(), int(w.size()), &calc, DT_NOPREFIX | DT_CALCRECT);
    if (blank) tBlankLine.emplace(key, SIZE{calc.right - calc.left, calc.bottom - calc.top});
    r.right = ToLong(double(r.left) + calc.right - calc.left);  // a client may place text at the ends of the range
    r.bottom = ToLong(double(r.top) + calc.bottom - calc.top);
    // Drawing also updates the stored rectangle, so it follows the font and mapping of the last DC
    // painted on.
    SetRect(r);
    if (!w.empty()) DrawTextW(dc, w.c_str(), int(w.size()), &r, DT_NOPREFIX | DT_NOCLIP);  // empty: one blank line
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
    ::SelectObject(dc, oldFont);
    // The handle is released only after the old font is back in the DC, as a font should not be
    // deleted while selected.
    font_->ReleaseHandle();
}

namespace {

// Measuring needs a DC's mapping and font, never its pixels: one memory DC per
// thread serves every measurement and is handed back as it was made (MM_TEXT,
// the stock font: what a window's DC starts with as well).
HDC MeasuringDC() {
    // Created at the first call on a thread. If that fails the null stays for the life of the
    // thread, and MeasureText reports 0 x 0.
    thread_local HDC dc = CreateCompatibleDC(0);
    return dc;
}

// What a measurement's metrics depend on: the font and the view's scale
// (none without a window).
struct MeasuringKey {
    LOGFONTA font;
    // Tells a measurement without a font from one whose LOGFONT is all zero; mapped does the same
    // for the extents.
    bool withFont;
    bool mapped;
    SIZE windowExt, viewportExt;
    bool operator==(const MeasuringKey& o) const {
        return std::memcmp(&font, &o.font, sizeof font) == 0 && withFont == o.withFont && mapped == o.mapped &&
               windowExt.cx == o.windowExt.cx && windowExt.cy == o.windowExt.cy && viewportExt.cx == o.viewportExt.cx &&
               viewportExt.cy == o.viewportExt.cy;
    }
};

// A font to measure with, per description. A font holder makes and deletes its
// handle around every use, which costs more than the measurement; a handle made
// from the same LOGFONT is the same font. The few kept live as long as the thread.
HFONT MeasuringFont(const LOGFONTA& lf) {
    // The description a handle was made from, kept beside it as the search key.
    struct Kept {
        LOGFONTA lf;
        GdiObject font;
    };
    thread_local std::vector<Kept> kept;
    for (size_t i = 0; i < kept.size(); ++i)
        if (std::memcmp(&kept[i].lf, &lf, sizeof lf) == 0) {
            // Moves the hit to the front and the ones before it back by one: A, B, C with a hit on
            // C becomes C, A, B.
            std::rotate(kept.begin(), kept.begin() + ptrdiff_t(i),
                        kept.begin() + ptrdiff_t(i) + 1);  // most recent first
            return kept.front().font.Get();
        }
    GdiObject font(CreateFontIndirectA(&lf));
    // A failed font is not kept, so the next call tries again; the caller then measures with the
    // font already in the DC.
    if (!font) return 0;
    constexpr size_t kMax = 8;
    // The last entry is the one unused for longest. The handle returned below belongs to this list
    // and may go once eight other fonts have been used, so a caller must not hold on to it.
    if (kept.size() == kMax) kept.pop_back();
    kept.insert(kept.begin(), Kept{lf, std::move(font)});
    return kept.front().font.Get();
}

}  // namespace

void CDrawText::MeasureText(SIZE& size, int32_t& ascent) {
    // Set first, so that a return without a DC leaves defined values.
    size = SIZE{0, 0};
    ascent = 0;
    CToolOwner* owner = GetOwner();
    // The text's own font comes first, then the owner's; with neither, the DC's stock font is
    // measured.
    CFontHolder* font = font_ ? font_ : (owner ? owner->GetFont() : nullptr);
    HWND w = owner ? owner->GetHwnd() : 0;
    const std::u16string t = GetShownText();
    // An empty text needs only the metrics: the same for the same font and scale.
    MeasuringKey key{};
    if (font) font->GetLogFont(key.font);
    key.withFont = font != nullptr;
    key.mapped = w != 0;
    // Without a window there is no view scale and the font alone is the key. With one, metrics are
    // reused only if the owner can give its extents.
    const bool keyed = !w || owner->GetViewExtents(key.windowExt, key.viewportExt);
    thread_local std::optional<std::pair<MeasuringKey, TEXTMETRICA>> lastMetrics;
    if (t.empty() && keyed && lastMetrics && lastMetrics->first == key) {
        size = SIZE{0, lastMetrics->second.tmHeight};
        ascent = lastMetrics->second.tmAscent;
        return;
    }
    HDC dc = MeasuringDC();
    if (!dc) return;
    // The DC is shared by the measurements of the thread, so mapping and font must be put back
    // before returning.
    const int saved = ::SaveDC(dc);
    if (w) owner->SetViewMapping(dc);
    if (font)
        if (HFONT f = MeasuringFont(key.font)) ::SelectObject(dc, f);
    TEXTMETRICA tm{};
    // Metrics from a text with content are kept as well, and can answer for an empty one later.
    if (GetTextMetricsA(dc, &tm) && keyed) lastMetrics.emplace(key, tm);
    if (t.empty()) {
        size = SIZE{0, tm.tmHeight};  // an empty text measures as one empty line
    } else {
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, t.c_str(), int(t.size()), &r, DT_NOPREFIX | DT_CALCRECT | DT_NOCLIP);
        size = SIZE{r.right - r.left, r.bottom - r.top};
    }
    ascent = tm.tmAscent;
    ::RestoreDC(dc, saved);
}

void CDrawText::FitToText() {
    // Called on both sides of the resize, so that the old area is repainted as well as the new
    // one.
    Invalidate();
    SizeToText();
    Invalidate();
}

void CDrawText::SizeToText() {
    SIZE s;
    int32_t ascent;
    MeasureText(s, ascent);
    RECT r = Rect();
    // Five units are added to width and height: left 10 and a text 40 wide put right at 55.
    r.right = ToLong(double(r.left) + s.cx + 5);
    r.bottom = ToLong(double(r.top) + s.cy + 5);
    SetRect(r);
}

void CDrawText::SetFont(const LOGFONTA& font) {
    SIZE s;
    int32_t oldAscent, newAscent;
    // The old ascent must be taken before the font changes.
    MeasureText(s, oldAscent);
    Invalidate();
    if (font_) font_->SetLogFont(font);
    MeasureText(s, newAscent);
    RECT r = Rect();
    // Keeps the baseline in place: with top 100 and an ascent going from 12 to 20, top becomes 92,
    // and the baseline stays at 112. Bottom is then counted from the moved top.
    r.top = ToLong(double(r.top) + oldAscent - newAscent);
    r.right = ToLong(double(r.left) + s.cx + 5);
    r.bottom = ToLong(double(r.top) + s.cy + 5);
    SetRect(r);
    Invalidate();
}

void CDrawText::SetOneCharRect() {
    if (!font_) return;
    // Measures on the screen DC without the owner's view mapping, unlike MeasureText.
    HDC dc = GetDC(0);
    if (!dc) return;
    HGDIOBJ oldFont = ::SelectObject(dc, font_->GetFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, oldFont);
    font_->ReleaseHandle();
    ReleaseDC(0, dc);
    RECT r = Rect();
    r.right = ToLong(double(r.left) + tm.tmMaxCharWidth);
    r.bottom = ToLong(double(r.top) + tm.tmHeight);
    SetRect(r);
}

int32_t CDrawText::BuildLabelText() {
    // A plain text label has nothing to compose and is only fitted again.
    if (labelType_ == plkLabelText) {
        FitToText();
        return 1;
    }
    CToolOwner* owner = GetOwner();
    const char* name = owner ? owner->GetMeasureLabel(labelType_) : nullptr;
    std::string t = BuildMeasureLabelText(GetOwnerObject(), labelType_, name, prefix_);
    // If nothing could be composed the previous text stays.
    if (!t.empty()) text_ = t;
    FitToText();
    return 1;
}

int32_t CDrawText::RefreshLabelText(int32_t kind) {
    // Kind 1 composes the label again; kind 2 takes over the pen colour of the owner object and
    // repaints without measuring. Another kind returns 0 and changes nothing.
    if (kind == 1) return BuildLabelText();
    if (kind == 2) {
        if (CDrawObj* o = GetOwnerObject()) SetTextColor(o->CPenHolder::GetColor());
        Invalidate();
        return 1;
    }
    return 0;
}

PHInStream& CDrawText::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return in;
    int32_t id = 0, transparent = 0, n = 0;
    uint32_t color = 0;
    LOGFONTA lf{};
    in.ReadI32(id);
    in.ReadU32(color);
    in.ReadI32(lf.lfHeight);
    in.ReadI32(lf.lfWidth);
    in.ReadI32(lf.lfEscapement);
    in.ReadI32(lf.lfOrientation);
    in.ReadI32(lf.lfWeight);
    ReadLogFontBytes(in, lf);
    in.ReadI32(transparent);
    in.ReadI32(n);
    if (in.Fail()) return in;
    // Here remaining still counts the whole record, version word included: with 110 left, at most
    // 8 bytes of text can follow.
    if (n < 0 || n > remaining - kFixedBody) {
        in.SetFailBad();
        return in;
    }
    SetId(id);
    SetFontHolder(new CFontHolder(lf));
    std::string bytes(size_t(n), '\0');
    if (n > 0 && !in.ReadBytes(bytes.data(), size_t(n))) return in;
    std::string text, prefix;
    bool inPrefix = false;
    for (int32_t i = 0; i < n; ++i) {
        char c = bytes[size_t(i)];
        if (c == 0) {
            // The first zero ends the text and starts the prefix, so "ab", zero, "cd" gives text
            // "ab" and prefix "cd". A zero in last place starts no prefix, and later zeros are
            // dropped.
            if (!inPrefix && i != n - 1) inPrefix = true;
            continue;
        }
        (inPrefix ? prefix : text).push_back(c);
    }
    RECT r{};
    int32_t ownerId = 0, labelType = 0;
    in.ReadI32(r.left);
    in.ReadI32(r.top);
    in.ReadI32(r.right);
    in.ReadI32(r.bottom);
    in.ReadI32(ownerId);
    if (!in.ReadI32(labelType)) return in;
    SetLinkedOwnerId(ownerId);
    SetLabelType(labelType);
    // Colour and transparency go into the font holder, so they must follow SetFontHolder.
    SetTextColor(color);
    SetTransparent(transparent != 0);
    SetRect(ClampRect(r));
    text_ = text;
    prefix_ = prefix;
    // GetStreamSize counts text_ and prefix_, so both must be set before this.
    remaining -= GetStreamSize();
    return in;
}

PHOutStream& CDrawText::Write(PHOutStream& out) {
    LOGFONTA lf{};
    if (font_) font_->GetLogFont(lf);
    out.WriteU16(2);
    out.WriteI32(GetId());
    out.WriteU32(GetTextColor());
    WriteLogFont(out, lf);
    out.WriteI32(IsTransparent() ? 1 : 0);
    // The length covers the text and, if there is a prefix, the zero and the prefix after it.
    out.WriteI32(GetStreamSize() - kFixedBody);
    out.WriteBytes(text_.data(), text_.size());
    if (!prefix_.empty()) {
        out.WriteU8(0);
        out.WriteBytes(prefix_.data(), prefix_.size());
    }
    const RECT& r = Rect();
    out.WriteI32(r.left);
    out.WriteI32(r.top);
    out.WriteI32(r.right);
    out.WriteI32(r.bottom);
    // Owner id and label type are written together or both as 0, so a label whose owner is gone
    // reads back without a link.
    CDrawObj* owner = IsLabel() ? GetOwnerObject() : nullptr;
    out.WriteI32(owner ? owner->GetId() : 0);
    out.WriteI32(owner ? labelType_ : 0);
    return out;
}

PHInStream& CDrawText::Read16(PHInStream& in, int32_t& remaining) {
    LOGFONTA lf{};
    int16_t f[5] = {};
    for (int16_t& v : f) in.ReadI16(v);
    // The signed 16-bit values keep their sign, which matters for lfHeight: a negative height asks
    // for a character height rather than a cell height.
    lf.lfHeight = f[0], lf.lfWidth = f[1], lf.lfEscapement = f[2], lf.lfOrientation = f[3], lf.lfWeight = f[4];
    ReadLogFontBytes(in, lf);
    uint32_t color = 0;
    int16_t rc[4] = {};
    uint16_t n = 0;
    in.ReadU32(color);
    for (int16_t& v : rc) in.ReadI16(v);
    if (!in.ReadU16(n)) return in;
    // The length must lie inside the record.
    if (int32_t(n) > remaining - kFixedBody16) {
        in.SetFailBad();
        return in;
    }
    std::string text(n, '\0');
    if (n && !in.ReadBytes(text.data(), n)) return in;
    // Cuts the text at its first zero byte, as this form has no prefix.
    text.resize(std::strlen(text.c_str()));
    SetFontHolder(new CFontHolder(lf));
    SetRect(RECT{rc[0], rc[1], rc[2], rc[3]});
    SetTextColor(color);
    // The record holds no background colour or transparency, so fixed values are used. They go
    // into the new font holder and must follow SetFontHolder.
    SetBackColor(0x00FFFFFF);
    SetTransparent(true);
    text_ = text;
    remaining -= GetStreamSize16();
    return in;
}

PHOutStream& CDrawText::Write16(PHOutStream& out) {
    LOGFONTA lf{};
    if (font_) font_->GetLogFont(lf);
    lf.lfFaceName[31] = 0;
    out.WriteI16(int16_t(lf.lfHeight));
    out.WriteI16(int16_t(lf.lfWidth));
    out.WriteI16(int16_t(lf.lfEscapement));
    out.WriteI16(int16_t(lf.lfOrientation));
    out.WriteI16(int16_t(lf.lfWeight));
    const BYTE b[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                       lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
    out.WriteBytes(b, 8);
    out.WriteBytes(lf.lfFaceName, 32);
    out.WriteU32(GetTextColor());
    const RECT& r = Rect();
    out.WriteI16(int16_t(r.left));
    out.WriteI16(int16_t(r.top));
    out.WriteI16(int16_t(r.right));
    out.WriteI16(int16_t(r.bottom));
    // The same limit as in GetStreamSize16, so size and bytes agree. Prefix, id and owner link do
    // not travel in this form.
    size_t n = std::min<size_t>(text_.size(), 0xFFFF);
    out.WriteU16(uint16_t(n));
    out.WriteBytes(text_.data(), n);
    return out;
}
