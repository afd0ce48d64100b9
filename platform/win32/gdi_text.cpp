// Fonts from LOGFONT through a fixed substitution table (so metrics depend
// only on fonts-dejavu-core and fonts-liberation2), text output, measuring
// and DrawText. Glyphs are rendered by Qt into a coverage mask and blended
// into the surface by us, upright whatever the surface's row order.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QVarLengthArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win32/gdi_blit_parts.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winnls.h"

namespace orvo::gdi {
namespace {

struct FontInfo {
    QFont font;
    QFont plain;  // the same, not shaping: for text that needs none
    TEXTMETRICW tm{};
    uint64_t id = 0;  // one per description and size: text kept under it is that font's
};

// By what the font describes, not by handle: programs make the same font
// again and again (a handle per paint), and resolving one costs more than
// drawing a line of text with it.
struct FontKey {
    LOGFONTW lf{};  // what follows the face name's end is cleared: not part of it
    int size = 0;
};
static_assert(sizeof(LOGFONTW) == 5 * sizeof(LONG) + 8 + LF_FACESIZE * sizeof(WCHAR), "LOGFONTW compared bytewise");

struct FontKeyLess {
    bool operator()(const FontKey& a, const FontKey& b) const {
        if (a.size != b.size) return a.size < b.size;
        return std::memcmp(&a.lf, &b.lf, sizeof a.lf) < 0;
    }
};

std::map<FontKey, FontInfo, FontKeyLess>& FontCache() {
    static std::map<FontKey, FontInfo, FontKeyLess> cache;
    return cache;
}

FontKey KeyOf(const LOGFONTW& lf, int size) {
    FontKey k{lf, size};
    bool ended = false;
    for (WCHAR& c : k.lf.lfFaceName) {
        ended = ended || c == 0;
        if (ended) c = 0;
    }
    return k;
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
    info.plain = WithoutShaping(info.font);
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

const QFont& FontOf(const FontInfo& fi, const QString& s) { return DrawsWithoutShaping(s) ? fi.plain : fi.font; }

int AdvancePx(const FontInfo& fi, const QString& s) {
    thread_local Recent<TextKey, int, 64> widths;
    TextKey key{fi.id, s};
    const size_t hash = HashOf(key);
    if (const int* w = widths.find(hash, key)) return *w;
    // Held to what an int holds (a huge font's long line).
    const long advance = std::lround(std::min(QFontMetricsF(FontOf(fi, s)).horizontalAdvance(s), double(INT_MAX)));
    return widths.put(hash, std::move(key), int(std::max(advance, 0L)));
}

// Lines, not pages: larger blocks of text are neither kept nor rendered on the kept image.
constexpr size_t kLinePixels = size_t(1) << 15;

// Renders s in white on transparent with its baseline origin at (ox, oy) into
// the top-left w x h of an image and hands that image to use. A line goes on an
// image kept per thread with its painter open (an image and a painter made for
// every new line cost more than drawing it; what lies beyond w x h is left
// over), a larger block on an image of its own.
template <class Use>
void RenderLine(const FontInfo& fi, const QString& s, int w, int h, int ox, int oy, Use&& use) {
    if (size_t(w) * size_t(h) > kLinePixels) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setFont(FontOf(fi, s));
            p.setPen(Qt::white);
            p.drawText(QPointF(ox, oy), s);
        }
        use(image);
        return;
    }
    struct Scratch {
        QImage image;
        QPainter painter;
        uint64_t font = 0;   // the FontInfo whose font the painter holds
        bool plain = false;  // and which of its two
    };
    // Never freed: a painter must not end after the application has gone.
    thread_local Scratch* sc = new Scratch;
    if (sc->image.width() < w || sc->image.height() < h) {
        if (sc->painter.isActive()) sc->painter.end();
        sc->image = QImage(std::max(w, sc->image.width()), std::max(h, sc->image.height()),
                           QImage::Format_ARGB32_Premultiplied);
        sc->painter.begin(&sc->image);
        sc->painter.setPen(Qt::white);
        sc->font = 0;
    }
    QPainter& p = sc->painter;
    const bool plain = DrawsWithoutShaping(s);
    if (sc->font != fi.id || sc->plain != plain) {
        p.setFont(plain ? fi.plain : fi.font);
        sc->font = fi.id;
        sc->plain = plain;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, w, h), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawText(QPointF(ox, oy), s);
    use(sc->image);
}

// The coverage (0-255) of a line rendered into a w x h mask with its baseline
// origin at (ox, oy), row by row, with each row's run of non-zero coverage so
// that the clear part around the glyphs is never visited.
struct Mask {
    std::vector<uint8_t> alpha;
    std::vector<std::pair<int, int>> spans;  // per row: [first, end) columns; first == end for a clear row
};

const Mask& Coverage(const FontInfo& fi, const QString& s, int w, int h, int ox, int oy) {
    thread_local Recent<TextKey, Mask, 48> masks;
    TextKey key{fi.id, s, w, h, ox, oy};
    const size_t hash = HashOf(key);
    if (const Mask* m = masks.find(hash, key)) return *m;
    Mask mask;
    mask.alpha.resize(size_t(w) * size_t(h));
    mask.spans.resize(size_t(h));
    RenderLine(fi, s, w, h, ox, oy, [&](const QImage& image) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uint8_t* out = mask.alpha.data() + size_t(y) * size_t(w);
            int first = w, end = 0;
            for (int x = 0; x < w; ++x) {
                out[x] = uint8_t(qAlpha(row[x]));
                if (out[x]) first = std::min(first, x), end = x + 1;
            }
            mask.spans[size_t(y)] = first < end ? std::pair(first, end) : std::pair(0, 0);
        }
    });
    if (mask.alpha.size() > kLinePixels) {
        thread_local Mask once;
        once = std::move(mask);
        return once;
    }
    return masks.put(hash, std::move(key), std::move(mask));
}

