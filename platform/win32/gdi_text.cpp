// Fonts from LOGFONT through a fixed substitution table (so metrics depend
// only on fonts-dejavu-core and fonts-liberation2), text output, measuring
// and DrawText. Glyphs are rendered by Qt into a coverage mask and blended
// into the surface by us, upright whatever the surface's row order.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winnls.h"

namespace orvo::gdi {
namespace {

struct FontInfo {
    QFont font;
    TEXTMETRICW tm{};
    uint64_t id = 0;  // one per description and size: text kept under it is that font's
};

// By what the font describes, not by handle: programs make the same font
// again and again (a handle per paint), and resolving one costs more than
// drawing a line of text with it.
using FontKey = std::pair<std::string, int>;

std::map<FontKey, FontInfo>& FontCache() {
    static std::map<FontKey, FontInfo> cache;
    return cache;
}

FontKey KeyOf(const LOGFONTW& lf, int size) {
    LOGFONTW n = lf;
    bool ended = false;
    for (WCHAR& c : n.lfFaceName) {
        ended = ended || c == 0;
        if (ended) c = 0;  // what follows the name is not part of it
    }
    return {std::string(reinterpret_cast<const char*>(&n), sizeof n), size};
}

QString FaceOf(const LOGFONTW& lf) {
    QString s;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) s.append(QChar(lf.lfFaceName[i]));
    return s;
}

// Windows faces to the installed ones with close metrics. Arial has a metric
// twin in Liberation Sans; Tahoma and the dialog faces are about as wide, while
// DejaVu Sans runs some 10 % wider and clips captions laid out for them.
QString SubstituteFamily(const LOGFONTW& lf) {
    static const std::map<QString, QString> table = {
        {"tahoma", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"system", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"segoe ui", "DejaVu Sans"},
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},
        {"fixedsys", "Liberation Mono"},
    };
    QString face = FaceOf(lf).trimmed().toLower();
    if (auto it = table.find(face); it != table.end()) return it->second;
    for (const QString& fam : {QString("DejaVu Sans"), QString("DejaVu Serif"), QString("DejaVu Sans Mono"),
                               QString("Liberation Sans"), QString("Liberation Serif"), QString("Liberation Mono")})
        if (face == fam.toLower()) return fam;
    if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return "Liberation Mono";
    if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return "Liberation Serif";
    return "DejaVu Sans";
}

QFont MakeQFont(const LOGFONTW& lf, int emPx) {
    QFont f(SubstituteFamily(lf));
    f.setPixelSize(std::max(1, emPx));
    int w = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp(int(lf.lfWeight), 1, 1000);
    f.setWeight(QFont::Weight(w));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    int strategy = QFont::NoFontMerging;
    strategy |= lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias;
    f.setStyleStrategy(QFont::StyleStrategy(strategy));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

}  // namespace

// Fonts need a QGuiApplication; a bare QCoreApplication made by a host
// leaves text calls failing rather than crashing.
bool FontsAvailable() {
    static const bool ok = EnsureGuiApplication();
    return ok;
}

