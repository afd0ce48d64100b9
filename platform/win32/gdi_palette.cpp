// Logical palettes. The screen is true-colour, so realising maps nothing and
// palette-relative colours resolve through the entries directly.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi_objects.h"

using namespace orvo;
using namespace orvo::gdi;

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // The caller must have palNumEntries entries behind the header, since the assign below reads
    // that many; a count of 0 or above 1024 is refused before any is read.
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 1024) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto p = std::make_unique<Palette>();
    // Copies the entries, so the caller's LOGPALETTE may go once this returns.
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return Palettes().add(std::move(p));
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL) {
    DC* d = GetDCObj(dc);
    if (!d || !Palettes().get(pal)) return 0;
    HPALETTE old = d->s.palette;
    // The DC keeps the handle, not the entries, so later SetPaletteEntries calls change what this
    // DC's palette holds.
    d->s.palette = pal;
    return old;
}

UINT RealizePalette(HDC dc) { return GetDCObj(dc) ? 0 : GDI_ERROR; }

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
    Palette* p = Palettes().get(pal);
    if (!p || p->entries.empty()) return CLR_INVALID;
    std::vector<RGBQUAD> q;
    // Keeps the entries' order, so the index found in q is also the index in the palette.
    for (auto& e : p->entries) q.push_back({e.peBlue, e.peGreen, e.peRed, 0});
    return NearestIndex(q.data(), int(q.size()), c);
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
    Palette* p = Palettes().get(pal);
    if (!p) return 0;
    // A null buffer asks for the palette's size; start and count are ignored then.
    if (!out) return UINT(p->entries.size());
    if (start >= p->entries.size()) return 0;
    // The check above keeps start below the size, so the subtraction can't wrap: 256 entries,
    // start 250 and count 10 give 6.
    UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
    std::memcpy(out, p->entries.data() + start, size_t(n) * sizeof(PALETTEENTRY));
    return n;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in) {
    Palette* p = Palettes().get(pal);
    if (!p || !in || start >= p->entries.size()) return 0;
    UINT n = std::min<UINT>(count, UINT(p->entries.size()) - start);
    // Overwrites in place; the palette never grows here, and entries past its end are dropped from
    // the count returned.
    std::memcpy(p->entries.data() + start, in, size_t(n) * sizeof(PALETTEENTRY));
    return n;
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }

COLORREF GetNearestColor(HDC dc, COLORREF c) {
    DC* d = GetDCObj(dc);
    if (!d) return CLR_INVALID;
    Surface sf;
    if (!SurfaceOfDC(*d, sf, PixelUse::Format)) return c & 0xFFFFFF;
    // The round trip through a device value gives the colour the surface can really hold.
    return sf.toColor(sf.fromColor(c));
}
