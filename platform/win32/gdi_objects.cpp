// Handle tables, stock objects, pens and brushes, and the calls that work on
// any GDI object (GetObject, GetObjectType, DeleteObject).
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/winnls.h"

namespace orvo::gdi {

// Keeps GDI objects in one handle table per kind, makes pens, brushes and the stock objects, and
// answers the calls that accept any kind of object. Each table is built on first use, and
// HandleKindOf tells GetObject, GetObjectType and DeleteObject which one to ask. Stock objects
// live in the same tables but are also listed in a set, by which DeleteObject knows to leave them
// alone. GetDCObj puts a small cache per thread in front of the DC table, valid until
// ForgetDCLookups moves the shared epoch on.
HandleTable<Bitmap>& Bitmaps() {
    static HandleTable<Bitmap> t(HandleKind::Bitmap);
    return t;
}
HandleTable<Pen>& Pens() {
    static HandleTable<Pen> t(HandleKind::Pen);
    return t;
}
HandleTable<Brush>& Brushes() {
    static HandleTable<Brush> t(HandleKind::Brush);
    return t;
}
HandleTable<Font>& Fonts() {
    static HandleTable<Font> t(HandleKind::Font);
    return t;
}
HandleTable<Region>& Regions() {
    static HandleTable<Region> t(HandleKind::Region);
    return t;
}
HandleTable<Palette>& Palettes() {
    static HandleTable<Palette> t(HandleKind::Palette);
    return t;
}
HandleTable<DC>& DCs() {
    static HandleTable<DC> t(HandleKind::DC);
    return t;
}

namespace {

// The array is indexed by the stock object constants, with 0 where no object is assigned. The set
// holds the same handles plus the default bitmap, which has no index, so one lookup settles
// whether a handle is stock.
struct Stock {
    HGDIOBJ objects[20] = {};
    HBITMAP bitmap = 0;
    std::set<HGDIOBJ> all;
};

HGDIOBJ MakeBrush(UINT style, COLORREF c) {
    auto b = std::make_unique<Brush>();
    b->style = style;
    b->color = c;
    return Brushes().add(std::move(b));
}
HGDIOBJ MakePen(DWORD style, COLORREF c) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->color = c;
    return Pens().add(std::move(p));
}
HGDIOBJ MakeFont(const char16_t* face, LONG height, LONG weight, BYTE pitch) {
    auto f = std::make_unique<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = ANSI_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    // Stops one short of LF_FACESIZE, leaving the last unit for the terminating zero.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->lf.lfFaceName[i] = face[i];
    return Fonts().add(std::move(f));
}

// Built once by whichever thread asks first, the others waiting for it, and not freed afterwards.
// The initialiser must not reach GetStockObject or IsStockObject, even indirectly: entering a
// static's initialiser again from inside it is undefined.
Stock& StockObjects() {
    static Stock* stock = [] {
        auto* s = new Stock;
        s->objects[WHITE_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255));
        s->objects[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(192, 192, 192));
        s->objects[GRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(128, 128, 128));
        s->objects[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(64, 64, 64));
        s->objects[BLACK_BRUSH] = MakeBrush(BS_SOLID, 0);
        s->objects[NULL_BRUSH] = MakeBrush(BS_NULL, 0);
        s->objects[WHITE_PEN] = MakePen(PS_SOLID, RGB(255, 255, 255));
        s->objects[BLACK_PEN] = MakePen(PS_SOLID, 0);
        s->objects[NULL_PEN] = MakePen(PS_NULL, 0);
        s->objects[OEM_FIXED_FONT] = MakeFont(u"Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        s->objects[ANSI_FIXED_FONT] = MakeFont(u"Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        s->objects[ANSI_VAR_FONT] = MakeFont(u"MS Sans Serif", 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        s->objects[SYSTEM_FONT] = MakeFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        s->objects[DEVICE_DEFAULT_FONT] = MakeFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        s->objects[SYSTEM_FIXED_FONT] = MakeFont(u"Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        // A negative height asks for the character height, where the positive ones above ask for
        // the whole cell, internal leading included.
        s->objects[DEFAULT_GUI_FONT] = MakeFont(u"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        // DC_BRUSH / DC_PEN: markers whose colour comes from the DC.
        s->objects[DC_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255));
        s->objects[DC_PEN] = MakePen(PS_SOLID, 0);
        auto pal = std::make_unique<Palette>();
        static const BYTE sys[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                        {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                        {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (auto& e : sys) pal->entries.push_back({e[0], e[1], e[2], 0});
        s->objects[DEFAULT_PALETTE] = Palettes().add(std::move(pal));
        auto bm = std::make_unique<Bitmap>();
        // One pixel of one bit still takes a full scan line of four bytes, so stride and size are
        // both 4. The zeroed memory selects colour 0, black.
        bm->width = bm->height = 1;
        bm->bpp = 1;
        bm->stride = 4;
        bm->size = 4;
        bm->bits = static_cast<uint8_t*>(calloc(1, 4));
        bm->colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        s->bitmap = Bitmaps().add(std::move(bm));
        for (auto h : s->objects)
            if (h) s->all.insert(h);
        s->all.insert(s->bitmap);
        return s;
    }();
    return *stock;
}

}  // namespace

// A null handle is answered before the stock objects are built.
bool IsStockObject(HGDIOBJ object) { return object && StockObjects().all.count(object) != 0; }
HBITMAP DefaultBitmap() { return StockObjects().bitmap; }

namespace {
// Moves on whenever a DC goes, so that every thread asks the table again.
std::atomic<uint64_t> gDCEpoch{0};
}  // namespace

// GetDCObj accepts a cached entry only when its epoch equals this counter, so one increment makes
// the entries of all threads stale without touching them.
void ForgetDCLookups() { gDCEpoch.fetch_add(1, std::memory_order_acq_rel); }

// Looks in the thread's two cached entries, then in the table. The table keeps ownership, so the
// pointer is good only while the DC exists. A failed lookup sets the error and is not cached.
DC* GetDCObj(HDC dc) {
    // A paint makes hundreds of calls on one or two DCs: those found last are
    // answered again without the table's lock while no DC has gone since.
    struct Found {
        HDC h = 0;
        DC* d = nullptr;
        uint64_t epoch = 0;
    };
    thread_local Found last[2];
    // Read before the table is asked: if a DC goes in between, the new entry carries the older
    // epoch and the next call misses it.
    const uint64_t epoch = gDCEpoch.load(std::memory_order_acquire);
    if (dc) {
        if (last[0].h == dc && last[0].epoch == epoch) return last[0].d;
        if (last[1].h == dc && last[1].epoch == epoch) {
            // The latest DC moves to the front, so two DCs used in turn both stay cached. With {A,
            // B} held, asking for B gives {B, A}, and then a new C gives {C, B}.
            std::swap(last[0], last[1]);
            return last[0].d;
        }
    }
    DC* d = DCs().get(dc);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    last[1] = last[0];
    last[0] = Found{dc, d, epoch};
    return d;
}

void InitDCState(DCState& s) {
    // The reset comes first because it would wipe the handles set below.
    s = DCState{};
    s.pen = GetStockObject(BLACK_PEN);
    s.brush = GetStockObject(WHITE_BRUSH);
    s.font = GetStockObject(SYSTEM_FONT);
    s.palette = GetStockObject(DEFAULT_PALETTE);
}

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

HGDIOBJ GetStockObject(int index) {
    // The bound is the length of the objects array; an index inside it with nothing assigned also
    // gives 0.
    if (index < 0 || index >= 20) return 0;
    return StockObjects().objects[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp{UINT(style), {width, 0}, color};
    return CreatePenIndirect(&lp);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) return 0;
    // Bits outside the line style are dropped before the check, so they cannot make a valid style
    // fail.
    UINT style = lp->lopnStyle & PS_STYLE_MASK;
    if (style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto p = std::make_unique<Pen>();
    // A negative width counts as 0. The width is settled before the style, which depends on it:
    // PS_DASH at width 3 turns into PS_SOLID and at width 1 stays dashed.
    p->width = lp->lopnWidth.x < 0 ? 0 : lp->lopnWidth.x;
    // A cosmetic pen wider than one unit draws solid, as GDI does.
    p->style = (p->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) ? PS_SOLID : style;
    p->color = lp->lopnColor;
    return Pens().add(std::move(p));
}

// Stores the whole style word, with the pen type, cap and join bits, where CreatePenIndirect
// stores the line style alone. Code comparing a pen's style must therefore mask it with
// PS_STYLE_MASK. The custom dash arguments are not used.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
    if (!brush) return 0;
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->width = LONG(width);
    p->color = brush->lbColor;
    // A null brush gives a pen that draws nothing; only the line style bits are replaced and the
    // others stay.
    if (brush->lbStyle == BS_NULL) p->style = (style & ~PS_STYLE_MASK) | PS_NULL;
    return Pens().add(std::move(p));
}

HBRUSH CreateSolidBrush(COLORREF color) { return MakeBrush(BS_SOLID, color); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto b = std::make_unique<Brush>();
    b->style = BS_HATCHED;
    b->color = color;
    b->hatch = hatch;
    return Brushes().add(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return 0;
    // Goes through CreateHatchBrush for its range check on the hatch index.
    if (lb->lbStyle == BS_HATCHED) return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    if (lb->lbStyle == BS_NULL) return MakeBrush(BS_NULL, lb->lbColor);
    if (lb->lbStyle == BS_SOLID) return MakeBrush(BS_SOLID, lb->lbColor);
    SetLastError(ERROR_NOT_SUPPORTED);  // pattern brushes: not used here
    return 0;
}

// The kind read from a handle does not prove that the object still exists, so the table is asked
// as well and a deleted object gives 0. DeleteObject relies on this as its validity check.
DWORD GetObjectType(HGDIOBJ h) {
    switch (HandleKindOf(h)) {
    case HandleKind::Pen: return Pens().get(h) ? OBJ_PEN : 0;
    case HandleKind::Brush: return Brushes().get(h) ? OBJ_BRUSH : 0;
    case HandleKind::Font: return Fonts().get(h) ? OBJ_FONT : 0;
    case HandleKind::Bitmap: return Bitmaps().get(h) ? OBJ_BITMAP : 0;
    case HandleKind::Region: return Regions().get(h) ? OBJ_REGION : 0;
    case HandleKind::Palette: return Palettes().get(h) ? OBJ_PAL : 0;
    case HandleKind::EnhMetaFile: return orvo::gdi::IsEnhMetaFile(h) ? OBJ_ENHMETAFILE : 0;
    case HandleKind::MetaFile: return orvo::gdi::IsMetaFile(h) ? OBJ_METAFILE : 0;
    case HandleKind::DC: {
        DC* d = DCs().get(h);
        if (!d) return 0;
        if (d->kind == DCKind::Memory) return OBJ_MEMDC;
        if (d->kind == DCKind::EnhMeta) return OBJ_ENHMETADC;
        return OBJ_DC;
    }
    default: return 0;
    }
}

namespace {

// A null buffer asks for the size needed. Otherwise as much is copied as fits, and that count is
// returned: a 16-byte struct with size 8 yields its first 8 bytes, and a size of 0 yields 0.
template <class T>
int CopyOut(const T& v, int size, void* buffer) {
    if (!buffer) return int(sizeof(T));
    int n = size < int(sizeof(T)) ? size : int(sizeof(T));
    if (n <= 0) return 0;
    std::memcpy(buffer, &v, size_t(n));
    return n;
}

int GetBitmapObject(const Bitmap& bm, int size, void* buffer) {
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = bm.width;
    b.bmHeight = bm.height;
    // Rows of a plain bitmap are rounded up to 16 bits: 17 pixels at 1 bit give (17 + 15) / 16 * 2
    // = 4 bytes. A DIB section reports its own stride.
    b.bmWidthBytes = bm.dib ? bm.stride : ((bm.width * bm.bpp + 15) / 16) * 2;
    b.bmPlanes = 1;
    b.bmBitsPixel = bm.bpp;
    b.bmBits.token = bm.dib ? bm.token : 0;
    // A DIB section fills the larger DIBSECTION when the buffer has room for it; with a smaller
    // size the caller gets the BITMAP part alone, through CopyOut.
    if (bm.dib && (size >= int(sizeof(DIBSECTION)) || !buffer)) {
        if (!buffer) return int(sizeof(DIBSECTION));
        DIBSECTION ds{};
        ds.dsBm = b;
        ds.dsBmih = bm.header;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        // The sign carries the row order: a top-down bitmap 100 rows high reports -100.
        ds.dsBmih.biHeight = bm.topDown ? -bm.height : bm.height;
        if (ds.dsBmih.biSizeImage == 0) ds.dsBmih.biSizeImage = DWORD(bm.size);
        std::memcpy(ds.dsBitfields, bm.masks, sizeof ds.dsBitfields);
        std::memcpy(buffer, &ds, sizeof ds);
        return int(sizeof ds);
    }
    if (!buffer) return int(sizeof(BITMAP));
    return CopyOut(b, size, buffer);
}

}  // namespace

// A handle whose object is gone, or whose kind has no struct here, such as a region, leaves the
// switch and ends in the shared error return.
int GetObjectA(HGDIOBJ h, int size, void* buffer) {
    if (buffer && size < 0) return 0;
    switch (HandleKindOf(h)) {
    case HandleKind::Bitmap:
        if (auto* bm = Bitmaps().get(h)) return GetBitmapObject(*bm, size, buffer);
        break;
    case HandleKind::Pen:
        if (auto* p = Pens().get(h)) {
            LOGPEN lp{p->style, {p->width, 0}, p->color};
            return CopyOut(lp, size, buffer);
        }
        break;
    case HandleKind::Brush:
        if (auto* b = Brushes().get(h)) {
            LOGBRUSH lb{b->style, b->color, ULONG_PTR(b->hatch)};
            return CopyOut(lb, size, buffer);
        }
        break;
    case HandleKind::Font:
        if (auto* f = Fonts().get(h)) {
            LOGFONTA a{};
            // The ANSI and wide structs have the same layout up to the face name, so the fields
            // before it are copied as one block and the name alone is converted.
            std::memcpy(&a, &f->lf, offsetof(LOGFONTA, lfFaceName));
            std::u16string face;
            for (int i = 0; i < LF_FACESIZE && f->lf.lfFaceName[i]; ++i) face.push_back(f->lf.lfFaceName[i]);
            std::string bytes = FromUtf16(face);
            // The struct starts zeroed and the copy stops one short, so the name stays terminated
            // even when it is cut.
            std::strncpy(a.lfFaceName, bytes.c_str(), LF_FACESIZE - 1);
            // The system fonts carry the character set of the ANSI code page.
            if (IsStockObject(h) && GetACP() == 1250) a.lfCharSet = EASTEUROPE_CHARSET;
            return CopyOut(a, size, buffer);
        }
        break;
    case HandleKind::Palette:
        // A palette reports only its number of entries, as a WORD.
        if (auto* p = Palettes().get(h)) return CopyOut(WORD(p->entries.size()), size, buffer);
        break;
    default: break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Of the structs returned, only the font's holds text, so the other kinds go to GetObjectA. The
// character set is changed in a local copy and the stored font keeps its own.
int GetObjectW(HGDIOBJ h, int size, void* buffer) {
    if (HandleKindOf(h) == HandleKind::Font) {
        if (auto* f = Fonts().get(h)) {
            LOGFONTW lf = f->lf;
            if (IsStockObject(h) && GetACP() == 1250) lf.lfCharSet = EASTEUROPE_CHARSET;
            return CopyOut(lf, size, buffer);
        }
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return GetObjectA(h, size, buffer);
}

// The order matters: first make sure that no DC has the object selected, then let the recorders
// write their deletion records and clear their slots, and only then destroy it. Destroying first
// would leave recorders with slots for a handle that names nothing.
BOOL DeleteObject(HGDIOBJ h) {
    if (!h) return FALSE;
    if (IsStockObject(h)) return TRUE;  // stock objects are never deleted
    const HandleKind kind = HandleKindOf(h);
    // A DC is turned away here even when it is valid, since DeleteDC is the call that frees it.
    if (GetObjectType(h) == 0 || kind == HandleKind::DC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Windows refuses to delete an object a DC still has selected. Recorders
    // hold pens, brushes and fonts, never a bitmap: a bitmap's deletion looks
    // at no DC but its own, so a thread that decodes may free its bitmaps.
    const bool bitmap = kind == HandleKind::Bitmap;
    bool recording = !bitmap;
    // For pens, brushes and fonts the flag goes in as true and the call may change it; a bitmap
    // passes null, so its flag stays false and the walk over the recorders is skipped.
    if (IsSelectedAnywhere(h, bitmap ? nullptr : &recording)) return FALSE;
    if (recording) ForgetRecordedObject(h);  // recording DCs drop it
    switch (kind) {
    case HandleKind::Bitmap: return Bitmaps().destroy(h);
    case HandleKind::Pen: return Pens().destroy(h);
    case HandleKind::Brush: return Brushes().destroy(h);
    case HandleKind::Font: return Fonts().destroy(h);
    case HandleKind::Region: return Regions().destroy(h);
    case HandleKind::Palette: return Palettes().destroy(h);
    // Metafile handles get this far, because GetObjectType knows them, and are refused.
    default: return FALSE;
    }
}

BOOL GdiFlush() { return TRUE; }
