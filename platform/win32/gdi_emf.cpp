// Enhanced metafiles: loading with every record checked against the bytes
// that hold it, enumeration, and a player for the records our recorder
// writes and simple pictures use. Records we do not know are skipped.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/win32/dib_stride.h"
#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/winnls.h"

namespace orvo::gdi {
namespace {

// Stores enhanced metafiles as validated byte copies behind handles and replays them onto a device
// context. Input from memory, a file or another metafile goes through AddMeta, which checks the
// record chain before a handle is given out, so later readers can step from record to record by
// size. EnumEnhMetaFile sets up the object table and the picture's scaling, then passes each
// record to a callback. PlayEnhMetaFile is that enumeration with PlayEnhMetaFileRecord as the
// callback. The handle table and the play stack in the DC carry state between records, so records
// must be played in order.
struct EnhMeta {
    std::vector<uint8_t> bytes;
};

// A function-local static is built on first use, so the table does not depend on the order in
// which globals are initialised.
HandleTable<EnhMeta>& Metas() {
    static HandleTable<EnhMeta> t(HandleKind::EnhMetaFile);
    return t;
}

// ReadFile applies this limit before it allocates, and AddMeta applies it again for bytes that
// come straight from a caller.
constexpr size_t kMaxMetafileBytes = size_t(256) << 20;

// The header is at least the 88 bytes of the oldest layout.
bool Validate(const uint8_t* p, size_t n, size_t& total) {
    // This comes first because the header fields read below reach up to offset 52.
    if (n < 88) return false;
    DWORD type, size, sig, bytes;
    std::memcpy(&type, p, 4);
    std::memcpy(&size, p + 4, 4);
    std::memcpy(&sig, p + 40, 4);
    std::memcpy(&bytes, p + 48, 4);
    // The header's own size must fit both in the buffer and in the length it declares. The walk
    // below trusts only that declared length, which may be shorter than n.
    if (type != EMR_HEADER || sig != ENHMETA_SIGNATURE || size < 88 || size > n || bytes > n || bytes < size)
        return false;
    size_t at = 0;
    bool eof = false;
    // Walks the chain by record size. With an 88-byte header and a 20-byte EOF record, at goes 0,
    // 88, 108 and stops there.
    while (at < bytes) {
        if (bytes - at < 8) return false;
        DWORD t, s;
        std::memcpy(&t, p + at, 4);
        std::memcpy(&s, p + at + 4, 4);
        // A size below 8 could stall the walk, and a multiple of 4 keeps the following record
        // DWORD-aligned for the pointer casts used in playback. Comparing with bytes - at avoids
        // an overflowing sum.
        if (s < 8 || (s & 3) || s > bytes - at) return false;
        at += s;
        if (t == EMR_EOF) {
            eof = true;
            break;
        }
    }
    if (!eof) return false;
    // The total ends just past the first EOF record, so AddMeta does not store what follows it.
    total = at;
    return true;
}

// Shared entry for all ways of making a metafile. The bytes are copied before the handle table is
// touched, so the caller keeps its buffer, and p may point into a metafile already in the table.
HENHMETAFILE AddMeta(const uint8_t* p, size_t n) {
    size_t total = 0;
    if (!p || n > kMaxMetafileBytes || !Validate(p, n, total)) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    auto m = std::make_unique<EnhMeta>();
    m->bytes.assign(p, p + total);
    return Metas().add(std::move(m));
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    f.seekg(0, std::ios::end);
    std::streamoff n = f.tellg();
    // tellg gives -1 on failure, hence the sign test before the conversion to an unsigned size.
    if (n < 0 || size_t(n) > kMaxMetafileBytes) return false;
    f.seekg(0);
    out.resize(size_t(n));
    return bool(f.read(reinterpret_cast<char*>(out.data()), n));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    return f && f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Parameter access bounded by the record's own size.
struct Params {
    const ENHMETARECORD* r;
    // Needs nSize of at least 8, or the unsigned subtraction wraps to a huge count.
    // PlayEnhMetaFileRecord tests this before it builds a Params.
    size_t count() const { return (r->nSize - 8) / 4; }
    bool has(size_t n) const { return count() >= n; }
    int32_t i(size_t k) const { return int32_t(r->dParm[k]); }
    // The offset counts from the start of the record, not from dParm, which is how offsets stored
    // in records are measured. Parameter k therefore lies at 8 + 4 * k.
    const uint8_t* bytes(size_t off) const { return reinterpret_cast<const uint8_t*>(r) + off; }
};

// Reads n points starting at parameter index at. A 16-bit point takes one DWORD and a 32-bit point
// two; the caller must have checked that all n fit.
std::vector<POINT> ReadPoints(const Params& p, size_t at, size_t n, bool p16) {
    std::vector<POINT> pts;
    pts.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        if (p16) {
            // Signed 16-bit values keep negative coordinates when widened: 0xFFFF becomes -1, not
            // 65535.
            int16_t xy[2];
            std::memcpy(xy, p.bytes(8 + at * 4 + k * 4), 4);
            pts.push_back({xy[0], xy[1]});
        } else {
            pts.push_back({p.i(at + 2 * k), p.i(at + 2 * k + 1)});
        }
    }
    return pts;
}

// A DIB inside a record: header, masks and colours, and the pixel rows all
// within the record's own bytes.
struct PackedDib {
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    LONG height = 0;
};

// Checks the two offset and size pairs, then the header's own claims against them. On success out
// points into the record, so it is valid only as long as the record's bytes are.
bool CheckPackedDib(const ENHMETARECORD* r, size_t offBmi, size_t cbBmi, size_t offBits, size_t cbBits,
                    PackedDib& out) {
    size_t n = r->nSize;
    // Each offset is compared with n before n - offset is formed, so the subtraction cannot wrap.
    if (cbBmi < sizeof(BITMAPINFOHEADER) || offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits)
        return false;
    const auto* base = reinterpret_cast<const uint8_t*>(r);
    BITMAPINFOHEADER h;
    std::memcpy(&h, base + offBmi, sizeof h);
    // out.info is a cast pointer into the record, so the header must start on a DWORD boundary.
    // The memcpy above works before that is known.
    if (h.biSize < sizeof h || h.biSize > cbBmi || (offBmi & 3)) return false;
    size_t colors = 0;
    if (h.biBitCount <= 8)
        colors = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << h.biBitCount) : size_t(1) << h.biBitCount;
    // Header, colour table and masks must fit in cbBmi. An 8-bit image with biClrUsed 0 needs 40 +
    // 256 * 4 = 1064 bytes; a 40-byte header with BI_BITFIELDS and no colour table needs 40 + 12 =
    // 52. Larger headers hold the masks themselves.
    size_t need = h.biSize + colors * 4 + (h.biCompression == BI_BITFIELDS && h.biSize == 40 ? 12 : 0);
    if (need > cbBmi || h.biWidth <= 0 || h.biBitCount == 0 || h.biBitCount > 32) return false;
    // A negative height marks a top-down image. It is widened before the sign change because the
    // lowest 32-bit value has no positive counterpart.
    int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    int64_t stride = orvo::DibRowStride(h.biWidth, h.biBitCount);
    // The product is taken in 64 bits so that large dimensions cannot wrap to a small size that
    // passes.
    if (rows == 0 || stride * rows > int64_t(cbBits)) return false;
    out.info = reinterpret_cast<const BITMAPINFO*>(base + offBmi);
    out.bits = base + offBits;
    out.height = LONG(rows);
    return true;
}

// Objects in a playback handle table; index 0 is the metafile itself.
void PutObject(HANDLETABLE* table, UINT handles, DWORD idx, HGDIOBJ h) {
    if (!table || idx == 0 || idx >= handles) {
        DeleteObject(h);
        return;
    }
    if (table->objectHandle[idx]) DeleteObject(table->objectHandle[idx]);
    table->objectHandle[idx] = h;
}

}  // namespace