// The font a DC uses, at its device height, with GDI-style metrics in pixels.
const FontInfo& DCFont(const DC& dc) {
    HFONT h = dc.s.font;
    Font* f = Fonts().get(h);
    static Font fallback;
    if (!f) f = &fallback;
    LONG lh = f->lf.lfHeight;
    int dev = lh == 0 ? 16 : int(std::lround(std::abs(lh) * DeviceScaleY(dc)));
    if (dev < 1) dev = 1;
    int key = lh < 0 ? -dev : dev;
    auto& cache = FontCache();
    FontKey fk = KeyOf(f->lf, key);
    auto it = cache.find(fk);
    if (it != cache.end()) return it->second;
    int em = dev;
    if (lh >= 0) {
        // A positive height is the cell (ascent + descent): find the em size.
        QFontMetricsF probe(MakeQFont(f->lf, 1000));
        double cell = probe.ascent() + probe.descent();
        em = cell > 0 ? int(std::lround(dev * 1000.0 / cell)) : dev;
        // Rounded ascent and descent must add up to the height asked for, as
        // GDI's do: try the neighbouring sizes when the estimate misses.
        auto cellAt = [&](int e) {
            QFontMetricsF m(MakeQFont(f->lf, e));
            return std::lround(m.ascent()) + std::lround(m.descent());
        };
        if (cellAt(em) != dev) {
            for (int e : {em - 1, em + 1, em - 2, em + 2})
                if (e > 0 && cellAt(e) == dev) {
                    em = e;
                    break;
                }
        }
    }
    static std::atomic<uint64_t> nextId{1};
    FontInfo info;
    info.id = nextId.fetch_add(1, std::memory_order_relaxed);
    info.font = MakeQFont(f->lf, em);
    QFontMetricsF fm(info.font);
    TEXTMETRICW& tm = info.tm;
    tm.tmAscent = LONG(std::lround(fm.ascent()));
    tm.tmDescent = LONG(std::lround(fm.descent()));
    // A cell height no size reaches exactly (tiny fonts) is met by the descent.
    if (lh > 0 && tm.tmAscent + tm.tmDescent != dev && dev > tm.tmAscent) tm.tmDescent = dev - tm.tmAscent;
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
    tm.tmExternalLeading = std::max<LONG>(0, LONG(std::lround(fm.leading())));
    tm.tmAveCharWidth = LONG(std::lround(fm.averageCharWidth()));
    tm.tmMaxCharWidth = LONG(std::lround(fm.maxWidth()));
    tm.tmWeight = f->lf.lfWeight <= 0 ? FW_NORMAL : f->lf.lfWeight;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = f->lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = f->lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
    // As GDI: the low bit set means variable pitch.
    tm.tmPitchAndFamily = BYTE((QFontInfo(info.font).fixedPitch() ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR |
                               TMPF_TRUETYPE | (f->lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = f->lf.lfCharSet;
    return cache.emplace(std::move(fk), std::move(info)).first->second;
}

namespace {

QString ToQString(LPCWSTR text, int n) {
    if (!text) return QString();
    if (n < 0) {
        n = 0;
        while (text[n]) ++n;
    }
    return QString::fromUtf16(text, n);
}

QString FromAnsi(LPCSTR text, int n) {
    if (!text) return QString();
    if (n < 0) n = int(std::strlen(text));
    std::u16string w = ToUtf16(std::string(text, size_t(n)));
    return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

// The last few dozen strings' widths and rendered coverage, per thread: a
// paint draws the same corner texts on every frame, some of them five times
// (outline), and shaping and rendering cost far more than the lookup. Keyed by
// the font's id and the string (and for coverage, the rendered rectangle), so
// a hit gives exactly what shaping or rendering would.
template <class Key, class Value, size_t N>
class RecentTexts {
public:
    Value* find(size_t hash, const Key& key) {
        for (Slot& s : slots_)
            if (s.used && s.hash == hash && s.key == key) {
                s.used = ++clock_;
                return &s.value;
            }
        return nullptr;
    }
    Value& put(size_t hash, Key key, Value value) {
        Slot* victim = &slots_[0];
        for (Slot& s : slots_)
            if (s.used < victim->used) victim = &s;  // an empty slot (0) first, else the least recent
        victim->hash = hash;
        victim->key = std::move(key);
        victim->value = std::move(value);
        victim->used = ++clock_;
        return victim->value;
    }

private:
    struct Slot {
        size_t hash = 0;
        Key key{};
        Value value{};
        uint64_t used = 0;  // 0: empty
    };
    std::array<Slot, N> slots_;
    uint64_t clock_ = 0;
};

struct TextKey {
    uint64_t font = 0;
    QString text;
    int w = 0, h = 0, ox = 0, oy = 0;  // coverage only: its size and where the text's origin falls in it
    bool operator==(const TextKey&) const = default;
};

size_t HashOf(const TextKey& k) {
    size_t h = qHash(k.text) ^ (size_t(k.font) * 0x9E3779B97F4A7C15ull);
    for (int v : {k.w, k.h, k.ox, k.oy}) h = (h ^ size_t(unsigned(v))) * 0x100000001B3ull;
    return h;
}

int AdvancePx(const FontInfo& fi, const QString& s) {
    thread_local RecentTexts<TextKey, int, 64> widths;
    TextKey key{fi.id, s};
    const size_t hash = HashOf(key);
    if (const int* w = widths.find(hash, key)) return *w;
    const int w = int(std::lround(QFontMetricsF(fi.font).horizontalAdvance(s)));
    return widths.put(hash, std::move(key), w);
}

// The coverage (0-255) of a line rendered into a w x h mask with its baseline
// origin at (ox, oy), row by row.
const std::vector<uint8_t>& Coverage(const FontInfo& fi, const QString& s, int w, int h, int ox, int oy) {
    thread_local RecentTexts<TextKey, std::vector<uint8_t>, 48> masks;
    TextKey key{fi.id, s, w, h, ox, oy};
    const size_t hash = HashOf(key);
    if (const std::vector<uint8_t>* m = masks.find(hash, key)) return *m;
    QImage mask(w, h, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setFont(fi.font);
        p.setPen(Qt::white);
        p.drawText(QPointF(ox, oy), s);
    }
    std::vector<uint8_t> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[size_t(y) * size_t(w) + size_t(x)] = uint8_t(qAlpha(row[x]));
    }
    // Lines, not pages: a large block of text is not kept.
    if (alpha.size() > (size_t(1) << 15)) {
        thread_local std::vector<uint8_t> once;
        once = std::move(alpha);
        return once;
    }
    return masks.put(hash, std::move(key), std::move(alpha));
}

// Text colour t over b at coverage a (0-255), rounded.
inline BYTE Blend(int t, int b, int a) { return BYTE((t * a + b * (255 - a) + 127) / 255); }

// Draws one line with its cell's top-left at device (x, top).
void DrawLine(DC& dc, Canvas& cv, const FontInfo& fi, const QString& s, int x, int top, bool opaque) {
    int w = AdvancePx(fi, s), h = fi.tm.tmHeight;
    Surface& sf = cv.surface();
    if (opaque && w > 0) {
        cv.setRop2(R2_COPYPEN);
        cv.fill(QRegion(x, top, w, h), cv.penPaint(dc.s.bkColor));
    }
    if (s.isEmpty()) return;
    int pad = h / 2 + 2;  // italic overhang and glyph side bearings
    QRect box(x - pad, top, w + 2 * pad, h);
    QRect vis = box & cv.clipBounds();
    if (vis.isEmpty()) return;
    // Only the visible part of the line is rendered.
    const std::vector<uint8_t>& mask =
        Coverage(fi, s, vis.width(), vis.height(), box.left() + pad - vis.left(), top + fi.tm.tmAscent - vis.top());
    const size_t maskStride = size_t(vis.width());
    COLORREF tc = dc.s.textColor;
    uint32_t solid = sf.fromColor(tc);
    bool blend = sf.bpp > 8;
    // 0xRRGGBB surfaces are read and written in place, with the same sums.
    const bool rgb32 = sf.bpp == 32 && sf.masks[0] == 0xFF0000 && sf.masks[1] == 0x00FF00 && sf.masks[2] == 0x0000FF;
    const uint32_t top8 = sf.forceAlpha ? 0xFF000000u : 0u;
    QRegion area = QRegion(vis) & cv.clip();
    for (const QRect& rc : area)
        for (int yy = rc.top(); yy <= rc.bottom(); ++yy) {
            const uint8_t* row = mask.data() + size_t(yy - vis.top()) * maskStride;
            if (rgb32) {
                auto* out = reinterpret_cast<uint32_t*>(sf.base + ptrdiff_t(yy) * sf.rowStep);
                const uint32_t full = (solid & 0xFFFFFF) | top8;
                for (int xx = rc.left(); xx <= rc.right(); ++xx) {
                    // Most of a line's box is clear: eight clear pixels are passed at once.
                    uint64_t eight = 1;
                    while (xx + 8 <= rc.right() + 1 && (std::memcpy(&eight, row + (xx - vis.left()), 8), eight == 0))
                        xx += 8;
                    if (xx > rc.right()) break;
                    const int a = row[xx - vis.left()];
                    if (a == 0) continue;
                    uint32_t v = full;
                    if (a != 255) {
                        std::memcpy(&v, out + xx, 4);
                        v = (uint32_t(Blend(GetRValue(tc), int(v >> 16 & 0xFF), a)) << 16) |
                            (uint32_t(Blend(GetGValue(tc), int(v >> 8 & 0xFF), a)) << 8) |
                            uint32_t(Blend(GetBValue(tc), int(v & 0xFF), a)) | top8;
                    }
                    std::memcpy(out + xx, &v, 4);
                }
                continue;
            }
            for (int xx = rc.left(); xx <= rc.right(); ++xx) {
                int a = row[xx - vis.left()];
                if (a == 0) continue;
                if (!blend || a == 255) {
                    if (a >= 128) sf.set(xx, yy, solid);
                    continue;
                }
                COLORREF d = sf.toColor(sf.get(xx, yy));
                sf.set(xx, yy,
                       sf.fromColor(RGB(Blend(GetRValue(tc), GetRValue(d), a), Blend(GetGValue(tc), GetGValue(d), a),
                                        Blend(GetBValue(tc), GetBValue(d), a))));
            }
        }
    cv.touch(vis);
}

BOOL TextOutQ(HDC hdc, int x, int y, const QString& s) {
    DC* d = GetDCObj(hdc);
    if (!d || !FontsAvailable()) return FALSE;
    if (d->rec) return TRUE;  // text is not recorded into metafiles
    const FontInfo& fi = DCFont(*d);
    UINT align = d->s.textAlign;
    POINT ref = (align & TA_UPDATECP) ? d->s.pos : POINT{x, y};
    POINT dp = ToDevice(*d, ref.x, ref.y);
    int w = AdvancePx(fi, s);
    int left = dp.x;
    if ((align & TA_CENTER) == TA_CENTER) left -= w / 2;
    else if (align & TA_RIGHT) left -= w;
    int top = dp.y;
    if ((align & TA_BASELINE) == TA_BASELINE) top -= fi.tm.tmAscent;
    else if (align & TA_BOTTOM) top -= fi.tm.tmHeight;
    if (align & TA_UPDATECP) d->s.pos.x = ref.x + LONG(std::lround(w / DeviceScaleX(*d)));
    Canvas cv(*d);
    if (cv.ok()) DrawLine(*d, cv, fi, s, left, top, d->s.bkMode == OPAQUE);
    return TRUE;
}

BOOL ExtentQ(HDC hdc, const QString& s, SIZE* size) {
    DC* d = GetDCObj(hdc);
    if (!d || !size || !FontsAvailable()) return FALSE;
    const FontInfo& fi = DCFont(*d);
    size->cx = LONG(std::lround(AdvancePx(fi, s) / DeviceScaleX(*d)));
    size->cy = LONG(std::lround(fi.tm.tmHeight / DeviceScaleY(*d)));
    return TRUE;
}

int DrawTextQ(HDC hdc, QString s, RECT* rc, UINT fmt) {
    DC* d = GetDCObj(hdc);
    if (!d || !rc || !FontsAvailable()) return 0;
    const FontInfo& fi = DCFont(*d);
    if (!(fmt & DT_NOPREFIX)) {
        QString out;
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] == '&' && i + 1 < s.size()) ++i;
            else if (s[i] == '&') continue;
            out.append(s[i]);
        }
        s = out;
    }
    if (fmt & DT_EXPANDTABS) s.replace('\t', QString(8, ' '));
    POINT a = ToDevice(*d, rc->left, rc->top), b = ToDevice(*d, rc->right, rc->bottom);
    int left = std::min(a.x, b.x), right = std::max(a.x, b.x), top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    int width = right - left;
    QStringList lines;
    if (fmt & DT_SINGLELINE) {
        QString one = s;
        one.remove('\r');
        one.replace('\n', ' ');
        lines << one;
    } else {
        QString t = s;
        t.replace("\r\n", "\n");
        t.replace('\r', '\n');
        for (const QString& para : t.split('\n')) {
            if (!(fmt & DT_WORDBREAK) || AdvancePx(fi, para) <= width) {
                lines << para;
                continue;
            }
            // Break at spaces; a word wider than the box keeps its own line.
            QString cur;
            for (const QString& word : para.split(' ')) {
                QString tryLine = cur.isEmpty() ? word : cur + ' ' + word;
                if (!cur.isEmpty() && AdvancePx(fi, tryLine) > width) {
                    lines << cur;
                    cur = word;
                } else {
                    cur = tryLine;
                }
            }
            lines << cur;
        }
    }
    if (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        // Lines wider than the box end (or, for paths, break in the middle) with "...".
        Qt::TextElideMode mode = (fmt & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        QFontMetricsF fm(fi.font);
        for (QString& l : lines)
            if (AdvancePx(fi, l) > width) l = fm.elidedText(l, mode, width);
    }
    int lineH = fi.tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? fi.tm.tmExternalLeading : 0);
    int total = lineH * int(lines.size());
    int maxW = 0;
    for (const QString& l : lines) maxW = std::max(maxW, AdvancePx(fi, l));
    double sx = DeviceScaleX(*d), sy = DeviceScaleY(*d);
    if (fmt & DT_CALCRECT) {
        rc->right = rc->left + LONG(std::lround(maxW / sx));
        rc->bottom = rc->top + LONG(std::lround(total / sy));
        return int(std::lround(total / sy));
    }
    if (d->rec) return int(std::lround(total / sy));
    int y = top;
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) y = top + (bottom - top - lineH) / 2;
        else if (fmt & DT_BOTTOM) y = bottom - lineH;
    }
    // With a vertical placement the result is the offset to the text's bottom.
    const int result = int(std::lround((y - top + total) / sy));
    Canvas cv(*d);
    if (!cv.ok()) return result;
    DCState keep = d->s;
    if (!(fmt & DT_NOCLIP)) {
        QRegion r(left, top, width, bottom - top);
        d->s.clip = d->s.hasClip ? (d->s.clip & r) : r;
        d->s.hasClip = true;
    }
    {
        Canvas clipped(*d);
        for (const QString& l : lines) {
            int w = AdvancePx(fi, l);
            int x = left;
            if (fmt & DT_CENTER) x = left + (width - w) / 2;
            else if (fmt & DT_RIGHT) x = right - w;
            if (clipped.ok()) DrawLine(*d, clipped, fi, l, x, y, d->s.bkMode == OPAQUE);
            y += lineH;
        }
    }
    d->s.clip = keep.clip;
    d->s.hasClip = keep.hasClip;
    return result;
}

}  // namespace
}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return 0;
    auto f = std::make_unique<Font>();
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return Fonts().add(std::move(f));
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) return 0;
    LOGFONTW w{};
    std::memcpy(&w, lf, offsetof(LOGFONTA, lfFaceName));
    size_t n = strnlen(lf->lfFaceName, LF_FACESIZE);
    std::u16string face = ToUtf16(std::string(lf->lfFaceName, n));
    for (size_t i = 0; i < face.size() && i < size_t(LF_FACESIZE - 1); ++i) w.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&w);
}

