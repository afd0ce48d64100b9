// GDI's own objects behind the handle tables, the device context and the
// pixel surface the rasteriser writes. Internal to platform/win32.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <QImage>
#include <QRegion>

#include "platform/win32/handles.h"
#include "platform/win32/wingdi.h"

namespace orvo::gdi {

// The last N values made, each under its key and the key's hash: a hit gives
// what making the value again would; the least recently used goes first.
template <class Key, class Value, size_t N>
class Recent {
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

struct Bitmap {
    LONG width = 0, height = 0;
    WORD bpp = 1;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> colors;  // colour table (bpp <= 8)
    uint8_t* bits = nullptr;      // our memory, rows padded to 4 bytes
    bool pooled = false;          // bits from AllocPixels (else the C library's)
    size_t size = 0;
    LONG stride = 0;
    bool dib = false;      // DIB section (GetObject gives a DIBSECTION)
    bool topDown = false;  // DIB section made with a negative height
    BITMAPINFOHEADER header{};
    uint32_t token = 0;  // pointer token of bits for BITMAP.bmBits
    HDC selectedIn = 0;
    const uint64_t serial = NextSerial();  // BitmapSerial: never given to another bitmap
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

private:
    static uint64_t NextSerial();
};

struct Pen {
    DWORD style = PS_SOLID;  // full style with type, cap and join bits
    LONG width = 0;          // logical units; 0 = one device pixel
    COLORREF color = 0;
};

struct Brush {
    UINT style = BS_SOLID;
    COLORREF color = 0;
    LONG hatch = 0;
};

struct Font {
    LOGFONTW lf{};
};

struct Region {
    QRegion rgn;  // rectangles in the coordinates the caller gave (device units)
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
};

enum class DCKind { Memory, Image, Screen, EnhMeta };

struct Mapping {
    int mode = MM_TEXT;
    POINT wOrg{0, 0}, vOrg{0, 0};
    SIZE wExt{1, 1}, vExt{1, 1};
};

struct DCState {
    HBITMAP bitmap = 0;
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HPALETTE palette = 0;
    COLORREF bkColor = RGB(255, 255, 255), textColor = 0;
    COLORREF dcPenColor = 0, dcBrushColor = RGB(255, 255, 255);
    int bkMode = OPAQUE, rop2 = R2_COPYPEN, fillMode = ALTERNATE, stretchMode = BLACKONWHITE;
    POINT brushOrg{0, 0}, pos{0, 0};
    Mapping map;
    UINT textAlign = 0;
    bool hasClip = false;
    QRegion clip;  // device pixels
};

// Playing a metafile into a DC: the records' own mapping (inner) gives picture
// device units, which an affine maps onto the destination's logical units.
struct PlayFrame {
    Mapping inner;
    double sx = 1, sy = 1, dx = 0, dy = 0;
    std::vector<Mapping> savedInner;  // the picture's own SaveDC levels
};

class EmfRecorder;

struct DC {
    DCKind kind = DCKind::Memory;
    DCState s;
    std::vector<DCState> saved;
    QImage* image = nullptr;  // DCKind::Image target
    HWND window = 0;
    QRegion baseClip;  // device; empty = no limit
    std::function<void(const RECT&)> hook;
    std::function<void(const QRegion&, bool)> beforePixels;  // the device area that may be touched; read?
    std::unique_ptr<EmfRecorder> rec;
    std::vector<PlayFrame> play;
    ~DC();
};

HandleTable<Bitmap>& Bitmaps();
HandleTable<Pen>& Pens();
HandleTable<Brush>& Brushes();
HandleTable<Font>& Fonts();
HandleTable<Region>& Regions();
HandleTable<Palette>& Palettes();
HandleTable<DC>& DCs();

// Looks up a DC; sets ERROR_INVALID_HANDLE when the value is not a live DC.
DC* GetDCObj(HDC dc);
// Called before a DC is freed: GetDCObj's recent answers no longer hold.
void ForgetDCLookups();
HDC AddDC(std::unique_ptr<DC> dc);  // issues the handle and lists the DC
bool IsStockObject(HGDIOBJ object);
// Whether any DC (or a saved state of one) has the object selected. When it
// has not and recorderLive is given, that says whether any DC is recording.
bool IsSelectedAnywhere(HGDIOBJ object, bool* recorderLive = nullptr);
void ForEachDC(const std::function<void(DC&)>& fn);
void InitDCState(DCState& s);
HBITMAP DefaultBitmap();  // the 1×1 monochrome bitmap of a fresh memory DC

// ---- Mapping --------------------------------------------------------------
// Logical to device through every active mapping, in floating point.
void LogicalToDevice(const DC& dc, double& x, double& y);
void DeviceToLogical(const DC& dc, double& x, double& y);
POINT ToDevice(const DC& dc, LONG x, LONG y);  // rounded as GDI rounds
double DeviceScaleX(const DC& dc);             // |device units per logical unit|
double DeviceScaleY(const DC& dc);
void FixIsotropic(Mapping& m);
Mapping& ActiveMapping(DC& dc);  // the records' own mapping while a metafile plays
void SetMapModeDefaults(Mapping& m, int mode);
int ScreenDpiX();
int ScreenDpiY();
int ScreenWidth();
int ScreenHeight();

// ---- Pixel surface --------------------------------------------------------
// Device row y lives at base + y * rowStep (rowStep < 0 for bottom-up DIBs).
// Pixel values are device values: palette indices for bpp <= 8, 0xRRGGBB for
// 24/32 bits, packed fields for bit-field and 16-bit surfaces.
struct Surface {
    uint8_t* base = nullptr;
    ptrdiff_t rowStep = 0;
    int width = 0, height = 0, bpp = 0;
    DWORD masks[3] = {0, 0, 0};
    bool forceAlpha = false;  // QImage targets keep their pixels opaque
    const RGBQUAD* colors = nullptr;
    int ncolors = 0;