// Text colour t over b at coverage a (0-255), rounded.
inline BYTE Blend(int t, int b, int a) { return BYTE((t * a + b * (255 - a) + 127) / 255); }

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at a time, the same sums as the four-pixel loop below; returns how many it did.
ORVO_AVX2 int BlendRow32Avx2(uint32_t* out, const uint8_t* cov, int n, int tr, int tg, int tb, uint32_t top8) {
    const __m256i c255 = _mm256_set1_epi16(255), c127 = _mm256_set1_epi16(127), c1 = _mm256_set1_epi16(1),
                  rgb = _mm256_set1_epi32(0x00FFFFFF), top = _mm256_set1_epi32(int(top8)),
                  zero = _mm256_setzero_si256();
    const __m256i colour =
        _mm256_setr_epi16(int16_t(tb), int16_t(tg), int16_t(tr), 0, int16_t(tb), int16_t(tg), int16_t(tr), 0,
                          int16_t(tb), int16_t(tg), int16_t(tr), 0, int16_t(tb), int16_t(tg), int16_t(tr), 0);
    // Each pixel's coverage in its four bytes: pixels 0-3, then 4-7.
    const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i spread1 = _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    auto mix = [&](__m256i a, __m256i b) ORVO_AVX2 {
        const __m256i x = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(colour, a), _mm256_mullo_epi16(b, _mm256_sub_epi16(c255, a))), c127);
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, c1), _mm256_srli_epi16(x, 8)), 8);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, cov + i, 8);
        if (eight == 0) continue;
        const __m128i c = _mm_cvtsi64_si128(int64_t(eight));
        const __m128i a0 = _mm_shuffle_epi8(c, spread0), a1 = _mm_shuffle_epi8(c, spread1);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const __m256i lo = mix(_mm256_cvtepu8_epi16(a0), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)));
        const __m256i hi = mix(_mm256_cvtepu8_epi16(a1), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1)));
        // packus works within each half: pixels 0 1 4 5 | 2 3 6 7, put back in order.
        __m256i v = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
        v = _mm256_or_si256(_mm256_and_si256(v, rgb), top);
        const __m256i clear = _mm256_cmpeq_epi32(_mm256_set_m128i(a1, a0), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_blendv_epi8(v, d, clear));
    }
    return i;
}
#endif

// n pixels of a 0xRRGGBB row under coverage cov in colour tc: a covered pixel
// takes the blend with its top byte set to top8, a clear one is left as it was.
// Full coverage blends to the colour itself, so it needs no case of its own.
void BlendRow32(uint32_t* out, const uint8_t* cov, int n, COLORREF tc, uint32_t top8) {
    const int tr = GetRValue(tc), tg = GetGValue(tc), tb = GetBValue(tc);
    int i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (n >= 8 && blit::HaveAvx2()) i = BlendRow32Avx2(out, cov, n, tr, tg, tb, top8);
#endif
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes; x / 255 as (x + 1 + (x >> 8)) >> 8, exact for x <= 255 * 255 + 127.
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127),
                  c1 = _mm_set1_epi16(1), rgb = _mm_set1_epi32(0x00FFFFFF), top = _mm_set1_epi32(int(top8));
    const __m128i colour =
        _mm_setr_epi16(int16_t(tb), int16_t(tg), int16_t(tr), 0, int16_t(tb), int16_t(tg), int16_t(tr), 0);
    auto mix = [&](__m128i a, __m128i b) {
        const __m128i x =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(colour, a), _mm_mullo_epi16(b, _mm_sub_epi16(c255, a))), c127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, c1), _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        uint32_t four;
        std::memcpy(&four, cov + i, 4);
        if (four == 0) continue;
        __m128i a = _mm_cvtsi32_si128(int(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);  // each pixel's coverage in its four bytes
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        __m128i v = _mm_packus_epi16(mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(d, zero)),
                                     mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(d, zero)));
        v = _mm_or_si128(_mm_and_si128(v, rgb), top);
        const __m128i clear = _mm_cmpeq_epi32(a, zero);
        v = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    for (; i < n; ++i) {
        const int a = cov[i];
        if (a == 0) continue;
        uint32_t v;
        std::memcpy(&v, out + i, 4);
        v = (uint32_t(Blend(tr, int(v >> 16 & 0xFF), a)) << 16) | (uint32_t(Blend(tg, int(v >> 8 & 0xFF), a)) << 8) |
            uint32_t(Blend(tb, int(v & 0xFF), a)) | top8;
        std::memcpy(out + i, &v, 4);
    }
}