bool IsEnhMetaFile(HENHMETAFILE h) { return Metas().get(h) != nullptr; }

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) { return AddMeta(data, size); }

// A file that cannot be read or is over the size limit gives ERROR_FILE_NOT_FOUND, while one that
// reads but fails validation gives ERROR_INVALID_DATA from AddMeta.
HENHMETAFILE GetEnhMetaFileW(LPCWSTR name) {
    std::vector<uint8_t> bytes;
    if (!name || !ReadFile(FileNameFromWide(name), bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return AddMeta(bytes.data(), bytes.size());
}

HENHMETAFILE GetEnhMetaFileA(LPCSTR name) {
    std::vector<uint8_t> bytes;
    if (!name || !ReadFile(FileNameFromAnsi(name), bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return AddMeta(bytes.data(), bytes.size());
}

// With null data it returns the size to allocate. A buffer that is too small gets nothing and
// returns 0, not a truncated picture.
UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT size, BYTE* data) {
    auto* m = Metas().get(h);
    if (!m) return 0;
    if (!data) return UINT(m->bytes.size());
    if (size < m->bytes.size()) return 0;
    std::memcpy(data, m->bytes.data(), m->bytes.size());
    return UINT(m->bytes.size());
}

// A null name makes a copy in memory only. With a name the file is written first, and a failed
// write returns 0 without creating a handle.
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE h, LPCWSTR name) {
    auto* m = Metas().get(h);
    if (!m) return 0;
    if (name && !WriteFile(FileNameFromWide(name), m->bytes)) return 0;
    return AddMeta(m->bytes.data(), m->bytes.size());
}

HENHMETAFILE CopyEnhMetaFileA(HENHMETAFILE h, LPCSTR name) {
    auto* m = Metas().get(h);
    if (!m) return 0;
    if (name && !WriteFile(FileNameFromAnsi(name), m->bytes)) return 0;
    return AddMeta(m->bytes.data(), m->bytes.size());
}

BOOL DeleteEnhMetaFile(HENHMETAFILE h) { return Metas().destroy(h) ? TRUE : FALSE; }

// With a null header it returns the number of bytes available, which is the smaller of the
// record's header size and the structure size.
UINT GetEnhMetaFileHeader(HENHMETAFILE h, UINT size, ENHMETAHEADER* header) {
    auto* m = Metas().get(h);
    if (!m) return 0;
    DWORD hsize;
    std::memcpy(&hsize, m->bytes.data() + 4, 4);
    UINT n = std::min<UINT>(UINT(sizeof(ENHMETAHEADER)), hsize);
    if (!header) return n;
    UINT copy = std::min(size, n);
    // An older, shorter header leaves the newer fields zero instead of unset. The clearing stops
    // at the structure size even if the caller states a larger buffer.
    std::memset(header, 0, std::min<size_t>(size, sizeof(ENHMETAHEADER)));
    std::memcpy(header, m->bytes.data(), copy);
    return copy;
}

// Runs proc over the records up to EOF or until it returns 0. With a null hdc it only walks the
// records; with a DC it also needs rect, and it saves the DC, pushes a PlayFrame and undoes both
// at the end.
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE h, ENHMFENUMPROC proc, LPVOID data, const RECT* rect) {
    auto* m = Metas().get(h);
    if (!m || !proc) return FALSE;
    std::vector<uint8_t> bytes = m->bytes;  // the callback may delete the metafile
    ENHMETAHEADER hdr{};
    // For an 88-byte header this also copies bytes of the next record into the newer fields. The
    // fields used below all lie within the first 88 bytes.
    std::memcpy(&hdr, bytes.data(), std::min<size_t>(sizeof hdr, bytes.size()));
    // Slot 0 is filled right away, so the table needs at least one entry even if the header says
    // zero.
    UINT handles = std::max<UINT>(1, hdr.nHandles);
    std::vector<HGDIOBJ> table(handles, 0);
    table[0] = h;
    DC* d = hdc ? GetDCObj(hdc) : nullptr;
    if (hdc && !d) return FALSE;
    int saved = 0;
    if (d) {
        if (!rect) return FALSE;
        saved = SaveDC(hdc);
        // Picture frame (0.01 mm) in reference-device pixels, onto the rectangle.
        double pxPerMmX = hdr.szlMillimeters.cx > 0 ? double(hdr.szlDevice.cx) / hdr.szlMillimeters.cx : 96 / 25.4;
        double pxPerMmY = hdr.szlMillimeters.cy > 0 ? double(hdr.szlDevice.cy) / hdr.szlMillimeters.cy : 96 / 25.4;
        double fx0 = hdr.rclFrame.left * pxPerMmX / 100, fx1 = hdr.rclFrame.right * pxPerMmX / 100;
        double fy0 = hdr.rclFrame.top * pxPerMmY / 100, fy1 = hdr.rclFrame.bottom * pxPerMmY / 100;
        // An empty or inverted frame falls back to the bounds. Their right and bottom edges are
        // inclusive, hence the + 1: 0 to 99 is 100 pixels wide.
        if (fx1 - fx0 <= 0 || fy1 - fy0 <= 0) {
            // In double: a bounds edge may be INT_MAX.
            fx0 = hdr.rclBounds.left;
            fx1 = double(hdr.rclBounds.right) + 1;
            fy0 = hdr.rclBounds.top;
            fy1 = double(hdr.rclBounds.bottom) + 1;
        }
        PlayFrame f;
        // A frame from 0 to 400 on a rectangle from 100 to 300 gives sx = 0.5 and dx = 100, so 400
        // lands on 300. If the bounds are empty as well, the scale is 1, which avoids a division
        // by zero.
        f.sx = (fx1 - fx0) > 0 ? (rect->right - rect->left) / (fx1 - fx0) : 1;
        f.sy = (fy1 - fy0) > 0 ? (rect->bottom - rect->top) / (fy1 - fy0) : 1;
        f.dx = rect->left - fx0 * f.sx;
        f.dy = rect->top - fy0 * f.sy;
        d->play.push_back(f);
        // Playback starts from the default objects and modes.
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        SelectObject(hdc, GetStockObject(WHITE_BRUSH));
        SetROP2(hdc, R2_COPYPEN);
        SetPolyFillMode(hdc, ALTERNATE);
    }
    BOOL result = TRUE;
    size_t at = 0;
    // Validation made each size at least 8 and within the buffer, so this advances and stays on
    // record boundaries until EOF.
    while (at + 8 <= bytes.size()) {
        auto* rec = reinterpret_cast<const ENHMETARECORD*>(bytes.data() + at);
        if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(table.data()), rec, int(handles), LPARAM(data))) {
            // A callback that returns 0 ends the walk but not the function: the restore and the
            // clean-up below still have to run.
            result = FALSE;
            break;
        }
        if (rec->iType == EMR_EOF) break;
        at += rec->nSize;
    }
    // Back to the state before playing (which holds none of the picture's
    // objects), then the picture's objects go.
    if (d && DCs().get(hdc) == d) {
        if (!d->play.empty()) d->play.pop_back();
        // saved is the level from before playback, so saves that the picture left open are dropped
        // too.
        RestoreDC(hdc, saved);
        for (UINT i = 1; i < handles; ++i) {
            if (!table[i]) continue;
            // An object still selected in the DC is swapped for a stock one first, so that the DC
            // does not hold a handle deleted below.
            if (d->s.pen == table[i]) SelectObject(hdc, GetStockObject(BLACK_PEN));
            if (d->s.brush == table[i]) SelectObject(hdc, GetStockObject(WHITE_BRUSH));
            if (d->s.font == table[i]) SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        }
    }
    // Runs even without a DC, since a callback may have put objects in the table. Slot 0 is left
    // out because it is the caller's metafile.
    for (UINT i = 1; i < handles; ++i)
        if (table[i]) DeleteObject(table[i]);
    return result;
}