HFONT CreateFontA(int height, int width, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                  DWORD charset, DWORD outp, DWORD clipp, DWORD quality, DWORD pitch, LPCSTR face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = esc;
    lf.lfOrientation = orient;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strike);
    lf.lfCharSet = BYTE(charset);
    lf.lfOutPrecision = BYTE(outp);
    lf.lfClipPrecision = BYTE(clipp);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitch);
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    DC* d = GetDCObj(hdc);
    if (!d || !tm || !FontsAvailable()) return FALSE;
    *tm = DCFont(*d).tm;
    double sx = DeviceScaleX(*d), sy = DeviceScaleY(*d);
    if (sx != 1.0 || sy != 1.0) {
        for (LONG* v : {&tm->tmHeight, &tm->tmAscent, &tm->tmDescent, &tm->tmInternalLeading, &tm->tmExternalLeading})
            *v = LONG(std::lround(*v / sy));
        tm->tmAveCharWidth = LONG(std::lround(tm->tmAveCharWidth / sx));
        tm->tmMaxCharWidth = LONG(std::lround(tm->tmMaxCharWidth / sx));
    }
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    TEXTMETRICW w;
    if (!tm || !GetTextMetricsW(hdc, &w)) return FALSE;
    std::memcpy(tm, &w, offsetof(TEXTMETRICA, tmFirstChar));
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = w.tmItalic;
    tm->tmUnderlined = w.tmUnderlined;
    tm->tmStruckOut = w.tmStruckOut;
    tm->tmPitchAndFamily = w.tmPitchAndFamily;
    tm->tmCharSet = w.tmCharSet;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int size, LPSTR face) {
    DC* d = GetDCObj(hdc);
    if (!d || !FontsAvailable()) return 0;
    std::string name = DCFont(*d).font.family().toStdString();
    if (!face) return int(name.size()) + 1;
    if (size <= 0) return 0;
    std::strncpy(face, name.c_str(), size_t(size - 1));
    face[size - 1] = 0;
    return int(std::min<size_t>(name.size(), size_t(size - 1)));
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int n) {
    if (!text && n > 0) return FALSE;
    return TextOutQ(dc, x, y, ToQString(text, std::max(n, 0)));
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int n) {
    if (!text && n > 0) return FALSE;
    return TextOutQ(dc, x, y, FromAnsi(text, std::max(n, 0)));
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT n, const INT*) {
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    if (rc && (options & ETO_OPAQUE)) {
        HBRUSH b = CreateSolidBrush(d->s.bkColor);
        FillRect(hdc, rc, b);
        DeleteObject(b);
    }
    if (!text || n == 0) return TRUE;
    int saved = 0;
    if (rc && (options & ETO_CLIPPED)) {
        saved = SaveDC(hdc);
        IntersectClipRect(hdc, rc->left, rc->top, rc->right, rc->bottom);
    }
    BOOL ok = TextOutW(hdc, x, y, text, int(n));
    if (saved) RestoreDC(hdc, saved);
    return ok;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int n, SIZE* size) {
    if (!text && n > 0) return FALSE;
    return ExtentQ(dc, ToQString(text, std::max(n, 0)), size);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int n, SIZE* size) {
    if (!text && n > 0) return FALSE;
    return ExtentQ(dc, FromAnsi(text, std::max(n, 0)), size);
}

int DrawTextW(HDC dc, LPCWSTR text, int n, RECT* rc, UINT fmt) {
    if (!text) return 0;
    return DrawTextQ(dc, ToQString(text, n), rc, fmt);
}

int DrawTextA(HDC dc, LPCSTR text, int n, RECT* rc, UINT fmt) {
    if (!text) return 0;
    return DrawTextQ(dc, FromAnsi(text, n), rc, fmt);
}

QFont orvo::FontFromHandle(HFONT font) {
    HDC dc = CreateCompatibleDC(0);
    if (!dc) return QFont();
    QFont result;
    HGDIOBJ old = SelectObject(dc, font);
    if (old && font) {
        if (orvo::gdi::DC* d = orvo::gdi::GetDCObj(dc); d && orvo::gdi::FontsAvailable())
            result = orvo::gdi::DCFont(*d).font;
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    return result;
}