// Device coordinates as far as a text's box is taken: a metafile's records may
// place text anywhere, and no surface reaches this far.
constexpr int64_t kFar = int64_t(1) << 30;

// The rectangle from (left, top) to before (right, bottom), held within kFar.
QRect NearRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    auto near = [](int64_t v) { return int(std::clamp(v, -kFar, kFar)); };
    return QRect(QPoint(near(left), near(top)), QPoint(near(right) - 1, near(bottom) - 1));
}

// Draws one line, w = AdvancePx(fi, s) wide, with its cell's top-left at device (x, top).
void DrawLine(DC& dc, Canvas& cv, const FontInfo& fi, const QString& s, int64_t w, int64_t x, int64_t top,
              bool opaque) {
    const int64_t h = fi.tm.tmHeight;
    Surface& sf = cv.surface();
    if (opaque && w > 0) {
        cv.setRop2(R2_COPYPEN);
        cv.fill(QRegion(NearRect(x, top, x + w, top + h)), cv.penPaint(dc.s.bkColor));
    }
    if (s.isEmpty()) return;
    const int64_t pad = h / 2 + 2;  // italic overhang and glyph side bearings
    const QRect vis = NearRect(x - pad, top, x + w + pad, top + h) & cv.clipBounds();
    if (vis.isEmpty()) return;
    // Only the visible part of the line is rendered, from where its origin falls.
    const int64_t ox = x - vis.left(), oy = top + fi.tm.tmAscent - vis.top();
    if (ox < -kFar || ox > kFar || oy < -kFar || oy > kFar) return;
    const Mask& mask = Coverage(fi, s, vis.width(), vis.height(), int(ox), int(oy));
    const size_t maskStride = size_t(vis.width());
    COLORREF tc = dc.s.textColor;
    uint32_t solid = sf.fromColor(tc);
    bool blend = sf.bpp > 8;
    // 0xRRGGBB surfaces are read and written in place, with the same sums.
    const bool rgb32 = sf.bpp == 32 && sf.masks[0] == 0xFF0000 && sf.masks[1] == 0x00FF00 && sf.masks[2] == 0x0000FF;
    const uint32_t top8 = sf.forceAlpha ? 0xFF000000u : 0u;
    // The clip's rectangles do not overlap: each pixel of the line is written once.
    for (const QRect& clipRect : cv.clipRects()) {
        const QRect rc = clipRect & vis;
        if (rc.isEmpty()) continue;
        for (int yy = rc.top(); yy <= rc.bottom(); ++yy) {
            const int my = yy - vis.top();
            const auto [first, end] = mask.spans[size_t(my)];
            const int x0 = std::max(rc.left(), vis.left() + first);
            const int x1 = std::min(rc.right() + 1, vis.left() + end);
            if (x0 >= x1) continue;
            const uint8_t* row = mask.alpha.data() + size_t(my) * maskStride;
            if (rgb32) {
                auto* out = reinterpret_cast<uint32_t*>(sf.base + ptrdiff_t(yy) * sf.rowStep);
                BlendRow32(out + x0, row + (x0 - vis.left()), x1 - x0, tc, top8);
                continue;
            }
            for (int xx = x0; xx < x1; ++xx) {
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
    const int w = AdvancePx(fi, s);
    int64_t left = dp.x;
    if ((align & TA_CENTER) == TA_CENTER) left -= w / 2;
    else if (align & TA_RIGHT) left -= w;
    int64_t top = dp.y;
    if ((align & TA_BASELINE) == TA_BASELINE) top -= fi.tm.tmAscent;
    else if (align & TA_BOTTOM) top -= fi.tm.tmHeight;
    if (align & TA_UPDATECP) d->s.pos.x = ref.x + LONG(std::lround(w / DeviceScaleX(*d)));
    Canvas cv(*d);
    if (cv.ok()) DrawLine(*d, cv, fi, s, w, left, top, d->s.bkMode == OPAQUE);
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
    if (!(fmt & DT_NOPREFIX) && s.contains('&')) {
        QString out;
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] == '&' && i + 1 < s.size()) ++i;
            else if (s[i] == '&') continue;
            out.append(s[i]);
        }
        s = out;
    }
    if ((fmt & DT_EXPANDTABS) && s.contains('\t')) s.replace('\t', QString(8, ' '));
    POINT a = ToDevice(*d, rc->left, rc->top), b = ToDevice(*d, rc->right, rc->bottom);
    int left = std::min(a.x, b.x), right = std::max(a.x, b.x), top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    int width = right - left;
    QVarLengthArray<QString, 4> lines;  // most calls draw one line: no list on the heap for it
    const bool oneLine = !s.contains('\n') && !s.contains('\r');
    if (oneLine && (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE) || AdvancePx(fi, s) <= width)) {
        lines.append(s);  // what both ways below make of a line without breaks
    } else if (fmt & DT_SINGLELINE) {
        QString one = s;
        one.remove('\r');
        one.replace('\n', ' ');
        lines.append(one);
    } else {
        QString t = s;
        t.replace("\r\n", "\n");
        t.replace('\r', '\n');
        for (const QString& para : t.split('\n')) {
            if (!(fmt & DT_WORDBREAK) || AdvancePx(fi, para) <= width) {
                lines.append(para);
                continue;
            }
            // Break at spaces; a word wider than the box keeps its own line.
            QString cur;
            for (const QString& word : para.split(' ')) {
                QString tryLine = cur.isEmpty() ? word : cur + ' ' + word;
                if (!cur.isEmpty() && AdvancePx(fi, tryLine) > width) {
                    lines.append(cur);
                    cur = word;
                } else {
                    cur = tryLine;
                }
            }
            lines.append(cur);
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
    const int64_t total = int64_t(lineH) * lines.size();
    int maxW = 0;
    QVarLengthArray<int, 8> widths;
    for (const QString& l : lines) {
        widths.append(AdvancePx(fi, l));
        maxW = std::max(maxW, widths.back());
    }
    double sx = DeviceScaleX(*d), sy = DeviceScaleY(*d);
    if (fmt & DT_CALCRECT) {
        rc->right = rc->left + LONG(std::lround(maxW / sx));
        rc->bottom = rc->top + LONG(std::lround(total / sy));
        return int(std::lround(total / sy));
    }
    if (d->rec) return int(std::lround(total / sy));
    int64_t y = top;
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) y = top + (int64_t(bottom) - top - lineH) / 2;
        else if (fmt & DT_BOTTOM) y = int64_t(bottom) - lineH;
    }
    // With a vertical placement the result is the offset to the text's bottom.
    const int result = int(std::lround((y - top + total) / sy));
    // Empty lines draw nothing, not even an opaque background.
    bool anyText = false;
    for (const QString& l : lines) anyText = anyText || !l.isEmpty();
    if (!anyText) return result;
    const QRect box(left, top, width, bottom - top);
    {
        Canvas clipped(*d, (fmt & DT_NOCLIP) ? nullptr : &box);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& l = lines.at(i);
            const int w = widths[i];
            int64_t x = left;
            if (fmt & DT_CENTER) x = left + (int64_t(width) - w) / 2;
            else if (fmt & DT_RIGHT) x = int64_t(right) - w;
            if (clipped.ok()) DrawLine(*d, clipped, fi, l, w, x, y, d->s.bkMode == OPAQUE);
            y += lineH;
        }
    }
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
    // Printable ASCII reads the same in every ANSI page: no conversion for the usual face names.
    const bool ascii = std::all_of(lf->lfFaceName, lf->lfFaceName + n, [](char c) { return c >= 0x20 && c < 0x7F; });
    if (ascii) {
        for (size_t i = 0; i < n && i < size_t(LF_FACESIZE - 1); ++i) w.lfFaceName[i] = WCHAR(lf->lfFaceName[i]);
    } else {
        std::u16string face = ToUtf16(std::string(lf->lfFaceName, n));
        for (size_t i = 0; i < face.size() && i < size_t(LF_FACESIZE - 1); ++i) w.lfFaceName[i] = face[i];
    }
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

bool orvo::DrawsWithoutShaping(const QString& text) {
    char16_t before = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF && u != 0xAD))) return false;
        // The ligatures fonts form by default.
        if (before == u'f' && (u == u'f' || u == u'i' || u == u'l')) return false;
        before = u;
    }
    return true;
}

QFont orvo::WithoutShaping(QFont font) {
    // A kerning font's pairs come from another table without shaping: keep it shaped.
    if (font.kerning()) return font;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QFont orvo::FontForText(const QFont& font, const QString& text) {
    return DrawsWithoutShaping(text) ? WithoutShaping(font) : font;
}