    bool valid() const { return base != nullptr && width > 0 && height > 0; }
    uint32_t get(int x, int y) const;
    void set(int x, int y, uint32_t v);
    uint32_t fromColor(COLORREF c) const;
    COLORREF toColor(uint32_t v) const;
    uint32_t mask() const;
};

bool SurfaceOfBitmap(Bitmap& bm, Surface& out);

// A caller's BITMAPINFO, checked: sizes bounded, colour table resolved
// (DIB_PAL_COLORS through the DC's palette).
struct DibFormat {
    LONG width = 0, height = 0;
    bool topDown = false;
    WORD bpp = 0;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> colors;
    LONG stride = 0;
    size_t size = 0;
};
bool ParseBitmapInfo(const BITMAPINFO* info, UINT usage, HDC dc, DibFormat& out);
// A surface over a caller's bits in that format (bpp 1..32 only).
bool SurfaceOfBits(const DibFormat& f, const void* bits, Surface& out);
// What a caller of SurfaceOfDC does with the pixels: draws (and may read
// under what it draws), only reads them, or only asks for the format.
enum class PixelUse { Draw, Read, Format };
bool SurfaceOfDC(DC& dc, Surface& out, PixelUse use = PixelUse::Draw);
uint32_t NearestIndex(const RGBQUAD* colors, int n, COLORREF c);
uint32_t Rop2(int rop, uint32_t pen, uint32_t dst);
uint32_t Rop3(uint8_t code, uint32_t pat, uint32_t src, uint32_t dst);

// What fills a pixel: a solid device value, or a hatch pattern (bits set =
// foreground) aligned to the brush origin, with an optional background.
struct Paint {
    bool none = true;
    uint32_t fg = 0, bg = 0;
    bool hatched = false, opaqueBg = false;
    uint8_t rows[8] = {0};
    POINT org{0, 0};
    bool at(int x, int y, uint32_t& v) const;
};

// One drawing call on one DC: the surface, the clip in device pixels and the
// raster op; reports the touched rectangle to the DC's hook when done.
class Canvas {
public:
    // within: a further clip of this call only, in device pixels.
    explicit Canvas(DC& dc, const QRect* within = nullptr);
    ~Canvas();
    bool ok() const { return ok_; }
    Surface& surface() { return sf_; }
    const QRect& clipBounds() const { return clipBox_; }
    // The clip's rectangles; they do not overlap.
    std::span<const QRect> clipRects() const;
    // The clip as a region, made on first use where it is one rectangle.
    const QRegion& clip() const;
    QRegion clipped(const QRegion& shape) const { return oneRect_ ? shape & clipBox_ : shape & clip(); }
    bool clipContains(const QPoint& p) const { return oneRect_ ? clipBox_.contains(p) : clip().contains(p); }
    void setRop2(int rop) { rop_ = rop; }
    Paint penPaint(COLORREF c) const;
    Paint brushPaint(HBRUSH brush) const;
    void plot(int x, int y, uint32_t v);
    // (x, y) known to lie in the clip; the caller touches what it set.
    void setInClip(int x, int y, uint32_t v);
    // When a copy onto 0xRRGGBB pixels: the 32 bits a device value is stored as, for
    // writing straight into the rows (what setInClip would store); else false.
    bool copies32(uint32_t v, uint32_t& stored) const;
    void fill(const QRegion& shape, const Paint& p);
    void touch(const QRect& r) { touched_ |= r; }

private:
    DC& dc_;
    Surface sf_;
    bool ok_ = false;
    int rop_ = R2_COPYPEN;
    // Most calls are clipped to one rectangle (a paint's update rectangle):
    // then the box alone is the clip, and no region is made for it.
    mutable QRegion clip_;
    mutable bool regionMade_ = false;
    QRect clipBox_;
    bool oneRect_ = false;
    QRect touched_;
};

// ---- Shapes in device pixels, limited to `limit` --------------------------
QRegion PolygonShape(const POINT* pts, const int* counts, int polys, int fillMode, const QRect& limit);
QRegion EllipseShape(double l, double t, double r, double b, const QRect& limit);
QRegion RoundRectShape(double l, double t, double r, double b, double cw, double ch, const QRect& limit);
QRegion RectShape(LONG l, LONG t, LONG r, LONG b);
QRegion OutlineOf(const QRegion& shape);  // 4-connected boundary pixels
// Thick segment with round ends (or flat when flatCaps), width in pixels.
QRegion WideSegment(double x0, double y0, double x1, double y1, double width, bool flatCaps, const QRect& limit);
// Steps [from, to) of a 1-pixel line from (x0,y0) to (x1,y1), the last pixel
// left out: one step a pixel along the longer axis, the other moving when the
// error says. Each pixel comes with its step; the steps before `from` are not
// walked. Here, not behind a function object: it runs once per pixel.
template <class Fn>
void LinePixelSteps(int x0, int y0, int x1, int y1, int from, int to, Fn&& fn) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool alongX = dx >= dy;
    const int major = alongX ? dx : dy, minor = alongX ? dy : dx;
    from = from < 0 ? 0 : from;
    to = to > major ? major : to;
    if (from >= to) return;
    const int stepMajor = alongX ? sx : sy, stepMinor = alongX ? sy : sx;
    int& onMajor = alongX ? x0 : y0;
    int& onMinor = alongX ? y0 : x0;
    // The minor steps taken before step `from`: ceil((2 minor from - major) / (2 major)), at least 0.
    const int64_t num = 2 * int64_t(minor) * from - major, den = 2 * int64_t(major);
    const int64_t m = num <= 0 ? 0 : (num + den - 1) / den;
    onMajor += stepMajor * from;
    onMinor += stepMinor * int(m);
    int err = int(2 * int64_t(minor) * (from + 1) - major - den * m);
    for (int i = from; i < to; ++i) {
        fn(x0, y0, i);
        if (err > 0) {
            onMinor += stepMinor;
            err -= 2 * major;
        }
        err += 2 * minor;
        onMajor += stepMajor;
    }
}

// ---- Pen strokes (gdi_draw.cpp) --------------------------------------------
// Strokes a polyline given in logical units with the DC's pen.
void StrokePolyline(DC& dc, Canvas& cv, const POINT* pts, int n, bool closed);
// Device pen width in pixels (1 for cosmetic pens).
int PenDeviceWidth(const DC& dc, const Pen& pen);
const Pen* CurrentPen(const DC& dc);

}  // namespace orvo::gdi