// The callback returns 1 whatever the record did, so one failing record does not stop the picture,
// and the result does not report such failures.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE h, const RECT* rect) {
    return EnumEnhMetaFile(
        dc, h,
        [](HDC hdc, HANDLETABLE* t, const ENHMETARECORD* r, int n, LPARAM) -> int {
            PlayEnhMetaFileRecord(hdc, t, r, UINT(n));
            return 1;
        },
        nullptr, rect);
}

// Plays one record through the public GDI calls. Each case that reads parameters checks their
// count first, since Params does not. It returns FALSE for a record that is too short or whose
// call fails.
BOOL PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* r, UINT handles) {
    DC* d = GetDCObj(hdc);
    if (!d || !r || r->nSize < 8) return FALSE;
    Params p{r};
    auto need = [&](size_t n) { return p.has(n); };
    switch (r->iType) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_GDICOMMENT:
    case EMR_SETICMMODE:
    case EMR_SETMAPPERFLAGS:
    case EMR_SETMITERLIMIT:
    case EMR_SETLAYOUT:
    case EMR_SETMETARGN: return TRUE;
    case EMR_SETWINDOWEXTEX: return need(2) && SetWindowExtEx(hdc, p.i(0), p.i(1), nullptr);
    case EMR_SETWINDOWORGEX: return need(2) && SetWindowOrgEx(hdc, p.i(0), p.i(1), nullptr);
    case EMR_SETVIEWPORTEXTEX: return need(2) && SetViewportExtEx(hdc, p.i(0), p.i(1), nullptr);
    case EMR_SETVIEWPORTORGEX: return need(2) && SetViewportOrgEx(hdc, p.i(0), p.i(1), nullptr);
    case EMR_SETBRUSHORGEX: return need(2) && SetBrushOrgEx(hdc, p.i(0), p.i(1), nullptr);
    case EMR_SETPIXELV: return need(3) && SetPixelV(hdc, p.i(0), p.i(1), COLORREF(p.i(2)));
    case EMR_SETMAPMODE: return need(1) && SetMapMode(hdc, p.i(0)) != 0;
    case EMR_SETBKMODE: return need(1) && SetBkMode(hdc, p.i(0)) != 0;
    case EMR_SETPOLYFILLMODE: return need(1) && SetPolyFillMode(hdc, p.i(0)) != 0;
    case EMR_SETROP2: return need(1) && SetROP2(hdc, p.i(0)) != 0;
    case EMR_SETSTRETCHBLTMODE: return need(1) && SetStretchBltMode(hdc, p.i(0)) != 0;
    // The old value that these setters return can be 0 without an error, such as black for a
    // colour, so the result is replaced by TRUE.
    case EMR_SETTEXTALIGN: return need(1) && (SetTextAlign(hdc, UINT(p.i(0))), TRUE);
    case EMR_SETTEXTCOLOR: return need(1) && (SetTextColor(hdc, COLORREF(p.i(0))), TRUE);
    case EMR_SETBKCOLOR: return need(1) && (SetBkColor(hdc, COLORREF(p.i(0))), TRUE);
    case EMR_MOVETOEX: return need(2) && MoveToEx(hdc, p.i(0), p.i(1), nullptr);
    case EMR_LINETO: return need(2) && LineTo(hdc, p.i(0), p.i(1));
    case EMR_INTERSECTCLIPRECT: return need(4) && IntersectClipRect(hdc, p.i(0), p.i(1), p.i(2), p.i(3)) != ERROR;
    case EMR_EXCLUDECLIPRECT: return need(4) && ExcludeClipRect(hdc, p.i(0), p.i(1), p.i(2), p.i(3)) != ERROR;
    case EMR_SAVEDC: {
        // Keeps the picture's own mapping in step with the DC's save stack, so that EMR_RESTOREDC
        // can bring back both.
        if (!d->play.empty()) d->play.back().savedInner.push_back(d->play.back().inner);
        return SaveDC(hdc) != 0;
    }
    case EMR_RESTOREDC: {
        if (!need(1) || d->play.empty()) return FALSE;
        PlayFrame& f = d->play.back();
        int rel = p.i(0);
        int depth = int(f.savedInner.size());
        // Only relative restores are played. A level beyond the picture's own depth would undo the
        // save made in EnumEnhMetaFile or earlier ones by the caller.
        if (rel >= 0 || -rel > depth) return FALSE;  // never below the picture's own saves
        // With depth 3, a level of -1 takes entry 2 and leaves two; -3 takes entry 0 and leaves
        // none.
        Mapping inner = f.savedInner[size_t(depth + rel)];
        f.savedInner.resize(size_t(depth + rel));
        BOOL ok = RestoreDC(hdc, rel);
        if (ok && !d->play.empty()) d->play.back().inner = inner;
        return ok;
    }
    case EMR_SELECTOBJECT: {
        if (!need(1)) return FALSE;
        DWORD idx = DWORD(p.i(0));
        // The high bit marks a stock object and the low bits are its number: 0x80000007 selects
        // BLACK_PEN. Other values index the playback table and give 0 when out of range.
        HGDIOBJ h = (idx & ENHMETA_STOCK_OBJECT) ? GetStockObject(int(idx & 0x7FFFFFFF))
                    : (table && idx < handles)   ? table->objectHandle[idx]
                                                 : 0;
        return h && SelectObject(hdc, h) != 0;
    }
    case EMR_DELETEOBJECT: {
        if (!need(1) || !table) return FALSE;
        DWORD idx = DWORD(p.i(0));
        if (idx == 0 || idx >= handles || !table->objectHandle[idx]) return FALSE;
        HGDIOBJ h = table->objectHandle[idx];
        // Stock objects replace the picture's object in the DC before it is deleted.
        if (d->s.pen == h) SelectObject(hdc, GetStockObject(BLACK_PEN));
        if (d->s.brush == h) SelectObject(hdc, GetStockObject(WHITE_BRUSH));
        if (d->s.font == h) SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        DeleteObject(h);
        // Clearing the slot keeps the clean-up in EnumEnhMetaFile from deleting the object a
        // second time.
        table->objectHandle[idx] = 0;
        return TRUE;
    }
    case EMR_CREATEPEN: {
        if (!need(5)) return FALSE;
        LOGPEN lp{UINT(p.i(1)), {p.i(2), p.i(3)}, COLORREF(p.i(4))};
        PutObject(table, handles, DWORD(p.i(0)), CreatePenIndirect(&lp));
        return TRUE;
    }
    case EMR_EXTCREATEPEN: {
        if (!need(10)) return FALSE;
        // Parameters 1 to 4 describe an optional brush bitmap and are not read. The pen is built
        // from style, width and brush fields, without a custom dash array.
        LOGBRUSH lb{UINT(p.i(7)), COLORREF(p.i(8)), ULONG_PTR(p.i(9))};
        PutObject(table, handles, DWORD(p.i(0)), ExtCreatePen(DWORD(p.i(5)), DWORD(p.i(6)), &lb, 0, nullptr));
        return TRUE;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        if (!need(4)) return FALSE;
        LOGBRUSH lb{UINT(p.i(1)), COLORREF(p.i(2)), ULONG_PTR(p.i(3))};
        PutObject(table, handles, DWORD(p.i(0)), CreateBrushIndirect(&lb));
        return TRUE;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        if (!need(1 + sizeof(LOGFONTW) / 4)) return FALSE;
        LOGFONTW lf;
        // The font follows the 8-byte record header and the 4-byte table index, hence offset 12.
        std::memcpy(&lf, p.bytes(12), sizeof lf);
        PutObject(table, handles, DWORD(p.i(0)), CreateFontIndirectW(&lf));
        return TRUE;
    }
    case EMR_RECTANGLE: return need(4) && Rectangle(hdc, p.i(0), p.i(1), p.i(2), p.i(3));
    case EMR_ELLIPSE: return need(4) && Ellipse(hdc, p.i(0), p.i(1), p.i(2), p.i(3));
    case EMR_ROUNDRECT: return need(6) && RoundRect(hdc, p.i(0), p.i(1), p.i(2), p.i(3), p.i(4), p.i(5));
    case EMR_ARC:
    case EMR_PIE:
    case EMR_CHORD: {
        if (!need(8)) return FALSE;
        auto fn = r->iType == EMR_ARC ? Arc : r->iType == EMR_PIE ? Pie : Chord;
        return fn(hdc, p.i(0), p.i(1), p.i(2), p.i(3), p.i(4), p.i(5), p.i(6), p.i(7));
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYLINETO:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO16: {
        // This works because the three 16-bit types in this group have higher numbers than the
        // three 32-bit ones.
        bool p16 = r->iType >= EMR_POLYGON16;
        if (!need(5)) return FALSE;
        size_t n = size_t(DWORD(p.i(4)));
        // Dividing the room instead of multiplying n avoids overflow. With 11 parameters, 6 follow
        // the fixed part: enough for three 32-bit points or six 16-bit ones.
        if (n > (p.count() - 5) / (p16 ? 1 : 2)) return FALSE;
        auto pts = ReadPoints(p, 5, n, p16);
        if (r->iType == EMR_POLYGON || r->iType == EMR_POLYGON16) return Polygon(hdc, pts.data(), int(n));
        if (r->iType == EMR_POLYLINE || r->iType == EMR_POLYLINE16) return Polyline(hdc, pts.data(), int(n));
        return PolylineTo(hdc, pts.data(), DWORD(n));
    }
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16: {
        bool p16 = r->iType == EMR_POLYPOLYGON16 || r->iType == EMR_POLYPOLYLINE16;
        if (!need(6)) return FALSE;
        size_t polys = size_t(DWORD(p.i(4))), total = size_t(DWORD(p.i(5)));
        // Must come before room is computed, or the subtraction there could wrap.
        if (polys == 0 || polys > p.count() - 6) return FALSE;
        size_t room = p.count() - 6 - polys;
        if (total > room / (p16 ? 1 : 2)) return FALSE;
        std::vector<INT> counts;
        size_t sum = 0;
        for (size_t k = 0; k < polys; ++k) {
            counts.push_back(p.i(6 + k));
            if (counts.back() < 0) return FALSE;
            sum += size_t(counts.back());
        }
        // The GDI calls walk the points by these counts, so a sum above total would read past the
        // end of pts. For polygons of 3 and 4 points, total must be 7, and the points start at
        // parameter 8.
        if (sum != total) return FALSE;
        auto pts = ReadPoints(p, 6 + polys, total, p16);
        if (r->iType == EMR_POLYPOLYGON || r->iType == EMR_POLYPOLYGON16)
            return PolyPolygon(hdc, pts.data(), counts.data(), int(polys));
        // PolyPolyline takes unsigned counts where PolyPolygon takes signed ones. Negative values
        // were refused above, so the conversion keeps them.
        std::vector<DWORD> dc(counts.begin(), counts.end());
        return PolyPolyline(hdc, pts.data(), dc.data(), DWORD(polys));
    }
    case EMR_EXTTEXTOUTW: {
        // bounds(4) mode(1) scales(2) then EMRTEXT: reference(2) nChars offString options rect(4) offDx
        if (!need(17)) return FALSE;
        size_t n = size_t(DWORD(p.i(9))), off = size_t(DWORD(p.i(10)));
        // The string offset is in bytes from the record start and n counts 2-byte characters. In a
        // 100-byte record with the string at 76, at most 12 characters fit.
        if (off < 8 || off > r->nSize || n > (r->nSize - off) / 2) return FALSE;
        std::vector<WCHAR> text(n);
        if (n > 0) std::memcpy(text.data(), p.bytes(off), n * 2);  // an empty vector's data may be null
        // Only the reference point and the string are used; the options, the rectangle and the
        // spacing array are not passed on.
        return TextOutW(hdc, p.i(7), p.i(8), text.data(), int(n));
    }
    case EMR_BITBLT: {
        if (!need(23)) return FALSE;
        // A zero bitmap offset means there is no source image, so the raster operation works with
        // the brush alone.
        if (p.i(19) == 0) return PatBlt(hdc, p.i(4), p.i(5), p.i(6), p.i(7), DWORD(p.i(8)));
        PackedDib dib;
        if (!CheckPackedDib(r, size_t(DWORD(p.i(19))), size_t(DWORD(p.i(20))), size_t(DWORD(p.i(21))),
                            size_t(DWORD(p.i(22))), dib))
            return FALSE;
        // The source y is turned into a distance from the opposite edge: with 100 rows, y 10 and
        // height 20, it passes 100 - 10 - 20 = 70. Source and destination sizes are equal, so the
        // image is not stretched here.
        return StretchDIBits(hdc, p.i(4), p.i(5), p.i(6), p.i(7), p.i(9), dib.height - p.i(10) - p.i(7), p.i(6), p.i(7),
                             dib.bits, dib.info, DIB_RGB_COLORS, DWORD(p.i(8))) != 0;
    }
    case EMR_STRETCHDIBITS: {
        if (!need(18)) return FALSE;
        PackedDib dib;
        if (!CheckPackedDib(r, size_t(DWORD(p.i(10))), size_t(DWORD(p.i(11))), size_t(DWORD(p.i(12))),
                            size_t(DWORD(p.i(13))), dib))
            return FALSE;
        // The destination size comes last in the record, at 16 and 17, while the source rectangle
        // is at 6 to 9 and is passed on unchanged. A usage other than DIB_PAL_COLORS is played as
        // RGB.
        return StretchDIBits(hdc, p.i(4), p.i(5), p.i(16), p.i(17), p.i(6), p.i(7), p.i(8), p.i(9), dib.bits, dib.info,
                             UINT(p.i(14)) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS, DWORD(p.i(15))) != 0;
    }
    default: return TRUE;  // records outside what pictures here use are skipped
    }
}
